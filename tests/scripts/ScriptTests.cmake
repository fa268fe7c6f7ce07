# Tests of the scripts that run the tests (scripts/), with a small test program of their own
# instead of a test folder's programs: included by zent_tests() for tests/scripts/.
add_executable(rerun_probe ${CMAKE_CURRENT_LIST_DIR}/RerunProbe.cpp)
target_link_libraries(rerun_probe PRIVATE GTest::gtest_main)
add_test(NAME scripts.run_gtest_programs_reruns
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/RerunFailedTests.sh $<TARGET_FILE:rerun_probe>
                 ${CMAKE_SOURCE_DIR}/scripts/run-gtest-programs)
set_tests_properties(scripts.run_gtest_programs_reruns PROPERTIES TIMEOUT 120)
