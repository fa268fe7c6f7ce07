// "OLD LOCAL BEST" of the level-end menu after "Watch replay": level01 is played to its goal bunny
// through the application's own touch entry, beating the level's best (an earlier slow time, or
// none); the level-end menu shows the best from before the run. Its replay menu's watch row plays
// the run again, and the menu that comes back at the replay's end shows the same old best, not the
// run just made; so does the menu after watching it once more.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/CCLabelBMFont.h"
#include "framework/CCMenu.h"
#include "progress/SavedStats.h"
#include "progress/ZentTimeScore.h"
#include "replay/ReplayMenu.h"
#include "replay/TapOnlyReplayController.h"
#include "scene/GameSimulationLayer.h"
#include "support/AppPlayHarness.h"
#include "ui/FinishHimOverlay.h"
#include "ui/LevelEndMenu2.h"

namespace {

struct OldBestCase {
    const char* name;
    double earlierBest;  // seconds; 0: the level was never finished before
};

void PrintTo(const OldBestCase& c, std::ostream* os) { *os << c.name; }

class LevelEndOldBest : public testsupport::AppPlayFixture, public ::testing::WithParamInterface<OldBestCase> {
protected:
    LevelEndOldBest() : AppPlayFixture("old-best") {}

    // The text of the menu's old best.
    static std::string oldBestShown(LevelEndMenu2* menu) {
        auto* label = menu ? dynamic_cast<CCLabelBMFont*>(menu->oldBestValue()) : nullptr;
        return label ? label->string() : std::string("(no label)");
    }

    // From the level-end menu that is up: its replay menu's watch row, then the replay to its end
    // and the menu it brings back. Call it inside ASSERT_NO_FATAL_FAILURE.
    void watchReplay(LevelEndMenu2*& menu) {
        GameSimulationLayer* before = layer();
        tap(menu->replayButton());
        frames(40);
        ReplayMenu* replayMenu = menu->replayMenu();
        ASSERT_NE(replayMenu, nullptr);
        tap(replayMenu->rowMenus()[2]->position() + CCPoint(0, 10));
        ASSERT_TRUE(replayMenu->buttonPressed()) << "the watch row was pressed";
        menu = nullptr;
        for (int i = 0; i < 200 && (layer() == before || !layer() || !layer()->firstTickDone()); ++i) frame();
        GameSimulationLayer* replay = layer();
        ASSERT_NE(replay, before) << "the level restarted";
        ASSERT_EQ(replay->gameState(), GameSimulationLayer::kStateReplay);
        ASSERT_NO_FATAL_FAILURE(removeSpikes());
        // The menu of the replayed run (the one left goes with the scene before the replay's end).
        auto menuBack = [&] { return finished(replay) && LevelEndMenu2::isShowing(); };
        for (int i = 0; i < 60 * 60 && !menuBack(); ++i) {
            frame();
            ASSERT_EQ(layer(), replay) << "the level changed during the replay";
        }
        ASSERT_TRUE(menuBack()) << "the menu returns at the replay's end";
        menu = LevelEndMenu2::current();
        frames(60);  // the buttons are in place
    }
};

TEST_P(LevelEndOldBest, AfterWatchReplayIsTheBestFromBeforeTheRun) {
    const OldBestCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(startLevelHeadless(512, 384));
    SavedStats* stats = SavedStats::instance();
    ASSERT_NE(stats, nullptr);
    if (c.earlierBest > 0) {
        // An earlier run's best, saved; this run starts without a record of its own.
        stats->notifyNewLevelTime(c.earlierBest, "level01", 0);
        stats->setOldRecordForCurrentLevel(std::nullopt);
        stats->setNewRecordThirRun(false);
    }
    const std::string expected = c.earlierBest > 0 ? ZentTimeScore::initWithFloat(float(c.earlierBest)).formatTime()
                                                   : ZentTimeScore().formatTime();
    ASSERT_NO_FATAL_FAILURE(removeSpikes());

    GameSimulationLayer* live = layer();
    int64_t finishTick = -1;
    ASSERT_NO_FATAL_FAILURE(holdUntilFinished(finishTick));
    frames(40);
    FinishHimOverlay* overlay = live->finishHimOverlay();
    ASSERT_NE(overlay, nullptr);
    tap(overlay->continueButton());
    LevelEndMenu2* menu = LevelEndMenu2::current();
    ASSERT_NE(menu, nullptr);
    frames(60);
    ASSERT_TRUE(stats->newRecordThirRun()) << "the run beat the level's best";
    const std::string runTime = ZentTimeScore::initWithNumber(stats->levelTimeRecords().at("level01")).formatTime();
    ASSERT_NE(runTime, expected);
    EXPECT_EQ(oldBestShown(menu), expected) << "right after the run";

    for (const char* when : {"after watching the replay", "after watching it again"}) {
        ASSERT_NO_FATAL_FAILURE(watchReplay(menu));
        EXPECT_EQ(oldBestShown(menu), expected) << when << " (the run's own time is " << runTime << ")";
    }
    EXPECT_EQ(ZentTimeScore::initWithNumber(stats->levelTimeRecords().at("level01")).formatTime(), runTime)
        << "the run stays the level's best";
}

INSTANTIATE_TEST_SUITE_P(EarlierBests, LevelEndOldBest,
                         ::testing::Values(OldBestCase{"SlowEarlierBest", 999.5}, OldBestCase{"NeverFinished", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
