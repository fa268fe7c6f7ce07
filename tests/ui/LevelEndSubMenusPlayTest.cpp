// The level-end menu's sub-menus as a player reaches them, through the application and its own
// touch entry: level01 is played to its goal bunny, CONTINUE opens the
// level-end menu, and from there the sound settings (a drag on the effects slider, saved when the
// menu closes), the rankings (the level's local board with the player's time) and the replay menu
// (whose watch row restarts the level as a replay ending in the same world at the same step).
// With ZENT_PLAY_SHOTS=<folder> in the environment the run is made at 1024 x 768 (or at the size
// ZENT_PLAY_SHOTS_SIZE names, "1920x1080") and each opened menu is also written there as a PNG.
// Also: next and then, before the fade ends, the sound button still goes on to the next level.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/AppDelegate.h"
#include "core/GameRunner.h"
#include "framework/CCDirector.h"
#include "framework/CCMenu.h"
#include "framework/CCProtocols.h"
#include "replay/ReplayMenu.h"
#include "replay/TapOnlyReplayController.h"
#include "level/LevelOrder2.h"
#include "platform/GLView.h"
#include "platform/Screenshot.h"
#include "render/AnimatedSprite.h"
#include "scene/GameSimulationLayer.h"
#include "support/AppPlayHarness.h"
#include "ui/FinishHimOverlay.h"
#include "ui/HighScoresMenu.h"
#include "ui/LevelEndMenu2.h"
#include "progress/SavedStats.h"
#include "progress/SettingsData.h"
#include "ui/SettingsMenu.h"
#include "ui/ZentMenuButon.h"
#include "worldmap/MapDrawingLayer.h"
#include "input/GestureControllerBase.h"

namespace fs = std::filesystem;

namespace {

// Pictures are taken at the full screen; without them a smaller window keeps the software renderer
// quick, and the run is the same kind of run at any size.
bool takingShots() {
    const char* dir = std::getenv("ZENT_PLAY_SHOTS");
    return dir && *dir;
}

// The window of the run: the pictures' size, or a small one.
std::pair<int, int> windowSize() {
    if (!takingShots()) return {512, 384};
    int w = 0, h = 0;
    const char* size = std::getenv("ZENT_PLAY_SHOTS_SIZE");
    if (size && std::sscanf(size, "%dx%d", &w, &h) == 2 && w > 0 && h > 0) return {w, h};
    return {1024, 768};
}

class LevelEndSubMenusPlay : public testsupport::AppPlayFixture {
protected:
    LevelEndSubMenusPlay() : AppPlayFixture("level-end-play") {}

    // The picture of the last drawn frame, written when ZENT_PLAY_SHOTS names a folder.
    void shot(const std::string& name) {
        if (!takingShots()) return;
        const char* dir = std::getenv("ZENT_PLAY_SHOTS");
        const std::vector<uint8_t> px = grab(false);
        fs::create_directories(dir);
        EXPECT_TRUE(Screenshot::writePng(fs::path(dir) / (name + ".png"), delegate->window()->width(),
                                         delegate->window()->height(), px));
    }
};

}  // namespace

TEST_F(LevelEndSubMenusPlay, SettingsRankingsAndWatchAgainFromTheLevelEndMenu) {
    ASSERT_NO_FATAL_FAILURE(startLevelHeadless(windowSize().first, windowSize().second));
    GameSimulationLayer* live = layer();
    ASSERT_NO_FATAL_FAILURE(removeSpikes());

    // Hold ahead of the creature until it reaches the bunny.
    int64_t finishTick = -1;
    ASSERT_NO_FATAL_FAILURE(holdUntilFinished(finishTick));

    // The level-finished overlay; the world keeps stepping under it. Its hash is taken at a fixed step.
    const int64_t hashTick = finishTick + 30;
    ASSERT_NO_FATAL_FAILURE(runUntil(hashTick));
    const uint64_t liveHash = AppDelegate::worldStateHash(live->game());
    const std::string liveLine = AppDelegate::runResultLine();
    shot("live_finished");
    const CCSize screen = CCDirector::sharedDirector()->winSize();
    FinishHimOverlay* overlay = live->finishHimOverlay();
    ASSERT_NE(overlay, nullptr);
    frames(40);  // CONTINUE has faded in
    tap(overlay->continueButton());
    ASSERT_TRUE(LevelEndMenu2::isShowing()) << "CONTINUE opens the level-end menu";
    LevelEndMenu2* menu = LevelEndMenu2::current();
    ASSERT_NE(menu, nullptr);
    frames(60);  // the buttons are in place
    shot("level_end_menu");

    // Sound settings: a drag on the effects slider moves it to the touch and is saved at closing.
    tap(menu->soundButton());
    frames(30);
    ASSERT_TRUE(menu->settingsMenuOpen());
    // The level-end menu's stars and goal pictures dim under the open menu like its texts.
    for (CCNode* node : {static_cast<CCNode*>(menu->stars()[0].get()), static_cast<CCNode*>(menu->stars()[1].get()),
                         static_cast<CCNode*>(menu->stars()[2].get()), menu->goalTexts()[0].get(),
                         menu->goalTexts()[1].get(), menu->goalTexts()[2].get(), menu->levelName()}) {
        ASSERT_NE(node, nullptr);
        auto* rgba = dynamic_cast<CCRGBAProtocol*>(node);
        if (auto* anim = dynamic_cast<AnimatedSprite*>(node)) rgba = anim->sprite();  // the bunny's frames
        ASSERT_NE(rgba, nullptr) << "a faded item without opacity";
        EXPECT_EQ(rgba->opacity(), 15);
    }
    SettingsMenu* settings = menu->settingsMenu();
    ASSERT_NE(settings, nullptr);
    ASSERT_EQ(settings->sliders().size(), 4u);
    auto* effects = dynamic_cast<SliderControl*>(settings->sliders()[2].get());
    ASSERT_NE(effects, nullptr);
    // The grip and a quarter of the bar, as the player sees them.
    CCSprite* handle = effects->handle();
    CCSprite* bar = effects->horizontalBar();
    ASSERT_TRUE(handle && bar);
    const CCPoint grip =
        handle->convertToWorldSpace(CCPoint(handle->contentSize().width / 2, handle->contentSize().height / 2));
    const CCPoint to = bar->convertToWorldSpace(CCPoint(bar->contentSize().width / 4, bar->contentSize().height / 2));
    touch(TouchPhase::Began, grip);
    touch(TouchPhase::Moved, to);
    frame();
    touch(TouchPhase::Ended, to);
    EXPECT_TRUE(menu->settingsMenuOpen()) << "the release that ends a drag does not close the menu";
    EXPECT_NEAR(effects->currentVal(), 25, 1);
    EXPECT_EQ(SettingsData::currentVol(1), effects->currentVal()) << "heard at once";
    frames(5);
    shot("settings_menu");
    const fs::path settingsFile = root / "docs" / "settings.data";
    fs::remove(settingsFile);
    tap(CCPoint(screen.width * 0.5, screen.height * 0.08));  // outside every control
    frames(40);
    EXPECT_FALSE(menu->settingsMenuOpen()) << "a tap outside closes the settings";
    EXPECT_TRUE(fs::exists(settingsFile)) << "closing writes the settings";

    // Rankings: the run's time is on the level's local board.
    tap(menu->rankingsButton());
    frames(40);
    ASSERT_TRUE(menu->highScoresOpen());
    HighScoresMenu* rankings = menu->highScoresMenu();
    ASSERT_NE(rankings, nullptr);
    shot("rankings_menu");
    tap(CCPoint(screen.width * 0.5, screen.height * 0.97));
    frames(40);
    EXPECT_FALSE(menu->highScoresOpen()) << "a tap away from the buttons closes the rankings";

    // The replay menu, then its watch row.
    tap(menu->replayButton());
    frames(40);
    ReplayMenu* replayMenu = menu->replayMenu();
    ASSERT_NE(replayMenu, nullptr);
    ASSERT_EQ(replayMenu->rowMenus().size(), size_t(ReplayMenu::kRows));
    shot("replay_menu");
    tap(replayMenu->rowMenus()[2]->position() + CCPoint(0, 10));
    ASSERT_TRUE(replayMenu->buttonPressed()) << "the watch row was pressed";
    for (int i = 0; i < 200 && (layer() == live || !layer() || !layer()->firstTickDone()); ++i) frame();
    GameSimulationLayer* replay = layer();
    ASSERT_NE(replay, live) << "the level restarted";
    EXPECT_TRUE(replay->isReplay());
    ASSERT_NO_FATAL_FAILURE(removeSpikes());
    ASSERT_NO_FATAL_FAILURE(replayUntilSameWorld(replay, hashTick, liveHash, liveLine));
    shot("replay_running");
}

// Next, and before its fade has ended the sound button: the settings stay shut and the fade goes on
// to the next level of the order instead of leaving the screen black.
// Next goes to the world map even when the sound button is pressed during the fade; the map opens
// with the played level's button open, and through the game's own touch entry a tap on the next
// level's node opens its lens and a second tap on the lens starts that level.
TEST_F(LevelEndSubMenusPlay, NextThenTheSoundButtonStillGoesToTheMapAndTwoTapsStartTheNextLevel) {
    ASSERT_NO_FATAL_FAILURE(startLevelHeadless(512, 384));
    // An earlier test of this program may have made and dropped an order of its own, which leaves
    // none current: the game's order is read again.
    if (LevelOrder2::instance() != GameSimulationLayer::levelOrdering()) LevelOrder2::reread();
    ASSERT_NE(LevelOrder2::instance(), nullptr);
    // The tutorial before level01 is passed and the first area open (the first visit after it
    // opens paints it without a button).
    ASSERT_NE(SavedStats::instance(), nullptr);
    SavedStats::instance()->noteGoalMet(LevelOrder2::firstLevel(), 0);
    SavedStats::instance()->noteAreaUnlocked("T", false);
    GameSimulationLayer* live = layer();
    ASSERT_NO_FATAL_FAILURE(removeSpikes());
    int64_t finishTick = -1;
    ASSERT_NO_FATAL_FAILURE(holdUntilFinished(finishTick));
    frames(40);
    ASSERT_EQ(layer(), live);
    FinishHimOverlay* overlay = live->finishHimOverlay();
    ASSERT_NE(overlay, nullptr) << "replay=" << live->isReplay() << " level=" << live->currentLevel();
    tap(overlay->continueButton());
    LevelEndMenu2* menu = LevelEndMenu2::current();
    ASSERT_NE(menu, nullptr);
    frames(60);
    RefPtr<LevelEndMenu2> keep(menu);  // the fade's end takes the menu away with its scene
    tap(menu->nextButton());
    ASSERT_TRUE(menu->buttonPressed());
    tap(menu->soundButton());
    EXPECT_FALSE(menu->settingsMenuOpen());
    EXPECT_FALSE(menu->disabled());
    keep.reset();
    menu = nullptr;
    auto map = [] () -> MapDrawingLayer* {
        CCScene* scene = CCDirector::sharedDirector()->runningScene();
        if (!scene) return nullptr;
        for (const RefPtr<CCNode>& c : scene->children())
            if (auto* m = dynamic_cast<MapDrawingLayer*>(c.get())) return m;
        return nullptr;
    };
    for (int i = 0; i < 300 && !map(); ++i) frame();
    MapDrawingLayer* shown = map();
    ASSERT_NE(shown, nullptr) << "the fade went on to the world map";
    ASSERT_NE(shown->currentButton(), nullptr);
    EXPECT_EQ(shown->currentButton()->levelName(), "level01") << "the map opens on the level just played";
    // The new node and line are painted in; then the player has the map.
    for (int i = 0; i < 600 && shown->controls()->controlsLocked(); ++i) frame();
    ASSERT_FALSE(shown->controls()->controlsLocked());
    LevelData* next = LevelOrder2::instance()->nodesByLevelName.at("level02");
    const cpVect offset = shown->controls()->offset();
    const CCPoint at(next->pos.x - offset.x, next->pos.y - offset.y);
    tap(at);
    frames(2);
    ASSERT_NE(shown->currentButton(), nullptr);
    EXPECT_EQ(shown->currentButton()->levelName(), "level02") << "the first tap opens the lens";
    frames(15);
    // The open lens stands inside the window above the menu bar: the second tap is on it.
    const cpVect lens = shown->currentButton()->lensShift();
    tap(CCPoint(at.x + lens.x, at.y + lens.y));
    EXPECT_EQ(shown->controls()->levelOpening(), "level02") << "the second tap opens the level";
    for (int i = 0; i < 300 && !(layer() && layer()->firstTickDone()); ++i) frame();
    ASSERT_NE(layer(), nullptr) << "the level started behind the fade";
    ASSERT_NE(layer()->game(), nullptr);
    EXPECT_EQ(layer()->game()->currentLevelName(), "level02");
}
