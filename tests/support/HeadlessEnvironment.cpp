// Every test program runs headless, whoever starts it (ctest, a debugger, by hand): the offscreen
// video driver, the null audio driver and a GL ES 2.0 context, unless the caller chose otherwise.
#include <cstdlib>

namespace {
struct HeadlessEnvironment {
    HeadlessEnvironment() {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("ALSOFT_DRIVERS", "null", 0);
        setenv("MESA_GLES_VERSION_OVERRIDE", "2.0", 0);
        setenv("ZENT_SOURCE_DIR", ZENT_SOURCE_DIR, 0);
    }
} g_headlessEnvironment;
}  // namespace

// Mesa's driver leaks at exit and its leaks cannot be suppressed; leak checks would fail every GL
// test of a sanitizer build.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
