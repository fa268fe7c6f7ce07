# One CTest per line of content/recorded_runs.txt: the level's recorded run, played headless twice
# by the game, must end as the line says. Labelled "recorded_runs" ("recorded_runs_sanitize" in a
# sanitizer build), so that CI can run or leave out these longer tests as one group.
if(NOT TARGET zent)
  return()
endif()
set(ZENT_RECORDED_RUNS ${CMAKE_SOURCE_DIR}/content/recorded_runs.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ZENT_RECORDED_RUNS})
file(STRINGS ${ZENT_RECORDED_RUNS} run_lines REGEX "^[A-Za-z0-9_]+ ")
if(ZENT_SANITIZE)
  set(run_label recorded_runs_sanitize)
  set(run_plays 1)
else()
  set(run_label recorded_runs)
  set(run_plays 2)
endif()
foreach(line IN LISTS run_lines)
  string(REGEX MATCH "^[A-Za-z0-9_]+" level "${line}")
  add_test(NAME recorded_run.${level}
           COMMAND ${CMAKE_COMMAND} -DZENT=$<TARGET_FILE:zent> -DCONTENT=${CMAKE_SOURCE_DIR}/content
                   -DLEVEL=${level} -DPLAYS=${run_plays} -DEXPECTED=${ZENT_RECORDED_RUNS}
                   -P ${CMAKE_SOURCE_DIR}/tests/runs/PlayRecordedRun.cmake)
  set_tests_properties(recorded_run.${level} PROPERTIES LABELS ${run_label} TIMEOUT 900
                       ENVIRONMENT "${ZENT_TEST_ENV}")
endforeach()
