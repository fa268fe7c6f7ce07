# Runs one part of the whole-game test program, with the folder the parts chain through in the
# temporary folder of the run (TMPDIR when set, /tmp otherwise):
#   cmake -DPROGRAM=<test_game> -DCHAIN=<folder name> -DFILTER=<gtest filter> -P RunWholeGamePart.cmake
#   cmake -DCHAIN=<folder name> -DREMOVE=1 -P RunWholeGamePart.cmake     (removes the chain's folder)
# The folder is named at run time, not when CMake configures, because a test run (scripts/test) gives
# the tests a temporary folder of their own.
if(NOT DEFINED CHAIN)
  message(FATAL_ERROR "RunWholeGamePart: -DCHAIN=... is missing")
endif()
if(DEFINED ENV{TMPDIR} AND IS_DIRECTORY "$ENV{TMPDIR}")
  set(temp "$ENV{TMPDIR}")
else()
  set(temp /tmp)
endif()
set(chain "${temp}/${CHAIN}")
if(REMOVE)
  file(REMOVE_RECURSE "${chain}")
  return()
endif()
foreach(var PROGRAM FILTER)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "RunWholeGamePart: -D${var}=... is missing")
  endif()
endforeach()
file(MAKE_DIRECTORY "${chain}")
execute_process(COMMAND ${CMAKE_COMMAND} -E env "ZENT_WHOLE_GAME_DIR=${chain}" ${PROGRAM} "--gtest_filter=${FILTER}"
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${FILTER}: exit status ${status}")
endif()
