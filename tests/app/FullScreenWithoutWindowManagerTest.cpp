// F11 on a bare X server (no window manager): SDL takes the window as full screen at once, but
// nothing makes it so, and the window keeps its size. The game lays out for the size the window
// really has, after the first F11 and after the second, which gives the windowed mode back with
// the window's size; a click sent by xdotool lands on the game's point drawn under it. Run in a
// child process on Xvfb; skipped when Xvfb or xdotool is missing.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "app/ChildProcess.h"
#include "framework/CCDirector.h"
#include "platform/GLView.h"
#include "platform/RunLoop.h"
#include "scene/GameSimulationLayer.h"
#include "support/AppInWindow.h"
#include "support/VirtualDisplay.h"

namespace fs = std::filesystem;

using testsupport::findOnPath;
using testsupport::VirtualDisplay;

namespace {
// The window; the virtual screen is 1024 x 768.
constexpr int kW = 640, kH = 400;
}  // namespace

TEST(FullScreenWithoutWindowManager, F11TwiceLaysOutForTheWindowsRealSize) {
    std::optional<fs::path> xvfb = findOnPath("Xvfb");
    if (!xvfb) GTEST_SKIP() << "Xvfb is not installed (scripts/setup installs the xvfb package)";
    if (!findOnPath("xdotool")) GTEST_SKIP() << "xdotool is not installed (scripts/setup installs the xdotool package)";
    VirtualDisplay display(*xvfb);
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    const fs::path dir = fs::temp_directory_path() / ("zent-full-screen-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "docs");

    testsupport::ChildRun run;
    run.program = testsupport::testProgramDir() / "test_app";
    ASSERT_TRUE(fs::exists(run.program));
    run.args = {"--gtest_filter=FullScreenWithoutWindowManagerChild.F11Twice"};
    run.setEnv["DISPLAY"] = display.name();
    run.setEnv["SDL_VIDEODRIVER"] = "x11";
    run.setEnv["ZENT_TEST_FULL_SCREEN_NOTE"] = (dir / "note.txt").string();
    run.setEnv["ZENT_TEST_DOCUMENTS"] = (dir / "docs").string();
    run.unsetEnv = {"WAYLAND_DISPLAY", "ZENT_BUNDLE_DIR"};
    testsupport::ChildResult result = testsupport::runChild(run);
    EXPECT_EQ(result.status, 0) << result.stderrText;
    const std::string expected = "windowed: laid out 640x400, window 640x400 (SDL 640x400), click landed\n"
                                 "full screen: laid out 640x400, window 640x400, click landed\n"
                                 "windowed: laid out 640x400, window 640x400 (SDL 640x400), click landed\n";
    EXPECT_EQ(testsupport::readNote(dir / "note.txt"), expected) << result.stderrText;
    fs::remove_all(dir);
}

namespace {

// The output of a command (empty when it cannot be run).
std::string commandOutput(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, p)) out += buffer;
        pclose(p);
    }
    return out;
}

// Presses F11, clicks into the window with xdotool and notes, at each stage, the size the game is
// laid out for, the window's size as the X server has it, and whether the click reached the game
// at the point drawn under the pointer. The stages wait a number of frames, not a time.
class F11Client : public testsupport::AppLoopClient {
public:
    using AppLoopClient::AppLoopClient;
    bool wantsQuit() const override { return done_ || AppLoopClient::wantsQuit(); }

    void onTouches(TouchPhase phase, const std::vector<TouchPoint>& touches) override {
        if (phase == TouchPhase::Began && !touches.empty() && clickSent_ && !touch_) touch_ = touches.front();
        AppLoopClient::onTouches(phase, touches);
    }

    void drawFrame() override {
        AppLoopClient::drawFrame();
        ++frame_;
        if (helper_ > 0 && waitpid(helper_, nullptr, WNOHANG) == helper_) helper_ = -1;
        GameSimulationLayer* layer = GameSimulationLayer::instance();
        if (!layer || !layer->firstTickDone()) return;
        if (frame_ - stageFrame_ < 20) return;  // the window's events have been handled
        if (!clickSent_) {
            if (helper_ > 0) return;
            click();
            return;
        }
        // xdotool has sent the click once it has ended; a few frames more for it to arrive.
        if (helper_ > 0) {
            clickDoneFrame_ = frame_;
            return;
        }
        if (!touch_ && frame_ - clickDoneFrame_ < 30) return;
        note(stage_ % 2 == 0 ? "windowed" : "full screen");
        if (++stage_ == 3) {
            done_ = true;
            return;
        }
        SDL_Event f11{};
        f11.type = SDL_KEYDOWN;
        f11.key.state = SDL_PRESSED;
        f11.key.keysym.sym = SDLK_F11;
        SDL_PushEvent(&f11);
        stageFrame_ = frame_;
        clickSent_ = false;
        touch_.reset();
    }

    std::string text() const { return text_.str(); }
    pid_t helper() const { return helper_; }

private:
    // The window's id and its size as the X server has it.
    std::string windowId() {
        if (windowId_.empty()) {
            std::istringstream in(commandOutput("xdotool search --sync --all --pid " + std::to_string(getpid()) + " --name ."));
            std::getline(in, windowId_);
        }
        return windowId_;
    }
    std::pair<int, int> xWindowSize() {
        const std::string out = commandOutput("xdotool getwindowgeometry " + windowId());
        int w = 0, h = 0;
        const size_t at = out.find("Geometry: ");
        if (at != std::string::npos) std::sscanf(out.c_str() + at, "Geometry: %dx%d", &w, &h);
        return {w, h};
    }

    // A click three quarters across and a quarter down the window.
    void click() {
        const std::pair<int, int> size = xWindowSize();
        clickAt_ = {size.first * 3 / 4, size.second / 4};
        helper_ = testsupport::startXdotool({"mousemove", "--window", windowId(), std::to_string(clickAt_.first),
                                             std::to_string(clickAt_.second), "click", "1"});
        clickSent_ = true;
    }

    void note(const char* stage) {
        CCDirector* director = CCDirector::sharedDirector();
        const CCSize laidOut = director->winSizeInPixels();
        const std::pair<int, int> real = xWindowSize();
        text_ << stage << ": laid out " << laidOut.width << "x" << laidOut.height << ", window " << real.first << "x"
              << real.second;
        // Windowed, SDL has the window's size too (after a full screen no window manager made, it
        // would take the screen's).
        if (!app_.window()->isFullScreen()) {
            int w = 0, h = 0;
            SDL_GetWindowSize(app_.window()->sdlWindow(), &w, &h);
            text_ << " (SDL " << w << "x" << h << ")";
        }
        if (!touch_) {
            text_ << ", no click\n";
            return;
        }
        // The game's point under the pointer: GL draws from the window's lower left corner, in
        // pixels, as the director's points scaled to its pixels.
        const double pixelsPerPoint = laidOut.height / director->winSize().height;
        const CCPoint drawn(clickAt_.first / pixelsPerPoint, (real.second - clickAt_.second) / pixelsPerPoint);
        const CCPoint got = director->convertToGL(CCPoint(touch_->x, touch_->y));
        const bool landed = std::fabs(got.x - drawn.x) <= 1 && std::fabs(got.y - drawn.y) <= 1;
        if (landed) text_ << ", click landed\n";
        else text_ << ", click at (" << got.x << ", " << got.y << ") for (" << drawn.x << ", " << drawn.y << ")\n";
    }

    int64_t frame_ = 0, stageFrame_ = 0, clickDoneFrame_ = 0;
    int stage_ = 0;
    bool clickSent_ = false, done_ = false;
    std::optional<TouchPoint> touch_;
    std::pair<int, int> clickAt_;
    std::string windowId_;
    pid_t helper_ = -1;
    std::ostringstream text_;
};

}  // namespace

// Runs only as the child of FullScreenWithoutWindowManager.F11TwiceLaysOutForTheWindowsRealSize.
TEST(FullScreenWithoutWindowManagerChild, F11Twice) {
    const char* notePath = std::getenv("ZENT_TEST_FULL_SCREEN_NOTE");
    if (!notePath) GTEST_SKIP() << "runs inside FullScreenWithoutWindowManager.F11TwiceLaysOutForTheWindowsRealSize";
    RefPtr<AppDelegate> app = testsupport::startAppInWindow(kW, kH);
    ASSERT_TRUE(app) << GLView::lastFailureText();
    GameSimulationLayer::setDirectStartLevel("level01");
    F11Client client(*app);
    RunLoopOptions loopOptions;
    loopOptions.maxFrames = 3000;
    loopOptions.pacing = FramePacing::Display;
    RunLoop loop(*app->window(), client, loopOptions);
    EXPECT_EQ(loop.run(), 0);
    if (client.helper() > 0) {
        kill(client.helper(), SIGTERM);
        waitpid(client.helper(), nullptr, 0);
    }
    std::ofstream(notePath) << client.text();
    testsupport::stopApp(*app);
    GameSimulationLayer::setDirectStartLevel("");
}
