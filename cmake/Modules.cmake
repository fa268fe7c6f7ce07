# One static library per source folder (zent_<folder>), one test program per test folder
# (test_<folder>), fuzz targets and benchmarks picked up from their folders.

set(ZENT_MODULES "" CACHE INTERNAL "")

function(zent_module folder)
  cmake_parse_arguments(M "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/src/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/src/${folder}/*.c)
  set(target zent_${folder})
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${target} PUBLIC ${M_DEPS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${target} INTERFACE ${M_DEPS})
  endif()
  set(ZENT_MODULES ${ZENT_MODULES} ${folder} CACHE INTERNAL "")
endfunction()

# The game folders reference each other in both directions: link them as one rescanned group.
function(zent_game_group)
  set(libs "")
  foreach(folder IN LISTS ZENT_GAME_FOLDERS)
    get_target_property(type zent_${folder} TYPE)
    if(type STREQUAL "STATIC_LIBRARY")
      list(APPEND libs zent_${folder})
    endif()
  endforeach()
  add_library(zent_game INTERFACE)
  target_include_directories(zent_game INTERFACE ${CMAKE_SOURCE_DIR}/src)
  if(libs)
    string(REPLACE ";" "," joined "${libs}")
    target_link_libraries(zent_game INTERFACE "$<LINK_GROUP:RESCAN,${joined}>")
  endif()
  target_link_libraries(zent_game INTERFACE zent_framework zent_services zent_platform zent::chipmunk)
endfunction()

# Which library a test folder links against.
function(zent_link_for_folder folder out)
  if(folder STREQUAL "platform")
    set(${out} zent_platform PARENT_SCOPE)
  elseif(folder STREQUAL "services")
    set(${out} zent_services PARENT_SCOPE)
  elseif(folder STREQUAL "framework")
    set(${out} zent_framework PARENT_SCOPE)
  else()
    set(${out} zent_game PARENT_SCOPE)
  endif()
endfunction()

# Tests run headless. GL tests need the offscreen SDL driver and a GLES 2.0 context.
set(ZENT_TEST_ENV
    "SDL_VIDEODRIVER=offscreen" "ALSOFT_DRIVERS=null" "MESA_GLES_VERSION_OVERRIDE=2.0"
    "ASAN_OPTIONS=detect_leaks=0" "ZENT_SOURCE_DIR=${CMAKE_SOURCE_DIR}")

# Headers nearly every test source includes, parsed once for all test programs instead of once per
# source: most of a test source's compile time is spent reading the standard library and
# GoogleTest. Only headers from outside the project, so that a change of a game header rebuilds
# no more than before.
set(ZENT_TEST_PCH <algorithm> <array> <cmath> <cstdint> <cstdlib> <cstring> <filesystem> <fstream>
    <functional> <map> <memory> <optional> <set> <sstream> <string> <string_view> <unordered_map>
    <utility> <vector> <chipmunk/chipmunk.h> <gtest/gtest.h> <gmock/gmock.h>)

# Compile settings every test source shares. The tests find the checkout through the environment
# (set by tests/support/HeadlessEnvironment.cpp before anything else runs), not through a path
# compiled into each source: so their compile commands and the precompiled header are the same in
# every checkout, and the compiler cache serves a fresh clone (CI) what this one compiled.
function(zent_test_settings target lib)
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${target} PRIVATE ${lib} GTest::gtest GTest::gmock)
  target_compile_definitions(${target} PRIVATE "ZENT_SOURCE_DIR=std::getenv(\"ZENT_SOURCE_DIR\")")
  # Test code is not optimised: it spends its time in the game's libraries (optimised), and its
  # compile time, not its run time, is what optimising it would cost.
  target_compile_options(${target} PRIVATE -O0)
endfunction()

function(zent_tests)
  file(GLOB folders LIST_DIRECTORIES true ${CMAKE_SOURCE_DIR}/tests/*)
  # The test programs' shared sources (the headless environment, the crash report), compiled once;
  # the one place the checkout's folder is compiled in.
  file(GLOB_RECURSE support CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/support/*.cpp)
  list(FILTER support EXCLUDE REGEX "/Precompiled\\.cpp$")
  add_library(zent_test_support OBJECT ${support})
  target_include_directories(zent_test_support PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(zent_test_support PRIVATE zent_platform GTest::gtest)
  target_compile_definitions(zent_test_support PRIVATE ZENT_SOURCE_DIR_PATH="${CMAKE_SOURCE_DIR}")
  # The precompiled header, made once and used by every test program.
  add_library(zent_test_pch OBJECT ${CMAKE_SOURCE_DIR}/tests/support/Precompiled.cpp)
  zent_test_settings(zent_test_pch zent_game)
  target_precompile_headers(zent_test_pch PRIVATE ${ZENT_TEST_PCH})
  foreach(dir IN LISTS folders)
    if(NOT IS_DIRECTORY ${dir})
      continue()
    endif()
    get_filename_component(folder ${dir} NAME)
    if(folder STREQUAL "support")
      continue()
    endif()
    # The tests of the scripts that run the tests: a shell test and a small program of their own.
    if(folder STREQUAL "scripts")
      include(${dir}/ScriptTests.cmake)
      continue()
    endif()
    # The content tool's tests need the tool, which needs cairo.
    if(folder STREQUAL "tools" AND (NOT ZENT_TOOLS OR NOT cairo_FOUND))
      continue()
    endif()
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp)
    if(NOT sources)
      continue()
    endif()
    zent_link_for_folder(${folder} lib)
    add_executable(test_${folder} ${sources})
    zent_test_settings(test_${folder} ${lib})
    target_link_libraries(test_${folder} PRIVATE zent_test_support GTest::gtest_main)
    target_precompile_headers(test_${folder} REUSE_FROM zent_test_pch)
    # The whole game runs as parts that chain through a folder, each a CTest of its own
    # (tests/game/WholeGame.cmake), not as a list of independent tests.
    if(folder STREQUAL "game")
      include(${dir}/WholeGame.cmake)
      continue()
    endif()
    # The headless environment is set by tests/support/HeadlessEnvironment.cpp inside each program.
    # The time-out only ends a test that hangs: the longest tests (films and flows played through
    # the run loop) take up to a minute on an idle machine and three times that on a busy one with
    # every processor running a test, so the limit stays well above that.
    gtest_discover_tests(test_${folder}
      DISCOVERY_MODE PRE_TEST
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
      PROPERTIES TIMEOUT 600)
  endforeach()
endfunction()

# A fuzz target links the whole game unless it names the one library it needs on a line
# "// Links: zent_platform" (so a broken game file does not stop the platform fuzzers).
function(zent_fuzz_link src out)
  file(STRINGS ${src} links REGEX "^// Links: ")
  if(links)
    list(GET links 0 line)
    string(REPLACE "// Links: " "" lib "${line}")
    string(STRIP "${lib}" lib)
    set(${out} ${lib} PARENT_SCOPE)
  else()
    set(${out} zent_game PARENT_SCOPE)
  endif()
endfunction()

# fuzz/<name>.cpp defines LLVMFuzzerTestOneInput; fuzz/corpus/<name>/ holds committed inputs.
# Every target also runs its committed inputs as an ordinary test, without libFuzzer.
function(zent_fuzz_regressions)
  file(GLOB targets CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/fuzz/*.cpp)
  list(FILTER targets EXCLUDE REGEX "/replay_main\\.cpp$")
  foreach(src IN LISTS targets)
    get_filename_component(name ${src} NAME_WE)
    zent_fuzz_link(${src} lib)
    add_executable(fuzzreplay_${name} ${src} ${CMAKE_SOURCE_DIR}/fuzz/replay_main.cpp)
    target_link_libraries(fuzzreplay_${name} PRIVATE ${lib})
    add_test(NAME fuzz_corpus.${name}
             COMMAND fuzzreplay_${name} ${CMAKE_SOURCE_DIR}/fuzz/corpus/${name})
    set_tests_properties(fuzz_corpus.${name} PROPERTIES ENVIRONMENT "${ZENT_TEST_ENV}" TIMEOUT 300)
  endforeach()
endfunction()

function(zent_fuzzers)
  file(GLOB targets CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/fuzz/*.cpp)
  list(FILTER targets EXCLUDE REGEX "/replay_main\\.cpp$")
  foreach(src IN LISTS targets)
    get_filename_component(name ${src} NAME_WE)
    zent_fuzz_link(${src} lib)
    add_executable(fuzz_${name} ${src})
    target_link_libraries(fuzz_${name} PRIVATE ${lib})
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  endforeach()
endfunction()

function(zent_benchmarks)
  if(NOT TARGET benchmark::benchmark)
    return()
  endif()
  # The bundle and fixtures are found through the source folder wherever a benchmark runs from; the
  # folder is compiled into this one object only, so that the benchmarks' compiles do not differ
  # from clone to clone.
  add_library(zent_bench_support STATIC ${CMAKE_SOURCE_DIR}/bench/support/SourceDir.cpp)
  target_compile_definitions(zent_bench_support PRIVATE ZENT_BENCH_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  file(GLOB benches CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/*.cpp)
  foreach(src IN LISTS benches)
    get_filename_component(name ${src} NAME_WE)
    add_executable(bench_${name} ${src})
    target_link_libraries(bench_${name} PRIVATE zent_game zent_bench_support benchmark::benchmark)
    # A benchmark that measures against an outside library names it on a line
    # "// Bench links: zent::plist" (libplist, which bench_plist_read compares the XML reader with).
    file(STRINGS ${src} links REGEX "^// Bench links: ")
    foreach(line IN LISTS links)
      string(REPLACE "// Bench links: " "" lib "${line}")
      string(STRIP "${lib}" lib)
      target_link_libraries(bench_${name} PRIVATE ${lib})
    endforeach()
    target_compile_definitions(bench_${name} PRIVATE "ZENT_SOURCE_DIR=zentBenchSourceDir()")
    target_compile_options(bench_${name} PRIVATE -include ${CMAKE_SOURCE_DIR}/bench/SourceDir.h)
    set_target_properties(bench_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  endforeach()
endfunction()
