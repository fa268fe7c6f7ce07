#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"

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

struct QuietLog {
    zlog::Level saved = zlog::level();
    QuietLog() { zlog::setLevel(zlog::Level::Silent); }
    ~QuietLog() { zlog::setLevel(saved); }
};

void writeText(const fs::path& p, std::string_view text) { std::ofstream(p, std::ios::binary) << text; }
std::string readText(const fs::path& p) { return Files::readText(p).value_or(""); }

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
    // With nothing pending, synchronize only rereads and writes nothing.
    auto before = fs::last_write_time(d.file());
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
    {
        UserDefaults u(d.file());
        u.setInteger("level", 4);
        ASSERT_TRUE(u.synchronize());
        u.setInteger("level", 5);
        ASSERT_TRUE(u.synchronize());  // the file with 4 is now the backup
    }
    writeText(d.file(), "<plist><dict>");
    UserDefaults recovered(d.file());
    EXPECT_EQ(recovered.integerForKey("level"), 4);
    EXPECT_EQ(setAside(d).size(), 1u);
    EXPECT_TRUE(recovered.synchronize());
    EXPECT_EQ(recovered.integerForKey("level"), 4);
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
