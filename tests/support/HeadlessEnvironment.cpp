// Every test program runs headless, whoever starts it (ctest, a debugger, by hand): the offscreen
// video driver, the null audio driver and a GL ES 2.0 context, unless the caller chose otherwise.
//
// It also gets a documents folder of its own (through XDG_DATA_HOME), so the progress, settings and
// leaderboards a test writes there never reach the user's folder nor another test program running
// at the same time. Programs it starts share it; the program that made it removes it at exit.
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {
struct HeadlessEnvironment {
    HeadlessEnvironment() {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("ALSOFT_DRIVERS", "null", 0);
        setenv("MESA_GLES_VERSION_OVERRIDE", "2.0", 0);
        setenv("ZENT_SOURCE_DIR", ZENT_SOURCE_DIR, 0);

        if (const char* inherited = std::getenv("ZENT_TEST_DATA_HOME")) {
            setenv("XDG_DATA_HOME", inherited, 1);
            return;
        }
        std::error_code ec;
        std::filesystem::path base = std::filesystem::temp_directory_path(ec);
        if (ec) base = "/tmp";
        std::string pattern = (base / "zent-test-data-XXXXXX").string();
        if (!mkdtemp(pattern.data())) return;
        dataHome_ = pattern;
        owner_ = getpid();
        setenv("ZENT_TEST_DATA_HOME", dataHome_.c_str(), 1);
        setenv("XDG_DATA_HOME", dataHome_.c_str(), 1);
    }
    ~HeadlessEnvironment() {
        // Not in a forked child: the folder belongs to the program that made it.
        if (dataHome_.empty() || getpid() != owner_) return;
        std::error_code ec;
        std::filesystem::remove_all(dataHome_, ec);
    }
    std::string dataHome_;
    pid_t owner_ = 0;
} g_headlessEnvironment;
}  // namespace

// Mesa's driver leaks at exit and its leaks cannot be suppressed; leak checks would fail every GL
// test of a sanitizer build.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
