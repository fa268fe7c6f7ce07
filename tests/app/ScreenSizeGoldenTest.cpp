// Windows of other sizes than 1024x768 show the game laid out for them: a level shows the same
// 768 points of height as at 1024x768 and more at the sides, and the full-screen layers (the sky,
// the loading screen's background) cover the whole window. Each case starts the application the way
// `--headless --size WxH --frames N` does and compares the last frame with a committed picture
// (tests/app/golden/screen_<case>.png). Run with ZENT_UPDATE_GOLDEN=1 to (re)write the pictures; a
// mismatch writes the drawn one as golden_actual_screen_<case>.png.
//
// A resize while a level plays lays the view out again for the new window.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "app/Defaults.h"
#include "app/MyNavigationController.h"
#include "framework/CCDirector.h"
#include "framework/audio/AudioEngine.h"
#include "platform/Files.h"
#include "platform/GLView.h"
#include "render/GLHelper.h"
#include "scene/GameSimulationLayer.h"
#include "scene/PanCamera.h"
#include "support/GoldenImage.h"
#include "support/HeadlessRun.h"
#include "support/ContentBundle.h"

namespace {

const std::filesystem::path kContent = std::filesystem::path(ZENT_SOURCE_DIR) / "content";
const std::filesystem::path kGolden = std::filesystem::path(ZENT_SOURCE_DIR) / "tests" / "app" / "golden";
constexpr int kTolerance = 8;  // per channel, as the other golden tests

struct ScreenCase {
    std::string name;
    std::string level;  // the level started; its first frame is the loading screen
    int width, height;
    int frames;  // 1: the loading screen
};

void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.name; }

void resetProgram() {
    Defaults::clearDisplaySize();
    // Positions converted from the reference layouts follow the render zoom, as in a program of its
    // own (tests run earlier in this program may have set another source).
    Defaults::setDeviceZoomSource([] { return GLHelper::deviceZoom(); });
    testsupport::endHeadlessRun();
}

}  // namespace

class ScreenSizeGolden : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(ScreenSizeGolden, DrawsItsPicture) {
    ZENT_SKIP_WITHOUT_CONTENT();
    const ScreenCase& c = GetParam();
    AudioEngine::startSilent();
    resetProgram();
    RunOptions o;
    o.width = c.width;
    o.height = c.height;
    o.frames = c.frames;
    o.bundleDir = kContent.string();
    o.level = c.level;
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    ASSERT_NO_FATAL_FAILURE(testsupport::runHeadlessAndGrab(o, "screen-" + c.name, w, h, px));
    resetProgram();
    ASSERT_EQ(w, c.width);
    ASSERT_EQ(h, c.height);

    // The full-screen layers reach the far edges: a picture laid out for a smaller screen leaves
    // the clear colour (black) at the top and the right. (These places show sky or background in
    // every case; the levels' own black walls and ground lie elsewhere.)
    const auto clearColour = [&](int x, int y) {
        const uint8_t* p = &px[(size_t(y) * w + x) * 4];
        return p[0] == 0 && p[1] == 0 && p[2] == 0;
    };
    for (auto [x, y] : {std::pair{w - 1, 0}, {w / 2, 0}, {w - 1, h / 2}})
        EXPECT_FALSE(clearColour(x, y)) << c.name << ": pixel (" << x << ", " << y << " from the top) is not covered";

    testsupport::expectGolden(kGolden / ("screen_" + c.name + ".png"), w, h, px, kTolerance);
}

INSTANTIATE_TEST_SUITE_P(Windows, ScreenSizeGolden,
                         ::testing::Values(ScreenCase{"loading_1280x720", "level01", 1280, 720, 1},
                                           ScreenCase{"loading_1920x1080", "level01", 1920, 1080, 1},
                                           ScreenCase{"level01_1280x720", "level01", 1280, 720, 60},
                                           ScreenCase{"level01_1920x1080", "level01", 1920, 1080, 60},
                                           ScreenCase{"level02_1920x1080", "level02", 1920, 1080, 60},
                                           // A level of each map area besides the forest (level01):
                                           // the cave, the ruins, the swamp and the factory.
                                           ScreenCase{"level04_1920x1080", "level04", 1920, 1080, 60},
                                           ScreenCase{"level07_1920x1080", "level07", 1920, 1080, 60},
                                           ScreenCase{"level09_1920x1080", "level09", 1920, 1080, 60},
                                           ScreenCase{"final_boss_test_4_1920x1080", "final_boss_test_4", 1920, 1080, 60}),
                         [](const ::testing::TestParamInfo<ScreenCase>& info) { return info.param.name; });

// A level started in a 1024x768 window that is then resized to 1920x1080: the game's screen, the
// drawing space and the camera follow the window, and the camera keeps its centre.
TEST(ScreenResize, ALevelPlayingIsLaidOutAgainForTheNewWindow) {
    AudioEngine::startSilent();
    resetProgram();
    Files::setBundleDir(kContent);
    RunOptions o;
    o.headless = true;
    o.width = 1024;
    o.height = 768;
    o.bundleDir = kContent.string();
    GameSimulationLayer::setDirectStartLevel("level01");
    RefPtr<AppDelegate> app = makeRef<AppDelegate>();
    ASSERT_TRUE(app->application(o));
    app->onLifecycle(LifecycleEvent::DidBecomeActive);
    GLView* view = app->window();
    const auto play = [&](int n) {
        for (int i = 0; i < n; ++i) {
            view->makeCurrent();
            app->drawFrame();
            view->swapBuffers();
        }
    };
    play(2 + 30);
    ASSERT_NE(GameSimulationLayer::instance(), nullptr);
    PanCamera* camera = GameSimulationLayer::instance()->camera();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->halfScreenSize(), ccp(512, 384));
    const CCPoint centre = camera->currentCameraPos();

    app->onResize(1920, 1080);
    EXPECT_EQ(Defaults::effectiveScreenW(), 1920);
    EXPECT_EQ(Defaults::effectiveScreenH(), 1080);
    EXPECT_NEAR(GLHelper::deviceZoom(), 768.0 / 1080, 1e-6);
    CCSize space = CCDirector::sharedDirector()->winSize();
    EXPECT_NEAR(space.width, 1365.333, 1e-3);
    EXPECT_NEAR(space.height, 768, 1e-3);
    // The view shows 1365 points of the world's width and still 768 of its height, around the same centre.
    EXPECT_EQ(camera->halfScreenSize().x, 682.5);
    EXPECT_EQ(camera->halfScreenSize().y, 384);
    EXPECT_EQ(camera->currentCameraPos(), centre);
    EXPECT_GE(camera->rightBoundary() - camera->leftBoundary(), 1365.0f);
    // The scroller sits so that the clamped centre is in the middle of the new screen.
    const CCPoint offset = camera->cameraOffset();
    EXPECT_NEAR(offset.x, 682.5 - camera->currentClampedCameraPos().x, 1e-6);
    play(5);  // the level goes on drawing in the new space

    // Limits a level script made from the screen's width ("CENTERIZE": the view centred on the
    // 1363 points the level is drawn for) are made again for the new width.
    camera->notifyEvent("CENTERIZE", nullptr, EventPayload());
    EXPECT_NEAR(camera->leftBoundary(), (1363 - 1365.333) / 2, 1e-3);

    // Back to the reference window: everything is as it was laid out at the start.
    app->onResize(1024, 768);
    EXPECT_EQ(Defaults::effectiveScreenW(), 1024);
    EXPECT_EQ(CCDirector::sharedDirector()->winSize(), CCSize(1024, 768));
    EXPECT_EQ(camera->halfScreenSize(), ccp(512, 384));
    EXPECT_EQ(camera->leftBoundary(), (1363 - 1024) / 2.0f);
    EXPECT_EQ(camera->rightBoundary(), 1024 + (1363 - 1024) / 2.0f);
    play(1);
    app->shutdown();
    app.reset();
    resetProgram();
}
