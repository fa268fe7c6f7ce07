// The level-end menu's sub-menus as a player reaches them, through the application and its own
// touch entry: level01 is played to its goal bunny, CONTINUE opens the
// level-end menu, and from there the sound settings (a drag on the effects slider, saved when the
// menu closes), the rankings (the level's local board with the player's time) and the replay menu
// (whose watch row restarts the level as a replay ending in the same world at the same step).
// With ZENT_PLAY_SHOTS=<folder> in the environment the run is made at 1024 x 768 and each opened menu
// is also written there as a PNG.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "app/MyNavigationController.h"
#include "core/GameRunner.h"
#include "core/SimulationTimer.h"
#include "creature/Zent2.h"
#include "framework/CCDirector.h"
#include "framework/CCMenu.h"
#include "framework/CCProtocols.h"
#include "framework/CCTexture2D.h"
#include "framework/CCTextureCache.h"
#include "framework/audio/AudioEngine.h"
#include "input/EveryplayIntegration.h"
#include "input/EveryplayRunData.h"
#include "input/ReplayMenu.h"
#include "input/TapOnlyReplayController.h"
#include "physics/PhysConstruct.h"
#include "platform/Files.h"
#include "platform/GLView.h"
#include "platform/Screenshot.h"
#include "render/AnimatedSprite.h"
#include "scene/GameSimulationLayer.h"
#include "services/VideoService.h"
#include "ui/FinishHimOverlay.h"
#include "ui/HighScoresMenu.h"
#include "ui/LevelEndMenu2.h"
#include "ui/SettingsData.h"
#include "ui/SettingsMenu.h"
#include "ui/ZentMenuButon.h"

namespace fs = std::filesystem;

namespace {

const fs::path kContent = fs::path(ZENT_SOURCE_DIR) / "content";

// Pictures are taken at the full screen; without them a smaller window keeps the software renderer
// quick, and the run is the same kind of run at any size.
bool takingShots() {
    const char* dir = std::getenv("ZENT_PLAY_SHOTS");
    return dir && *dir;
}

class LevelEndSubMenusPlay : public ::testing::Test {
protected:
    void SetUp() override {
        previousBundle_ = Files::bundleDir();
        previousDocs_ = Files::documentsDir();
        pixelFormat_ = CCTexture2D::defaultAlphaPixelFormat();
        if (!fs::exists(kContent / "watch_replay_iso.png")) GTEST_SKIP() << "content bundle not generated";
        root = fs::temp_directory_path() / ("zent-level-end-play-" + std::to_string(getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "docs");
        AudioEngine::startSilent();
        CCDirector::purgeSharedDirector();
        MyNavigationController::setStartFinished(false);
        Files::setBundleDir(kContent);
        Files::setDocumentsDir(root / "docs");
        VideoService::setInstance(std::make_unique<LocalVideoService>(root / "docs" / "no_videos.json"));
        EveryplayIntegration::resetState();
    }
    void TearDown() override {
        if (delegate) delegate->shutdown();
        delegate.reset();
        // The game's pictures leave the cache in the formats the game loads them with; later
        // pictures of other tests load their own.
        CCTextureCache::sharedTextureCache()->removeAllTextures();
        CCTexture2D::setDefaultAlphaPixelFormat(pixelFormat_);
        GameSimulationLayer::setDirectStartLevel("");
        CCDirector::purgeSharedDirector();
        MyNavigationController::setStartFinished(false);
        EveryplayRunData::clearRunData();
        EveryplayIntegration::resetState();
        VideoService::setInstance(nullptr);
        Files::setBundleDir(previousBundle_);
        Files::setDocumentsDir(previousDocs_);
        if (!root.empty()) fs::remove_all(root);
    }

    void frame() {
        delegate->window()->makeCurrent();
        delegate->drawFrame();
        delegate->window()->swapBuffers();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    // The picture of the last drawn frame, written when ZENT_PLAY_SHOTS names a folder.
    void shot(const std::string& name) {
        if (!takingShots()) return;
        const char* dir = std::getenv("ZENT_PLAY_SHOTS");
        delegate->window()->makeCurrent();
        delegate->drawFrame();
        const std::vector<uint8_t> px = delegate->window()->readPixels();
        delegate->window()->swapBuffers();
        fs::create_directories(dir);
        EXPECT_TRUE(Screenshot::writePng(fs::path(dir) / (name + ".png"), delegate->window()->width(),
                                         delegate->window()->height(), px));
    }
    static int64_t tick() { return SimulationTimer::instance() ? SimulationTimer::instance()->timeStamp() : -1; }
    static GameSimulationLayer* layer() { return GameSimulationLayer::instance(); }
    static bool finished(GameSimulationLayer* l) {
        GameRunner* w = l ? l->game() : nullptr;
        return l && (l->levelFinished() || (w && w->playingFinished() && w->levelSuccesfullyFinished()));
    }
    static void removeSpikes() {
        ASSERT_TRUE(layer() && layer()->firstTickDone());
        ASSERT_EQ(tick(), 0);
        PhysConstruct* spikes = layer()->game()->findConstructWithID("spikes");
        ASSERT_NE(spikes, nullptr);
        spikes->setState(2);
    }
    // A touch at a point of the game's screen (y up), through the application.
    void touch(TouchPhase phase, CCPoint p) {
        const CCPoint ui = CCDirector::sharedDirector()->convertToUI(p);
        delegate->onTouches(phase, {{0, float(ui.x), float(ui.y)}});
    }
    void tap(CCPoint p) {
        touch(TouchPhase::Began, p);
        touch(TouchPhase::Ended, p);
    }
    // A tap at the middle of a node.
    void tap(CCNode* node) {
        ASSERT_NE(node, nullptr);
        const CCSize size = node->contentSize();
        tap(node->convertToWorldSpace(CCPoint(size.width / 2, size.height / 2)));
    }

    void startLevelHeadless() {
        RunOptions o;
        o.headless = true;
        o.bundleDir = kContent.string();
        o.width = takingShots() ? 1024 : 512;
        o.height = takingShots() ? 768 : 384;
        GameSimulationLayer::setDirectStartLevel("level01");
        delegate = makeRef<AppDelegate>();
        ASSERT_TRUE(delegate->application(o));
        delegate->onLifecycle(LifecycleEvent::DidBecomeActive);
        for (int i = 0; i < 200 && !(layer() && layer()->firstTickDone()); ++i) frame();
        ASSERT_TRUE(layer() && layer()->firstTickDone());
    }

    fs::path root, previousBundle_, previousDocs_;
    RefPtr<AppDelegate> delegate;
    int pixelFormat_ = 0;
};

}  // namespace

TEST_F(LevelEndSubMenusPlay, SettingsRankingsAndWatchAgainFromTheLevelEndMenu) {
    ASSERT_NO_FATAL_FAILURE(startLevelHeadless());
    GameSimulationLayer* live = layer();
    ASSERT_NO_FATAL_FAILURE(removeSpikes());

    // Hold ahead of the creature until it reaches the bunny.
    const CCSize screen = CCDirector::sharedDirector()->winSize();
    const CCPoint ahead(screen.width * 0.88, screen.height * 0.43);
    int64_t finishTick = -1;
    for (int guard = 0; guard < 60 * 60 && finishTick < 0; ++guard) {
        if (tick() == 10) touch(TouchPhase::Began, ahead);
        if (tick() > 10 && tick() % 20 == 0) touch(TouchPhase::Moved, ahead);
        frame();
        ASSERT_EQ(layer(), live);
        if (finished(live)) finishTick = tick();
    }
    ASSERT_GE(finishTick, 0) << "the run never reached the goal bunny";
    touch(TouchPhase::Ended, ahead);

    // The level-finished overlay; the world keeps stepping under it. Its hash is taken at a fixed step.
    const int64_t hashTick = finishTick + 30;
    while (tick() < hashTick) frame();
    ASSERT_EQ(tick(), hashTick);
    const uint64_t liveHash = AppDelegate::worldStateHash(live->game());
    const std::string liveLine = AppDelegate::runResultLine();
    shot("live_finished");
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
    while (tick() < hashTick) {
        frame();
        ASSERT_EQ(layer(), replay) << "the level changed during the replay";
    }
    EXPECT_TRUE(finished(replay)) << "the replay reached the bunny too";
    EXPECT_EQ(AppDelegate::worldStateHash(replay->game()), liveHash) << "live:   " << liveLine
                                                                     << "\nreplay: " << AppDelegate::runResultLine();
    shot("replay_running");
}
