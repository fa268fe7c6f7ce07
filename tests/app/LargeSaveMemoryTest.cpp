// A player's large store of progress, as another archiver writes it (every level name stored once
// and listed by every progress set and the time records): the game starts a level on it within a
// small multiple of an ordinary start's memory, saves it, and its own save reads back whole at the
// next start, again within that memory.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/ChildProcess.h"
#include "platform/Files.h"
#include "progress/SavedStats.h"
#include "support/HandMadeArchive.h"

namespace fs = std::filesystem;
using testsupport::HandMadeArchive;

namespace {

constexpr size_t kNames = 185000;
const char* const kSets[] = {"finishedBossFights", "finishedBronzeGoals", "finishedSilverGoals", "finishedGoldGoals",
                             "openedLocks",        "playedLevels",        "unlockedAreas"};

std::vector<uint8_t> sharedNamesStore(size_t names) {
    HandMadeArchive a;
    const uint64_t setClass = a.classRecord({"NSMutableSet", "NSSet", "NSObject"});
    const uint64_t dictClass = a.classRecord({"NSMutableDictionary", "NSDictionary", "NSObject"});
    const uint64_t storeClass = a.classRecord({"SavedStats", "NSObject"});
    std::vector<uint64_t> uids;
    uids.reserve(names);
    for (size_t i = 0; i < names; ++i) uids.push_back(a.add(PlistValue(fmt::format("a_rather_long_level_name_{:07}", i))));
    PlistValue root = HandMadeArchive::object(storeClass);
    for (const char* key : kSets) root.set(key, PlistValue::uid(a.add(HandMadeArchive::list(setClass, uids))));
    PlistValue times = HandMadeArchive::list(dictClass, std::vector<uint64_t>(names, a.add(PlistValue(1234))));
    times.set("NS.keys", HandMadeArchive::refs(uids));
    root.set("levelTimeRecords2", PlistValue::uid(a.add(std::move(times))));
    return a.bytes(a.add(std::move(root)));
}

class LargeSave : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("zent-large-save-" + std::to_string(getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "ordinary");
        fs::create_directories(root / "large");
    }
    void TearDown() override { fs::remove_all(root); }

    // A level played for 60 frames with the documents folder `docs`.
    testsupport::ChildResult play(const fs::path& docs) {
        testsupport::ChildRun run;
        run.program = testsupport::zentExecutable();
        run.args = {"--headless", "--size", "320x240", "--level", "level01", "--frames", "60", "--documents", docs.string()};
        run.timeoutSeconds = 600;
        return testsupport::runChild(run);
    }

    fs::path root;
};

}  // namespace

TEST_F(LargeSave, ALargeStoreStartsALevelWithinASmallMultipleOfAnOrdinaryStart) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizers' own bookkeeping makes memory figures meaningless";
#endif
    const std::vector<uint8_t> foreign = sharedNamesStore(kNames);
    ASSERT_LT(foreign.size(), SavedStats::kMaxFileBytes);
    const fs::path stats = root / "large" / "stats.data";
    {
        std::ofstream out(stats, std::ios::binary);
        out.write(reinterpret_cast<const char*>(foreign.data()), std::streamsize(foreign.size()));
    }
    const testsupport::ChildResult ordinary = play(root / "ordinary");
    ASSERT_EQ(ordinary.status, 0) << ordinary.stderrText;
    const testsupport::ChildResult first = play(root / "large");
    ASSERT_EQ(first.status, 0) << first.stderrText;
    // The game saved the store on its way (a level's start saves the song it plays).
    const std::vector<uint8_t> own = *Files::readBytes(stats);
    ASSERT_NE(own, foreign);
    const testsupport::ChildResult second = play(root / "large");
    ASSERT_EQ(second.status, 0) << second.stderrText;

    for (const auto* run : {&first, &second}) {
        // Nothing set aside, nothing refused, no save that failed.
        EXPECT_EQ(run->stderrText.find("saved progress:"), std::string::npos) << run->stderrText;
        EXPECT_TRUE(fs::exists(root / "large" / "stats.data.bak"));
        // Before the names were kept once, this took seven times an ordinary start.
        RecordProperty(run == &first ? "first_start_kb" : "second_start_kb", int(run->maxRssKb));
        EXPECT_LT(run->maxRssKb, 3 * ordinary.maxRssKb)
            << "peak " << run->maxRssKb << " KB, an ordinary start " << ordinary.maxRssKb << " KB";
    }
    // The game's own save holds every name, once.
    std::string why;
    std::unique_ptr<SavedStats> back = SavedStats::fromData(own.data(), own.size(), &why);
    ASSERT_TRUE(back) << why;
    EXPECT_EQ(back->finishedGoldGoals().size(), kNames);
    EXPECT_EQ(back->playedLevels().size(), kNames + 1) << "and the level just played";
    EXPECT_EQ(back->levelTimeRecords().size(), kNames);
    EXPECT_LT(own.size(), foreign.size() * 5 / 4) << "a store read from N bytes is written in about N bytes";
}
