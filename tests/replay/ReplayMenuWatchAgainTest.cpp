// "Watch replay" after a finished run: the first bundled level is played headless through the
// application's own touch entry (one long touch walks the creature to the goal bunny, its spike
// strip taken away before the first step), the replay menu is opened over a small host holding the
// run's recorded gestures, and a tap on its watch row restarts the level as a replay that ends in
// the same world state at the same step.
#include <gtest/gtest.h>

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
}
