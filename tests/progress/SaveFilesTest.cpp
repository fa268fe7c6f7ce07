// The progress file: a store with every field set survives the round trip, files of the platform's
// archiver read, damaged files fall back to the backup or a fresh store in one log line, a folder
// that cannot be written leaves the store in memory right, and a save killed at any point leaves a
// file or a backup holding one of the saved states.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>

#include "SavedStatsSupport.h"
#include "bunnies/BunnyControlsLoader.h"
#include "platform/KeyedArchive.h"
#include "platform/PropertyList.h"
#include "platform/UserDefaults.h"
#include "progress/SettingsData.h"
#include "replay/ReplaySlotFiles.h"
#include "replay/ZentRunArchive.h"
#include "services/LocalLeaderboards.h"
#include "support/BoundedChild.h"

namespace {

using namespace progresstest;

class SaveFilesTest : public ProgressTest {
protected:
    // A store with every saved field set (and some of the run-time ones, which are not saved).
    static std::unique_ptr<SavedStats> fullStore() {
        auto s = std::make_unique<SavedStats>();
        s->setDontSave(true);
        s->noteRunStart("lvl_c", false);
        s->setDontSave(true);
        s->noteGoalMet("j_tutorial_01", 0);
        s->noteGoalMet("lvl_c", 0);
        s->noteGoalMet("lvl_c", 1, true);
        s->noteGoalMet("lvl_c", 2);
        s->noteGoalMet("j_rotator_boss", 0);
        s->notifyNewLevelTime(12.34, "lvl_c", 0);
        s->notifyNewLevelTime(0.5, "j_tutorial_01", 0);
        s->noteAreaUnlocked("F", false);
        s->markDWUnlocked();
        s->markDWButtonPressed();
        s->markReviewRequested();
        s->setDefaultSong("zent_forest.mp3");
        s->fixDataIfNecessary();
        return s;
    }
    static void expectSameSavedState(SavedStats& a, SavedStats& b) {
        EXPECT_EQ(a.levelTimeRecords(), b.levelTimeRecords());
        EXPECT_EQ(a.finishedBossFights(), b.finishedBossFights());
        EXPECT_EQ(a.finishedBronzeGoals(), b.finishedBronzeGoals());
        EXPECT_EQ(a.finishedSilverGoals(), b.finishedSilverGoals());
        EXPECT_EQ(a.finishedGoldGoals(), b.finishedGoldGoals());
        EXPECT_EQ(a.dataFixes(), b.dataFixes());
        EXPECT_EQ(a.openedLocks(), b.openedLocks());
        EXPECT_EQ(a.playedLevels(), b.playedLevels());
        EXPECT_EQ(a.currentMapPath()->openedParts, b.currentMapPath()->openedParts);
        EXPECT_EQ(a.unlockedAreas(), b.unlockedAreas());
        EXPECT_EQ(a.dwUnlocked(), b.dwUnlocked());
        EXPECT_EQ(a.dwButtonPressed(), b.dwButtonPressed());
        EXPECT_EQ(a.reviewRequested(), b.reviewRequested());
        EXPECT_EQ(a.defaultSong(), b.defaultSong());
        EXPECT_EQ(a.lastPlayedLevel(), b.lastPlayedLevel());
    }
    static fs::path fixture(const char* name) { return fs::path(ZENT_SOURCE_DIR) / "tests/progress/fixtures" / name; }
    void write(const fs::path& p, const std::vector<uint8_t>& bytes) {
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
};

TEST_F(SaveFilesTest, AStoreWithEveryFieldSetReadsBackEqual) {
    std::unique_ptr<SavedStats> s = fullStore();
    ASSERT_EQ(s->levelTimeRecords().size(), 2u);
    ASSERT_EQ(s->currentMapPath()->openedParts, (std::vector<std::string>{"C", "M", "F"}));
    s->setDontSave(false);
    ASSERT_TRUE(s->saveToSlot(3));
    EXPECT_EQ(SavedStats::savedStatsFile(3), dir / "stats_3.data");
    std::unique_ptr<SavedStats> back = SavedStats::readFile(dir / "stats_3.data");
    ASSERT_TRUE(back);
    expectSameSavedState(*s, *back);
    EXPECT_EQ(back->archivedData(), s->archivedData());
    // The path before the latest unlocks starts as a copy of the saved path; run flags start off.
    EXPECT_EQ(back->pathBeforeLatestUnlocks()->openedParts, s->currentMapPath()->openedParts);
    EXPECT_NE(back->pathBeforeLatestUnlocks(), back->currentMapPath());
    EXPECT_FALSE(back->brozeGoalGot() || back->secretFound() || back->newRecordThirRun() || back->dontSave());
    EXPECT_EQ(back->lastPlayedLevel(), "lvl_c") << "the map opens on it after a restart";

    // The file's root object and keys, in the archive's own terms.
    ArchiveRef root = KeyedArchive::unarchiveObjectWithFile(dir / "stats_3.data");
    ASSERT_TRUE(root);
    EXPECT_EQ(root->className(), "SavedStats");
    std::vector<std::string> keys;
    for (const auto& f : root->fields()) keys.push_back(f.key);
    EXPECT_EQ(keys, (std::vector<std::string>{"levelTimeRecords2", "finishedBossFights", "finishedBronzeGoals",
                                              "dataFixes", "finishedSilverGoals", "finishedGoldGoals",
                                              "openedLocks", "playedLevels", "current_map_path", "unlockedAreas",
                                              "dw_unlocked", "dw_button_pressed", "review_requested", "last_song",
                                              "last_played_level"}));
    KeyedDecoder d(root);
    EXPECT_EQ(d.decodeObjectForKey("levelTimeRecords2")->lookup("lvl_c")->value().integerValue(), 1234);
    EXPECT_EQ(d.decodeObjectForKey("current_map_path")->className(), "MapOpeningPath");

    // The slot's stars are read without making it the current store.
    EXPECT_EQ(SavedStats::nStarsCollectedInSlot(3), 4);
    EXPECT_EQ(SavedStats::nStarsCollectedInSlot(9), 0);
}

TEST_F(SaveFilesTest, FilesOfThePlatformArchiverRead) {
    for (const char* name : {"foreign_stats.bplist", "foreign_stats.xml"}) {
        SCOPED_TRACE(name);
        auto s = SavedStats::readFile(fixture(name));
        ASSERT_TRUE(s);
        EXPECT_EQ(s->levelTimeRecords(), (std::map<std::string, int64_t>{{"j_tutorial_01", 1234}, {"lvl_b", 1250}}));
        EXPECT_EQ(s->finishedBossFights(), std::set<std::string>{"j_rotator_boss"});
        EXPECT_EQ(s->finishedBronzeGoals(), (std::set<std::string>{"j_tutorial_01", "lvl_b"}));
        EXPECT_EQ(s->finishedSilverGoals(), std::set<std::string>{"lvl_b"});
        EXPECT_TRUE(s->finishedGoldGoals().empty());
        EXPECT_EQ(s->playedLevels().size(), 3u);
        EXPECT_EQ(s->currentMapPath()->openedParts, (std::vector<std::string>{"T", "C"}));
        EXPECT_EQ(s->unlockedAreas(), std::set<std::string>{"F"});
        EXPECT_TRUE(s->dwUnlocked());
        EXPECT_FALSE(s->dwButtonPressed());
        EXPECT_TRUE(s->reviewRequested());
        EXPECT_EQ(s->defaultSong(), "zent_forest.mp3");
    }
    // An older file with only the goal sets: every other key takes its default, and the data fix
    // applies on load.
    fs::copy_file(fixture("older_stats.bplist"), statsFile());
    SavedStats* s = SavedStats::instance();
    EXPECT_EQ(s->defaultSong(), "zent_cave_gm.mp3");
    EXPECT_FALSE(s->dwUnlocked() || s->reviewRequested());
    EXPECT_TRUE(s->currentMapPath()->openedParts.empty());
    EXPECT_EQ(s->finishedBronzeGoals(), (std::set<std::string>{"j_mk_tunnel", "j_slime_02"}));
    EXPECT_EQ(s->levelTimeRecords(), (std::map<std::string, int64_t>{{"j_mk_tunnel", 99999}}));
}

TEST_F(SaveFilesTest, DamagedFilesFallBackToTheBackupOrAFreshStoreInOneLine) {
    std::vector<uint8_t> good = fullStore()->archivedData();
    auto otherClass = [&] {
        ArchiveRef root = ArchiveObject::object("LevelStat");
        KeyedEncoder(root).encodeInt("best", 1);
        return KeyedArchive::archivedDataWithRootObject(root);
    };
    auto plainDictionary = [&] {
        ArchiveRef root = ArchiveObject::dictionary("NSMutableDictionary");
        root->setEntry("levelTimeRecords2", ArchiveObject::number(int64_t(5)));
        return KeyedArchive::archivedDataWithRootObject(root);
    };
    const std::string noise = "not a property list at all";
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"truncated", std::vector<uint8_t>(good.begin(), good.begin() + long(good.size() / 2))},
        {"cut at the end", std::vector<uint8_t>(good.begin(), good.end() - 9)},
        {"empty", {}},
        {"another class", otherClass()},
        {"a dictionary root", plainDictionary()},
        {"noise", std::vector<uint8_t>(noise.begin(), noise.end())},
    };
    std::unique_ptr<SavedStats> expected = fullStore();
    for (const Case& c : cases) {
        for (bool withBackup : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (withBackup ? " with a backup" : " without a backup"));
            for (const auto& e : fs::directory_iterator(dir)) fs::remove(e.path());
            write(statsFile(), c.bytes);
            if (withBackup) write(backupFile(), good);

            testing::internal::CaptureStderr();
            SavedStats::loadSlotToInstance(-1);
            std::string log = testing::internal::GetCapturedStderr();
            EXPECT_EQ(countLines(log, "saved progress:"), 1) << log;
            EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << "nothing else is logged: " << log;

            SavedStats* s = SavedStats::instance();
            if (withBackup) expectSameSavedState(*s, *expected);
            else EXPECT_TRUE(s->finishedBronzeGoals().empty() && s->levelTimeRecords().empty());
            // The damaged file is kept aside, and a readable file is back in place.
            std::vector<std::string> aside = filesStartingWith("stats.data.damaged-");
            ASSERT_EQ(aside.size(), 1u);
            EXPECT_EQ(*Files::readBytes(dir / aside[0]), c.bytes);
            auto again = SavedStats::readFile(statsFile());
            ASSERT_TRUE(again);
            expectSameSavedState(*again, *s);
        }
    }

    // A damaged backup as well: both are kept aside and the store starts fresh.
    for (const auto& e : fs::directory_iterator(dir)) fs::remove(e.path());
    write(statsFile(), {});
    write(backupFile(), cases[0].bytes);
    testing::internal::CaptureStderr();
    SavedStats::loadSlotToInstance(-1);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_TRUE(SavedStats::instance()->finishedBronzeGoals().empty());
    EXPECT_EQ(filesStartingWith("stats.data.damaged-").size(), 1u);
    EXPECT_EQ(filesStartingWith("stats.data.bak.damaged-").size(), 1u);
}

// Every path that reads a stats file judges its size first: a file past the limit is refused before
// a byte of it is read (sparse files: a binary one the property-list reader alone would take, and XML), and
// the backup is used; counting the stars of a slot does the same without changing a file.
TEST_F(SaveFilesTest, AFilePastTheSizeLimitIsRefusedByItsSizeOnEveryPath) {
    const std::vector<uint8_t> good = fullStore()->archivedData();
    const struct {
        const char* name;
        std::string start;
        uintmax_t size;
    } cases[] = {
        {"binary, one byte past", "bplist00", SavedStats::kMaxFileBytes + 1},
        {"XML, one byte past", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n",
         SavedStats::kMaxFileBytes + 1},
        {"XML, past the XML limit", "<plist version=\"1.0\"><dict>", uintmax_t(Plist::kMaxXmlBytes) + 1},
    };
    // Made first: making a store may load the current one, which would read the files below.
    const std::unique_ptr<SavedStats> expected = fullStore();
    const int stars = expected->nStarsCollected();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string& f : filesStartingWith("stats.data")) fs::remove(dir / f);
        write(backupFile(), good);
        write(statsFile(), std::vector<uint8_t>(c.start.begin(), c.start.end()));
        fs::resize_file(statsFile(), c.size);

        EXPECT_EQ(SavedStats::nStarsCollectedInSlot(-1), stars);
        EXPECT_EQ(fs::file_size(statsFile()), c.size) << "counting stars changes no file";

        testing::internal::CaptureStderr();
        SavedStats::loadSlotToInstance(-1);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
        EXPECT_NE(log.find(fmt::format("cannot be read (it has {} bytes, more than the 16 MB a file may have)", c.size)),
                  std::string::npos)
            << log;
        EXPECT_NE(log.find("using the backup"), std::string::npos) << log;
        expectSameSavedState(*SavedStats::instance(), *expected);
        const std::vector<std::string> aside = filesStartingWith("stats.data.damaged-");
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(fs::file_size(dir / aside[0]), c.size);
    }
}

// The writer never writes what the reader refuses: progress whose archive is exactly the size
// limit is written and read back whole; one byte more is not written, in one line, and the file
// written before stays.
TEST_F(SaveFilesTest, ProgressAtTheSizeLimitIsWrittenAndOnePastItIsNot) {
    std::unique_ptr<SavedStats> s = fullStore();
    // The song's name pads the archive; its length moves the size byte for byte in this range.
    auto sizeWith = [&](size_t length) {
        s->setDefaultSong(std::string(length, 's'));
        return s->archivedData().size();
    };
    // Approached from below: a store past the limit has no archive to measure.
    size_t length = SavedStats::kMaxFileBytes - sizeWith(0) - 4096;
    for (int i = 0; i < 4 && sizeWith(length) != SavedStats::kMaxFileBytes; ++i)
        length += SavedStats::kMaxFileBytes - sizeWith(length);
    ASSERT_EQ(sizeWith(length), SavedStats::kMaxFileBytes);
    ASSERT_TRUE(s->saveToSlot(-1));
    EXPECT_EQ(fs::file_size(statsFile()), SavedStats::kMaxFileBytes);
    std::unique_ptr<SavedStats> back = SavedStats::readFile(statsFile());
    ASSERT_TRUE(back);
    expectSameSavedState(*back, *s);

    const std::vector<uint8_t> before = *Files::readBytes(statsFile());
    s->setDontSave(true);
    ASSERT_EQ(sizeWith(length + 1), 0u) << "one byte more has no archive";
    testing::internal::CaptureStderr();
    EXPECT_FALSE(s->saveToSlot(-1));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_NE(log.find("cannot be written (the progress cannot be saved: it would take 16777217 bytes, more than "
                       "the 16 MB the file may have); the progress is kept in memory"),
              std::string::npos)
        << log;
    EXPECT_EQ(*Files::readBytes(statsFile()), before);
    s->setDefaultSong("zent_forest.mp3");
    EXPECT_TRUE(s->saveToSlot(-1)) << "a store that fits again is written";
}

// A number that does not fit a time is of the wrong type, like any other: an integer above
// INT64_MAX (whose bits read as -1) or outside the 32-bit range sets the file aside and the backup
// is used, in one line; it is never taken as a record and saved back.
TEST_F(SaveFilesTest, ATimeThatDoesNotFitIsOfTheWrongType) {
    const std::vector<uint8_t> good = fullStore()->archivedData();
    const struct {
        const char* name;
        PlistValue time;
    } cases[] = {
        {"2^64 - 1", PlistValue(uint64_t(UINT64_MAX))},
        {"2^63", PlistValue(uint64_t(1) << 63)},
        {"2^31", PlistValue(int64_t(1) << 31)},
        {"-2^31 - 1", PlistValue(-(int64_t(1) << 31) - 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string& f : filesStartingWith("stats.data")) fs::remove(dir / f);
        write(backupFile(), good);
        ArchiveRef root = KeyedArchive::unarchiveObjectWithData(good.data(), good.size());
        ASSERT_TRUE(root);
        ArchiveRef times = ArchiveObject::dictionary("NSMutableDictionary");
        times->setEntry("lvl_c", ArchiveObject::value(c.time));
        KeyedEncoder(root).encodeObject("levelTimeRecords2", times);
        write(statsFile(), KeyedArchive::archivedDataWithRootObject(root));

        testing::internal::CaptureStderr();
        SavedStats::loadSlotToInstance(-1);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
        EXPECT_NE(log.find("holds a value of the wrong type under 1 item of containers"), std::string::npos) << log;
        EXPECT_NE(log.find("using the backup"), std::string::npos) << log;
        expectSameSavedState(*SavedStats::instance(), *fullStore());
        EXPECT_EQ(filesStartingWith("stats.data.damaged-").size(), 1u);
        SavedStats::setInstance(nullptr);
    }
}

// A clean backup used in place of a missing or damaged file goes back in place byte for byte: the
// file the next start reads is the backup as it was saved (here with a key the store does not
// know, which a rewrite would drop).
TEST_F(SaveFilesTest, ARestoredBackupKeepsItsBytes) {
    const std::vector<uint8_t> good = fullStore()->archivedData();
    ArchiveRef root = KeyedArchive::unarchiveObjectWithData(good.data(), good.size());
    ASSERT_TRUE(root);
    KeyedEncoder(root).encodeString("a_key_of_a_later_version", "kept");
    const std::vector<uint8_t> backup = KeyedArchive::archivedDataWithRootObject(root);
    for (const bool damaged : {false, true}) {
        SCOPED_TRACE(damaged ? "damaged file" : "missing file");
        for (const std::string& f : filesStartingWith("stats.data")) fs::remove(dir / f);
        write(backupFile(), backup);
        if (damaged) write(statsFile(), {'x'});
        zlog::setLevel(zlog::Level::Silent);
        SavedStats::loadSlotToInstance(-1);
        zlog::setLevel(zlog::Level::Info);
        expectSameSavedState(*SavedStats::instance(), *fullStore());
        EXPECT_EQ(Files::readBytes(statsFile()), backup);
        EXPECT_EQ(Files::readBytes(backupFile()), backup);
        SavedStats::setInstance(nullptr);
    }
}

TEST_F(SaveFilesTest, ValuesOfTheWrongTypeReadAsTheirDefaults) {
    std::unique_ptr<SavedStats> s = fullStore();
    ArchiveRef root = KeyedArchive::unarchiveObjectWithData(s->archivedData().data(), s->archivedData().size());
    ASSERT_TRUE(root);
    KeyedEncoder coder(root);
    coder.encodeObject("levelTimeRecords2", ArchiveObject::set({ArchiveObject::string("lvl_c")}));
    coder.encodeObject("dw_unlocked", ArchiveObject::string("yes"));
    coder.encodeInt("last_song", 12);
    coder.encodeObject("current_map_path", ArchiveObject::array({ArchiveObject::string("T")}));
    // A set with a number among its names keeps its names.
    coder.encodeObject("playedLevels", ArchiveObject::set({ArchiveObject::string("lvl_c"), ArchiveObject::number(int64_t(3))}));
    const std::vector<uint8_t> bytes = KeyedArchive::archivedDataWithRootObject(root);
    write(statsFile(), bytes);

    testing::internal::CaptureStderr();
    auto back = SavedStats::readFile(statsFile());
    std::string log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(back);
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_NE(log.find("levelTimeRecords2"), std::string::npos) << log;
    EXPECT_NE(log.find("there is no backup"), std::string::npos) << log;
    EXPECT_TRUE(back->levelTimeRecords().empty());
    EXPECT_FALSE(back->dwUnlocked());
    EXPECT_EQ(back->defaultSong(), "zent_cave_gm.mp3");
    EXPECT_TRUE(back->currentMapPath()->openedParts.empty());
    EXPECT_EQ(back->playedLevels(), std::set<std::string>{"lvl_c"});
    // The rest of the file is taken as it is; the file itself is kept aside as it was.
    EXPECT_EQ(back->finishedGoldGoals(), std::set<std::string>{"lvl_c"});
    EXPECT_TRUE(back->dwButtonPressed());
    EXPECT_FALSE(fs::exists(statsFile()));
    std::vector<std::string> aside = filesStartingWith("stats.data.damaged-");
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(Files::readBytes(dir / aside[0]), bytes);
}

// A file that reads but holds values of the wrong type is kept aside like an unreadable one, and
// a backup that reads cleanly is used instead: what only the backup held survives the saves of
// the next start, which would otherwise rotate the backup out for the partly read file.
TEST_F(SaveFilesTest, AFileWithValuesOfTheWrongTypeNeverPushesAGoodBackupOut) {
    // The backup: a time and a gold goal the newer file does not hold.
    auto older = std::make_unique<SavedStats>();
    older->setDontSave(true);
    older->noteGoalMet("lvl_b", 0);
    older->noteGoalMet("lvl_b", 2);
    older->notifyNewLevelTime(7.75, "lvl_b", 0);
    older->fixDataIfNecessary();
    const std::vector<uint8_t> goodBackup = older->archivedData();

    // The newer file: one more goal, but its times and data fixes are of the wrong type.
    auto newer = std::make_unique<SavedStats>();
    newer->setDontSave(true);
    newer->noteGoalMet("lvl_b", 0);
    newer->noteGoalMet("lvl_c", 0);
    newer->notifyNewLevelTime(9.5, "lvl_c", 0);
    auto wrongTyped = [](const SavedStats& store) {
        std::vector<uint8_t> data = store.archivedData();
        ArchiveRef root = KeyedArchive::unarchiveObjectWithData(data.data(), data.size());
        KeyedEncoder coder(root);
        coder.encodeObject("levelTimeRecords2", ArchiveObject::array({ArchiveObject::number(int64_t(950))}));
        coder.encodeObject("dataFixes", ArchiveObject::string("mapOrderFix01"));
        return KeyedArchive::archivedDataWithRootObject(root);
    };
    const std::vector<uint8_t> badFile = wrongTyped(*newer);
    const std::vector<uint8_t> wrongTypedBackup = wrongTyped(*older);
    const std::vector<uint8_t> unreadableBackup(goodBackup.begin(), goodBackup.begin() + long(goodBackup.size() / 2));

    enum class Uses { Backup, File, BackupRest };
    struct Case {
        const char* name;
        bool withFile;
        const std::vector<uint8_t>* backup;  // null: none
        Uses uses;
        const char* says;
    } cases[] = {
        {"a good backup", true, &goodBackup, Uses::Backup, "using the backup stats.data.bak"},
        {"no backup", true, nullptr, Uses::File, "there is no backup; the rest of the file is used"},
        {"a wrongly typed backup", true, &wrongTypedBackup, Uses::File, "the rest of the file is used"},
        {"an unreadable backup", true, &unreadableBackup, Uses::File, "the rest of the file is used"},
        {"only a wrongly typed backup", false, &wrongTypedBackup, Uses::BackupRest, "the rest of the backup is used"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& e : fs::directory_iterator(dir)) fs::remove(e.path());
        if (c.withFile) write(statsFile(), badFile);
        if (c.backup) write(backupFile(), *c.backup);

        testing::internal::CaptureStderr();
        SavedStats::loadSlotToInstance(-1);
        SavedStats* s = SavedStats::instance();
        // Two saves, as a start-up makes them (the data fix, the song played first).
        s->setDefaultSong("zent_forest.mp3");
        s->markReviewRequested();
        std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
        EXPECT_NE(log.find(c.says), std::string::npos) << log;

        // Every file that did not read cleanly is kept aside byte for byte.
        std::vector<std::string> aside = filesStartingWith("stats.data.damaged-");
        if (c.withFile) {
            ASSERT_EQ(aside.size(), 1u);
            EXPECT_EQ(Files::readBytes(dir / aside[0]), badFile);
        }
        std::vector<std::string> backupAside = filesStartingWith("stats.data.bak.damaged-");
        if (c.backup && c.backup != &goodBackup) {
            ASSERT_EQ(backupAside.size(), 1u);
            EXPECT_EQ(Files::readBytes(dir / backupAside[0]), *c.backup);
        } else {
            EXPECT_TRUE(backupAside.empty());
        }

        // The file now in place holds what was used, and the saves went on from it.
        auto saved = SavedStats::readFile(statsFile());
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->defaultSong(), "zent_forest.mp3");
        EXPECT_TRUE(saved->reviewRequested());
        EXPECT_TRUE(saved->dataFixes().count(SavedStats::kMapOrderFix));
        switch (c.uses) {
        case Uses::Backup:
            EXPECT_EQ(saved->levelTimeRecords(), (std::map<std::string, int64_t>{{"lvl_b", 775}}));
            EXPECT_EQ(saved->finishedGoldGoals(), std::set<std::string>{"lvl_b"});
            EXPECT_EQ(saved->finishedBronzeGoals(), std::set<std::string>{"lvl_b"});
            break;
        case Uses::File:
            EXPECT_TRUE(saved->levelTimeRecords().empty());
            EXPECT_EQ(saved->finishedBronzeGoals(), (std::set<std::string>{"lvl_b", "lvl_c"}));
            break;
        case Uses::BackupRest:
            EXPECT_TRUE(saved->levelTimeRecords().empty());
            EXPECT_EQ(saved->finishedGoldGoals(), std::set<std::string>{"lvl_b"});
            break;
        }
        // The backup the saves left is a clean file too.
        auto bak = Files::readBytes(backupFile());
        ASSERT_TRUE(bak);
        std::vector<std::string> wrong;
        std::string why;
        EXPECT_TRUE(SavedStats::fromData(bak->data(), bak->size(), &why, &wrong)) << why;
        EXPECT_TRUE(wrong.empty());
    }
}

// A name holding a byte that is not UTF-8 is read as it will be written (the byte as U+FFFD), so
// it sorts where it stays and the file does not change when it is saved again.
TEST_F(SaveFilesTest, NamesWithStrayBytesReadAsTheyAreWritten) {
    auto store = std::make_unique<SavedStats>();
    store->setDontSave(true);
    for (const char* level : {"lvl_~", "lvl_b", "lvl_\xEF\xBF\xBC"}) store->noteGoalMet(level, 0);
    store->notifyNewLevelTime(5.5, "lvl_~", 0);
    std::vector<uint8_t> bytes = store->archivedData();
    // The written "lvl_~" texts (plain ASCII, stored as they are) get a stray lead byte instead.
    const std::string mark = "lvl_~";
    int marked = 0;
    for (auto at = bytes.begin(); (at = std::search(at, bytes.end(), mark.begin(), mark.end())) != bytes.end(); ++marked)
        at[4] = 0xCC;
    ASSERT_GE(marked, 1);

    std::string why;
    auto read = SavedStats::fromData(bytes.data(), bytes.size(), &why);
    ASSERT_TRUE(read) << why;
    const std::string cleaned = "lvl_\xEF\xBF\xBD";
    EXPECT_EQ(read->finishedBronzeGoals(), (std::set<std::string>{"lvl_b", "lvl_\xEF\xBF\xBC", cleaned}));
    EXPECT_EQ(read->levelTimeRecords(), (std::map<std::string, int64_t>{{cleaned, 550}}));
    EXPECT_TRUE(read->bronzeGoalMet(cleaned));

    const std::vector<uint8_t> written = read->archivedData();
    std::vector<std::string> wrong;
    auto again = SavedStats::fromData(written.data(), written.size(), &why, &wrong);
    ASSERT_TRUE(again) << why;
    EXPECT_TRUE(wrong.empty());
    expectSameSavedState(*again, *read);
    EXPECT_EQ(again->archivedData(), written);
}

// The slot's stars come from the file a load would take, and counting them moves nothing.
TEST_F(SaveFilesTest, StarsOfASlotComeFromTheFileALoadWouldTake) {
    auto store = std::make_unique<SavedStats>();
    store->setDontSave(true);
    store->noteGoalMet("lvl_b", 0);
    store->noteGoalMet("lvl_b", 2);
    std::vector<uint8_t> good = store->archivedData();
    ArchiveRef root = KeyedArchive::unarchiveObjectWithData(good.data(), good.size());
    KeyedEncoder(root).encodeObject("finishedGoldGoals", ArchiveObject::string("lvl_b"));
    const std::vector<uint8_t> wrongTyped = KeyedArchive::archivedDataWithRootObject(root);

    write(dir / "stats_2.data", wrongTyped);
    EXPECT_EQ(SavedStats::nStarsCollectedInSlot(2), 1);  // no backup: what could be read
    write(dir / "stats_2.data.bak", good);
    EXPECT_EQ(SavedStats::nStarsCollectedInSlot(2), 2);  // a clean backup first
    EXPECT_EQ(Files::readBytes(dir / "stats_2.data"), wrongTyped);
    EXPECT_TRUE(filesStartingWith("stats_2.data.damaged-").empty());
}

// An unreadable file that cannot be moved aside (every aside name is taken) is never saved over.
TEST_F(SaveFilesTest, AnUnreadableFileThatCannotBeMovedAsideIsNotSavedOver) {
    const std::vector<uint8_t> damaged = {'b', 'p', 'l', 'i', 's', 't', '0', '0'};
    write(statsFile(), damaged);
    // The set-aside names carry a fixed time, so every one of them is taken however long this runs.
    constexpr int64_t kStamp = 1000000000;
    for (int n = 0; n < 1000; ++n)
        write(dir / ("stats.data.damaged-" + std::to_string(kStamp) + (n ? "-" + std::to_string(n) : "")), {});
    Files::setDamagedStampForTesting(kStamp);

    testing::internal::CaptureStderr();
    SavedStats::loadSlotToInstance(-1);
    SavedStats* s = SavedStats::instance();
    s->noteGoalMet("lvl_c", 0);
    std::string log = testing::internal::GetCapturedStderr();
    Files::setDamagedStampForTesting(0);
    EXPECT_EQ(countLines(log, "not saved over (progress is kept in memory only)"), 1) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << "saving says nothing more: " << log;
    EXPECT_EQ(Files::readBytes(statsFile()), damaged);
    EXPECT_FALSE(fs::exists(backupFile()));
    EXPECT_TRUE(s->bronzeGoalMet("lvl_c"));

    // Once the names are free again, the next start moves it aside and saves.
    for (const auto& name : filesStartingWith("stats.data.damaged-")) fs::remove(dir / name);
    testing::internal::CaptureStderr();
    SavedStats::loadSlotToInstance(-1);
    SavedStats::instance()->noteGoalMet("lvl_c", 0);
    log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(filesStartingWith("stats.data.damaged-").size(), 1u);
    auto back = SavedStats::readFile(statsFile());
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->bronzeGoalMet("lvl_c"));
}

// Something that is not a file under the save's name (a FIFO, a link to the zero device, a folder)
// is refused without waiting on it or reading it, set aside like a damaged file in one line, and
// a fresh store is saved in its place. The load runs in a child process: a load that waited on the
// FIFO or read the zero device would show as a hang or a crash, not hang the tests.
TEST_F(SaveFilesTest, SomethingThatIsNotAFileIsSetAsideInOneLine) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        const char* says;
        fs::file_type asideType;
    } cases[] = {
        {"FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }, "it is a FIFO, not a regular file",
         fs::file_type::fifo},
        {"link to the zero device", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
         "it is a character device, not a regular file", fs::file_type::symlink},
        {"folder", [](const fs::path& p) { fs::create_directories(p / "inside"); }, "it is a folder, not a regular file",
         fs::file_type::directory},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
        c.make(statsFile());
        const testsupport::BoundedChildResult r = testsupport::inBoundedChild([&] {
            testing::internal::CaptureStderr();
            SavedStats::loadSlotToInstance(-1);
            SavedStats::instance()->noteGoalMet("lvl_c", 0);
            return testing::internal::GetCapturedStderr();
        });
        ASSERT_TRUE(r.finished) << r.how;
        const std::string& log = r.text;
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
        EXPECT_EQ(countLines(log, std::string("stats.data cannot be read (") + c.says + ") and is kept as stats.data.damaged-"),
                  1) << log;
        const std::vector<std::string> aside = filesStartingWith("stats.data.damaged-");
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(fs::symlink_status(dir / aside[0]).type(), c.asideType);
        // The progress of the run was saved in its place.
        auto back = SavedStats::readFile(statsFile());
        ASSERT_TRUE(back);
        EXPECT_TRUE(back->bronzeGoalMet("lvl_c"));
    }
}

// A save the user may not open is not damaged: it stays where it is, unrenamed, nothing is saved
// over it, its backup (when there is one) is read in its place, the progress of the run is kept
// in memory, and one line says so. Once it can be read again, its progress is back. The open
// failure is made by the reader's test switch, so this runs the same as root or not.
TEST_F(SaveFilesTest, ASaveTheUserMayNotOpenIsKeptInPlaceAndNotSavedOver) {
    auto storeWith = [](const char* level) {
        SavedStats s;
        s.setDontSave(true);
        s.noteGoalMet(level, 0);
        return s.archivedData();
    };
    const std::vector<uint8_t> saved = storeWith("lvl_b");
    const std::vector<uint8_t> backup = storeWith("lvl_m");
    for (bool withBackup : {false, true}) {
        SCOPED_TRACE(withBackup ? "with a backup" : "without a backup");
        for (const auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
        write(statsFile(), saved);
        if (withBackup) write(backupFile(), backup);
        Files::setOpenFailureForTesting(statsFile(), EACCES);
        testing::internal::CaptureStderr();
        SavedStats::loadSlotToInstance(-1);
        SavedStats* s = SavedStats::instance();
        s->noteGoalMet("lvl_c", 0);
        s->save();
        const std::string log = testing::internal::GetCapturedStderr();
        Files::setOpenFailureForTesting(statsFile(), 0);

        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
        EXPECT_EQ(countLines(log, "stats.data cannot be read (it may not be opened: Permission denied); it is kept "
                                  "where it is and not saved over (progress is kept in memory only); " +
                                      std::string(withBackup ? "using the backup stats.data.bak" : "there is no backup; starting fresh")),
                  1) << log;
        EXPECT_TRUE(s->bronzeGoalMet("lvl_c"));
        EXPECT_EQ(s->bronzeGoalMet("lvl_m"), withBackup);
        EXPECT_EQ(Files::readBytes(statsFile()), saved);
        if (withBackup) EXPECT_EQ(Files::readBytes(backupFile()), backup);
        else EXPECT_FALSE(fs::exists(backupFile()));
        EXPECT_TRUE(filesStartingWith("stats.data.damaged-").empty());
        EXPECT_TRUE(filesStartingWith("stats.data.tmp-").empty());

        // Readable again: the next start finds its progress, and saves go to it.
        SavedStats::loadSlotToInstance(-1);
        EXPECT_TRUE(SavedStats::instance()->bronzeGoalMet("lvl_b"));
        EXPECT_FALSE(SavedStats::instance()->bronzeGoalMet("lvl_c"));
        EXPECT_TRUE(SavedStats::instance()->saveToSlot(-1));
    }
}

// The same with a real file of mode 000 read by a user who is not root (the tests may run as
// root, who may read any file: the load then runs in a child process as the user "nobody").
TEST_F(SaveFilesTest, ASaveOfMode000IsKeptInPlaceForAUserWithoutThePermission) {
    SavedStats store;
    store.setDontSave(true);
    store.noteGoalMet("lvl_b", 0);
    const std::vector<uint8_t> saved = store.archivedData();
    write(statsFile(), saved);
    fs::permissions(statsFile(), fs::perms::none);
    fs::permissions(dir, fs::perms::all);  // a folder the user may write into
    const testsupport::BoundedChildResult r = testsupport::inBoundedChild([&] {
        // The folder is reached from the working folder: the folders above it (the tests' private
        // temporary folder) may be closed to that user.
        if (::chdir(dir.c_str()) != 0 || !testsupport::becomeUnprivilegedUser()) return std::string("skip");
        if (::access(".", R_OK | W_OK | X_OK) != 0 || ::access("stats.data", R_OK) == 0) return std::string("skip");
        Files::setDocumentsDir(".");
        testing::internal::CaptureStderr();
        SavedStats::loadSlotToInstance(-1);
        SavedStats::instance()->noteGoalMet("lvl_c", 0);
        const bool inMemory = SavedStats::instance()->bronzeGoalMet("lvl_c");
        return std::string(inMemory ? "in memory\n" : "lost\n") + testing::internal::GetCapturedStderr();
    });
    fs::permissions(statsFile(), fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(r.finished) << r.how;
    if (r.text == "skip") GTEST_SKIP() << "no way to run as a user who may not read the file";
    EXPECT_EQ(std::count(r.text.begin(), r.text.end(), '\n'), 2) << r.text;
    EXPECT_EQ(r.text.rfind("in memory\n", 0), 0u) << r.text;
    EXPECT_EQ(countLines(r.text, "stats.data cannot be read (it may not be opened: Permission denied); it is kept where it is"), 1)
        << r.text;
    EXPECT_EQ(Files::readBytes(statsFile()), saved);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"stats.data"});
}

// The start-up sweep removes temporary files only of names the game saves: every file the game
// writes into the documents folder has such a name (the sweep's list and the savers agree).
TEST_F(SaveFilesTest, EveryFileTheGameSavesHasASaveName) {
    UserDefaults::resetStandard();
    const std::vector<fs::path> saved = {
        SavedStats::savedStatsFile(-1),
        SavedStats::savedStatsFile(3),
        SettingsData::settingsFile(),
        UserDefaults::standard()->path(),
        Files::documentsPath(LocalLeaderboards::kFileName),
        Files::documentsPath(ReplaySlotFiles::kTogglesFileName),
        ReplaySlotFiles::slotFilePath("j_slime_02", 2),
        ReplaySlotFiles::slotFilePath("level01.cpd", 0),
        Files::documentsPath(ZentRunArchive::runFileName("j_slime_02") + ".xml"),
        BunnyControlsLoader::fileNameForLevel("j_slime_02"),
    };
    UserDefaults::resetStandard();
    for (const fs::path& p : saved) {
        EXPECT_EQ(p.parent_path(), dir) << p;
        EXPECT_TRUE(Files::isSaveName(p.filename().string())) << p;
    }
}

// Writes fail: the store in memory stays right, one error is logged however often it saves, and a
// folder that can be written again takes the next save.
TEST_F(SaveFilesTest, ADocumentsFolderThatCannotBeWrittenLogsOnceAndTheStoreGoesOn) {
    SavedStats::loadSlotToInstance(-1);
    SavedStats* s = SavedStats::instance();
    s->noteGoalMet("lvl_c", 0);
    auto saved = Files::readBytes(statsFile());

    // A folder that cannot be written even by the superuser: its path runs through a file.
    fs::path blocker = dir / "blocker";
    write(blocker, {1});
    Files::setDocumentsDir(blocker / "docs");
    testing::internal::CaptureStderr();
    s->noteGoalMet("lvl_c", 2);
    s->notifyNewLevelTime(9.5, "lvl_c", 0);
    s->noteAreaUnlocked("F", false);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(countLines(log, "cannot be written (cannot write "), 1) << log;
    EXPECT_EQ(countLines(log, "Not a directory); the progress is kept in memory"), 1) << log;
    EXPECT_EQ(countLines(log, "saved progress"), 1) << log;
    EXPECT_TRUE(s->goldGoalMet("lvl_c"));
    EXPECT_EQ(s->levelTimeRecords().at("lvl_c"), 950);
    EXPECT_TRUE(s->newRecordThirRun());
    EXPECT_EQ(s->unlockedAreas(), std::set<std::string>{"F"});

    // Back to a folder that can be written: the next save writes everything.
    Files::setDocumentsDir(dir);
    EXPECT_EQ(*Files::readBytes(statsFile()), *saved);
    s->markDWUnlocked();
    auto back = SavedStats::readFile(statsFile());
    ASSERT_TRUE(back);
    expectSameSavedState(*back, *s);

    if (geteuid() != 0) {
        // A read-only folder, where permissions hold.
        fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
        testing::internal::CaptureStderr();
        s->noteGoalMet("lvl_m", 0);
        s->noteGoalMet("lvl_m", 2);
        log = testing::internal::GetCapturedStderr();
        fs::permissions(dir, fs::perms::owner_all);
        EXPECT_EQ(countLines(log, "saved progress"), 1) << log;
        EXPECT_TRUE(s->goldGoalMet("lvl_m"));
        s->markDWUnlocked();
    }
}

// A full disk: in a child limited to a small file size, the save fails, the file written before
// stays whole and the store in memory keeps what was recorded.
TEST_F(SaveFilesTest, AFullDiskKeepsThePreviousFileAndTheStoreInMemory) {
    std::unique_ptr<SavedStats> small = std::make_unique<SavedStats>();
    ASSERT_TRUE(small->saveToSlot(-1));
    auto before = *Files::readBytes(statsFile());

    const fs::path childLog = dir / "child.log";
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child's log goes to a file of its own (opened before the size limit applies).
        const int logFd = ::open(childLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (logFd < 0 || ::dup2(logFd, STDERR_FILENO) < 0) _exit(2);
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{rlim_t(before.size() + 64), rlim_t(before.size() + 64)};
        setrlimit(RLIMIT_FSIZE, &limit);
        zlog::setLevel(zlog::Level::Info);
        SavedStats s;
        s.setDontSave(true);
        for (int i = 0; i < 40; ++i) s.noteGoalMet("level_with_a_long_name_" + std::to_string(i), 0);
        bool kept = s.finishedBronzeGoals().size() == 40 && !s.saveToSlot(-1);
        _exit(kept ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child was stopped by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the save reported success or the store lost goals";
    // One line names the file, the cause of the failed write and that the progress stays in memory.
    const std::string log = Files::readText(childLog).value_or("");
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_NE(log.find("saved progress: " + statsFile().string() + " cannot be written (cannot write "),
              std::string::npos)
        << log;
    EXPECT_NE(log.find(std::strerror(EFBIG) + std::string("); the progress is kept in memory until a save succeeds")),
              std::string::npos)
        << log;
    fs::remove(childLog);
    EXPECT_EQ(*Files::readBytes(statsFile()), before);
    auto back = SavedStats::readFile(statsFile());
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->finishedBronzeGoals().empty());
}

// A helper process saves numbered states in a loop and is killed at random moments; after every
// kill the file, or else its backup, loads and holds one of the states the helper saved. The
// helper tells of each finished save through a pipe: two kills in three come only after it has
// finished one, so saves get done between the kills however slowly the machine runs, and one in
// three may land anywhere from the helper's start.
TEST_F(SaveFilesTest, ASaveKilledAtAnyPointLeavesASavedState) {
#if defined(__SANITIZE_ADDRESS__)
    constexpr int kKills = 60;  // each kill waits ten times as long there (below)
#else
    constexpr int kKills = 200;
#endif
    std::mt19937 random(12345);
    int serial = 0;       // the next state number a helper starts from
    int fromBackup = 0;
    bool saved = false;  // a save has been completed, so there must be a file from now on
    int states = 0;      // kills after which a saved state was found
    int helpersThatSaved = 0;
    std::set<int> seen;  // the state numbers found
    for (int round = 0; round < kKills; ++round) {
        const int first = serial;
        serial += 1000;
        int reports[2];
        ASSERT_EQ(::pipe(reports), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(reports[0]);
            zlog::setLevel(zlog::Level::Silent);
            SavedStats s;
            s.setDontSave(true);
            // Each state n holds n as a time, in its name sets and as its area count, so a mix of two
            // states is seen.
            for (int n = first;; ++n) {
                s.clear();
                s.setDontSave(true);
                std::string tag = std::to_string(n);
                s.noteGoalMet("lvl_" + tag, 0);
                s.noteGoalMet("lvl_" + tag, 2);
                s.setDefaultSong("song_" + tag + ".mp3");
                for (int a = 0; a < n % 5; ++a) s.noteAreaUnlocked(std::string(1, "TCMSV"[a]), true);
                s.setOldRecordForCurrentLevel(std::nullopt);
                s.notifyNewLevelTime(double(n % 900) + 0.5, "lvl_" + tag, 0);
                const char done = 1;
                if (s.saveToSlot(-1) && ::write(reports[1], &done, 1) != 1) _exit(1);
            }
        }
        ::close(reports[1]);
        if (round % 3 != 0) {
            // The wait ends when the helper has saved once; the time-out is only a guard against a
            // helper that hangs.
            pollfd ready{reports[0], POLLIN, 0};
            char done = 0;
            const bool reported = ::poll(&ready, 1, 120000) == 1 && ::read(reports[0], &done, 1) == 1;
            if (!reported) {
                ::kill(child, SIGKILL);
                ::waitpid(child, nullptr, 0);
                ::close(reports[0]);
                FAIL() << "helper " << round << " finished no save";
            }
            saved = true;
            ++helpersThatSaved;
        }
        // A save takes one to a few file-system flushes (some 15 ms on a plain disk): the waits
        // spread the kills over a few saves. Under AddressSanitizer the forked helper needs several
        // times longer to start and to save, so the waits are ten times as long there.
#if defined(__SANITIZE_ADDRESS__)
        constexpr int kLongestWaitUs = 600000;
#else
        constexpr int kLongestWaitUs = 60000;
#endif
        std::uniform_int_distribution<int> wait(0, kLongestWaitUs);
        usleep(useconds_t(wait(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ::close(reports[0]);

        std::unique_ptr<SavedStats> back;
        {
            std::string why;
            auto bytes = Files::readBytes(statsFile());
            if (bytes) back = SavedStats::fromData(bytes->data(), bytes->size(), &why);
            if (!back && bytes) {
                auto bak = Files::readBytes(backupFile());
                if (bak) back = SavedStats::fromData(bak->data(), bak->size(), &why);
                ++fromBackup;
            }
        }
        if (!fs::exists(statsFile()) && !saved) continue;  // no helper has finished a save yet
        saved = true;
        ASSERT_TRUE(back) << "after kill " << round << " neither the file nor its backup loads";
        ASSERT_EQ(back->finishedBronzeGoals().size(), 1u);
        const std::string level = *back->finishedBronzeGoals().begin();
        const int n = std::stoi(level.substr(4));
        EXPECT_LT(n, serial) << "a state no helper has saved yet";
        EXPECT_EQ(back->finishedGoldGoals(), std::set<std::string>{level});
        EXPECT_EQ(back->defaultSong(), "song_" + std::to_string(n) + ".mp3");
        EXPECT_EQ(int(back->unlockedAreas().size()), n % 5);
        EXPECT_EQ(back->levelTimeRecords().at(level), (n % 900) * 100 + 50);
        ++states;
        seen.insert(n);
        if (HasFailure()) break;
    }
    EXPECT_EQ(fromBackup, 0) << "the file itself is always whole after a rename-based save";
    // From the second kill on, a helper has finished a save, so every kill finds a state; and each
    // helper that finished one saved a state of its own numbers.
    EXPECT_GE(states, kKills - 1);
    EXPECT_GE(int(seen.size()), helpersThatSaved);
}

}  // namespace

// A store is saved only as its reader takes it back, by the reader's whole rule: tens of thousands
// of level names are saved and read back at the next start whole, with nothing set aside; a store
// whose file would still be under the size limit but whose values would take more memory than the
// reader allows once read is not saved (in one line), the file written before stays, and the
// store goes on in memory.
TEST_F(SaveFilesTest, ALargeStoreIsSavedOnlyAsItsReaderTakesItBack) {
    auto grow = [](SavedStats& s, size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) {
            const std::string level = fmt::format("l{:06}", i);
            s.noteRunStart(level, false);
            s.setDontSave(true);
            for (int color = 0; color < 3; ++color) s.noteGoalMet(level, color);
            s.notifyNewLevelTime(12.5, level, 0);
        }
        s.setDontSave(false);
    };
    auto s = std::make_unique<SavedStats>();
    s->setDontSave(true);
    grow(*s, 0, 60000);
    ASSERT_TRUE(s->saveToSlot(-1));
    const std::vector<uint8_t> saved = *Files::readBytes(statsFile());
    testing::internal::CaptureStderr();
    std::unique_ptr<SavedStats> back = SavedStats::readFile(statsFile());
    const std::string readLog = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(back);
    EXPECT_EQ(countLines(readLog, "saved progress:"), 0) << readLog;
    EXPECT_TRUE(filesStartingWith("stats.data.damaged-").empty());
    EXPECT_EQ(back->finishedGoldGoals().size(), 60000u);
    expectSameSavedState(*back, *s);

    // Five times the names: some 12 MB of file, but over the reader's budget for the values.
    grow(*s, 60000, 300000);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(s->saveToSlot(-1));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_NE(log.find("cannot be written (the progress cannot be saved: the reader would refuse it: binary plist "
                       "expands to too much data); the progress is kept in memory"),
              std::string::npos)
        << log;
    EXPECT_EQ(*Files::readBytes(statsFile()), saved);
    EXPECT_EQ(s->finishedGoldGoals().size(), 300000u);
    EXPECT_TRUE(s->goldGoalMet("l299999"));
}
