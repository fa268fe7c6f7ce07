# Every outside library comes from a Debian package. Each is wrapped in a zent:: target.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

function(zent_pkg name module)
  pkg_check_modules(${name} REQUIRED IMPORTED_TARGET ${module})
  add_library(zent::${name} INTERFACE IMPORTED GLOBAL)
  target_link_libraries(zent::${name} INTERFACE PkgConfig::${name})
endfunction()

zent_pkg(sdl2 sdl2)
# SDL's CPU-feature header pulls in every x86 intrinsics header (about a third of what a source
# that includes SDL reads); nothing here uses them.
target_compile_definitions(zent::sdl2 INTERFACE SDL_DISABLE_IMMINTRIN_H SDL_DISABLE_MMINTRIN_H SDL_DISABLE_XMMINTRIN_H
                           SDL_DISABLE_EMMINTRIN_H SDL_DISABLE_PMMINTRIN_H)
zent_pkg(gles "glesv2;egl")
zent_pkg(openal openal)
zent_pkg(sndfile sndfile)
zent_pkg(plist libplist-2.0)
zent_pkg(png libpng)
zent_pkg(tiff libtiff-4)
zent_pkg(freetype freetype2)
zent_pkg(fribidi fribidi)
zent_pkg(zlib zlib)
pkg_check_modules(cairo IMPORTED_TARGET cairo)

# Chipmunk 7 ships neither a pkg-config nor a CMake file.
find_path(CHIPMUNK_INCLUDE_DIR chipmunk/chipmunk.h REQUIRED)
find_library(CHIPMUNK_LIBRARY chipmunk REQUIRED)
add_library(zent::chipmunk INTERFACE IMPORTED GLOBAL)
target_include_directories(zent::chipmunk INTERFACE ${CHIPMUNK_INCLUDE_DIR} ${CHIPMUNK_INCLUDE_DIR}/chipmunk)
target_link_libraries(zent::chipmunk INTERFACE ${CHIPMUNK_LIBRARY} m)

find_package(fmt REQUIRED)
add_library(zent::fmt INTERFACE IMPORTED GLOBAL)
target_link_libraries(zent::fmt INTERFACE fmt::fmt)

find_package(nlohmann_json REQUIRED)
add_library(zent::json INTERFACE IMPORTED GLOBAL)
target_link_libraries(zent::json INTERFACE nlohmann_json::nlohmann_json)

find_package(pugixml REQUIRED)
add_library(zent::pugixml INTERFACE IMPORTED GLOBAL)
target_link_libraries(zent::pugixml INTERFACE pugixml::pugixml)

find_package(CLI11 REQUIRED)
add_library(zent::cli11 INTERFACE IMPORTED GLOBAL)
target_link_libraries(zent::cli11 INTERFACE CLI11::CLI11)

# The tests need GoogleTest, which scripts/run does not install (only scripts/test does): without it
# the game and its tools are built and the tests are left out until it is installed.
set(ZENT_TESTS_WITHOUT_GTEST OFF CACHE INTERNAL "")
if(ZENT_TESTS)
  find_package(GTest)
  if(NOT GTest_FOUND)
    message(STATUS "GoogleTest not found: the tests are not built (scripts/test installs it)")
    set(ZENT_TESTS_WITHOUT_GTEST ON CACHE INTERNAL "")
  endif()
endif()
find_package(benchmark QUIET)
