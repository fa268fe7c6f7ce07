// The progress store: what runs, goals, times and map unlocks record, the flags the end screens and
// the map read, the events it fires and hears, the data fix and the mock state of map previews.
#include <gtest/gtest.h>

#include "SavedStatsSupport.h"
#include "core/GameRunner.h"
#include "core/LevelSceneDelegate.h"
#include "core/RandomHelper.h"
#include "core/SimulationTimer.h"
#include "goals/GoalSettingsBase.h"

namespace {

using namespace progresstest;

// Adds nothing to ProgressTest, so each test starts with an emptied temp documents folder, the
// small level order, a new event system and the recording hooks.
class SavedStatsTest : public ProgressTest {};

// Asking for the instance with no stats file creates the store, saves it and records the data fix.
// The missing backup file is the test's sign that the file was written only once.
TEST_F(SavedStatsTest, FirstStartWritesAFreshStoreWithTheDataFixOnce) {
    ASSERT_FALSE(fs::exists(statsFile()));
    SavedStats* s = SavedStats::instance();
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->levelTimeRecords().empty());
    EXPECT_EQ(s->defaultSong(), "zent_cave_gm.mp3");
    ASSERT_TRUE(fs::exists(statsFile()));
    EXPECT_FALSE(fs::exists(backupFile())) << "written once";
    auto back = SavedStats::readFile(statsFile());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->dataFixes(), std::set<std::string>{"mapOrderFix01"});
}

TEST_F(SavedStatsTest, DataFixPassesTheInsertedLevelOnceOnly) {
    // A store saved before the fix: "j_slime_02" passed, "j_mk_tunnel" not.
    SavedStats old;
    // With saving off, the goal below changes only memory. The explicit saveToSlot(-1) is still
    // expected to write the file.
    old.setDontSave(true);
    old.noteGoalMet("j_slime_02", 0);
    ASSERT_TRUE(old.saveToSlot(-1));

    // Loading runs the data fix because "mapOrderFix01" is not yet recorded. The fix gives
    // "j_mk_tunnel" bronze, marks it played and sets its time to 99999. Times are stored in
    // hundredths, so 99999 is 999.99 s, the cap shown in the times test.
    SavedStats::loadSlotToInstance(-1);
    SavedStats* s = SavedStats::instance();
    EXPECT_TRUE(s->bronzeGoalMet("j_mk_tunnel"));
    EXPECT_TRUE(s->playedLevels().count("j_mk_tunnel"));
    EXPECT_EQ(s->levelTimeRecords().at("j_mk_tunnel"), 99999);
    EXPECT_TRUE(s->dataFixes().count("mapOrderFix01"));

    // Applied once: the level lost again stays lost after another load.
    s->clear();
    s->noteGoalMet("j_slime_02", 0);
    SavedStats::loadSlotToInstance(-1);
    EXPECT_FALSE(SavedStats::instance()->bronzeGoalMet("j_mk_tunnel"));
}

TEST_F(SavedStatsTest, GoalsRecordFlagsSetsAndSaveEveryTime) {
    SavedStats s;
    s.noteRunStart("lvl_c", false);
    s.noteGoalMet("lvl_c", 0);
    EXPECT_TRUE(s.brozeGoalGot());
    EXPECT_TRUE(s.brozeGoalGotFirstTime());
    EXPECT_TRUE(s.bronzeGoalGotRecently());
    EXPECT_TRUE(s.levelFinished("lvl_c"));
    EXPECT_EQ(s.nStarsCollectedOfLevel("lvl_c"), 1);
    // Bronze on "lvl_c" marks both of its bronze successors as recently unlocked. "node_lvl_s" is
    // included even though its area S is still locked.
    EXPECT_EQ(order->resentlyUnlockedNodes, (std::set<std::string>{"node_lvl_m", "node_lvl_s"}));

    // Met again in the next run: got, not first time, and still written.
    s.noteRunStart("lvl_c", false);
    // Removing the file first proves that the repeated goal, which changes nothing lasting, still
    // triggers a write.
    fs::remove(statsFile());
    s.noteGoalMet("lvl_c", 0);
    EXPECT_TRUE(s.brozeGoalGot());
    EXPECT_FALSE(s.brozeGoalGotFirstTime());
    EXPECT_TRUE(s.bronzeGoalGotRecently()) << "the map has not been shown since";
    EXPECT_TRUE(fs::exists(statsFile()));

    // Colour 1 with the secret flag gives silver, colour 2 gives gold, and an unknown colour is
    // ignored.
    s.noteGoalMet("lvl_c", 1, true);
    s.noteGoalMet("lvl_c", 2);
    s.noteGoalMet("lvl_c", 7);  // no such colour: nothing
    EXPECT_TRUE(s.secretFound());
    EXPECT_EQ(s.nStarsCollectedOfLevel("lvl_c"), 3);
    // The expected 2 matches the silver and gold stars new in this run. The repeated bronze is not
    // part of it.
    EXPECT_EQ(s.nStarsGotThisRun(), 2);
    // Expected true here, with all three stars held, although the order gives "lvl_c" no
    // dark-world twin.
    EXPECT_TRUE(s.darkWorldUnlockedOf("lvl_c"));

    auto back = SavedStats::readFile(statsFile());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->finishedBronzeGoals(), std::set<std::string>{"lvl_c"});
    EXPECT_EQ(back->finishedSilverGoals(), std::set<std::string>{"lvl_c"});
    EXPECT_EQ(back->finishedGoldGoals(), std::set<std::string>{"lvl_c"});
}

TEST_F(SavedStatsTest, ABossFightIsRecordedAsACrownAndNeverEntersTheGoalSets) {
    SavedStats s;
    s.noteRunStart("j_rotator_boss", false);
    // For a boss fight, every colour and the bronze call below record only the crown. The hooks
    // report a single pass per boss, with both values 1.00, as the expected calls show.
    for (int color : {0, 1, 2}) s.noteGoalMet("j_rotator_boss", color);
    s.noteBronzeGoalMet("j_rotator_boss");
    // A boss fight's time is dropped, so no record flag is set and the time table stays empty.
    s.notifyNewLevelTime(42.0, "j_rotator_boss", 30.0);
    // "final_final" is not in the level order, yet it is still counted as a finished boss fight.
    s.noteGoalMet("final_final", 2);
    EXPECT_TRUE(s.finishedBronzeGoals().empty());
    EXPECT_TRUE(s.finishedSilverGoals().empty());
    EXPECT_TRUE(s.finishedGoldGoals().empty());
    EXPECT_TRUE(s.levelTimeRecords().empty());
    EXPECT_EQ(s.finishedBossFights(), (std::set<std::string>{"final_final", "j_rotator_boss"}));
    EXPECT_TRUE(s.crownGotRecently());
    EXPECT_TRUE(s.brozeGoalGotFirstTime());
    EXPECT_TRUE(s.bronzeGoalGotRecently());
    EXPECT_TRUE(s.bossFinishedWithoutExit());
    EXPECT_FALSE(s.newRecordThirRun());
    EXPECT_EQ(s.nStarsCollectedOfLevel("j_rotator_boss"), 1);
    EXPECT_EQ(s.nCrownsCollected(), 2);
    // A boss fight answers with zeroTime rather than an invalid score. This differs from an
    // unplayed level such as "lvl_m" in the times test.
    EXPECT_EQ(s.oldRecordForLevelNamed("j_rotator_boss"), ZentTimeScore::zeroTime());
    EXPECT_EQ(s.worldRecordOfCurrentLevel(), ZentTimeScore::zeroTime());
    EXPECT_EQ(calls, (std::vector<std::string>{"started j_rotator_boss", "passed j_rotator_boss 1.00 1.00",
                                               "crown j_rotator_boss", "passed final_final 1.00 1.00",
                                               "crown final_final"}));

    // The boss-fight event of the run records the last played level the same way.
    SavedStats t;
    t.noteRunStart("j_rotator_boss", false);
    EventSystem::fire("PASS_BOSS_FIGHT");
    EXPECT_TRUE(t.bossFinished("j_rotator_boss"));
    EXPECT_TRUE(t.finishedBronzeGoals().empty());
}

TEST_F(SavedStatsTest, FinishingTimesKeepTheBestAndFlagRecords) {
    struct Case {
        double seconds;
        int64_t stored;
        bool record;
        // For the first record the old record is present but holds -1 hundredths. Later records
        // hold the previous best.
        int32_t oldRecord;  // oldRecordForCurrentLevel after the run, -1 for none
    } cases[] = {
        {12.5, 1250, true, -1},     // no best yet: any time is a record
        {12.5, 1250, false, -1},    // the same time is no record
        {12.25, 1225, true, 1250},  // a better one is
        {13.0, 1225, false, -1},
        {1000.5, 1225, false, -1},  // capped at 999.99 s
    };
    SavedStats s;
    for (const Case& c : cases) {
        s.noteRunStart("lvl_b", false);
        s.notifyNewLevelTime(c.seconds, "lvl_b", 10.0);
        EXPECT_EQ(s.levelTimeRecords().at("lvl_b"), c.stored) << c.seconds;
        EXPECT_EQ(s.newRecordThirRun(), c.record) << c.seconds;
        EXPECT_FALSE(s.newWorldRecordThisRun()) << "no leaderboard is loaded";
        ASSERT_EQ(s.oldRecordForCurrentLevel().has_value(), c.record) << c.seconds;
        if (c.record) {
            EXPECT_EQ(s.oldRecordForCurrentLevel()->hundredsOfSec(), c.oldRecord) << c.seconds;
        }
    }
    // With no board loaded the world record is invalid, not zeroTime.
    EXPECT_FALSE(s.worldRecordOfCurrentLevel().isValid());
    EXPECT_EQ(s.oldRecordForLevelNamed("lvl_m").isValid(), false);
    // The saved file holds the best time, not the last one.
    EXPECT_EQ(SavedStats::readFile(statsFile())->levelTimeRecords().at("lvl_b"), 1225);
}

TEST_F(SavedStatsTest, TimesGoToTheLeaderboardAndBeatTheLoadedWorldRecord) {
    order->nodesByLevelName["lvl_b"]->lwLB = "lb_lvl_b";
    GameCenterWrapper* gc = GameCenterWrapper::initInstanceAuthenticating(nullptr, nullptr);
    ASSERT_TRUE(gc->playerAuthenticated());
    LeaderboardScores board;
    // The board's top score is 1200 hundredths, which is 12.00 s.
    board.scores = {{1200, "someone", 1}, {1300, "another", 2}};
    board.totalScores = 2;
    gc->setCurrentLBData(LeaderBoardData::initWithLoadedLB(board));

    SavedStats s;
    struct Case {
        double seconds;
        bool record, worldRecord;
    } cases[] = {{12.5, true, false}, {12.0, true, false}, {11.5, true, true}, {11.75, false, true}};
    for (const Case& c : cases) {
        s.noteRunStart("lvl_b", false);
        s.notifyNewLevelTime(c.seconds, "lvl_b", 0);
        EXPECT_EQ(s.newRecordThirRun(), c.record) << c.seconds;
        EXPECT_EQ(s.newWorldRecordThisRun(), c.worldRecord) << c.seconds;
    }
    // Reporting times leaves the loaded board's top at 1200.
    EXPECT_EQ(s.worldRecordOfCurrentLevel().hundredsOfSec(), 1200);
    // Every counted time was reported; the board keeps the player's best.
    std::optional<LeaderboardScores> loaded;
    GameCenterService::instance()->loadTopScores("lb_lvl_b", 10, [&](std::optional<LeaderboardScores> l) { loaded = l; });
    ASSERT_TRUE(loaded && loaded->localPlayerScore);
    // 1150 is the best of the four reported times.
    EXPECT_EQ(loaded->localPlayerScore->score, 1150);

    // A boss fight claims no world record.
    s.noteRunStart("j_rotator_boss", false);
    EXPECT_EQ(s.worldRecordOfCurrentLevel(), ZentTimeScore::zeroTime());
}

TEST_F(SavedStatsTest, AFinishedRunOfTheGoalsRecordsGoalsTimeAndRecordFlags) {
    SavedStats s;
    SavedStats::setInstance(&s);
    // Plain bunny bronze, secret bunny silver, a 30 s time goal gold.
    s.noteRunStart("lvl_c", false);
    // Finishing in 12.5 s without the secret exit meets the plain bronze and the 30 s gold. The
    // hooks get "passed lvl_c 12.50 0.00", then stars 0, 2 and 1 in that order, with the secret
    // reported only in the next run.
    GoalSettingsBase::initWithSileverGoal(TimeGoal::initWithTargetTime(30))->onLevelFinished("lvl_c", 12.5, false);
    EXPECT_TRUE(s.bronzeGoalMet("lvl_c"));
    EXPECT_FALSE(s.silverGoalMet("lvl_c"));
    EXPECT_TRUE(s.goldGoalMet("lvl_c"));
    EXPECT_TRUE(s.brozeGoalGotFirstTime() && s.goldGoalGotFirstTime());
    EXPECT_EQ(s.levelTimeRecords().at("lvl_c"), 1250);
    EXPECT_TRUE(s.newRecordThirRun());

    // The next run through the secret exit: the silver goal, no time, no record.
    s.noteRunStart("lvl_c", false);
    // A finish through the secret exit meets silver but stores no time. The faster 11.0 s leaves
    // 1250 in place and sets no record flag.
    GoalSettingsBase::initWithSileverGoal(TimeGoal::initWithTargetTime(30))->onLevelFinished("lvl_c", 11.0, true);
    EXPECT_TRUE(s.silverGoalMet("lvl_c") && s.secretFound() && s.silverGoalGotFirstTime());
    EXPECT_FALSE(s.brozeGoalGot());
    EXPECT_FALSE(s.newRecordThirRun());
    EXPECT_EQ(s.levelTimeRecords().at("lvl_c"), 1250);

    // A boss fight's goal set records the crown only.
    s.noteRunStart("j_rotator_boss", false);
    GoalSettingsBase::initBossFightWithTime(60)->onLevelFinished("j_rotator_boss", 50.0, false);
    EXPECT_TRUE(s.bossFinished("j_rotator_boss"));
    EXPECT_FALSE(s.finishedBronzeGoals().count("j_rotator_boss"));
    EXPECT_FALSE(s.levelTimeRecords().count("j_rotator_boss"));
    EXPECT_EQ(calls, (std::vector<std::string>{"started lvl_c", "passed lvl_c 12.50 0.00", "star 0 lvl_c",
                                               "star 2 lvl_c", "star 1 lvl_c", "secret lvl_c",
                                               "started j_rotator_boss", "passed j_rotator_boss 1.00 1.00",
                                               "crown j_rotator_boss"}));
}

TEST_F(SavedStatsTest, RunsAreCountedInARowAndAnnounced) {
    SavedStats s;
    // Each start of the same level raises the count and fires RUN_1, RUN_2, RUN_3.
    for (int i = 0; i < 3; ++i) s.noteRunStart("lvl_b", false);
    EXPECT_EQ(s.nTimesPlayedThisLevel(), 3);
    // Showing the map resets the count and fires RUN_0. After that, a run of another level starts
    // again at RUN_1, which is why the second "lvl_b" run is RUN_1 as well.
    s.noteMapStart("");
    s.noteRunStart("lvl_c", false);
    s.noteRunStart("lvl_b", false);
    EXPECT_EQ(events.names, (std::vector<std::string>{"RUN_1", "RUN_2", "RUN_3", "RUN_0", "RUN_1", "RUN_1"}));
    EXPECT_EQ(s.lastPlayedLevel(), "lvl_b");
    EXPECT_EQ(s.playedLevels(), (std::set<std::string>{"lvl_b", "lvl_c"}));
    EXPECT_FALSE(fs::exists(statsFile())) << "a run start alone writes nothing";
    // A run of an unfinished level starts once in the hooks per counted run.
    EXPECT_EQ(calls.size(), 5u);
}

// A level scene that replays recorded gestures.
class ReplayScene : public LevelSceneDelegate {
public:
    std::string currentLevel() override { return "lvl_c"; }
    // Returning true makes the runner treat this as a replay, which the assertion below checks:
    // the run is not counted for statistics.
    bool runningWithRecordedGestures() override { return true; }
    void showLevelEndMenu(bool) override {}
    void restartLevelShowingStartMenu(bool, bool) override {}
};

// While such a world is running, the store drops goals, times, failures, run counts and hooks. It
// keeps only the played level and the boss-finished flag.
TEST_F(SavedStatsTest, ARunOfRecordedGesturesRecordsOnlyItsPlayedLevelAndAFinishedBossFight) {
    SimulationTimer::initializeLevel();
    RandomHelper::initializeLevel();
    ReplayScene scene;
    RefPtr<GameRunner> world = makeRef<GameRunner>();
    world->startWithLevelLoader(nullptr, &scene);
    ASSERT_FALSE(world->countCurrentRunForStatistics());

    SavedStats s;
    s.noteRunStart("lvl_c", false);
    s.noteGoalMet("lvl_c", 0);
    s.noteGoalMet("lvl_c", 1, true);
    s.notifyNewLevelTime(10, "lvl_c", 0);
    s.noteLevelFailed("lvl_c");
    s.noteGoalMet("j_rotator_boss", 0);
    EXPECT_TRUE(s.finishedBronzeGoals().empty() && s.finishedSilverGoals().empty());
    EXPECT_TRUE(s.levelTimeRecords().empty() && s.finishedBossFights().empty());
    EXPECT_FALSE(s.brozeGoalGot() || s.newRecordThirRun() || s.crownGotRecently());
    EXPECT_TRUE(s.bossFinishedWithoutExit());
    EXPECT_EQ(s.playedLevels(), std::set<std::string>{"lvl_c"});
    EXPECT_EQ(s.lastPlayedLevel(), "");
    EXPECT_EQ(s.nTimesPlayedThisLevel(), 0);
    EXPECT_TRUE(events.names.empty());
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(fs::exists(statsFile()));

    // A store that does not save (the map preview) records whatever drives the run, silently.
    s.setDontSave(true);
    s.noteGoalMet("lvl_c", 0);
    EXPECT_TRUE(s.bronzeGoalMet("lvl_c"));
    EXPECT_TRUE(calls.empty());
    world.reset();
}

TEST_F(SavedStatsTest, RunStartClearsTheRunFlagsAndTheRecentOnesForAnotherLevel) {
    SavedStats s;
    s.noteRunStart("lvl_c", false);
    s.noteGoalMet("lvl_c", 1, true);
    s.notifyNewLevelTime(20, "lvl_c", 0);
    // Cheat mode is a run flag as well, so the next run start clears it.
    s.cheatMode();
    s.noteRunStart("lvl_c", false);
    EXPECT_FALSE(s.silverGoalGot() || s.silverGoalGotFirstTime() || s.secretFound() || s.newRecordThirRun() ||
                 s.inCheatMode() || s.oldRecordForCurrentLevel());
    EXPECT_TRUE(s.silverGoalGotRecently()) << "same level: the recent flags stay";
    // Starting a different level also clears the recent flags.
    s.noteRunStart("lvl_b", false);
    EXPECT_FALSE(s.silverGoalGotRecently());
}

TEST_F(SavedStatsTest, StatisticsStayOutOfCheatRunsAndMarkDarkWorldStarsAsSkulls) {
    SavedStats s;
    s.noteRunStart("lvl_b", false);
    // After cheatMode, the goal, the failure and the unlock below reach no hooks, while the
    // progress is still stored.
    s.cheatMode();
    s.noteGoalMet("lvl_b", 0);
    s.noteLevelFailed("lvl_b");
    s.noteAreaUnlocked("F", false);
    EXPECT_TRUE(calls == std::vector<std::string>{"started lvl_b"});
    EXPECT_TRUE(s.bronzeGoalMet("lvl_b")) << "the progress itself is recorded";

    calls.clear();
    s.noteRunStart("lvl_b_dw", false);
    // A star on the dark-world level is reported as a skull.
    s.noteGoalMet("lvl_b_dw", 2);
    // A failure on the unfinished "lvl_b_dw" is reported as "failed". "lvl_b" already has bronze
    // from above, so its failure is reported as "death".
    s.noteLevelFailed("lvl_b_dw");
    s.noteLevelFailed("lvl_b");
    s.noteAreaUnlocked("S", false);
    s.noteAreaUnlocked("V", true);  // a cheat: the progress, not the hook
    EXPECT_EQ(calls, (std::vector<std::string>{"started lvl_b_dw", "skull 2 lvl_b_dw", "failed lvl_b_dw",
                                               "death lvl_b", "lock S 1"}));
    EXPECT_EQ(s.unlockedAreas(), (std::set<std::string>{"F", "S", "V"}));
}

TEST_F(SavedStatsTest, FinalBossOpensWithFiveCrownsAndFortyDarkWorldStars) {
    order->allDWLevels.clear();
    // Twenty dark-world levels with three stars each allow at most 60 skull stars.
    for (int i = 0; i < 20; ++i) order->allDWLevels.insert("dw_" + std::to_string(i));
    struct Case {
        int crowns, darkStars;
        bool open;
    } cases[] = {{4, 60, false}, {5, 40, true}, {5, 39, false}, {6, 60, true}};
    for (const Case& c : cases) {
        SavedStats s;
        s.setDontSave(true);
        for (int i = 0; i < c.crowns; ++i) s.noteBossFightFinished("boss_" + std::to_string(i));
        // The i-th star goes to level i/3 with colour i%3. For example, 40 stars fill levels 0 to
        // 12 and give level 13 only colour 0.
        for (int i = 0; i < c.darkStars; ++i) s.noteGoalMet("dw_" + std::to_string(i / 3), i % 3);
        EXPECT_EQ(s.nStarsCollectedDW(), c.darkStars);
        // Both thresholds must hold: at least 5 crowns and at least 40 dark-world stars.
        EXPECT_EQ(s.finalfinalBossUnlocked(), c.open) << c.crowns << " crowns, " << c.darkStars << " stars";
    }
}

TEST_F(SavedStatsTest, MapUnlocksAndTheLatestUnlock) {
    SavedStats s;
    SavedStats::setInstance(&s);  // the path asks the current store which areas are still locked
    EXPECT_TRUE(s.areaLocked("F"));
    EXPECT_FALSE(s.areaLocked("C"));
    // An area not in the level order is not locked.
    EXPECT_FALSE(s.areaLocked("nonsense"));

    // A new game: the first level's bronze opens the next area while no area is open yet.
    s.noteRunStart("j_tutorial_01", false);
    // The first level's bronze opens area C and makes C the current unlock. The path before the
    // latest unlocks stays empty.
    s.noteGoalMet("j_tutorial_01", 0);
    EXPECT_EQ(s.currentMapPath()->openedParts, std::vector<std::string>{"C"});
    EXPECT_EQ(s.currentMapUnlock(), "C");
    EXPECT_TRUE(s.getPathBeforeLatestUnlocks()->openedParts.empty());
    // Loading the map clears the current unlock, the recent flags and the first-time flags.
    s.onMapLoaded();
    EXPECT_EQ(s.currentMapUnlock(), std::nullopt);
    EXPECT_FALSE(s.bronzeGoalGotRecently() || s.brozeGoalGotFirstTime());

    // A secret leading into a locked area opens nothing until the lock is opened.
    s.noteGoalMet("lvl_b", 1);
    EXPECT_EQ(s.currentMapPath()->openedParts, std::vector<std::string>{"C"});
    s.noteAreaUnlocked("F", false);
    EXPECT_FALSE(s.areaLocked("F"));
    EXPECT_EQ(s.currentMapPath()->openedParts, (std::vector<std::string>{"C", "F"}));
    EXPECT_EQ(s.currentMapUnlock(), std::nullopt) << "the unlock copies the path itself";

    // Bronze, then additional bronze, each by the rule; "S" stays shut.
    s.noteGoalMet("lvl_c", 0);
    EXPECT_EQ(s.currentMapPath()->openedParts, (std::vector<std::string>{"C", "F", "M"}));
    EXPECT_EQ(s.currentMapUnlock(), "M");

    // A copy is handed out, never the path itself.
    s.getPathBeforeLatestUnlocks()->unsafeAddPart("X");
    EXPECT_EQ(s.pathBeforeLatestUnlocks()->openedParts, (std::vector<std::string>{"C", "F"}));
}

TEST_F(SavedStatsTest, OneTimeFlagsSaveAndClearKeepsWhatItShould) {
    SavedStats s;
    s.setDefaultSong("zent_forest.mp3");
    s.markDWUnlocked();
    s.markDWButtonPressed();
    s.markReviewRequested();
    s.noteGoalMet("lvl_c", 0);
    s.noteAreaUnlocked("F", false);
    // Calling the data fix directly adds "mapOrderFix01" to what is saved.
    s.fixDataIfNecessary();
    auto back = SavedStats::readFile(statsFile());
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->dwUnlocked() && back->dwButtonPressed() && back->reviewRequested());
    EXPECT_EQ(back->defaultSong(), "zent_forest.mp3");

    // clear() writes the file at once. It drops progress, areas, the map path and the dark-world
    // flags, but keeps the review flag, the default song and the data fixes.
    s.clear();
    back = SavedStats::readFile(statsFile());
    EXPECT_FALSE(back->dwUnlocked() || back->dwButtonPressed());
    EXPECT_TRUE(back->finishedBronzeGoals().empty() && back->unlockedAreas().empty());
    EXPECT_TRUE(back->currentMapPath()->openedParts.empty());
    EXPECT_TRUE(back->reviewRequested());
    EXPECT_EQ(back->defaultSong(), "zent_forest.mp3");
    EXPECT_EQ(back->dataFixes(), std::set<std::string>{"mapOrderFix01"});
}

TEST_F(SavedStatsTest, MockStateRebuildsTheStoreWithoutTouchingTheFile) {
    SavedStats::loadSlotToInstance(-1);
    SavedStats* s = SavedStats::instance();
    s->noteGoalMet("lvl_b", 2);
    auto before = Files::readBytes(statsFile());
    // The backup may not exist. Both reads are compared as they stand, so the check holds either
    // way.
    auto backupBefore = Files::readBytes(backupFile());
    ASSERT_TRUE(before);
    calls.clear();

    RefPtr<MapOpeningPath> path = MapOpeningPath::initWithFirstLevelUnlocked(false);
    path->openedParts = {"C", "F"};
    // Each level maps to its colours: "lvl_c" gets bronze and gold, the boss gets its crown, and
    // "lvl_m" gets silver. Colour 5 is ignored.
    s->setMockState(path.get(), "lvl_c", {{"lvl_c", {0, 2}}, {"j_rotator_boss", {1}}, {"lvl_m", {1, 5}}});
    EXPECT_TRUE(s->dontSave());
    EXPECT_EQ(s->lastPlayedLevel(), "lvl_c");
    EXPECT_EQ(s->unlockedAreas(), (std::set<std::string>{"C", "F"}));
    EXPECT_EQ(s->finishedBronzeGoals(), std::set<std::string>{"lvl_c"});
    EXPECT_EQ(s->finishedGoldGoals(), std::set<std::string>{"lvl_c"});
    EXPECT_EQ(s->finishedSilverGoals(), std::set<std::string>{"lvl_m"});
    EXPECT_EQ(s->finishedBossFights(), std::set<std::string>{"j_rotator_boss"});
    EXPECT_FALSE(s->goldGoalMet("lvl_b")) << "the saved progress is gone from memory";
    // The mock path C and F gains M from "lvl_c"'s bronze. Area S stays shut because the unlocked
    // areas come from the mock path.
    EXPECT_EQ(s->currentMapPath()->openedParts, (std::vector<std::string>{"C", "F", "M"}));
    EXPECT_EQ(*Files::readBytes(statsFile()), *before);
    EXPECT_EQ(Files::readBytes(backupFile()), backupBefore);
    EXPECT_TRUE(calls.empty()) << "nothing reaches the hooks";

    // A store's own path as the mock path survives the clearing.
    s->setMockState(s->currentMapPath(), "lvl_c", {});
    EXPECT_EQ(s->currentMapPath()->openedParts, (std::vector<std::string>{"C", "F", "M"}));
    EXPECT_EQ(*Files::readBytes(statsFile()), *before);
}

TEST(SavedStatsTable, BossFightsByIndex) {
    const char* levels[] = {"j_rotator_boss", "zentlatore_boss", "o_mk_boss_kone_01", "sky_boss", "final_boss_test_4"};
    // Boss fights are numbered 0 to 4 in this order, and each index maps back to its level.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(SavedStats::bossFight(levels[i]), i);
        EXPECT_EQ(SavedStats::levelForBF(i), levels[i]);
    }
    // Any other name, including "final_final" and the empty name, gives 5, and indices outside 0
    // to 4 give no level.
    EXPECT_EQ(SavedStats::bossFight("final_final"), 5);
    EXPECT_EQ(SavedStats::bossFight(""), 5);
    EXPECT_EQ(SavedStats::levelForBF(-1), std::nullopt);
    EXPECT_EQ(SavedStats::levelForBF(5), std::nullopt);
}

}  // namespace
