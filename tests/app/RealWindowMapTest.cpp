// The world map as a player meets it: in a real window on a virtual X server, on the progress of
// half the levels, a drag with the mouse sent by xdotool pans the map, a click on a finished level
// the drag left on screen opens its lens and a second click starts that level. Skipped when Xvfb or xdotool is missing.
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
#include "core/GameRunner.h"
#include "framework/CCDirector.h"
#include "framework/CCScene.h"
#include "level/LevelOrder2.h"
#include "platform/GLView.h"
#include "platform/RunLoop.h"
#include "scene/GameSimulationLayer.h"
#include "support/AppInWindow.h"
#include "support/RunningScene.h"
#include "support/VirtualDisplay.h"
#include "worldmap/MapDrawingLayer.h"

extern char** environ;

namespace fs = std::filesystem;

using testsupport::findOnPath;
using testsupport::VirtualDisplay;

TEST(RealWindowMap, DragPansAndTwoClicksStartALevel) {
    std::optional<fs::path> xvfb = findOnPath("Xvfb");
    if (!xvfb) GTEST_SKIP() << "Xvfb is not installed (scripts/setup installs the xvfb package)";
    if (!findOnPath("xdotool")) GTEST_SKIP() << "xdotool is not installed (scripts/setup installs the xdotool package)";
    const fs::path progress = fs::path(ZENT_SOURCE_DIR) / "tests" / "worldmap" / "fixtures" / "half_the_levels.data";
    ASSERT_TRUE(fs::exists(progress));
    VirtualDisplay display(*xvfb);
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    const fs::path dir = fs::temp_directory_path() / ("zent-window-map-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "docs");
    fs::copy_file(progress, dir / "docs" / "stats.data");

    testsupport::ChildRun run;
    run.program = testsupport::testProgramDir() / "test_app";
    ASSERT_TRUE(fs::exists(run.program));
    run.args = {"--gtest_filter=RealWindowMapChild.PlayerDragsAndClicks"};
    run.setEnv["DISPLAY"] = display.name();
    run.setEnv["SDL_VIDEODRIVER"] = "x11";
    run.setEnv["ZENT_TEST_MAP_NOTE"] = (dir / "note.txt").string();
    run.setEnv["ZENT_TEST_DOCUMENTS"] = (dir / "docs").string();
    run.unsetEnv = {"WAYLAND_DISPLAY", "ZENT_BUNDLE_DIR"};
    testsupport::ChildResult result = testsupport::runChild(run);
    EXPECT_EQ(result.status, 0) << result.stderrText;
    EXPECT_EQ(testsupport::readNote(dir / "note.txt"), "map shown; dragged; lens opened; the clicked level started")
        << result.stderrText;
    fs::remove_all(dir);
}

namespace {

MapDrawingLayer* runningMap() { return testsupport::runningSceneChild<MapDrawingLayer>(); }

// Plays the map as a player with xdotool: once the map is the player's, drags it to the left with
// the button held, step by step, and watches the camera follow, then clicks the node of a finished level on
// screen, waits for its lens, and clicks it again.
class MapPlayerClient : public testsupport::AppLoopClient {
public:
    using AppLoopClient::AppLoopClient;
    bool wantsQuit() const override { return done || AppLoopClient::wantsQuit(); }

    void drawFrame() override {
        AppLoopClient::drawFrame();
        ++frame;
        if (helper > 0 && waitpid(helper, nullptr, WNOHANG) == helper) helper = -1;
        if (phase != Phase::WatchStart && frame - phaseFrame > 900) finish();  // a phase never ends
        MapDrawingLayer* map = runningMap();
        switch (phase) {
            case Phase::WaitForMap:
                if (map && !map->controls()->controlsLocked() && ++readyFrames > 30) {
                    mapShown = true;
                    start = map->controls()->offset();
                    // Right of the middle, the button goes down; the drag moves left from there.
                    send(590, 300, {"mousedown", "1"});
                    dragX = 560;
                    next(Phase::Drag);
                }
                break;
            case Phase::Drag:
                // One step of the drag at a time, each sent once the game has drawn a few frames
                // since the last, as a hand moves a mouse.
                if (!map || helper >= 0 || frame - sentFrame < 4) break;
                if (dragX >= 260) {
                    send(dragX, 300, {});
                    dragX -= 30;
                } else {
                    send(dragX + 30, 300, {"mouseup", "1"});
                    next(Phase::WatchDrag);
                }
                break;
            case Phase::WatchDrag: {
                if (!map) break;
                // The click goes where the node shows once the camera has come to rest.
                const cpVect now = map->controls()->offset();
                stillFrames = cpvnear(now, lastOffset, 0.01) ? stillFrames + 1 : 0;
                lastOffset = now;
                if (helper < 0 && stillFrames >= 5) {
                    draggedBy = now.x - start.x;
                    // The map follows the pointer from 590 to 260, or up to its right border.
                    CCDirector* director = CCDirector::sharedDirector();
                    const double pointer =
                        director->convertToGL(CCPoint(590, 300)).x - director->convertToGL(CCPoint(260, 300)).x;
                    wantedDrag = std::min(pointer, double(map->controls()->cameraMaxX()) - start.x);
                    dragged = wantedDrag > 100 && std::abs(draggedBy - wantedDrag) <= 12;
                    if (!dragged) {
                        finish();
                        break;
                    }
                    // A finished level that the drag left well inside the window.
                    for (const char* level : {"level02", "level03", "level04", "level05"})
                        if (onScreen(map, level)) {
                            clicked = level;
                            break;
                        }
                    if (clicked.empty()) {
                        finish();
                        break;
                    }
                    clickNode(map, clicked);
                    next(Phase::WatchLens);
                }
                break;
            }
            case Phase::WatchLens:
                if (!map) break;
                if (helper < 0 && map->currentButton() && map->currentButton()->levelName() == clicked) {
                    lensOpened = true;
                    if (frame - phaseFrame > 30) {  // the lens has opened
                        clickNode(map, clicked);
                        next(Phase::WatchStart);
                    }
                }
                break;
            case Phase::WatchStart: {
                GameSimulationLayer* layer = GameSimulationLayer::instance();
                GameRunner* world = layer ? layer->game() : nullptr;
                if (layer && layer->firstTickDone() && world) {
                    started = world->currentLevelName();
                    finish();
                }
                if (frame - phaseFrame > 900) finish();
                break;
            }
            case Phase::Done: break;
        }
    }

    std::string note() const {
        return std::string(mapShown ? "map shown" : "no map") +
               (dragged ? "; dragged"
                        : "; not dragged (by " + std::to_string(draggedBy) + ", not " +
                              std::to_string(wantedDrag) + ")") +
               (lensOpened ? "; lens opened" : "; no lens") +
               (started.empty()       ? "; no level started"
                : started == clicked ? "; the clicked level started"
                                     : "; " + started + " started, not " + clicked);
    }

    pid_t helper = -1;

private:
    enum class Phase { WaitForMap, Drag, WatchDrag, WatchLens, WatchStart, Done };

    void next(Phase p) {
        phase = p;
        phaseFrame = frame;
    }
    void finish() {
        phase = Phase::Done;
        done = true;
    }

    // The window point (pixels, y down) where the level's node shows now; none without the node.
    static std::optional<CCPoint> windowPointOf(MapDrawingLayer* map, const std::string& level) {
        LevelOrder2* order = LevelOrder2::instance();
        if (!order) return std::nullopt;
        auto it = order->nodesByLevelName.find(level);
        if (it == order->nodesByLevelName.end() || !it->second) return std::nullopt;
        const cpVect o = map->controls()->offset();
        return CCDirector::sharedDirector()->convertToUI(CCPoint(it->second->pos.x - o.x, it->second->pos.y - o.y));
    }
    static bool onScreen(MapDrawingLayer* map, const std::string& level) {
        const std::optional<CCPoint> p = windowPointOf(map, level);
        const CCSize size = CCDirector::sharedDirector()->winSize();
        return p && p->x > 80 && p->x < size.width - 80 && p->y > 80 && p->y < size.height - 80;
    }
    // Clicks the window point where the level's node shows now.
    void clickNode(MapDrawingLayer* map, const std::string& level) {
        const std::optional<CCPoint> p = windowPointOf(map, level);
        if (!p) {
            finish();
            return;
        }
        send(int(std::lround(p->x)), int(std::lround(p->y)), {"click", "1"});
    }

    // Moves the pointer to a window point (pixels, y down), then runs the button actions.
    void send(int x, int y, const std::vector<std::string>& actions) {
        std::vector<std::string> args = {"search", "--sync", "--all", "--pid", std::to_string(getpid()), "--name", ".",
                                         "mousemove", "--window", "%1", std::to_string(x), std::to_string(y)};
        args.insert(args.end(), actions.begin(), actions.end());
        helper = testsupport::startXdotool(args);
        sentFrame = frame;
    }

    Phase phase = Phase::WaitForMap;
    int64_t frame = 0, phaseFrame = 0, sentFrame = 0;
    int readyFrames = 0, dragX = 0, stillFrames = 0;
    cpVect start = cpvzero, lastOffset = cpvzero;
    double draggedBy = 0, wantedDrag = 0;
    bool done = false;
    bool mapShown = false, dragged = false, lensOpened = false;
    std::string clicked, started;
};

}  // namespace

// Runs only as the child of RealWindowMap.DragPansAndTwoClicksStartALevel.
TEST(RealWindowMapChild, PlayerDragsAndClicks) {
    const char* notePath = std::getenv("ZENT_TEST_MAP_NOTE");
    if (!notePath) GTEST_SKIP() << "runs inside RealWindowMap.DragPansAndTwoClicksStartALevel";
    GameSimulationLayer::setDirectStartLevel("mock_world_map");
    RefPtr<AppDelegate> app = testsupport::startAppInWindow(800, 600);
    ASSERT_TRUE(app) << GLView::lastFailureText();
    MapPlayerClient client(*app);
    RunLoopOptions loopOptions;
    loopOptions.maxFrames = 4000;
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
