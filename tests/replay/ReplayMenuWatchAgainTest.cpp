// "Watch replay" after a finished run: the first bundled level is played headless through the
// application's own touch entry (one long touch walks the creature to the goal bunny, its spike
// strip taken away before the first step), the replay menu is opened over a small host holding the
// run's recorded gestures, and a tap on its watch row restarts the level as a replay that ends in
// the same world state at the same step. Once the replay has shown the finish, the level-end menu
// comes back by itself with the stars of the goals the run met.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "core/GameRunner.h"
#include "framework/CCDirector.h"
#include "framework/CCMenu.h"
#include "framework/CCScene.h"
#include "input/GestureControllerBase.h"
#include "input/HoldGestureCommand.h"
#include "replay/ReplayMenu.h"
#include "replay/TapOnlyReplayController.h"
#include "scene/GameSimulationLayer.h"
#include "support/AppPlayHarness.h"
#include "ui/LevelEndMenu2.h"
#include "ui/StarSprite.h"

namespace fs = std::filesystem;

namespace {

// A small window keeps the software renderer quick; the run is the same kind of run at any size.
constexpr int kW = 512, kH = 384;

// The level-end menu as the replay menu sees it: the finished run's level and gestures.
class RunHost : public MenuOverlayHost, public ReplayMenuHost {
public:
    void onReplayMenuHidden() override { ++hidden; }
    std::string currentLevel() override { return level; }
    std::vector<RefPtr<GestureCommand>> previousGestures() override { return gestures; }
    std::string level;
    std::vector<RefPtr<GestureCommand>> gestures;
    int hidden = 0;
};

class WatchAgain : public testsupport::AppPlayFixture {
protected:
    WatchAgain() : AppPlayFixture("watch-again") {}
    void TearDown() override {
        menu.reset();
        hostMenu.reset();
        AppPlayFixture::TearDown();
    }

    RunHost host;
    RefPtr<CCMenu> hostMenu;
    RefPtr<ReplayMenu> menu;
};

}  // namespace

TEST_F(WatchAgain, AFinishedRunReplaysToTheSameWorld) {
    ASSERT_NO_FATAL_FAILURE(startLevelHeadless(kW, kH));
    GameSimulationLayer* live = layer();
    ASSERT_NO_FATAL_FAILURE(removeSpikes());

    // Hold ahead of the creature, right of the screen's middle, until the level is finished.
    int64_t finishTick = -1;
    ASSERT_NO_FATAL_FAILURE(holdUntilFinished(finishTick));
    const int64_t endTick = finishTick + 60;
    ASSERT_NO_FATAL_FAILURE(runUntil(endTick));
    const uint64_t liveHash = AppDelegate::worldStateHash(live->game());
    const std::string liveLine = AppDelegate::runResultLine();

    host.level = live->currentLevel();
    host.gestures = live->defaultController()->recordedGestures();
    int holds = 0;
    for (const auto& c : host.gestures) holds += dynamic_cast<HoldGestureCommand*>(c.get()) != nullptr;
    ASSERT_GE(holds, 1) << "the long touch was recorded";

    // The replay menu over a host's replay button, faded in.
    const CCSize screen = CCDirector::sharedDirector()->winSize();
    CCScene* scene = CCDirector::sharedDirector()->runningScene();
    ASSERT_NE(scene, nullptr);
    RefPtr<ZentMenuButon> replayButton = ZentMenuButon::buttonWithDelegate(nullptr, "xxx_nappi_replay.png");
    hostMenu = CCMenu::menuWithItems({replayButton.get()});
    hostMenu->setPosition(0, 0);
    replayButton->setPosition(screen.width * 0.18, screen.height * 0.12);
    scene->addChild(hostMenu.get(), 2000);
    menu = makeRef<ReplayMenu>();
    menu->initFrom(replayButton.get(), {}, hostMenu.get(), &host, false, true, true);
    scene->addChild(menu.get(), 2001);
    menu->openOverlay();
    for (int i = 0; i < 40 && menu->fadeTimer() >= 0; ++i) menu->tick(1.0f / 60);

    // A tap on the watch row.
    const CCPoint watch = menu->rowMenus()[2]->position() + CCPoint(0, 10);
    tap(watch);
    ASSERT_TRUE(menu->buttonPressed()) << "the watch row was pressed";
    GameSimulationLayer* replay = layer();
    ASSERT_NE(replay, live) << "the level restarted";
    EXPECT_TRUE(replay->isReplay());
    EXPECT_EQ(replay->gameState(), 5);
    auto* controls = dynamic_cast<TapOnlyReplayController*>(replay->defaultController());
    ASSERT_NE(controls, nullptr);
    EXPECT_FALSE(controls->recordingEveryplay()) << "watching again records no video";
    ASSERT_NO_FATAL_FAILURE(removeSpikes());
    menu.reset();
    hostMenu.reset();

    ASSERT_NO_FATAL_FAILURE(replayUntilSameWorld(replay, endTick, liveHash, liveLine));

    // At the replay's end the level-end menu comes back by itself, its stars those of the run
    // watched: won, not the grey of goals met in earlier runs.
    EXPECT_FALSE(LevelEndMenu2::isShowing()) << "the finish is seen first";
    for (int i = 0; i < TapOnlyReplayController::kMenuDelaySteps + 30 && !LevelEndMenu2::isShowing(); ++i) frame();
    ASSERT_TRUE(LevelEndMenu2::isShowing()) << "the menu returns at the replay's end";
    EXPECT_EQ(layer(), replay);
    LevelEndMenu2* end = LevelEndMenu2::current();
    ASSERT_EQ(end->stars().size(), 3u);
    const std::vector<std::string> met = AppDelegate::runGoalsMet(replay->game()->currentGoal(), true);
    ASSERT_FALSE(met.empty()) << "the run met its bronze goal at least";
    const char* const names[3] = {"bronze", "silver", "gold"};
    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE(names[c]);
        StarSprite* star = end->stars()[size_t(c)].get();
        ASSERT_NE(star, nullptr);
        const bool won = std::find(met.begin(), met.end(), names[c]) != met.end();
        ASSERT_NE(star->fill(), nullptr);
        const ccColor3B colour = star->fill()->color();
        const bool white = colour.r == 255 && colour.g == 255 && colour.b == 255;
        EXPECT_EQ(star->filled() && white, won) << "the star shows the goal " << (won ? "won" : "not won");
    }
}
