// The game as a player meets it: in a real window on a virtual X server, a mouse click sent by
// xdotool makes the standing creature jump, and a held button makes it walk towards the pointer.
// Skipped when Xvfb or xdotool is missing.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "app/ChildProcess.h"
#include "app/Defaults.h"
#include "app/MyNavigationController.h"
#include "core/GameRunner.h"
#include "creature/Zent2.h"
#include "framework/CCDirector.h"
#include "framework/audio/AudioEngine.h"
#include "input/HoldGestureCommand.h"
#include "input/TapGestureCommand.h"
#include "input/TapOnlyControls.h"
#include "platform/Files.h"
#include "platform/GLView.h"
#include "platform/RunLoop.h"
#include "render/GLHelper.h"
#include "scene/GameSimulationLayer.h"
#include "support/AppInWindow.h"
#include "support/VirtualDisplay.h"

extern char** environ;

namespace fs = std::filesystem;

using testsupport::findOnPath;
using testsupport::VirtualDisplay;

TEST(RealWindowInput, ClickJumpsAndHoldWalks) {
    std::optional<fs::path> xvfb = findOnPath("Xvfb");
    if (!xvfb) GTEST_SKIP() << "Xvfb is not installed (scripts/setup installs the xvfb package)";
    if (!findOnPath("xdotool")) GTEST_SKIP() << "xdotool is not installed (scripts/setup installs the xdotool package)";
    VirtualDisplay display(*xvfb);
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    const fs::path dir = fs::temp_directory_path() / ("zent-window-input-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "docs");

    testsupport::ChildRun run;
    run.program = testsupport::testProgramDir() / "test_app";
    ASSERT_TRUE(fs::exists(run.program));
    run.args = {"--gtest_filter=RealWindowInputChild.PlayerClicksAndHolds"};
    run.setEnv["DISPLAY"] = display.name();
    run.setEnv["SDL_VIDEODRIVER"] = "x11";
    run.setEnv["ZENT_TEST_INPUT_NOTE"] = (dir / "note.txt").string();
    run.setEnv["ZENT_TEST_DOCUMENTS"] = (dir / "docs").string();
    run.unsetEnv = {"WAYLAND_DISPLAY", "ZENT_BUNDLE_DIR"};
    testsupport::ChildResult result = testsupport::runChild(run);
    EXPECT_EQ(result.status, 0) << result.stderrText;
    EXPECT_EQ(testsupport::readNote(dir / "note.txt"), "tap recorded, jumped; hold recorded, walked") << result.stderrText;
    fs::remove_all(dir);
}

namespace {

// Plays the running level as a player with xdotool: waits until the creature stands, clicks away
// from it and watches it rise, waits until it stands again, then holds the button beside it and
// watches it walk that way. The hold lasts a number of the game's frames, counted from the frame
// the game saw the press in: the world steps once a frame, so a hold timed by the clock would be a
// few steps long, a tap, when the frames come slowly (a busy machine, the sanitizers).
class PlayerClient : public testsupport::AppLoopClient {
public:
    using AppLoopClient::AppLoopClient;
    bool wantsQuit() const override { return done || AppLoopClient::wantsQuit(); }

    void onTouches(TouchPhase touchPhase, const std::vector<TouchPoint>& touches) override {
        if (phase == Phase::WatchWalk && touchPhase == TouchPhase::Began && pressFrame < 0) pressFrame = frame;
        AppLoopClient::onTouches(touchPhase, touches);
    }

    void drawFrame() override {
        AppLoopClient::drawFrame();
        ++frame;
        if (helper > 0 && waitpid(helper, nullptr, WNOHANG) == helper) helper = -1;
        GameSimulationLayer* layer = GameSimulationLayer::instance();
        TapOnlyControls* controls = layer ? dynamic_cast<TapOnlyControls*>(layer->defaultController()) : nullptr;
        GameRunner* world = GameRunner::instance();
        Zent2* zent = world ? world->theZent() : nullptr;
        if (!controls || !zent || controls->areControlsLocked()) return;
        const bool stands = !zent->connectedTentacles().empty();
        const cpVect pos = zent->pos();
        switch (phase) {
            case Phase::WaitToStand:
                if (stands && ++standingFrames > 60) {
                    start = pos;
                    // Straight above the creature, well away from it.
                    click(pos.x, pos.y + 120, {"click", "1"});
                    phase = Phase::WatchJump;
                    phaseFrame = frame;
                }
                break;
            case Phase::WatchJump:
                tapRecorded = tapRecorded || has<TapGestureCommand>(controls);
                jumped = jumped || pos.y > start.y + 15;
                if ((tapRecorded && jumped) || frame - phaseFrame > 240) {
                    phase = Phase::WaitToStandAgain;
                    standingFrames = 0;
                }
                break;
            case Phase::WaitToStandAgain:
                if (stands && helper < 0 && ++standingFrames > 90) {
                    start = pos;
                    // Beside the creature at its height: a walk towards the pointer.
                    click(pos.x + 150, pos.y, {"mousedown", "1"});
                    phase = Phase::WatchWalk;
                    phaseFrame = frame;
                }
                if (frame - phaseFrame > 900) finish();
                break;
            case Phase::WatchWalk:
                // Released once the press has been held for 90 frames (1.5 s of game time).
                if (pressFrame >= 0 && !released && helper < 0 && frame - pressFrame >= kHoldFrames) {
                    helper = testsupport::startXdotool({"mouseup", "1"});
                    released = true;
                }
                holdRecorded = holdRecorded || has<HoldGestureCommand>(controls);
                walked = walked || pos.x > start.x + 15;
                if ((holdRecorded && walked) || frame - std::max(phaseFrame, pressFrame) > 300) finish();
                break;
            case Phase::Done: break;
        }
    }

    void finish() {
        phase = Phase::Done;
        done = true;
    }
    std::string note() const {
        return std::string(tapRecorded ? "tap recorded" : "no tap") + (jumped ? ", jumped" : ", did not jump") +
               (holdRecorded ? "; hold recorded" : "; no hold") + (walked ? ", walked" : ", did not walk");
    }

    pid_t helper = -1;

private:
    enum class Phase { WaitToStand, WatchJump, WaitToStandAgain, WatchWalk, Done };

    template <class T>
    static bool has(TapOnlyControls* controls) {
        for (const auto& c : controls->recordedGestures())
            if (dynamic_cast<T*>(c.get())) return true;
        return false;
    }

    // Moves the pointer to the window position of a world point and runs the button actions.
    void click(double wx, double wy, const std::vector<std::string>& actions) {
        const CCPoint offset = GameRunner::instance()->worldOffset();
        const double zoom = GLHelper::deviceZoom();
        const double f = Defaults::retinaDisplayInUse() ? 2.0 : 1.0;
        const double heightPx = Defaults::UILocationToGameLocation(CCPoint(0, 0)).y;
        const double sx = (wx + offset.x) / zoom, sy = (wy + offset.y) / zoom;
        const int vx = int(std::lround(sx / f)), vy = int(std::lround((heightPx - sy) / f));
        std::vector<std::string> args = {"search", "--sync", "--all", "--pid", std::to_string(getpid()), "--name", ".",
                                         "mousemove", "--window", "%1", std::to_string(vx), std::to_string(vy)};
        args.insert(args.end(), actions.begin(), actions.end());
        helper = testsupport::startXdotool(args);
    }

    static constexpr int64_t kHoldFrames = 90;

    Phase phase = Phase::WaitToStand;
    int64_t frame = 0, phaseFrame = 0;
    int64_t pressFrame = -1;  // the frame the held press reached the game in
    bool released = false;
    int standingFrames = 0;
    cpVect start = cpvzero;
    bool done = false;
    bool tapRecorded = false, jumped = false, holdRecorded = false, walked = false;
};

}  // namespace

// Runs only as the child of RealWindowInput.ClickJumpsAndHoldWalks.
TEST(RealWindowInputChild, PlayerClicksAndHolds) {
    const char* notePath = std::getenv("ZENT_TEST_INPUT_NOTE");
    if (!notePath) GTEST_SKIP() << "runs inside RealWindowInput.ClickJumpsAndHoldWalks";
    RefPtr<AppDelegate> app = testsupport::startAppInWindow(480, 320);
    ASSERT_TRUE(app) << GLView::lastFailureText();
    // A playable level (the game itself starts with the intro film); the start reads it in its
    // first frames.
    GameSimulationLayer::setDirectStartLevel("level01");
    PlayerClient client(*app);
    RunLoopOptions loopOptions;
    loopOptions.maxFrames = 3000;
    loopOptions.pacing = FramePacing::Display;
    RunLoop loop(*app->window(), client, loopOptions);
    EXPECT_EQ(loop.run(), 0);
    if (client.helper > 0) {
        kill(client.helper, SIGTERM);
        waitpid(client.helper, nullptr, 0);
    }
    std::ofstream(notePath) << client.note();
    testsupport::stopApp(*app);
    GameSimulationLayer::setDirectStartLevel("");
}
