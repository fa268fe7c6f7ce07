# The whole game from its first start, one CTest per part of tests/game/WholeGameTest.cpp, labelled
# "whole_game". The parts chain through a folder in the run's temporary folder: each part is the
# fixture of the next (CTest runs them in order, and a part asked for alone brings the parts before
# it), "whole_game.start" clears the folder first and "whole_game.end" removes it at the end.
# A part skipped for missing content shows as skipped, and so do the parts after it. The parts are
# the longest line of tests that must run one after another: their cost (their time-out) makes CTest
# start each as soon as it may, instead of last, when it has no times of an earlier run (a fresh
# clone in CI), so that the other tests run beside the chain.
string(MD5 chain_tag "${CMAKE_BINARY_DIR}")
string(SUBSTRING "${chain_tag}" 0 10 chain_tag)
set(chain zent-whole-game-${chain_tag})
set(script ${CMAKE_SOURCE_DIR}/tests/game/RunWholeGamePart.cmake)

add_test(NAME whole_game.start COMMAND ${CMAKE_COMMAND} -DCHAIN=${chain} -DREMOVE=1 -P ${script})
set_tests_properties(whole_game.start PROPERTIES LABELS whole_game FIXTURES_SETUP whole_game_chain)
add_test(NAME whole_game.end COMMAND ${CMAKE_COMMAND} -DCHAIN=${chain} -DREMOVE=1 -P ${script})
set_tests_properties(whole_game.end PROPERTIES LABELS whole_game FIXTURES_CLEANUP whole_game_chain)

# name, gtest test, the part it continues from (- for none), its time-out in seconds: at least three
# times what the part takes on one core of a busy machine (the last two light-world parts up to 220 s).
set(parts
    first_start FirstStartThroughTheIntroAndTheTutorialToTheMap - 600
    light_world_1 LightWorldFirstPart first_start 600
    light_world_2 LightWorldSecondPart light_world_1 900
    light_world_3 LightWorldLastPartWithTheBossFight light_world_2 900
    dark_world_open DarkWorldOpens light_world_3 300
    dark_world_level OneDarkWorldLevel dark_world_open 300
    progress SavedProgressHoldsEveryGoalTheRunsMet dark_world_level 120
    first_start_again TheFirstStartGivesTheSameResultTwice first_start 600)
list(LENGTH parts n)
math(EXPR last "${n} - 1")
foreach(i RANGE 0 ${last} 4)
  math(EXPR i1 "${i} + 1")
  math(EXPR i2 "${i} + 2")
  math(EXPR i3 "${i} + 3")
  list(GET parts ${i} part)
  list(GET parts ${i1} gtest)
  list(GET parts ${i2} after)
  list(GET parts ${i3} timeout)
  add_test(NAME whole_game.${part}
           COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:test_game> -DCHAIN=${chain}
                   -DFILTER=WholeGame.${gtest} -P ${script}
           WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  set(required whole_game_chain)
  if(NOT after STREQUAL "-")
    list(APPEND required whole_game.${after})
  endif()
  set_tests_properties(whole_game.${part} PROPERTIES
                       LABELS whole_game TIMEOUT ${timeout} COST ${timeout}
                       FIXTURES_SETUP whole_game.${part} FIXTURES_REQUIRED "${required}"
                       SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\] WholeGame\\."
                       ENVIRONMENT "${ZENT_TEST_ENV}")
endforeach()
