// Every test program runs headless, whoever starts it (ctest, a debugger, by hand): the offscreen
// video driver, the null audio driver and a GL ES 2.0 context, unless the caller chose otherwise.
//
// It also gets a temporary folder of its own, <temp>/zent-test-<pid>-XXXXXX, made the temporary
// folder of the process (TMPDIR): every scratch file or folder a test makes through
// std::filesystem::temp_directory_path() or mkstemp lands in it, and its documents folder
// (XDG_DATA_HOME, data/ inside it) keeps the progress, settings and leaderboards a test writes from
// the user's folder and from other test programs running at the same time. Programs it starts
// share it; the program that made it removes it at exit. A program that could not (killed at its
// time-out, crashed) leaves its folder to the next test program, which removes the folders of
// processes that no longer live.
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

namespace fs = std::filesystem;

constexpr const char* kPrefix = "zent-test-";

// The process number in a folder name "zent-test-<pid>-XXXXXX", or 0 when it is not one.
pid_t ownerOf(const std::string& name) {
    if (name.rfind(kPrefix, 0) != 0) return 0;
    const std::string rest = name.substr(std::char_traits<char>::length(kPrefix));
    const size_t dash = rest.find('-');
    if (dash == 0 || dash == std::string::npos) return 0;
    pid_t pid = 0;
    for (size_t i = 0; i < dash; ++i) {
        if (rest[i] < '0' || rest[i] > '9' || pid > 100000000) return 0;
        pid = pid * 10 + (rest[i] - '0');
    }
    return pid;
}

// Removes the folders left by test programs of this user that have ended.
void removeAbandoned(const fs::path& base) {
    std::error_code ec;
    for (fs::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
        const pid_t pid = ownerOf(it->path().filename().string());
        if (pid <= 0 || pid == getpid()) continue;
        struct stat st {};
        if (lstat(it->path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) continue;
        if (kill(pid, 0) == 0 || errno != ESRCH) continue;  // alive, or not ours to ask about
        std::error_code ignored;
        fs::remove_all(it->path(), ignored);
    }
}

struct HeadlessEnvironment {
    HeadlessEnvironment() {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("ALSOFT_DRIVERS", "null", 0);
        setenv("MESA_GLES_VERSION_OVERRIDE", "2.0", 0);
        setenv("ZENT_SOURCE_DIR", ZENT_SOURCE_DIR_PATH, 0);

        if (const char* inherited = std::getenv("ZENT_TEST_TMPDIR"); inherited && *inherited) {
            setenv("TMPDIR", inherited, 1);
            setenv("XDG_DATA_HOME", (fs::path(inherited) / "data").c_str(), 1);
            return;
        }
        std::error_code ec;
        fs::path base = fs::temp_directory_path(ec);
        if (ec) base = "/tmp";
        removeAbandoned(base);
        std::string pattern = (base / (kPrefix + std::to_string(getpid()) + "-XXXXXX")).string();
        if (!mkdtemp(pattern.data())) return;
        root_ = pattern;
        owner_ = getpid();
        fs::create_directories(root_ / "data", ec);
        setenv("ZENT_TEST_TMPDIR", root_.c_str(), 1);
        setenv("TMPDIR", root_.c_str(), 1);
        setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
    }
    ~HeadlessEnvironment() {
        // Not in a forked child: the folder belongs to the program that made it.
        if (root_.empty() || getpid() != owner_) return;
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    fs::path root_;
    pid_t owner_ = 0;
};

// Made before any other static object of the program (so that one asking for the temporary folder
// gets this one) and so removed after all of them.
__attribute__((init_priority(101))) HeadlessEnvironment g_headlessEnvironment;

}  // namespace

// Mesa's driver leaks at exit and its leaks cannot be suppressed; leak checks would fail every GL
// test of a sanitizer build.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
