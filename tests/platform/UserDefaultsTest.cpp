#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/PropertyList.h"
#include "platform/UserDefaults.h"
#include "support/BoundedChild.h"
#include "support/QuietLog.h"

namespace fs = std::filesystem;

namespace {
struct Dir {
    fs::path path;
    Dir() {
        static int counter = 0;
        path = fs::temp_directory_path() / ("zent-defaults-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::create_directories(path);
    }
    ~Dir() { fs::remove_all(path); }
    fs::path file() const { return path / "userdefaults.plist"; }
};

using testsupport::QuietLog;

void writeText(const fs::path& p, std::string_view text) { std::ofstream(p, std::ios::binary) << text; }
std::string readText(const fs::path& p) { return Files::readText(p).value_or(""); }

// Saves "level" 4 and then 5: the file holds 5, its backup 4.
void saveWithBackup(const Dir& d) {
    UserDefaults u(d.file());
    u.setInteger("level", 4);
    ASSERT_TRUE(u.synchronize());
    u.setInteger("level", 5);
    ASSERT_TRUE(u.synchronize());
}

// Files beside the store whose names mark them as set aside.
std::vector<fs::path> setAside(const Dir& d) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(d.path))
        if (e.path().filename().string().find(".damaged-") != std::string::npos) out.push_back(e.path());
    return out;
}
}  // namespace

TEST(UserDefaults, PersistsAcrossInstancesAndFallsBackToDefaults) {
    Dir d;
    {
        UserDefaults u(d.file());
        EXPECT_FALSE(u.objectForKey("USE_PVRTC"));
        EXPECT_FALSE(u.boolForKey("USE_PVRTC"));
        EXPECT_EQ(u.integerForKey("missing", 9), 9);
        PlistValue reg = PlistValue::dict();
        reg.set("volume", 0.4);
        reg.set("USE_PVRTC", true);
        u.registerDefaults(reg);
        EXPECT_EQ(u.doubleForKey("volume"), 0.4);
        EXPECT_TRUE(u.boolForKey("USE_PVRTC"));

        u.setBool("USE_PVRTC", false);
        u.setInteger("count", 3);
        u.setDouble("ratio", 2.5);
        u.setString("name", "slime");
        u.setString("gone", "x");
        u.removeObjectForKey("gone");
        EXPECT_FALSE(u.boolForKey("USE_PVRTC"));  // visible before it is written
        EXPECT_FALSE(fs::exists(d.file()));
        ASSERT_TRUE(u.synchronize());
        EXPECT_TRUE(fs::exists(d.file()));
    }
    UserDefaults again(d.file());
    EXPECT_FALSE(again.boolForKey("USE_PVRTC", true));
    EXPECT_EQ(again.integerForKey("count"), 3);
    EXPECT_EQ(again.doubleForKey("ratio"), 2.5);
    EXPECT_EQ(again.floatForKey("ratio"), 2.5f);
    EXPECT_EQ(again.stringForKey("name"), "slime");
    EXPECT_FALSE(again.objectForKey("gone"));
    EXPECT_FALSE(again.objectForKey("volume"));  // registered defaults are not written
}

TEST(UserDefaults, SynchronizeSeesOutsideChangesAndKeepsOwnChanges) {
    Dir d;
    writeText(d.file(),
              "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
              "<key>TRAILER_MODE_ENABLED</key><string>YES</string>"
              "<key>USE_PVRTC</key><integer>0</integer></dict></plist>");
    UserDefaults u(d.file());
    EXPECT_TRUE(u.boolForKey("TRAILER_MODE_ENABLED"));
    EXPECT_FALSE(u.boolForKey("USE_PVRTC", true));

    // Someone edits the file while the game runs; the game also changed a key of its own.
    u.setInteger("mine", 1);
    UserDefaults other(d.file());
    other.setBool("USE_PVRTC", true);
    ASSERT_TRUE(other.synchronize());
    ASSERT_TRUE(u.synchronize());
    EXPECT_TRUE(u.boolForKey("USE_PVRTC"));
    EXPECT_EQ(u.integerForKey("mine"), 1);
    UserDefaults fresh(d.file());
    EXPECT_TRUE(fresh.boolForKey("USE_PVRTC"));
    EXPECT_EQ(fresh.integerForKey("mine"), 1);
    // With nothing pending, synchronize only rereads and writes nothing (the file is dated back,
    // so a write would show however fast it came).
    const auto before = fs::last_write_time(d.file()) - std::chrono::hours(1);
    fs::last_write_time(d.file(), before);
    EXPECT_TRUE(fresh.synchronize());
    EXPECT_EQ(fs::last_write_time(d.file()), before);
}

TEST(UserDefaults, DamagedFileIsSetAsideNeverOverwritten) {
    QuietLog quiet;
    struct Case {
        const char* name;
        std::string content;
    } cases[] = {
        {"garbage", "this is not a plist"},
        {"array instead of dictionary", "<plist><array><true/></array></plist>"},
        {"truncated binary", std::string("bplist00\xD1\x01\x02", 11)},
        {"unterminated XML", "<plist><dict><key>USE_PVRTC</key><true/>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Dir d;
        writeText(d.file(), c.content);
        UserDefaults u(d.file());
        EXPECT_FALSE(u.boolForKey("USE_PVRTC"));  // defaults apply
        auto aside = setAside(d);
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(readText(aside[0]), c.content);  // kept byte for byte
        u.setBool("USE_PVRTC", true);
        ASSERT_TRUE(u.synchronize());
        EXPECT_TRUE(UserDefaults(d.file()).boolForKey("USE_PVRTC"));
        EXPECT_EQ(readText(aside[0]), c.content);
    }

    // A damaged file with a good backup: the backup's values are used and put back.
    Dir d;
    ASSERT_NO_FATAL_FAILURE(saveWithBackup(d));
    writeText(d.file(), "<plist><dict>");
    UserDefaults recovered(d.file());
    EXPECT_EQ(recovered.integerForKey("level"), 4);
    EXPECT_EQ(setAside(d).size(), 1u);
    EXPECT_TRUE(recovered.synchronize());
    EXPECT_EQ(recovered.integerForKey("level"), 4);
}

// A file over the size limit is set aside like a damaged one, by its size before it is read (a
// sparse file one byte over, of zero bytes); one line says so and the backup is used.
TEST(UserDefaults, AFileOverTheSizeLimitIsSetAsideAndTheBackupUsed) {
    Dir d;
    ASSERT_NO_FATAL_FAILURE(saveWithBackup(d));
    std::ofstream(d.file(), std::ios::binary | std::ios::trunc).put('<');
    fs::resize_file(d.file(), UserDefaults::kMaxFileBytes + 1);
    testing::internal::CaptureStderr();
    UserDefaults u(d.file());
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_NE(log.find("cannot be read (it has 1048577 bytes, more than the 1 MB a file may have) and is kept as "
                       "userdefaults.plist.damaged-"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("; using the backup userdefaults.plist.bak"), std::string::npos) << log;
    EXPECT_EQ(u.integerForKey("level"), 4);
    const auto aside = setAside(d);
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(fs::file_size(aside[0]), UserDefaults::kMaxFileBytes + 1);
    EXPECT_EQ(UserDefaults(d.file()).integerForKey("level"), 4);
}

// A file the player may not open, or a damaged one that cannot be moved aside (every name taken),
// stays where it is and is never written over, not by the backup and not by a synchronize: the
// changes of the run live in memory, the backup's values are used when there is one, and one line
// says so. The permission failure is made by the reader's test switch, so this runs the same as
// root or not; the next test does it with a real file.
TEST(UserDefaults, AFileThatStaysWhereItIsIsNeverWrittenOver) {
    const std::string stored =
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>level</key><integer>4</integer></dict></plist>";
    const std::string backup =
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>level</key><integer>7</integer></dict></plist>";
    constexpr int64_t kStamp = 1000000000;
    struct Case {
        const char* name;
        bool mayNotOpen;  // else damaged with every aside name taken
        bool withBackup;
        const char* says;
    } cases[] = {
        {"may not open", true, false,
         "userdefaults.plist cannot be read (it may not be opened: Permission denied); it is kept where it is and not "
         "saved over (changes are kept in memory only); there is no backup; starting from the defaults"},
        {"may not open, with a backup", true, true,
         "userdefaults.plist cannot be read (it may not be opened: Permission denied); it is kept where it is and not "
         "saved over (changes are kept in memory only); using the backup userdefaults.plist.bak"},
        {"damaged, every aside name taken, with a backup", false, true,
         "; it could not be moved aside and is kept where it is and not saved over (changes are kept in memory only); "
         "using the backup userdefaults.plist.bak"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Dir d;
        const std::string content = c.mayNotOpen ? stored : "<plist><dict>";
        writeText(d.file(), content);
        if (c.withBackup) writeText(fs::path(d.file()) += ".bak", backup);
        if (c.mayNotOpen) {
            Files::setOpenFailureForTesting(d.file(), EACCES);
        } else {
            const std::string taken = "userdefaults.plist.damaged-" + std::to_string(kStamp);
            for (int n = 0; n < 1000; ++n) writeText(d.path / (taken + (n ? "-" + std::to_string(n) : "")), "old");
            Files::setDamagedStampForTesting(kStamp);
        }
        testing::internal::CaptureStderr();
        {
            UserDefaults u(d.file());
            EXPECT_EQ(u.integerForKey("level"), c.withBackup ? 7 : 0);
            u.setInteger("mine", 1);
            EXPECT_FALSE(u.synchronize());
            EXPECT_FALSE(u.synchronize());
            EXPECT_EQ(u.integerForKey("mine"), 1);
        }
        const std::string log = testing::internal::GetCapturedStderr();
        Files::setOpenFailureForTesting(d.file(), 0);
        Files::setDamagedStampForTesting(0);
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
        EXPECT_NE(log.find(c.says), std::string::npos) << log;
        EXPECT_EQ(readText(d.file()), content);
        if (c.withBackup) {
            EXPECT_EQ(readText(fs::path(d.file()) += ".bak"), backup);
        }
        if (c.mayNotOpen) {
            EXPECT_TRUE(setAside(d).empty());
        }
    }
}

// The same with a real file of mode 0600 owned by another user (the tests may run as root, who may
// read any file: the store is then opened in a child process as the user "nobody").
TEST(UserDefaults, AFileOfAnotherUserIsKeptInPlace) {
    Dir d;
    const std::string stored =
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>level</key><integer>4</integer></dict></plist>";
    writeText(d.file(), stored);
    fs::permissions(d.file(), fs::perms::owner_read | fs::perms::owner_write);
    fs::permissions(d.path, fs::perms::all);  // a folder the user may write into
    if (::geteuid() != 0) fs::permissions(d.file(), fs::perms::none);  // not root: the owner may not read it either
    const testsupport::BoundedChildResult r = testsupport::inBoundedChild([&] {
        // Reached from the working folder: the folders above it may be closed to that user.
        if (::chdir(d.path.c_str()) != 0 || !testsupport::becomeUnprivilegedUser()) return std::string("skip");
        if (::access(".", R_OK | W_OK | X_OK) != 0 || ::access("userdefaults.plist", R_OK) == 0) return std::string("skip");
        testing::internal::CaptureStderr();
        UserDefaults u("userdefaults.plist");
        u.setInteger("mine", 1);
        const bool inMemory = !u.synchronize() && u.integerForKey("mine") == 1;
        return std::string(inMemory ? "in memory\n" : "lost\n") + testing::internal::GetCapturedStderr();
    });
    fs::permissions(d.file(), fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(r.finished) << r.how;
    if (r.text == "skip") GTEST_SKIP() << "no way to run as a user who may not read the file";
    EXPECT_EQ(std::count(r.text.begin(), r.text.end(), '\n'), 2) << r.text;
    EXPECT_EQ(r.text.rfind("in memory\n", 0), 0u) << r.text;
    EXPECT_NE(r.text.find("userdefaults.plist cannot be read (it may not be opened: Permission denied); it is kept "
                          "where it is"),
              std::string::npos)
        << r.text;
    EXPECT_EQ(readText(d.file()), stored);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(d.path)) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"userdefaults.plist"});
}

TEST(UserDefaults, StandardStoreLivesInTheDocumentsFolder) {
    Dir d;
    Files::setDocumentsDir(d.path);
    UserDefaults::resetStandard();
    UserDefaults* u = UserDefaults::standard();
    EXPECT_EQ(u, UserDefaults::standard());
    EXPECT_EQ(u->path(), d.path / "userdefaults.plist");
    u->setBool("USE_PVRTC", true);
    ASSERT_TRUE(u->synchronize());
    UserDefaults::resetStandard();
    EXPECT_TRUE(UserDefaults::standard()->boolForKey("USE_PVRTC"));
    UserDefaults::resetStandard();
}

// With the file missing, or damaged, a backup that reads is used and put back in place byte for
// byte (a binary backup stays binary, and its date keeps its fraction of a second), in one line.
TEST(UserDefaults, AMissingOrDamagedFileComesBackFromItsBackupByteForByte) {
    PlistValue values = PlistValue::dict();
    values.set("level", 4);
    values.set("seen", PlistValue::date(700000000.25));
    const std::vector<uint8_t> backup = Plist::toBinary(values);
    ASSERT_FALSE(backup.empty());
    const struct {
        const char* name;
        const char* file;  // null: missing
        const char* says;
    } cases[] = {
        {"missing", nullptr, "userdefaults.plist is missing; using the backup userdefaults.plist.bak"},
        {"damaged", "<plist><dict><key>level</key>", "cannot be read ("},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Dir d;
        std::ofstream(fs::path(d.file()) += ".bak", std::ios::binary)
            .write(reinterpret_cast<const char*>(backup.data()), std::streamsize(backup.size()));
        if (c.file) writeText(d.file(), c.file);
        testing::internal::CaptureStderr();
        UserDefaults u(d.file());
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
        EXPECT_NE(log.find(c.says), std::string::npos) << log;
        EXPECT_NE(log.find("using the backup userdefaults.plist.bak"), std::string::npos) << log;
        EXPECT_EQ(u.integerForKey("level"), 4);
        EXPECT_EQ(u.objectForKey("seen")->dateValue(), 700000000.25);
        EXPECT_EQ(Files::readBytes(d.file()), backup);
        EXPECT_EQ(Files::readBytes(fs::path(d.file()) += ".bak"), backup);
        // The next store reads the file itself, without a word.
        testing::internal::CaptureStderr();
        EXPECT_EQ(UserDefaults(d.file()).integerForKey("level"), 4);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }
}

namespace {
// The save step at which the helper process below is killed.
int g_killAtStep = 0;
void killAtStep(int) {
    static int steps = 0;
    if (++steps == g_killAtStep) ::raise(SIGKILL);
}
}  // namespace

// A process killed between any two steps of a save, or of putting a backup back in place, never
// leaves the defaults lost: the next start reads the values of before or of after the save. The
// helper is killed at its n-th step, for every n until one runs to its end.
TEST(UserDefaults, AKillBetweenTheStepsOfASaveNeverLosesTheDefaults) {
    enum class Start { Saved, Missing, Damaged };
    const struct {
        const char* name;
        Start start;
    } cases[] = {
        {"a save over a file and its backup", Start::Saved},
        {"a missing file restored from its backup", Start::Missing},
        {"a damaged file restored from its backup", Start::Damaged},
    };
    for (const auto& c : cases) {
        bool finished = false;
        for (int step = 1; step < 40 && !finished; ++step) {
            SCOPED_TRACE(std::string(c.name) + ", killed at step " + std::to_string(step));
            Dir d;
            ASSERT_NO_FATAL_FAILURE(saveWithBackup(d));  // file 5, backup 4
            if (c.start == Start::Missing) fs::remove(d.file());
            if (c.start == Start::Damaged) writeText(d.file(), "<plist><dict>");
            const int before = c.start == Start::Saved ? 5 : 4;
            pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                zlog::setLevel(zlog::Level::Silent);
                g_killAtStep = step;
                Files::setSaveStepHookForTesting(killAtStep);
                UserDefaults u(d.file());
                u.setInteger("level", 6);
                _exit(u.synchronize() ? 0 : 1);
            }
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            finished = WIFEXITED(status);
            if (finished) {
                EXPECT_EQ(WEXITSTATUS(status), 0);
            } else {
                EXPECT_EQ(WTERMSIG(status), SIGKILL);
            }
            QuietLog quiet;
            const int level = UserDefaults(d.file()).integerForKey("level", -1);
            EXPECT_TRUE(level == before || level == 6) << "read " << level;
            if (finished) {
                EXPECT_EQ(level, 6);
            }
        }
        EXPECT_TRUE(finished) << c.name << ": the helper never ran to its end";
    }
}

// The writer never writes what the reader refuses: values whose file is exactly the size limit
// are written and read back whole; one byte more is not written, in one line, the file written
// before stays and the values live in memory.
TEST(UserDefaults, ValuesAtTheSizeLimitAreWrittenAndOnePastItAreNot) {
    Dir d;
    UserDefaults u(d.file());
    auto xmlSize = [&](size_t length) {
        PlistValue values = PlistValue::dict();
        values.set("text", std::string(length, 't'));
        return Plist::toXml(values).size();
    };
    const size_t atLimit = UserDefaults::kMaxFileBytes - xmlSize(0);
    ASSERT_EQ(xmlSize(atLimit), UserDefaults::kMaxFileBytes);
    u.setString("text", std::string(atLimit, 't'));
    ASSERT_TRUE(u.synchronize());
    EXPECT_EQ(fs::file_size(d.file()), UserDefaults::kMaxFileBytes);
    EXPECT_EQ(UserDefaults(d.file()).stringForKey("text").size(), atLimit);

    const std::string before = readText(d.file());
    u.setString("text", std::string(atLimit + 1, 't'));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(u.synchronize());
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_NE(log.find("(the values take 1048577 bytes, more than the 1 MB the file may have); changes kept in memory"),
              std::string::npos)
        << log;
    EXPECT_EQ(readText(d.file()), before);
    EXPECT_EQ(u.stringForKey("text").size(), atLimit + 1);
}

// An integer read as an int is one only within the int range: past it, above INT64_MAX included
// (whose bits would read as -1), the reader's default is used, as for a real out of range.
TEST(UserDefaults, AnIntegerOutsideTheIntRangeReadsAsTheDefault) {
    Dir d;
    const struct {
        const char* name;
        PlistValue value;
        int expected;
    } cases[] = {
        {"INT_MAX", PlistValue(int64_t(INT32_MAX)), INT32_MAX},
        {"INT_MIN", PlistValue(int64_t(INT32_MIN)), INT32_MIN},
        {"INT_MAX + 1", PlistValue(int64_t(INT32_MAX) + 1), 7},
        {"INT_MIN - 1", PlistValue(int64_t(INT32_MIN) - 1), 7},
        {"2^64 - 1", PlistValue(uint64_t(UINT64_MAX)), 7},
        {"a real past INT_MAX", PlistValue(3e9), 7},
    };
    UserDefaults u(d.file());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        u.setObject("n", c.value);
        EXPECT_EQ(u.integerForKey("n", 7), c.expected);
    }
}

// A text XML 1.0 cannot hold (a control character but tab, line feed and carriage return) is not
// saved: the file written before stays, one line says why, and every value set, that one too, stays
// in memory for the rest of the run. Once the text is one XML holds, the next save writes them all.
TEST(UserDefaults, ATextXmlCannotHoldKeepsTheFileAndStaysInMemory) {
    Dir d;
    UserDefaults u(d.file());
    u.setInteger("level", 4);
    ASSERT_TRUE(u.synchronize());
    const std::string before = readText(d.file());

    u.setString("name", "bell\x07");
    u.setInteger("level", 5);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(u.synchronize());
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_NE(log.find("user defaults: cannot write"), std::string::npos) << log;
    EXPECT_NE(log.find("(a string holds the control character U+0007, which XML 1.0 cannot hold); changes kept in memory"),
              std::string::npos)
        << log;
    EXPECT_EQ(readText(d.file()), before);
    EXPECT_EQ(u.stringForKey("name"), "bell\x07");
    EXPECT_EQ(u.integerForKey("level"), 5);
    EXPECT_EQ(UserDefaults(d.file()).integerForKey("level"), 4);

    u.setString("name", "bell");
    ASSERT_TRUE(u.synchronize());
    UserDefaults again(d.file());
    EXPECT_EQ(again.stringForKey("name"), "bell");
    EXPECT_EQ(again.integerForKey("level"), 5);
}
