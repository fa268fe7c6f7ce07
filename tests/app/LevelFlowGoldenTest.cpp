// The way a player goes from level to level in one program: start on level01 and play a little,
// change to level02 with the game's own level start (as the level-end menu and the map do), restart
// it with the world's own restart (as a death does), go back to level01, and start the application a
// second time. Each level must draw
// what it draws when the program starts on it (the committed pictures of LevelGoldenTest), and a
// restart what the first start drew: nothing of a previous level (sprite sheets, textures, batch
// nodes, per-level tables) may leak into the next one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "app/MyNavigationController.h"
#include "core/EventMemory.h"
#include "core/GameRunner.h"
#include "scene/GameSimulationLayer.h"
#include "scene/ReplaySettings.h"
#include "framework/CCDirector.h"
#include "framework/audio/AudioEngine.h"
#include "platform/Files.h"
#include "platform/GLView.h"
#include "platform/Screenshot.h"
#include "support/HeadlessRun.h"
#include "support/TestOutput.h"
#include "support/ContentBundle.h"

namespace {

const std::filesystem::path kContent = std::filesystem::path(ZENT_SOURCE_DIR) / "content";
const std::filesystem::path kGolden = std::filesystem::path(ZENT_SOURCE_DIR) / "tests" / "app" / "golden";
constexpr int kTolerance = 8;  // per channel, as LevelGoldenTest
// Frames a level scene is drawn in the pictures of LevelGoldenTest: 60 frames, of which the first
// shows the loading scene and the second builds the level.
constexpr int kLevelFrames = 58;

// The largest difference of one channel between two pictures, and where it is.
std::string compare(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int width, int* worst) {
    *worst = 0;
    size_t at = 0;
    if (a.size() != b.size()) {
        *worst = 255;
        return "pictures of different sizes";
    }
    for (size_t i = 0; i < a.size(); ++i) {
        const int d = std::abs(int(a[i]) - int(b[i]));
        if (d > *worst) *worst = d, at = i;
    }
    return "channel differs by " + std::to_string(*worst) + " at pixel (" + std::to_string((at / 4) % width) + ", " +
           std::to_string((at / 4) / width) + " from the top)";
}

class LevelFlow : public ::testing::Test {
protected:
    void SetUp() override {
        ZENT_SKIP_WITHOUT_CONTENT();
        AudioEngine::startSilent();
        CCDirector::purgeSharedDirector();
        MyNavigationController::setStartFinished(false);
        Files::setBundleDir(kContent);
    }
    void TearDown() override {
        if (!testsupport::hasContent()) return;  // skipped before SetUp started anything
        testsupport::endApplication(delegate_);
    }

    // Draws n frames as the run loop does; returns the last one, opaque.
    std::vector<uint8_t> frames(int n) {
        std::vector<uint8_t> last;
        GLView* view = delegate_->window();
        for (int i = 0; i < n; ++i) {
            view->makeCurrent();
            delegate_->drawFrame();
            if (i == n - 1) {
                last = view->readPixels();
                for (size_t p = 3; p < last.size(); p += 4) last[p] = 255;
            }
            view->swapBuffers();
        }
        return last;
    }

    void expectGolden(const std::string& level, const std::vector<uint8_t>& px) {
        int w = 0, h = 0;
        std::vector<uint8_t> expected;
        ASSERT_TRUE(Screenshot::readPng(kGolden / ("level_" + level + ".png"), w, h, expected));
        int worst = 0;
        const std::string where = compare(px, expected, w, &worst);
        if (worst > kTolerance) {
            const std::filesystem::path actual = testsupport::testOutputPath("flow_actual_level_" + level + ".png");
            Screenshot::writePng(actual, 1024, 768, px);
            ADD_FAILURE() << level << ": " << where << "; drawn picture written to " << actual;
        }
    }

    RefPtr<AppDelegate> delegate_;
};

}  // namespace

TEST_F(LevelFlow, LevelsDrawAfterSceneChangesAsWhenStartedAlone) {
    RunOptions o;
    o.headless = true;
    o.width = 1024;
    o.height = 768;
    o.bundleDir = kContent.string();
    GameSimulationLayer::setDirectStartLevel("level01");
    delegate_ = makeRef<AppDelegate>();
    ASSERT_TRUE(delegate_->application(o));
    delegate_->onLifecycle(LifecycleEvent::DidBecomeActive);
    frames(2 + 40);  // the loading scene, the start, then some play
    ASSERT_NE(GameSimulationLayer::instance(), nullptr);
    ASSERT_EQ(GameSimulationLayer::instance()->currentLevel(), "level01");

    // On to level02 the way the level-end menu and the map start a level.
    GameSimulationLayer::startLevel("level02", false, ReplaySettings::replaySettingsForGame().get());
    const std::vector<uint8_t> level02 = frames(kLevelFrames);
    ASSERT_EQ(GameSimulationLayer::instance()->currentLevel(), "level02");
    EXPECT_EQ(EventMemory::instance()->currentLevel(), "level02");
    expectGolden("level02", level02);

    // The world's own restart (a death): the level data is reused and the picture is the same.
    ASSERT_NE(GameRunner::instance(), nullptr);
    GameRunner::instance()->restartLevelInstantly();
    const std::vector<uint8_t> restarted = frames(kLevelFrames);
    ASSERT_EQ(GameSimulationLayer::instance()->currentLevel(), "level02");
    int worst = 0;
    const std::string where = compare(restarted, level02, 1024, &worst);
    EXPECT_LE(worst, kTolerance) << "level02 restarted: " << where;

    // And back to the first level.
    GameSimulationLayer::startLevel("level01", false, ReplaySettings::replaySettingsForGame().get());
    const std::vector<uint8_t> level01 = frames(kLevelFrames);
    ASSERT_EQ(GameSimulationLayer::instance()->currentLevel(), "level01");
    expectGolden("level01", level01);

    // A second start of the application in the same program, on level02.
    delegate_->shutdown();
    delegate_.reset();
    CCDirector::purgeSharedDirector();
    MyNavigationController::setStartFinished(false);
    GameSimulationLayer::setDirectStartLevel("level02");
    delegate_ = makeRef<AppDelegate>();
    ASSERT_TRUE(delegate_->application(o));
    delegate_->onLifecycle(LifecycleEvent::DidBecomeActive);
    const std::vector<uint8_t> secondStart = frames(2 + kLevelFrames);
    ASSERT_EQ(GameSimulationLayer::instance()->currentLevel(), "level02");
    expectGolden("level02", secondStart);
}
