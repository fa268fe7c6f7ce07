# Plays one level's recorded run headless twice and compares both result lines with the level's
# line of the expectation file. Run as a script:
#   cmake -DZENT=<zent> -DCONTENT=<bundle> -DLEVEL=<level> -DEXPECTED=<file> -P PlayRecordedRun.cmake
# -DPLAYS=1 plays it once (the sanitizer build, where the run is checked for memory faults and the
# slower game would double the time for nothing new).
# The expectation line is "LEVEL OUTCOME MEDAL HASH"; the run's line must say the same outcome,
# medal and world hash, and both runs must end in the same world.
foreach(var ZENT CONTENT LEVEL EXPECTED)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "PlayRecordedRun: -D${var}=... is missing")
  endif()
endforeach()

file(STRINGS ${EXPECTED} lines REGEX "^${LEVEL} ")
list(LENGTH lines count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "${EXPECTED}: ${count} lines for ${LEVEL}, not one")
endif()
string(REGEX MATCH "^([^ ]+) ([a-z]+) ([a-z]+) ([0-9a-f]+)$" matched "${lines}")
if(NOT matched)
  message(FATAL_ERROR "${EXPECTED}: \"${lines}\" is not \"LEVEL OUTCOME MEDAL HASH\"")
endif()
set(want_outcome ${CMAKE_MATCH_2})
set(want_medal ${CMAKE_MATCH_3})
set(want_hash ${CMAKE_MATCH_4})

set(run_file ${CONTENT}/${LEVEL}_recorded_run.data)
if(NOT EXISTS ${run_file})
  message(FATAL_ERROR "${run_file} is missing: run scripts/content")
endif()

if(NOT DEFINED PLAYS)
  set(PLAYS 2)
endif()
set(previous "")
# Each run saves its progress into a documents folder of its own in the temporary folder, removed
# when the run has ended.
if(DEFINED ENV{TMPDIR} AND IS_DIRECTORY "$ENV{TMPDIR}")
  set(temp "$ENV{TMPDIR}")
else()
  set(temp /tmp)
endif()
string(RANDOM LENGTH 8 tag)
foreach(attempt RANGE 1 ${PLAYS})
  set(docs ${temp}/zent-recorded-run-${LEVEL}-${tag}-${attempt})
  file(REMOVE_RECURSE ${docs})
  file(MAKE_DIRECTORY ${docs})
  execute_process(
    COMMAND ${ZENT} --headless --size 1024x768 --bundle ${CONTENT} --documents ${docs} --level ${LEVEL}
            --replay ${run_file}
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
  file(REMOVE_RECURSE ${docs})
  string(REGEX MATCH "replay: [^\n]*" line "${out}")
  if(NOT status EQUAL 0 OR NOT line)
    message(FATAL_ERROR "run ${attempt} of ${LEVEL}: exit status ${status}, no result line\n${out}\n${err}")
  endif()
  message(STATUS "run ${attempt}: ${line}")
  string(REGEX MATCH "^replay: ([a-z]+) level=([^ ]+) time=[0-9.]+ ticks=[0-9]+ medal=([a-z]+) hash=([0-9a-f]+)$" parsed "${line}")
  if(NOT parsed)
    message(FATAL_ERROR "run ${attempt} of ${LEVEL}: the result line \"${line}\" does not read")
  endif()
  if(NOT CMAKE_MATCH_1 STREQUAL want_outcome OR NOT CMAKE_MATCH_3 STREQUAL want_medal OR NOT CMAKE_MATCH_4 STREQUAL want_hash)
    message(FATAL_ERROR "run ${attempt} of ${LEVEL}: ${CMAKE_MATCH_1} medal=${CMAKE_MATCH_3} hash=${CMAKE_MATCH_4}, "
                        "expected ${want_outcome} medal=${want_medal} hash=${want_hash} (${EXPECTED})")
  endif()
  if(previous AND NOT previous STREQUAL line)
    message(FATAL_ERROR "the two runs of ${LEVEL} differ:\n${previous}\n${line}")
  endif()
  set(previous "${line}")
endforeach()
