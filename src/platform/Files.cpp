#include "platform/Files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/Log.h"

namespace fs = std::filesystem;

namespace Files {
namespace {
std::mutex g_mutex;
std::optional<fs::path> g_bundle;
std::optional<fs::path> g_documents;
bool g_documentsCreated = false;

fs::path defaultDocuments() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return fs::path(xdg) / "zent";
    if (const char* home = std::getenv("HOME"); home && *home)
        return fs::path(home) / ".local" / "share" / "zent";
    return fs::temp_directory_path() / "zent";
}

// Last path component of a requested name; "." and ".." never name a file.
std::string leafName(std::string_view name) {
    auto slash = name.find_last_of("/\\");
    std::string leaf(slash == std::string_view::npos ? name : name.substr(slash + 1));
    if (leaf == "." || leaf == "..") return {};
    return leaf;
}
}  // namespace

void setBundleDir(const fs::path& dir) {
    std::lock_guard lock(g_mutex);
    g_bundle = dir;
}

const fs::path& bundleDir() {
    std::lock_guard lock(g_mutex);
    if (!g_bundle) {
        const char* env = std::getenv("ZENT_BUNDLE_DIR");
        g_bundle = env && *env ? fs::path(env) : fs::path("content");
    }
    return *g_bundle;
}

void setDocumentsDir(const fs::path& dir) {
    std::lock_guard lock(g_mutex);
    g_documents = dir;
    g_documentsCreated = false;
}

const fs::path& documentsDir() {
    std::lock_guard lock(g_mutex);
    if (!g_documents) g_documents = defaultDocuments();
    if (!g_documentsCreated) {
        std::error_code ec;
        fs::create_directories(*g_documents, ec);
        if (ec) zlog::error("cannot create documents folder {}: {}", g_documents->string(), ec.message());
        g_documentsCreated = true;
    }
    return *g_documents;
}

std::optional<fs::path> bundlePath(std::string_view name, std::string_view extension) {
    std::optional<fs::path> p = bundleEntry(name, extension);
    std::error_code ec;
    if (p && fs::is_regular_file(*p, ec)) return p;
    return std::nullopt;
}

std::optional<fs::path> bundleEntry(std::string_view name, std::string_view extension) {
    std::string leaf = leafName(name);
    if (leaf.empty()) return std::nullopt;
    if (!extension.empty()) {
        if (extension.front() == '.') extension.remove_prefix(1);
        auto dot = leaf.find_last_of('.');
        if (dot != std::string::npos && dot > 0) leaf.resize(dot);
        leaf += '.';
        leaf += extension;
    }
    return bundleDir() / leaf;
}

fs::path documentsPath(std::string_view name) {
    std::string leaf = leafName(name);
    if (leaf.empty()) leaf = "_";
    return documentsDir() / leaf;
}

std::string limitText(uintmax_t bytes) {
    if (bytes % (uintmax_t(1) << 20) == 0) return fmt::format("{} MB", bytes >> 20);
    if (bytes % (uintmax_t(1) << 10) == 0) return fmt::format("{} KB", bytes >> 10);
    return fmt::format("{} bytes", bytes);
}

namespace {
std::mutex g_openFailuresMutex;
std::map<fs::path, int> g_openFailures;

// The error number a test set for opening `path`; 0 when none.
int openFailureForTesting(const fs::path& path) {
    std::lock_guard lock(g_openFailuresMutex);
    if (g_openFailures.empty()) return 0;
    auto it = g_openFailures.find(path);
    return it == g_openFailures.end() ? 0 : it->second;
}

const char* kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "something else";
}

// The whole of a regular file, read through one descriptor: the checks and the read are of the
// same file, whatever the name points to by then. False with *error set when it cannot be read.
template <class Out>
bool readAll(const fs::path& path, Out& out, ReadError* error, uintmax_t maxBytes) {
    auto fail = [&](ReadFault fault, std::string why) {
        if (error) *error = {fault, std::move(why)};
        return false;
    };
    const int injected = openFailureForTesting(path);
    // Opening a FIFO for reading waits for a writer unless it is opened without blocking.
    const int fd = injected ? -1 : ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int e = injected ? injected : errno;
        if (e == ENOENT) return fail(ReadFault::Missing, "it does not exist");
        if (e == EACCES || e == EPERM)
            return fail(ReadFault::NoPermission, fmt::format("it may not be opened: {}", std::strerror(e)));
        return fail(ReadFault::CannotOpen, fmt::format("it cannot be opened: {}", std::strerror(e)));
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) return fail(ReadFault::ReadFailed, fmt::format("it cannot be read: {}", std::strerror(errno)));
    if (!S_ISREG(st.st_mode)) return fail(ReadFault::NotRegular, fmt::format("it is {}, not a regular file", kindOf(st.st_mode)));
    maxBytes = std::min(maxBytes, kMaxReadBytes);
    const auto tooLarge = [&](uintmax_t size) {
        return fail(ReadFault::TooLarge,
                    fmt::format("it has {} bytes, more than the {} a file may have", size, limitText(maxBytes)));
    };
    if (uintmax_t(st.st_size) > maxBytes) return tooLarge(uintmax_t(st.st_size));
    out.reserve(size_t(st.st_size));
    char block[65536];
    for (;;) {
        const ssize_t n = ::read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(ReadFault::ReadFailed, fmt::format("reading it failed: {}", std::strerror(errno)));
        if (n == 0) return true;
        // A file that grows while it is read stops at the limit all the same.
        if (out.size() + size_t(n) > maxBytes) return tooLarge(out.size() + size_t(n));
        out.insert(out.end(), block, block + n);
    }
}
}  // namespace

std::optional<std::vector<uint8_t>> readBytes(const fs::path& path, ReadError* error, uintmax_t maxBytes) {
    std::vector<uint8_t> bytes;
    if (!readAll(path, bytes, error, maxBytes)) return std::nullopt;
    return bytes;
}

std::optional<std::string> readText(const fs::path& path, ReadError* error, uintmax_t maxBytes) {
    std::string text;
    if (!readAll(path, text, error, maxBytes)) return std::nullopt;
    return text;
}

LimitedRead readWithinLimit(const fs::path& path, uintmax_t maxBytes) {
    LimitedRead r;
    ReadError error;
    if (!readAll(path, r.bytes, &error, maxBytes)) {
        r.fault = error.fault;
        r.why = std::move(error.why);
        r.bytes.clear();
    }
    return r;
}

void setOpenFailureForTesting(const fs::path& path, int err) {
    std::lock_guard lock(g_openFailuresMutex);
    if (err) g_openFailures[path] = err;
    else g_openFailures.erase(path);
}

namespace {
std::atomic<int64_t> g_damagedStamp{0};
std::atomic<void (*)(int)> g_saveStepHook{nullptr};

void saveStep(int step) {
    if (void (*hook)(int) = g_saveStepHook.load()) hook(step);
}
}  // namespace

void setSaveStepHookForTesting(void (*hook)(int step)) { g_saveStepHook = hook; }

void setDamagedStampForTesting(int64_t seconds) { g_damagedStamp = seconds; }

fs::path setAsideDamaged(const fs::path& path) {
    int64_t stamp = g_damagedStamp;
    if (stamp == 0)
        stamp = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                    .count();
    std::error_code ec;
    for (int n = 0; n < 1000; ++n) {
        fs::path target = path;
        target += fmt::format(".damaged-{}{}", stamp, n ? fmt::format("-{}", n) : std::string());
        // symlink_status: a dangling link of that name is taken as well.
        if (fs::exists(fs::symlink_status(target, ec))) continue;
        fs::rename(path, target, ec);
        if (ec) return {};
        saveStep(7);
        return target;
    }
    return {};
}

std::string setAsideAndSay(const fs::path& path, bool mayNotOpen, std::string_view inPlace, fs::path* moved) {
    const fs::path target = mayNotOpen ? fs::path() : setAsideDamaged(path);
    if (moved) *moved = target;
    if (!target.empty()) return " and is kept as " + target.filename().string();
    return fmt::format("; it {}is {}", mayNotOpen ? "" : "could not be moved aside and ", inPlace);
}

bool writeAtomically(const fs::path& path, const void* data, size_t size) {
    return writeAtomically(path, data, size, nullptr);
}

bool writeAtomically(const fs::path& path, const void* data, size_t size, std::string* why) {
    auto fail = [&](std::string message) {
        if (why) *why = std::move(message);
        else zlog::error("{}", message);
        return false;
    };
    fs::path dir = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    // The temporary file has a name of its own ("<name>.tmp-<pid>-<n>", made exclusively), so two
    // programs or threads saving the same file never write into each other's temporary file.
    static std::atomic<unsigned> serial{0};
    fs::path tmp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        tmp = path;
        tmp += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(serial.fetch_add(1));
        fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) return fail(fmt::format("cannot write {}: {}", tmp.string(), std::strerror(errno)));
    saveStep(1);
    const char* p = static_cast<const char*>(data);
    size_t left = size;
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that takes nothing without an error is a full disk all the same.
            const int e = n < 0 ? errno : ENOSPC;
            ::close(fd);
            ::unlink(tmp.c_str());
            return fail(fmt::format("cannot write {}: {}", tmp.string(), std::strerror(e)));
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    saveStep(2);
    if (::fsync(fd) != 0) {
        const int e = errno;
        ::close(fd);
        ::unlink(tmp.c_str());
        return fail(fmt::format("cannot flush {}: {}", tmp.string(), std::strerror(e)));
    }
    if (::close(fd) != 0) {
        const int e = errno;
        ::unlink(tmp.c_str());
        return fail(fmt::format("cannot flush {}: {}", tmp.string(), std::strerror(e)));
    }
    saveStep(3);
    std::error_code ec;
    if (fs::exists(path, ec)) {
        // A hard link keeps the previous contents as the backup while the rename replaces the name.
        // It is made under a name of its own and renamed over the old backup, so there is always a
        // backup and two writers never take each other's link.
        fs::path bak = path;
        bak += ".bak";
        fs::path bakTmp = tmp;
        bakTmp += ".bak";
        if (::link(path.c_str(), bakTmp.c_str()) == 0 || fs::copy_file(path, bakTmp, ec)) {
            saveStep(4);
            ::rename(bakTmp.c_str(), bak.c_str());
            saveStep(5);
        }
        // Left behind when the rename failed, or when the backup already was this very file
        // (another writer linked it), where a rename does nothing.
        ::unlink(bakTmp.c_str());
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        const int e = errno;
        ::unlink(tmp.c_str());
        return fail(fmt::format("cannot replace {}: {}", path.string(), std::strerror(e)));
    }
    saveStep(6);
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

std::string putBackInPlace(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::string why;
    if (writeAtomically(path, bytes.data(), bytes.size(), &why)) return {};
    return fmt::format(" (it could not be put back in place: {})", why);
}

namespace {
bool allDigits(std::string_view s) {
    return !s.empty() && s.size() <= 18 && s.find_first_not_of("0123456789") == std::string_view::npos;
}

bool endsWith(std::string_view s, std::string_view end) {
    return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

// "<anything><tag><whole number><end>", the shape of the numbered save names.
bool numberedName(std::string_view name, std::string_view tag, std::string_view end) {
    if (!endsWith(name, end)) return false;
    name.remove_suffix(end.size());
    const size_t at = name.rfind(tag);
    if (at == std::string_view::npos) return false;
    std::string_view number = name.substr(at + tag.size());
    if (!number.empty() && number.front() == '-') number.remove_prefix(1);
    return allDigits(number);
}
}  // namespace

bool isSaveName(std::string_view name) {
    static constexpr std::string_view kFixedNames[] = {"stats.data", "settings.data", "userdefaults.plist",
                                                       "leaderboards.json", "replaytoggles.data"};
    for (std::string_view fixed : kFixedNames)
        if (name == fixed) return true;
    if (name.substr(0, 6) == "stats_" && numberedName(name, "_", ".data") && name.rfind('_') == 5) return true;
    return numberedName(name, "_replay_", ".data") || endsWith(name, "_sr.xml") || endsWith(name, "_bunnyrun.txt");
}

namespace {

// The process id in a name writeAtomically gives the temporary files of the game's saves
// ("<name>.tmp-<pid>-<n>", and "<name>.tmp-<pid>-<n>.bak" for the backup link); 0 when the name
// is not one of them.
long temporaryFileWriter(std::string_view name) {
    if (name.size() > 4 && name.substr(name.size() - 4) == ".bak") name.remove_suffix(4);
    const size_t tag = name.rfind(".tmp-");
    if (tag == std::string_view::npos || !isSaveName(name.substr(0, tag))) return 0;
    std::string_view rest = name.substr(tag + 5);
    const size_t dash = rest.find('-');
    if (dash == std::string_view::npos) return 0;
    const std::string_view pid = rest.substr(0, dash);
    if (!allDigits(pid) || !allDigits(rest.substr(dash + 1))) return 0;
    return std::stol(std::string(pid));
}

bool processGone(long pid) { return pid <= 0 || (::kill(pid_t(pid), 0) != 0 && errno == ESRCH); }
}  // namespace

int removeStaleTemporaryFiles(const fs::path& dir) {
    constexpr auto kUntouchedFor = std::chrono::minutes(1);
    int removed = 0;
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec) return 0;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        const fs::path& p = it->path();
        const long writer = temporaryFileWriter(p.filename().native());
        if (writer == 0) continue;
        std::error_code fileEc;
        // Only plain files: a link or a folder of that name is not something a save made.
        if (!fs::is_regular_file(fs::symlink_status(p, fileEc))) continue;
        const auto touched = fs::last_write_time(p, fileEc);
        const bool old = !fileEc && fs::file_time_type::clock::now() - touched > kUntouchedFor;
        if (!old && !processGone(writer)) continue;
        if (fs::remove(p, fileEc)) {
            ++removed;
            zlog::info("removed {}, left by an unfinished save", p.string());
        }
    }
    return removed;
}

}  // namespace Files
