# Plays one level's recorded run headless once in each of the given window shapes and compares the
# result lines with the level's line of the expectation file. Run as a script:
#   cmake -DZENT=<zent> -DCONTENT=<bundle> -DLEVEL=<level> -DEXPECTED=<file>
#         [-DSIZES=WxH,WxH...] -P PlayRecordedRun.cmake
# SIZES defaults to 1024x768,1280x720; one size plays the run once (the sanitizer build, where the run
# is checked for memory faults and the slower game would double the time for nothing new).
# The expectation line is "LEVEL OUTCOME MEDAL HASH"; each run's line must say the same outcome, medal
# and world hash, and the runs must end in the same world whatever the window: their lines (time,
# steps, goals met, where the creature is, hash) are the same.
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

if(NOT DEFINED SIZES)
  set(SIZES 1024x768,1280x720)
endif()
string(REPLACE "," ";" sizes "${SIZES}")
# Each run saves its progress into a documents folder of its own in the temporary folder, removed
# when the run has ended.
if(DEFINED ENV{TMPDIR} AND IS_DIRECTORY "$ENV{TMPDIR}")
  set(temp "$ENV{TMPDIR}")
else()
  set(temp /tmp)
endif()
string(RANDOM LENGTH 8 tag)
# All shapes are played before anything is judged, so that a failure shows every line.
set(results "")
foreach(size IN LISTS sizes)
  if(NOT size MATCHES "^[0-9]+x[0-9]+$")
    message(FATAL_ERROR "PlayRecordedRun: \"${size}\" in -DSIZES is not WxH")
  endif()
  set(docs ${temp}/zent-recorded-run-${LEVEL}-${tag}-${size})
  file(REMOVE_RECURSE ${docs})
  file(MAKE_DIRECTORY ${docs})
  execute_process(
    COMMAND ${ZENT} --headless --size ${size} --bundle ${CONTENT} --documents ${docs} --level ${LEVEL}
            --replay ${run_file}
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
  file(REMOVE_RECURSE ${docs})
  string(REGEX MATCH "replay: [^\n]*" line "${out}")
  if(NOT status EQUAL 0 OR NOT line)
    message(FATAL_ERROR "${LEVEL} at ${size}: exit status ${status}, no result line\n${out}\n${err}")
  endif()
  if(NOT out STREQUAL "${line}\n")
    message(FATAL_ERROR "${LEVEL} at ${size}: standard output holds more than the result line:\n${out}")
  endif()
  message(STATUS "${size}: ${line}")
  string(APPEND results "\n  ${size}: ${line}")
  set(lines_${size} "${line}")
endforeach()

set(previous "")
foreach(size IN LISTS sizes)
  set(line "${lines_${size}}")
  string(REGEX MATCH "^replay: ([a-z]+) level=([^ ]+) time=[0-9.]+ ticks=[0-9]+ medal=([a-z]+) goals=[a-z,]+ at=[^ ]+ hash=([0-9a-f]+)$"
         parsed "${line}")
  if(NOT parsed)
    message(FATAL_ERROR "${LEVEL} at ${size}: the result line \"${line}\" does not read")
  endif()
  if(previous AND NOT previous STREQUAL line)
    message(FATAL_ERROR "the run of ${LEVEL} ends differently with the window:${results}")
  endif()
  if(NOT CMAKE_MATCH_1 STREQUAL want_outcome OR NOT CMAKE_MATCH_3 STREQUAL want_medal OR NOT CMAKE_MATCH_4 STREQUAL want_hash)
    message(FATAL_ERROR "${LEVEL}: ${CMAKE_MATCH_1} medal=${CMAKE_MATCH_3} hash=${CMAKE_MATCH_4}, "
                        "expected ${want_outcome} medal=${want_medal} hash=${want_hash} (${EXPECTED}):${results}")
  endif()
  set(previous "${line}")
endforeach()
