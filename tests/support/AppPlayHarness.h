#pragma once
// A bundled level played headless through the whole application and its own touch entry, as a
// player plays it: a fresh application on the bundled content with its documents in a temporary
// folder, frames drawn one by one, touches and taps at points of the game's screen, the spike strip
// taken away before the first step, and one long touch ahead of the creature that walks it to the
// goal bunny.
//
// Header only: only the test programs that link the application include it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "app/MyNavigationController.h"
#include "core/GameRunner.h"
#include "core/SimulationTimer.h"
#include "creature/Zent2.h"
#include "framework/CCDirector.h"
#include "framework/CCTexture2D.h"
#include "framework/CCTextureCache.h"
#include "framework/audio/AudioEngine.h"
#include "replay/EveryplayIntegration.h"
#include "replay/EveryplayRunData.h"
#include "physics/PhysConstruct.h"
#include "platform/Files.h"
#include "scene/GameSimulationLayer.h"
#include "services/VideoService.h"

namespace testsupport {

class AppPlayFixture : public ::testing::Test {
protected:
    // `tag` names the temporary documents folder of this process.
    explicit AppPlayFixture(std::string tag) : tag_(std::move(tag)) {}

    static std::filesystem::path contentDir() { return std::filesystem::path(ZENT_SOURCE_DIR) / "content"; }

    void SetUp() override {
        previousBundle_ = Files::bundleDir();
        previousDocs_ = Files::documentsDir();
        pixelFormat_ = CCTexture2D::defaultAlphaPixelFormat();
        if (!std::filesystem::exists(contentDir() / "watch_replay_iso.png"))
            GTEST_SKIP() << "content bundle not generated";
        root = std::filesystem::temp_directory_path() / ("zent-" + tag_ + "-" + std::to_string(getpid()));
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "docs");
        AudioEngine::startSilent();
        CCDirector::purgeSharedDirector();
        MyNavigationController::setStartFinished(false);
        Files::setBundleDir(contentDir());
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
        if (!root.empty()) std::filesystem::remove_all(root);
    }

    // Starts the application headless in a w x h window straight into `level` and draws frames
    // until its first world step is done. Call it inside ASSERT_NO_FATAL_FAILURE.
    void startLevelHeadless(int w, int h, const std::string& level = "level01") {
        RunOptions o;
        o.headless = true;
        o.bundleDir = contentDir().string();
        o.width = w;
        o.height = h;
        GameSimulationLayer::setDirectStartLevel(level);
        delegate = makeRef<AppDelegate>();
        ASSERT_TRUE(delegate->application(o));
        delegate->onLifecycle(LifecycleEvent::DidBecomeActive);
        for (int i = 0; i < 200 && !(layer() && layer()->firstTickDone()); ++i) frame();
        ASSERT_TRUE(layer() && layer()->firstTickDone());
    }

    void frame() {
        delegate->window()->makeCurrent();
        delegate->drawFrame();
        delegate->window()->swapBuffers();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    // One more frame, read before it is presented (rows from the top). With `opaque` its alpha is
    // made full, as the window shows it: the layers use the frame's alpha as a mask while drawing.
    std::vector<uint8_t> grab(bool opaque = true) {
        delegate->window()->makeCurrent();
        delegate->drawFrame();
        std::vector<uint8_t> px = delegate->window()->readPixels();
        delegate->window()->swapBuffers();
        if (opaque)
            for (size_t i = 3; i < px.size(); i += 4) px[i] = 255;
        return px;
    }
    static int64_t tick() { return SimulationTimer::instance() ? SimulationTimer::instance()->timeStamp() : -1; }
    static GameSimulationLayer* layer() { return GameSimulationLayer::instance(); }
    static bool finished(GameSimulationLayer* l) {
        GameRunner* w = l ? l->game() : nullptr;
        return l && (l->levelFinished() || (w && w->playingFinished() && w->levelSuccesfullyFinished()));
    }
    // The spike strip on the ground goes before the first world step: these runs are about the bunny.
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

    // Holds a touch ahead of the creature, right of the screen's middle (put down at step 10, moved
    // every 20 steps), until the level that runs now is finished, lifts it, and answers the step at
    // which the level finished. Every frame the level must be the same one and its creature alive.
    // Call it inside ASSERT_NO_FATAL_FAILURE.
    void holdUntilFinished(int64_t& finishTick) {
        GameSimulationLayer* live = layer();
        ASSERT_NE(live, nullptr);
        const CCSize screen = CCDirector::sharedDirector()->winSize();
        const CCPoint ahead(screen.width * 0.88, screen.height * 0.43);
        finishTick = -1;
        for (int guard = 0; guard < 60 * 60 && finishTick < 0; ++guard) {
            if (tick() == 10) touch(TouchPhase::Began, ahead);
            if (tick() > 10 && tick() % 20 == 0) touch(TouchPhase::Moved, ahead);
            frame();
            ASSERT_EQ(layer(), live) << "the level changed during the run";
            Zent2* zent = live->game()->theZent();
            ASSERT_TRUE(zent && !zent->isDying()) << "the creature died at step " << tick();
            if (finished(live)) finishTick = tick();
        }
        ASSERT_GE(finishTick, 0) << "the run never reached the goal bunny; the creature stopped at x = "
                                 << live->game()->theZent()->pos().x;
        touch(TouchPhase::Ended, ahead);
    }
    // Frames until the world has made step `t`, and not one more. Call it inside ASSERT_NO_FATAL_FAILURE.
    void runUntil(int64_t t) {
        while (tick() < t) frame();
        ASSERT_EQ(tick(), t);
    }
    // Frames of the replayed level `replay` until step `t`; it must reach the bunny there in the world
    // whose hash the live run had (`liveLine` is the live run's result line, shown on a difference).
    // Call it inside ASSERT_NO_FATAL_FAILURE.
    void replayUntilSameWorld(GameSimulationLayer* replay, int64_t t, uint64_t liveHash, const std::string& liveLine) {
        while (tick() < t) {
            frame();
            ASSERT_EQ(layer(), replay) << "the level changed during the replay";
        }
        EXPECT_TRUE(finished(replay)) << "the replay reached the bunny too";
        EXPECT_EQ(AppDelegate::worldStateHash(replay->game()), liveHash) << "live:   " << liveLine
                                                                         << "\nreplay: " << AppDelegate::runResultLine();
    }

    std::filesystem::path root;
    RefPtr<AppDelegate> delegate;

private:
    std::string tag_;
    std::filesystem::path previousBundle_, previousDocs_;
    int pixelFormat_ = 0;
};

}  // namespace testsupport
