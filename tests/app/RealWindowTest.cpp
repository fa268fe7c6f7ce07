// The game in a real window on a virtual X server (Xvfb): it keeps real time whatever the display
// does, draws its screenshot, and a window resize reaches the game. Skipped when Xvfb is missing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/AppDelegate.h"
#include "app/ChildProcess.h"
#include "app/MyNavigationController.h"
#include "framework/CCDirector.h"
#include "framework/audio/AudioEngine.h"
#include "platform/Files.h"
#include "platform/Screenshot.h"
#include "support/AppInWindow.h"
#include "support/VirtualDisplay.h"

namespace fs = std::filesystem;

namespace {

using testsupport::findOnPath;
using testsupport::VirtualDisplay;

class RealWindow : public ::testing::Test {
protected:
    void SetUp() override {
        std::optional<fs::path> xvfb = findOnPath("Xvfb");
        if (!xvfb) GTEST_SKIP() << "Xvfb is not installed (scripts/setup installs the xvfb package)";
        display_.emplace(*xvfb);
        ASSERT_FALSE(display_->name().empty()) << "Xvfb did not start";
        dir = fs::temp_directory_path() / ("zent-window-" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "docs");
    }
    void TearDown() override {
        if (!dir.empty()) fs::remove_all(dir);
        display_.reset();
    }
    // The environment of a program that should open its window on the virtual display.
    void onDisplay(testsupport::ChildRun& run) const {
        run.setEnv["DISPLAY"] = display_->name();
        run.unsetEnv = {"WAYLAND_DISPLAY", "ZENT_BUNDLE_DIR"};
    }

    fs::path dir;

private:
    std::optional<VirtualDisplay> display_;
};

}  // namespace

// 300 frames are five seconds of game time; the virtual display's swap does not wait for any
// refresh, so only the game's own pacing makes them take five seconds of real time. The run is
// started from another folder with a relative screenshot path, which is written there.
TEST_F(RealWindow, GameKeepsRealTimeAndDrawsItsScreenshot) {
    testsupport::ChildRun run;
    run.program = testsupport::zentExecutable();
    ASSERT_TRUE(fs::exists(run.program)) << run.program << " is not built";
    run.workingDir = dir;
    run.args = {"--frames", "300", "--size", "320x240", "--screenshot", "shot.png", "--documents", "docs"};
    onDisplay(run);
    run.unsetEnv.push_back("SDL_VIDEODRIVER");
    testsupport::ChildResult result = testsupport::runChild(run);
    ASSERT_EQ(result.status, 0) << result.stderrText;
    EXPECT_GE(result.seconds, 4.9) << "300 frames ran faster than real time";
    EXPECT_NE(result.stderrText.find("on driver x11"), std::string::npos) << result.stderrText;

    int w = 0, h = 0;
    std::vector<uint8_t> px;
    ASSERT_TRUE(Screenshot::readPng(dir / "shot.png", w, h, px));
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 240);
    std::set<uint32_t> colours;
    for (size_t i = 0; i + 3 < px.size(); i += 4) colours.insert(px[i] | px[i + 1] << 8 | px[i + 2] << 16);
    EXPECT_GT(colours.size(), 16u) << "the level was drawn, not a cleared screen";
}

// The resize is made in a child run of this test program (below), with the game in a window on the
// virtual display; the child leaves a note of what the game saw.
TEST_F(RealWindow, WindowResizeReachesTheGame) {
    testsupport::ChildRun run;
    run.program = testsupport::testProgramDir() / "test_app";
    ASSERT_TRUE(fs::exists(run.program));
    run.args = {"--gtest_filter=RealWindowChild.ResizeReachesTheGame"};
    onDisplay(run);
    run.setEnv["SDL_VIDEODRIVER"] = "x11";
    run.setEnv["ZENT_TEST_WINDOW_NOTE"] = (dir / "note.txt").string();
    run.setEnv["ZENT_TEST_DOCUMENTS"] = (dir / "docs").string();
    testsupport::ChildResult result = testsupport::runChild(run);
    EXPECT_EQ(result.status, 0) << result.stderrText;
    EXPECT_EQ(testsupport::readNote(dir / "note.txt"), "resized 400x300, director 400x300") << result.stderrText;
}

namespace {
// Passes everything to the game; after a few frames it asks for a larger window and notes every
// resize the loop hands on.
class ResizingClient : public testsupport::AppLoopClient {
public:
    using AppLoopClient::AppLoopClient;
    void onResize(int w, int h) override {
        resizes.emplace_back(w, h);
        AppLoopClient::onResize(w, h);
    }
    void drawFrame() override {
        AppLoopClient::drawFrame();
        if (++frames == 20) app_.window()->setWindowSize(400, 300);
    }

    std::vector<std::pair<int, int>> resizes;
    int frames = 0;
};
}  // namespace

// Runs only as the child of WindowResizeReachesTheGame.
TEST(RealWindowChild, ResizeReachesTheGame) {
    const char* notePath = std::getenv("ZENT_TEST_WINDOW_NOTE");
    if (!notePath) GTEST_SKIP() << "runs inside RealWindow.WindowResizeReachesTheGame";
    RefPtr<AppDelegate> app = testsupport::startAppInWindow(320, 240);
    ASSERT_TRUE(app) << GLView::lastFailureText();
    ResizingClient client(*app);
    RunLoopOptions loopOptions;
    loopOptions.maxFrames = 90;
    RunLoop loop(*app->window(), client, loopOptions);
    EXPECT_EQ(loop.run(), 0);
    ASSERT_FALSE(client.resizes.empty()) << "no resize reached the loop's client";
    const CCSize size = app->director()->winSizeInPixels();
    std::ofstream(notePath) << "resized " << client.resizes.back().first << "x" << client.resizes.back().second
                            << ", director " << size.width << "x" << size.height;
    testsupport::stopApp(*app);
}
