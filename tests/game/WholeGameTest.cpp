// The whole game from its first start, in parts that chain through a saved documents folder (see
// WholeGameDriver.h): the intro, the first tutorial's film and level, the map; the light world's
// levels in the map's order in three parts, locks opened on the way, the boss fight and its fade back
// to the map; the dark world's opening and one of its levels; then the saved progress against every
// goal the runs met, and the first part played a second time to the same result.
//
// A step that today's bundle cannot make yet (no dark-world level, too few stars for the dark world)
// is skipped with the content it misses, and the parts after a skipped one skip with it.
#include "game/WholeGameDriver.h"

namespace wholegame {
namespace {

constexpr int kLightWorldParts = 3;

// The sanitizer pass runs each test program whole, in one process, several times slower: there the
// first start alone is played (every level's run is played under the sanitizers by the recorded-run
// tests), and the parts after it skip.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif
constexpr const char* kSanitizedSkip =
    "a sanitizer build plays the first start only (the levels' runs are played under the sanitizers one by one)";

class WholeGame : public WholeGameFixture {
protected:
    // Leaves a note for the parts after this one that this part could not be played, and why.
    void skipChain(const std::string& why) {
        const fs::path to = partDir(partName_);
        fs::remove_all(to);
        fs::create_directories(to);
        std::ofstream(to / "skipped.txt") << why << '\n';
    }
    // The reason the part before skipped, when it did.
    static std::optional<std::string> skippedBefore(const std::string& previous) {
        std::ifstream in(partDir(previous) / "skipped.txt");
        std::string why;
        if (!in || !std::getline(in, why)) return std::nullopt;
        return why;
    }

    // The first start on a fresh documents folder: the intro, the tutorial film and level, the map.
    void playFirstStart() {
        ASSERT_NO_FATAL_FAILURE(startGame());
        const std::string first = LevelOrder2::firstLevel();
        ASSERT_TRUE(GameSimulationLayer::levelExists(first)) << "the bundle has the first tutorial level " << first;
        if (!runSourceFor(first)) {
            const std::string why = "the first tutorial level " + first +
                                    " has no recorded run (content/" + first + "_recorded_run.data and its line in recorded_runs.txt)";
            skipChain(why);
            GTEST_SKIP() << why;
        }
        ASSERT_NO_FATAL_FAILURE(tapThroughTheIntro());
        ASSERT_NO_FATAL_FAILURE(playTheTutorialFilm(first));
        ASSERT_NO_FATAL_FAILURE(playRecordedRun(first));
        ASSERT_NO_FATAL_FAILURE(backToTheMap(false));
        ASSERT_NO_FATAL_FAILURE(waitForPlayableMap());
        SavedStats* stats = SavedStats::instance();
        EXPECT_TRUE(stats->levelFinished(first));
        EXPECT_TRUE(stats->tutorialSeen(first) || stats->playedLevels().count(first));
    }

    // Plays one slice of the light world's levels (slice `part` of kLightWorldParts), from the map.
    void playLightWorldPart(int part, const std::string& previous) {
        if (kSanitized) {
            skipChain(kSanitizedSkip);
            GTEST_SKIP() << kSanitizedSkip;
        }
        if (auto why = skippedBefore(previous)) {
            skipChain(*why);
            GTEST_SKIP() << *why;
        }
        ASSERT_NO_FATAL_FAILURE(continueFrom(previous, partName_));
        ASSERT_NO_FATAL_FAILURE(startGame());
        ASSERT_NO_FATAL_FAILURE(tapThroughTheIntro());
        std::vector<std::string> levels = lightWorldLevels();
        ASSERT_FALSE(levels.empty());
        std::string list;
        for (const std::string& l : levels) list += " " + l;
        std::printf("whole game: the light world in map order:%s\n", list.c_str());
        levels.erase(levels.begin());  // the first tutorial level, played by the first start
        const size_t per = (levels.size() + kLightWorldParts - 1) / kLightWorldParts;
        const size_t from = std::min(levels.size(), per * size_t(part)), to = std::min(levels.size(), from + per);
        for (size_t i = from; i < to; ++i) {
            SCOPED_TRACE(levels[i]);
            ASSERT_FALSE(played(levels[i])) << levels[i] << " was played by an earlier part";
            ASSERT_NO_FATAL_FAILURE(playLevelFromTheMap(levels[i]));
        }
        ASSERT_NO_FATAL_FAILURE(waitForPlayableMap());
        handOver();
    }
};

TEST_F(WholeGame, FirstStartThroughTheIntroAndTheTutorialToTheMap) {
    ASSERT_NO_FATAL_FAILURE(continueFrom(std::nullopt, "first_start"));
    ASSERT_NO_FATAL_FAILURE(playFirstStart());
    if (IsSkipped()) return;
    handOver();
}

TEST_F(WholeGame, LightWorldFirstPart) {
    partName_ = "light_world_1";
    playLightWorldPart(0, "first_start");
}

TEST_F(WholeGame, LightWorldSecondPart) {
    partName_ = "light_world_2";
    playLightWorldPart(1, "light_world_1");
}

TEST_F(WholeGame, LightWorldLastPartWithTheBossFight) {
    partName_ = "light_world_3";
    playLightWorldPart(2, "light_world_2");
    if (HasFatalFailure() || IsSkipped()) return;
    // Every light-world level with a recorded run has been played, the boss fight among them.
    for (const std::string& level : lightWorldLevels()) EXPECT_TRUE(played(level)) << level;
    const std::string boss = LevelOrder2::finalBossFight();
    if (expectations_.count(boss)) {
        EXPECT_TRUE(played(boss));
        EXPECT_TRUE(SavedStats::instance()->finishedBossFights().count(boss)) << "the boss fight is saved as finished";
        EXPECT_NE(runningMap(), nullptr) << "the boss fight ended on the map";
    }
}

// The dark world opens from 30 light-world stars: its opening plays on the map visit that first
// has them, then the menu bar's button turns the map dark.
TEST_F(WholeGame, DarkWorldOpens) {
    partName_ = "dark_world_open";
    if (auto why = skippedBefore("light_world_3")) {
        skipChain(*why);
        GTEST_SKIP() << *why;
    }
    ASSERT_NO_FATAL_FAILURE(continueFrom(std::string("light_world_3"), partName_));
    ASSERT_NO_FATAL_FAILURE(startGame());
    ASSERT_NO_FATAL_FAILURE(tapThroughTheIntro());
    ASSERT_NO_FATAL_FAILURE(waitForPlayableMap());
    SavedStats* stats = SavedStats::instance();
    const int stars = stats->nStarsCollected();
    if (stars < 30) {
        const std::string why = "the light world's recorded runs collect " + std::to_string(stars) + " of " +
                                std::to_string(LevelOrder2::instance()->nMaxStars()) +
                                " stars; the dark world opens at 30 (more stars in the runs or more levels needed)";
        skipChain(why);
        GTEST_SKIP() << why;
    }
    EXPECT_TRUE(stats->dwUnlocked()) << "the dark world's opening played on the visit that reached 30 stars";
    MapDrawingLayer* m = runningMap();
    ASSERT_TRUE(m->menuWidget()->dwUnlockedButton()) << "the menu bar's dark-world button is open";
    tap(m->menuWidget()->darkWorldButton());
    EXPECT_TRUE(LevelOrder2::instance()->inDarkWorld);
    EXPECT_TRUE(stats->dwButtonPressed());
    for (int i = 0; i < 120; ++i) step();
    EXPECT_TRUE(runningMap()->inDW()) << "the map turned dark";
    handOver();
}

// One dark-world level: the first node of the map order whose dark-world level and run are in the
// bundle, opened on the dark map and played by its run.
TEST_F(WholeGame, OneDarkWorldLevel) {
    partName_ = "dark_world_level";
    if (auto why = skippedBefore("dark_world_open")) {
        skipChain(*why);
        GTEST_SKIP() << *why;
    }
    ASSERT_NO_FATAL_FAILURE(continueFrom(std::string("dark_world_open"), partName_));
    ASSERT_NO_FATAL_FAILURE(startGame());
    ASSERT_NO_FATAL_FAILURE(tapThroughTheIntro());
    ASSERT_NO_FATAL_FAILURE(waitForPlayableMap());
    LevelOrder2* order = LevelOrder2::instance();
    std::string node, dark, missing;
    for (const std::string& level : mapOrder(order)) {
        LevelData* data = order->nodesByLevelName.at(level);
        if (!data->dwLevelFile) continue;
        const std::string name = *data->dwLevelFile;
        if (!GameSimulationLayer::levelExists(name)) {
            missing += " " + name + ".cpd";
            continue;
        }
        if (!expectations_.count(name) || !fs::exists(recordedRun(name))) {
            missing += " " + name + " (its recorded run or recorded_runs.txt line)";
            continue;
        }
        node = level, dark = name;
        break;
    }
    if (dark.empty()) {
        const std::string why = "no map node has a playable dark-world level; the bundle misses:" +
                                (missing.empty() ? std::string(" every node's dwLevelFile") : missing);
        skipChain(why);
        GTEST_SKIP() << why;
    }
    MapDrawingLayer* m = runningMap();
    if (!m->inDW()) {
        tap(m->menuWidget()->darkWorldButton());
        for (int i = 0; i < 120; ++i) step();
    }
    ASSERT_TRUE(runningMap()->inDW());
    ASSERT_NO_FATAL_FAILURE(openLevelOnMap(node, dark));
    ASSERT_NO_FATAL_FAILURE(playRecordedRun(dark));
    ASSERT_NO_FATAL_FAILURE(backToTheMap(false));
    ASSERT_NO_FATAL_FAILURE(waitForPlayableMap());
    EXPECT_GT(SavedStats::instance()->nStarsCollectedDW(), 0) << "the dark-world run's goals count as dark stars";
    handOver();
}

// The saved progress at the end holds exactly the goals the runs met: each played level's colours,
// each finished boss fight, and nothing for a level no run met a goal in.
TEST_F(WholeGame, SavedProgressHoldsEveryGoalTheRunsMet) {
    partName_ = "progress";
    // The furthest part that left progress.
    std::string last;
    for (const char* part : {"dark_world_level", "dark_world_open", "light_world_3", "light_world_2", "light_world_1",
                             "first_start"})
        if (fs::exists(partDir(part) / "docs")) {
            last = part;
            break;
        }
    if (last.empty()) GTEST_SKIP() << "no part left progress" << (skippedBefore("first_start") ? ": " + *skippedBefore("first_start") : "");
    ASSERT_NO_FATAL_FAILURE(continueFrom(last, partName_));
    std::printf("whole game: the progress after the part \"%s\"\n", last.c_str());
    // The level order counts the stars; it is read from the bundle's world map.
    if (!LevelOrder2::instance() || LevelOrder2::instance() != GameSimulationLayer::levelOrdering()) LevelOrder2::reread();
    ASSERT_NE(LevelOrder2::instance(), nullptr);
    SavedStats::setInstance(nullptr);
    SavedStats* stats = SavedStats::instance();
    ASSERT_NE(stats, nullptr);
    std::map<int, std::set<std::string>> expected;
    std::set<std::string> bosses;
    for (const PlayedRun& r : ledger_) {
        if (r.bossFight) bosses.insert(r.level);
        for (int g : r.goals) expected[g].insert(r.level);
    }
    EXPECT_EQ(stats->finishedBronzeGoals(), expected[0]);
    EXPECT_EQ(stats->finishedSilverGoals(), expected[1]);
    EXPECT_EQ(stats->finishedGoldGoals(), expected[2]);
    EXPECT_EQ(stats->finishedBossFights(), bosses);
    for (const PlayedRun& r : ledger_) EXPECT_TRUE(stats->levelFinished(r.level)) << r.level;
    // A light-world level's goals are its stars, a dark-world level's its dark stars.
    int stars = 0, darkStars = 0;
    for (const auto& [color, levels] : expected)
        for (const std::string& l : levels) ++(LevelOrder2::instance()->allDWLevels.count(l) ? darkStars : stars);
    EXPECT_EQ(stats->nStarsCollected(), stars);
    EXPECT_EQ(stats->nStarsCollectedDW(), darkStars);
    std::printf("whole game: %zu runs, progress hash %016llx\n%s", ledger_.size(),
                (unsigned long long)fnv1a(progressSummary(stats)), progressSummary(stats).c_str());
    SavedStats::setInstance(nullptr);
}

// The first start played again from a fresh documents folder ends in the same saved progress and
// the same world as the first time.
TEST_F(WholeGame, TheFirstStartGivesTheSameResultTwice) {
    partName_ = "first_start_again";
    if (kSanitized) GTEST_SKIP() << kSanitizedSkip;
    if (!fs::exists(partDir("first_start") / "summary.txt")) {
        if (auto why = skippedBefore("first_start")) GTEST_SKIP() << *why;
        FAIL() << "the first start left no result in " << partDir("first_start");
    }
    std::ifstream in(partDir("first_start") / "summary.txt");
    const std::string before((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::vector<PlayedRun> runsBefore = readLedger(partDir("first_start") / "ledger.txt");
    ASSERT_NO_FATAL_FAILURE(playFirstStart());
    if (IsSkipped()) return;
    const std::string after = progressSummary(SavedStats::instance());
    EXPECT_EQ(after, before);
    EXPECT_EQ(fnv1a(after), fnv1a(before));
    ASSERT_EQ(ledger_.size(), runsBefore.size());
    for (size_t i = 0; i < ledger_.size(); ++i) {
        EXPECT_EQ(ledger_[i].level, runsBefore[i].level);
        EXPECT_EQ(ledger_[i].goals, runsBefore[i].goals);
        EXPECT_EQ(ledger_[i].hash, runsBefore[i].hash) << ledger_[i].level;
    }
}

}  // namespace
}  // namespace wholegame
