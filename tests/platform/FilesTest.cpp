#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/BoundedJson.h"
#include "platform/Files.h"
#include "platform/Ref.h"
#include "support/BoundedChild.h"

namespace fs = std::filesystem;

namespace {
struct TempDir {
    fs::path path;
    TempDir() {
        path = fs::temp_directory_path() / fs::path("zent-test-" + std::to_string(::getpid()) + "-" +
                                                    std::to_string(counter++));
        fs::create_directories(path);
    }
    ~TempDir() { fs::remove_all(path); }
    static inline int counter = 0;
};
void touch(const fs::path& p, const std::string& text = "x") { std::ofstream(p) << text; }
}  // namespace

TEST(Files, BundleLookupIgnoresFoldersAndSwapsExtension) {
    TempDir dir;
    touch(dir.path / "level1.cpd");
    touch(dir.path / "sheet.plist");
    Files::setBundleDir(dir.path);
    struct Case {
        const char* name;
        const char* ext;
        const char* found;
    } cases[] = {
        {"level1.cpd", "", "level1.cpd"},
        {"levels/deep/level1.cpd", "", "level1.cpd"},
        {"level1", "cpd", "level1.cpd"},
        {"art/sheet.png", "plist", "sheet.plist"},
        {"sheet", ".plist", "sheet.plist"},
        {"../level1.cpd", "", "level1.cpd"},
        {"missing.cpd", "", nullptr},
        {"..", "", nullptr},
        {"", "", nullptr},
    };
    for (const auto& c : cases) {
        auto p = Files::bundlePath(c.name, c.ext);
        if (c.found) {
            ASSERT_TRUE(p) << c.name;
            EXPECT_EQ(p->filename(), c.found) << c.name;
        } else {
            EXPECT_FALSE(p) << c.name;
        }
    }
    // Something that is not a file under a bundle name is not found, though the name has a path.
    fs::create_directories(dir.path / "folder.xml");
    EXPECT_FALSE(Files::bundlePath("folder", "xml"));
    EXPECT_EQ(Files::bundleEntry("art/folder.png", "xml"), dir.path / "folder.xml");
    EXPECT_EQ(Files::bundleEntry("missing.cpd"), dir.path / "missing.cpd");
    EXPECT_FALSE(Files::bundleEntry(".."));
}

TEST(Files, DocumentsPathStaysInsideFolderAndAtomicWriteKeepsBackup) {
    TempDir dir;
    Files::setDocumentsDir(dir.path / "docs");
    fs::path p = Files::documentsPath("../../etc/stats.data");
    EXPECT_EQ(p.parent_path(), dir.path / "docs");
    EXPECT_TRUE(fs::is_directory(dir.path / "docs"));

    ASSERT_TRUE(Files::writeAtomically(p, "first", 5));
    ASSERT_TRUE(Files::writeAtomically(p, "second", 6));
    EXPECT_EQ(*Files::readText(p), "second");
    fs::path bak = p;
    bak += ".bak";
    EXPECT_EQ(*Files::readText(bak), "first");
    // Nothing else is left in the folder: no temporary file, no half-made backup.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path / "docs"), fs::directory_iterator()), 2);
}

// A save that fails part way (here a file-size limit, as a full disk would) names the cause: in its
// own log line, or, when the caller asks for it, only in the text handed back (the caller says in
// one line what it means for its data). The file written before stays, and no temporary file is left.
TEST(Files, AFailedSaveNamesItsCause) {
    TempDir dir;
    const fs::path p = dir.path / "stats.data";
    ASSERT_TRUE(Files::writeAtomically(p, "first", 5));
    const fs::path childLog = dir.path / "child.log";
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int logFd = ::open(childLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (logFd < 0 || ::dup2(logFd, STDERR_FILENO) < 0) _exit(2);
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        const std::string big(8192, 'x');
        std::string why;
        const bool quiet = !Files::writeAtomically(p, big.data(), big.size(), &why);
        std::fprintf(stderr, "why=%s\n", why.c_str());
        const bool logged = !Files::writeAtomically(p, big.data(), big.size());
        _exit(quiet && logged ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "a save past the size limit reported success";
    const std::string log = Files::readText(childLog).value_or("");
    fs::remove(childLog);
    const std::string cause = std::string(": ") + std::strerror(EFBIG);
    // The first line is the text handed back; the second the save's own log line.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << log;
    EXPECT_NE(log.find("why=cannot write " + p.string() + ".tmp-"), std::string::npos) << log;
    EXPECT_NE(log.find(cause + "\n"), log.rfind(cause + "\n")) << "both lines name the cause: " << log;
    EXPECT_EQ(*Files::readText(p), "first");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1);
}

// Two programs saving the same file at once (two games on one documents folder): every save
// succeeds, the file and its backup always hold one whole save, and no temporary file is left.
TEST(Files, TwoWritersOfOneFileNeverShareATemporaryFile) {
    TempDir dir;
    const fs::path p = dir.path / "stats.data";
    constexpr int kSaves = 60;
    constexpr size_t kSize = 200000;
    std::vector<pid_t> children;
    for (char fill : {'a', 'b'}) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const std::string text(kSize, fill);
            int failed = 0;
            for (int i = 0; i < kSaves; ++i) failed += !Files::writeAtomically(p, text.data(), text.size());
            _exit(failed == 0 ? 0 : 1);
        }
        children.push_back(child);
    }
    // Whatever is in place while they write is one whole save.
    auto whole = [&](const fs::path& f) {
        std::optional<std::string> text = Files::readText(f);
        return !text || (text->size() == kSize && text->find_first_not_of(text->front()) == std::string::npos);
    };
    int partial = 0;
    std::vector<int> statuses;
    while (statuses.size() < children.size()) {
        partial += !whole(p) + !whole(fs::path(p).concat(".bak"));
        for (pid_t& c : children) {
            int status = 0;
            if (c > 0 && waitpid(c, &status, WNOHANG) == c) {
                statuses.push_back(status);
                c = 0;
            }
        }
    }
    for (int status : statuses) EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a save failed";
    EXPECT_EQ(partial, 0);
    EXPECT_TRUE(whole(p) && whole(fs::path(p).concat(".bak")));
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"stats.data", "stats.data.bak"}));
}

// Only a regular file is read, and only up to the size limit: a FIFO, a device, a folder or an
// oversized file is refused before anything is read, with the cause, however the name reaches it
// (directly or through a link). The reads run in a child process, so a read that waited on the
// FIFO or read the zero device to its (missing) end would show as a hang or a crash.
TEST(Files, OnlyRegularFilesUnderTheLimitAreRead) {
    TempDir dir;
    touch(dir.path / "plain", "text");
    fs::create_symlink(dir.path / "plain", dir.path / "link to plain");
    ASSERT_EQ(::mkfifo((dir.path / "fifo").c_str(), 0644), 0);
    fs::create_symlink("/dev/zero", dir.path / "zero");
    fs::create_directories(dir.path / "folder");
    fs::create_symlink(dir.path / "nothing", dir.path / "dangling");
    // Sparse: no disk space, a terabyte where the file system allows it (a read before the size
    // check would show as a hang or a crash), else one byte over the limit.
    std::ofstream(dir.path / "huge").put('x');
    std::error_code sizeError;
    fs::resize_file(dir.path / "huge", uintmax_t(1) << 40, sizeError);
    if (sizeError) fs::resize_file(dir.path / "huge", Files::kMaxReadBytes + 1);
    const std::string hugeSays = std::to_string(fs::file_size(dir.path / "huge")) + " bytes, more than the 256 MB";
    touch(dir.path / "forbidden", "secret");
    touch(dir.path / "failing", "text");
    Files::setOpenFailureForTesting(dir.path / "forbidden", EACCES);
    Files::setOpenFailureForTesting(dir.path / "failing", EIO);

    struct Case {
        const char* name;
        Files::ReadFault fault;
        const char* says;  // part of the cause
    } cases[] = {
        {"plain", Files::ReadFault::None, ""},
        {"link to plain", Files::ReadFault::None, ""},
        {"fifo", Files::ReadFault::NotRegular, "a FIFO, not a regular file"},
        {"zero", Files::ReadFault::NotRegular, "a character device, not a regular file"},
        {"folder", Files::ReadFault::NotRegular, "a folder, not a regular file"},
        {"nothing", Files::ReadFault::Missing, "does not exist"},
        {"dangling", Files::ReadFault::Missing, "does not exist"},
        {"huge", Files::ReadFault::TooLarge, hugeSays.c_str()},
        {"forbidden", Files::ReadFault::NoPermission, "Permission denied"},
        {"failing", Files::ReadFault::CannotOpen, "Input/output error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path p = dir.path / c.name;
        const testsupport::BoundedChildResult r = testsupport::inBoundedChild([&] {
            std::string out;
            for (int asText = 0; asText < 2; ++asText) {
                Files::ReadError error;
                const bool read = asText ? Files::readText(p, &error).has_value() : Files::readBytes(p, &error).has_value();
                out += std::to_string(read) + " " + std::to_string(int(error.fault)) + " " + error.why + "\n";
            }
            return out;
        });
        ASSERT_TRUE(r.finished) << r.how;
        const bool readable = c.fault == Files::ReadFault::None;
        const std::string line = std::to_string(readable) + " " + std::to_string(int(c.fault)) + " ";
        // readBytes and readText answer alike.
        const size_t second = r.text.find('\n') + 1;
        EXPECT_EQ(r.text.substr(0, second), r.text.substr(second)) << r.text;
        EXPECT_EQ(r.text.substr(0, line.size()), line) << r.text;
        EXPECT_NE(r.text.find(c.says), std::string::npos) << r.text;
    }
    EXPECT_EQ(Files::readText(dir.path / "link to plain"), "text");
    Files::setOpenFailureForTesting(dir.path / "forbidden", 0);
    Files::setOpenFailureForTesting(dir.path / "failing", 0);
    EXPECT_EQ(Files::readText(dir.path / "forbidden"), "secret");

    // A file the user really may not open (as a user other than root, in a child process).
    fs::permissions(dir.path / "forbidden", fs::perms::none);
    const testsupport::BoundedChildResult r = testsupport::inBoundedChild([&] {
        // Reached from the working folder: the folders above it may be closed to that user.
        if (::chdir(dir.path.c_str()) != 0 || !testsupport::becomeUnprivilegedUser() || ::access(".", X_OK) != 0)
            return std::string("skip");
        Files::ReadError error;
        return std::string(Files::readBytes("forbidden", &error) ? "read" : error.why);
    });
    ASSERT_TRUE(r.finished) << r.how;
    if (r.text == "skip") GTEST_SKIP() << "no user without the permission to run as";
    EXPECT_EQ(r.text, "it may not be opened: Permission denied");
}

// A reader may ask for a lower limit than the general one, never a higher one; the size is judged
// before reading, so a sparse file of any size is refused at once.
TEST(Files, AReaderMayLowerTheSizeLimit) {
    TempDir dir;
    touch(dir.path / "exact", std::string(1000, 'a'));
    touch(dir.path / "over", std::string(1001, 'a'));
    std::ofstream(dir.path / "huge").put('x');
    fs::resize_file(dir.path / "huge", Files::kMaxReadBytes + 1);
    struct Case {
        const char* name;
        uintmax_t limit;
        const char* says;  // empty: read
    } cases[] = {
        {"exact", 1000, ""},
        {"over", 1000, "it has 1001 bytes, more than the 1000 bytes a file may have"},
        {"over", 1001, ""},
        {"huge", uintmax_t(16) << 20, "it has 268435457 bytes, more than the 16 MB a file may have"},
        {"huge", Files::kMaxReadBytes * 2, "it has 268435457 bytes, more than the 256 MB a file may have"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.limit));
        Files::ReadError text, bytes;
        const auto t = Files::readText(dir.path / c.name, &text, c.limit);
        const auto b = Files::readBytes(dir.path / c.name, &bytes, c.limit);
        EXPECT_EQ(t.has_value(), !*c.says);
        EXPECT_EQ(b.has_value(), !*c.says);
        if (*c.says) {
            EXPECT_EQ(text.fault, Files::ReadFault::TooLarge);
            EXPECT_EQ(text.why, c.says);
            EXPECT_EQ(bytes.why, c.says);
        }
    }
}

// The size limit is checked before the file is read: a file over it, even one of many gigabytes
// (sparse, so it takes no disk space), is refused naming its own size, with nothing read from it
// and nothing set aside for it. What the child process read is counted by the kernel (the "rchar"
// figure of /proc/self/io): a reader that read the file, or a first block of it, before judging its
// size would show it there, or would run out of memory in the child.
TEST(Files, AFileOverTheLimitIsRefusedBeforeAnythingIsRead) {
    TempDir dir;
    const uintmax_t sizes[] = {Files::kMaxReadBytes + 1, uintmax_t(64) << 30};
    for (const uintmax_t size : sizes) {
        SCOPED_TRACE(size);
        const fs::path p = dir.path / ("sparse-" + std::to_string(size));
        std::ofstream(p).put('x');
        std::error_code ec;
        fs::resize_file(p, size, ec);
        if (ec) GTEST_SKIP() << "no sparse file of " << size << " bytes here: " << ec.message();
        const testsupport::BoundedChildResult r = testsupport::inBoundedChild([&] {
            auto bytesRead = [] {
                std::ifstream io("/proc/self/io");
                std::string key;
                for (unsigned long long value = 0; io >> key >> value;)
                    if (key == "rchar:") return value;
                return 0ull;
            };
            std::string out;
            for (int asText = 0; asText < 2; ++asText) {
                Files::ReadError error;
                const unsigned long long before = bytesRead();
                const bool read = asText ? Files::readText(p, &error).has_value() : Files::readBytes(p, &error).has_value();
                const unsigned long long after = bytesRead();
                out += std::to_string(read) + " " + std::to_string(int(error.fault)) + " " +
                       std::to_string(after - before) + " " + error.why + "\n";
            }
            return out;
        });
        ASSERT_TRUE(r.finished) << r.how;
        std::istringstream lines(r.text);
        int answers = 0;
        for (std::string line; std::getline(lines, line); ++answers) {
            std::istringstream in(line);
            int read = -1, fault = -1;
            unsigned long long counted = 0;
            std::string why;
            in >> read >> fault >> counted;
            std::getline(in >> std::ws, why);
            EXPECT_EQ(read, 0) << line;
            EXPECT_EQ(fault, int(Files::ReadFault::TooLarge)) << line;
            EXPECT_NE(why.find(std::to_string(size) + " bytes, more than the 256 MB"), std::string::npos) << line;
            // Reading /proc/self/io itself counts a few hundred bytes; one block of the file 65 536.
            EXPECT_LT(counted, 16384u) << line;
        }
        EXPECT_EQ(answers, 2) << r.text;
    }
}

// The read the saves' readers share: a file within its limit is read whole; otherwise the read says
// whether it was missing, not to be opened by the user, or too large, with the cause in words; a
// reader that cannot use the bytes refuses them with its own reason.
TEST(Files, AReadWithinALimitSaysWhatBecameOfTheFile) {
    TempDir dir;
    touch(dir.path / "read", "1234");
    touch(dir.path / "empty", "");
    touch(dir.path / "large", "12345");
    touch(dir.path / "forbidden", "1234");
    fs::create_directories(dir.path / "folder");
    Files::setOpenFailureForTesting(dir.path / "forbidden", EACCES);
    struct Case {
        const char* name;
        Files::ReadFault fault;
        const char* why;
        const char* bytes;
    } cases[] = {
        {"read", Files::ReadFault::None, "", "1234"},
        {"empty", Files::ReadFault::None, "", ""},
        {"large", Files::ReadFault::TooLarge, "it has 5 bytes, more than the 4 bytes a file may have", ""},
        {"missing", Files::ReadFault::Missing, "it does not exist", ""},
        {"forbidden", Files::ReadFault::NoPermission, "it may not be opened: Permission denied", ""},
        {"folder", Files::ReadFault::NotRegular, "it is a folder, not a regular file", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Files::LimitedRead r = Files::readWithinLimit(dir.path / c.name, 4);
        EXPECT_EQ(r.fault, c.fault);
        EXPECT_EQ(r.why, c.why);
        EXPECT_EQ(std::string(r.bytes.begin(), r.bytes.end()), c.bytes);
        EXPECT_EQ(r.read(), c.fault == Files::ReadFault::None);
        EXPECT_EQ(r.missing(), c.fault == Files::ReadFault::Missing);
        EXPECT_EQ(r.mayNotOpen(), c.fault == Files::ReadFault::NoPermission);
        EXPECT_EQ(r.tooLarge(), c.fault == Files::ReadFault::TooLarge);
    }
    Files::setOpenFailureForTesting(dir.path / "forbidden", 0);
    // The limit is at most the general one.
    EXPECT_TRUE(Files::readWithinLimit(dir.path / "large", Files::kMaxReadBytes * 2).read());

    Files::LimitedRead r = Files::readWithinLimit(dir.path / "read", 4);
    r.refuse("it is not a store");
    EXPECT_TRUE(r.read());
    EXPECT_EQ(r.why, "it is not a store");
}

// A backup's bytes go back in place of its missing file byte for byte, leaving the backup as it is
// (no backup is made of a file that is not there); a failure is handed back as the end of the
// caller's line, and nothing is logged.
TEST(Files, ABackupPutBackInPlaceKeepsItsBytes) {
    TempDir dir;
    const fs::path p = dir.path / "stats.data";
    const std::vector<uint8_t> backup = {'b', 0, 'a', '\r', '\n', 0xff, 'k'};
    std::ofstream(fs::path(p) += ".bak", std::ios::binary)
        .write(reinterpret_cast<const char*>(backup.data()), std::streamsize(backup.size()));
    testing::internal::CaptureStderr();
    EXPECT_EQ(Files::putBackInPlace(p, backup), "");
    const fs::path elsewhere = dir.path / "no such folder" / "stats.data";
    const std::string failed = Files::putBackInPlace(elsewhere, backup);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(Files::readBytes(p), backup);
    EXPECT_EQ(Files::readBytes(fs::path(p) += ".bak"), backup);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 2);
    EXPECT_EQ(failed.rfind(" (it could not be put back in place: cannot write " + elsewhere.string() + ".tmp-", 0), 0u)
        << failed;
    EXPECT_NE(failed.find(std::string(": ") + std::strerror(ENOENT) + ")"), std::string::npos) << failed;
    EXPECT_FALSE(fs::exists(elsewhere.parent_path()));
}

// A file that could not be used is renamed aside under "<name>.damaged-<seconds>", with "-<n>"
// after it when that name is taken (by a file or a dangling link); nothing is renamed over.
TEST(Files, DamagedFilesAreSetAsideUnderNamesOfTheirOwn) {
    TempDir dir;
    const fs::path p = dir.path / "stats.data";
    std::vector<std::string> moved;
    for (int i = 0; i < 3; ++i) {
        touch(p, std::to_string(i));
        const fs::path aside = Files::setAsideDamaged(p);
        ASSERT_FALSE(aside.empty());
        EXPECT_FALSE(fs::exists(p));
        EXPECT_EQ(aside.parent_path(), dir.path);
        EXPECT_EQ(aside.filename().string().rfind("stats.data.damaged-", 0), 0u) << aside;
        EXPECT_EQ(Files::readText(aside), std::to_string(i));
        moved.push_back(aside.filename().string());
        if (i == 0) fs::create_symlink(dir.path / "gone", fs::path(aside) += "-1");
    }
    std::sort(moved.begin(), moved.end());
    EXPECT_EQ(std::unique(moved.begin(), moved.end()), moved.end());
    EXPECT_TRUE(Files::setAsideDamaged(dir.path / "missing").empty());

    // Every name of one second taken (the names are made to carry a fixed time): the file stays.
    constexpr int64_t kStamp = 1000000000;
    const std::string taken = "settings.data.damaged-" + std::to_string(kStamp);
    for (int n = 0; n < 1000; ++n) touch(dir.path / (taken + (n ? "-" + std::to_string(n) : "")), "old");
    touch(dir.path / "settings.data", "bad");
    Files::setDamagedStampForTesting(kStamp);
    EXPECT_TRUE(Files::setAsideDamaged(dir.path / "settings.data").empty());
    fs::remove(dir.path / (taken + "-999"));
    EXPECT_EQ(Files::setAsideDamaged(dir.path / "settings.data"), dir.path / (taken + "-999"));
    Files::setDamagedStampForTesting(0);
    EXPECT_EQ(Files::readText(dir.path / (taken + "-999")), "bad");
    EXPECT_EQ(Files::readText(dir.path / (taken + "-998")), "old");
}

// A save killed part way leaves "<name>.tmp-<pid>-<n>" (and maybe its ".bak" link) behind. The
// sweep at start removes those of the game's own saves whose writers are gone or that sat
// untouched for long, and nothing else: not a live writer's fresh file, not look-alike names, not
// another program's temporary files of the same pattern, not other folders.
TEST(Files, StaleTemporaryFilesOfKilledSavesAreSwept) {
    TempDir dir;
    // A process id that is certainly gone: a child that has exited and been reaped.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(0);
    ASSERT_EQ(waitpid(child, nullptr, 0), child);
    const std::string gone = std::to_string(child);
    const std::string alive = std::to_string(::getpid());
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(2);
    // The fresh files are dated ahead, so none of them is a minute old however slowly this runs.
    const auto fresh = fs::file_time_type::clock::now() + std::chrono::hours(2);

    struct Case {
        std::string name;
        bool oldFile;
        bool swept;
    };
    const std::vector<Case> cases = {
        {"stats.data.tmp-" + gone + "-0", false, true},
        {"stats.data.tmp-" + gone + "-3.bak", false, true},
        {"settings.data.tmp-" + gone + "-12", false, true},
        {"stats_3.data.tmp-" + gone + "-1", true, true},
        {"userdefaults.plist.tmp-" + gone + "-1", true, true},
        {"leaderboards.json.tmp-" + gone + "-1", true, true},
        {"replaytoggles.data.tmp-" + gone + "-1", true, true},
        {"level01_replay_2.data.tmp-" + gone + "-1", true, true},
        {"level01_sr.xml.tmp-" + gone + "-1", true, true},
        {"level01_bunnyrun.txt.tmp-" + gone + "-1.bak", true, true},
        // Another program's files of the same pattern in a shared folder, however old.
        {"notes.txt.tmp-" + gone + "-1", true, false},
        {"settings.plist.tmp-" + gone + "-12", true, false},
        {"stats.data.old.tmp-" + gone + "-1", true, false},
        {"stats_x.data.tmp-" + gone + "-1", true, false},
        {"level01_replay_.data.tmp-" + gone + "-1", true, false},
        {"report.pdf.tmp-" + gone + "-2.bak", true, false},
        {"stats.data.tmp-" + alive + "-7", false, false},  // a save in progress
        {"stats.data.tmp-" + alive + "-8", true, true},    // untouched for hours: the id was reused
        {"stats.data", true, false},
        {"stats.data.bak", true, false},
        {"stats.data.tmp", true, false},
        {"stats.data.tmp-" + gone, true, false},
        {"stats.data.tmp-" + gone + "-", true, false},
        {"stats.data.tmp-" + gone + "-1x", true, false},
        {"stats.data.tmp-x-1", true, false},
        {".tmp-" + gone + "-1", true, false},
        {"notes.txt", true, false},
    };
    for (const Case& c : cases) {
        touch(dir.path / c.name);
        fs::last_write_time(dir.path / c.name, c.oldFile ? old : fresh);
    }
    // A folder and a link of that pattern, and a file of that pattern one folder down, stay.
    const std::string folderName = "stats.data.tmp-" + gone + "-5";
    const std::string linkName = "settings.data.tmp-" + gone + "-5";
    fs::create_directories(dir.path / folderName / "sub");
    fs::create_symlink(dir.path / "notes.txt", dir.path / linkName);
    fs::create_directories(dir.path / "sub");
    touch(dir.path / "sub" / ("stats.data.tmp-" + gone + "-0"));

    int expected = 0;
    for (const Case& c : cases) expected += c.swept;
    EXPECT_EQ(Files::removeStaleTemporaryFiles(dir.path), expected);
    for (const Case& c : cases) EXPECT_EQ(fs::exists(dir.path / c.name), !c.swept) << c.name;
    EXPECT_TRUE(fs::is_directory(dir.path / folderName));
    EXPECT_TRUE(fs::is_symlink(dir.path / linkName));
    EXPECT_TRUE(fs::exists(dir.path / "sub" / ("stats.data.tmp-" + gone + "-0")));
    EXPECT_EQ(Files::removeStaleTemporaryFiles(dir.path / "missing"), 0);
}

// The bounded JSON reader of the rankings file (and of the skeleton files), its rule without the
// document: check takes what parse takes and refuses what it refuses, with the same cause, so that a
// writer can judge its text by the rule its reader applies. (Here, not among the rankings' tests:
// JSON code compiled into a test program unoptimised is the code its library runs too.)
TEST(BoundedJson, CheckTakesATextByTheRuleOfTheParse) {
    const BoundedJson::Limits limits{6, 3};
    const std::string texts[] = {
        R"({"a":[1,2],"b":null})",        // 5 values, 2 levels
        R"({"a":[1,2,3],"b":null})",      // 6 values
        R"({"a":[1,2,3,4],"b":null})",    // 7 values
        R"([[[]]])",                      // 3 levels
        R"([[[[]]]])",                    // 4 levels
        R"({"a":1)",                      // unterminated
        R"({"a":1} {"b":2})",             // two documents
        std::string(R"({"a":1})") + '\0' + "junk",
        "",
        R"("just a string")",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        nlohmann::json out;
        std::string parseWhy, checkWhy;
        const bool parsed = BoundedJson::parse(text, out, limits, &parseWhy);
        EXPECT_EQ(BoundedJson::check(text, limits, &checkWhy), parsed);
        EXPECT_EQ(checkWhy, parseWhy);
    }
    std::string why;
    EXPECT_FALSE(BoundedJson::check(R"({"a":[1,2,3,4],"b":null})", limits, &why));
    EXPECT_EQ(why, "it holds more than 6 values");
    EXPECT_FALSE(BoundedJson::check("[[[[]]]]", limits, &why));
    EXPECT_EQ(why, "it nests deeper than 3 levels");
}

namespace {
struct Counted : Ref {
    static inline int alive = 0;
    Counted() { ++alive; }
    ~Counted() override { --alive; }
};
}  // namespace

TEST(Ref, KeptAndWeakReferences) {
    WeakRef<Counted> weak;
    {
        RefPtr<Counted> a = makeRef<Counted>();
        RefPtr<Counted> b = a;
        EXPECT_EQ(a->retainCount(), 2u);
        weak = a.get();
        EXPECT_EQ(weak.get(), a.get());
        EXPECT_EQ(Counted::alive, 1);
    }
    EXPECT_EQ(Counted::alive, 0);
    EXPECT_EQ(weak.get(), nullptr);
}
