# One CTest per line of content/recorded_runs.txt: the level's recorded run, played headless by the
# game in two window shapes, must end as the line says both times: the world a run simulates does not
# depend on the window. The view is always 768 world points high, so a 4:3 window shows the world of
# the 1024x768 reference view and a 16:9 one the 1365x768 points of any 16:9 window (1920x1080 among
# them) whatever its pixels: the runs play in small windows of both shapes, where the software
# renderer draws a frame in a sixth of the time of 1024x768 (the pictures at full size are the golden
# image tests' work). Labelled "recorded_runs" ("recorded_runs_sanitize" in a sanitizer build, which
# plays it once), so that CI can run or leave out these longer tests as one group.
if(NOT TARGET zent)
  return()
endif()
set(ZENT_RECORDED_RUNS ${CMAKE_SOURCE_DIR}/content/recorded_runs.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ZENT_RECORDED_RUNS})
file(STRINGS ${ZENT_RECORDED_RUNS} run_lines REGEX "^[A-Za-z0-9_]+ ")
if(ZENT_SANITIZE)
  set(run_label recorded_runs_sanitize)
  set(run_sizes 320x240)
else()
  set(run_label recorded_runs)
  set(run_sizes 320x240,384x216)
endif()
foreach(line IN LISTS run_lines)
  string(REGEX MATCH "^[A-Za-z0-9_]+" level "${line}")
  add_test(NAME recorded_run.${level}
           COMMAND ${CMAKE_COMMAND} -DZENT=$<TARGET_FILE:zent> -DCONTENT=${CMAKE_SOURCE_DIR}/content
                   -DLEVEL=${level} -DSIZES=${run_sizes} -DEXPECTED=${ZENT_RECORDED_RUNS}
                   -P ${CMAKE_SOURCE_DIR}/tests/runs/PlayRecordedRun.cmake)
  set_tests_properties(recorded_run.${level} PROPERTIES LABELS ${run_label} TIMEOUT 900
                       ENVIRONMENT "${ZENT_TEST_ENV}")
endforeach()
