#pragma once
// The world map as a player opens it: the whole application headless, started straight into the
// map on a saved progress of the test's choosing (a stats file copied into a fresh documents
// folder), frames drawn through the platform's run loop so that mouse events pushed into SDL's
// queue reach the map through the same input mapping and touch dispatch as a player's clicks.
//
// Header only: only the test programs that link the application include it.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/Defaults.h"
#include "framework/CCDirector.h"
#include "framework/CCScene.h"
#include "input/GestureCommand.h"
#include "level/LevelOrder2.h"
#include "platform/Files.h"
#include "platform/RunLoop.h"
#include "progress/SavedStats.h"
#include "render/GLHelper.h"
#include "scene/GameSimulationLayer.h"
#include "support/AppPlayHarness.h"
#include "support/RunningScene.h"
#include "support/SdlEvents.h"
#include "worldmap/MapDrawingLayer.h"

namespace testsupport {

// The committed saved progress files of the map tests.
inline std::filesystem::path mapFixture(const std::string& name) {
    return std::filesystem::path(ZENT_SOURCE_DIR) / "tests" / "worldmap" / "fixtures" / name;
}

// The saved progress files of tests/worldmap/fixtures: the levels finished in each and the goals
// met in them (0 bronze, 1 silver, 2 gold), in the order played; the first area is open in all of
// them. A level may open a lock's area first (the lock pressed on the map before the level is
// played); without that the cave lock (6 stars) is still closed.
struct MapProgress {
    struct Passed {
        const char* level;
        std::vector<int> goals;
        const char* opensFirst = nullptr;  // the area whose lock is opened before the level
    };
    const char* file;
    std::vector<Passed> passed;
    int stars;
    bool darkWorldOpened = false;  // the dark world's opening has been shown
};

inline const MapProgress kMapProgress[] = {
    // Played last: level01, at the map's left edge.
    {"half_the_levels.data",
     {{"j_tutorial_01", {0, 1, 2}},
      {"level02", {0, 2}},
      {"level03", {0}},
      {"level04", {0, 1}},
      {"level05", {0, 1, 2}},
      {"level01", {0, 1, 2}}},
     14},
    // The road to the cave lock is open, but four stars do not open it.
    {"four_stars.data", {{"j_tutorial_01", {0}}, {"level01", {0}}, {"level02", {0}}, {"level03", {0}}}, 4},
    // Every level of the light world with all its goals, every lock opened on the way, the boss
    // fought last; the dark world has been opened.
    {"light_world.data",
     {{"j_tutorial_01", {0, 1, 2}},
      {"level01", {0, 1, 2}},
      {"level02", {0, 1, 2}},
      {"level03", {0, 1, 2}},
      {"j_tutorial_10", {0, 1, 2}, "F"},
      {"level04", {0, 1, 2}},
      {"level05", {0, 1, 2}},
      {"level06", {0, 1, 2}},
      {"level07", {0, 1, 2}},
      {"level08", {0, 1, 2}},
      {"level09", {0, 1, 2}, "S"},
      {"final_boss_test_4", {0}, "P"}},
     33,
     true},
};

// The world map showing now, or null.
inline MapDrawingLayer* runningMap() { return runningSceneChild<MapDrawingLayer>(); }

class MapAppFixture : public AppPlayFixture {
protected:
    explicit MapAppFixture(std::string tag) : AppPlayFixture(std::move(tag)) {}

    void TearDown() override {
        if (LevelOrder2* order = LevelOrder2::instance()) order->inDarkWorld = false;
        loop.reset();
        AppPlayFixture::TearDown();
        SavedStats::setInstance(nullptr);
        // The screen a program starts with (1024 x 768) for the tests that follow in this program.
        Defaults::initWithDisplaySize(CCSize(1024, 768));
        Defaults::setScreenSize(5);
        Defaults::clearDisplaySize();
    }

    // Ends the application started by openMap, so that a test can start another.
    void closeApp() {
        if (LevelOrder2* order = LevelOrder2::instance()) order->inDarkWorld = false;
        loop.reset();
        if (delegate) delegate->shutdown();
        delegate.reset();
        GameSimulationLayer::setDirectStartLevel("");
        CCDirector::purgeSharedDirector();
        MyNavigationController::setStartFinished(false);
        SavedStats::setInstance(nullptr);
        std::filesystem::remove(root / "docs" / "stats.data");
    }

    // Starts the application headless in a w x h window straight into the world map, on the saved
    // progress `stats` (a file of tests/worldmap/fixtures; none: a fresh game), and draws frames
    // until the map's opening animation has ended and the player has the map. With `darkWorld` the
    // map is then opened again in the dark world. Call it inside ASSERT_NO_FATAL_FAILURE.
    void openMap(int w, int h, const std::optional<std::string>& stats = std::nullopt, bool darkWorld = false) {
        if (stats) {
            ASSERT_TRUE(std::filesystem::exists(mapFixture(*stats))) << *stats;
            std::filesystem::copy_file(mapFixture(*stats), root / "docs" / "stats.data",
                                       std::filesystem::copy_options::overwrite_existing);
        }
        ASSERT_NO_FATAL_FAILURE(startApp(w, h, "mock_world_map"));
        ASSERT_NO_FATAL_FAILURE(waitForPlayableMap(nullptr));
        if (darkWorld) {
            MapDrawingLayer* light = runningMap();
            ASSERT_NE(LevelOrder2::instance(), nullptr);
            LevelOrder2::instance()->inDarkWorld = true;
            GameSimulationLayer::showWorldMap();
            ASSERT_NO_FATAL_FAILURE(waitForPlayableMap(light));
            ASSERT_TRUE(runningMap()->inDW());
        }
    }

    // Starts the application headless in a w x h window straight into `level` (a level, or the map
    // "mock_world_map") with the bundle `bundle` (empty: content/), its frames drawn through the
    // platform's run loop; with `replay` the application replays those commands on the level.
    // Call it inside ASSERT_NO_FATAL_FAILURE.
    void startApp(int w, int h, const std::string& level, std::vector<RefPtr<GestureCommand>>* replay = nullptr) {
        // The progress is read from this test's documents folder, not kept from an earlier test;
        // the screen is the window's, whatever size an earlier drawing test of the program gave.
        SavedStats::setInstance(nullptr);
        Defaults::clearDisplaySize();
        Defaults::setDeviceZoomSource([] { return GLHelper::deviceZoom(); });
        // An earlier test may have made and dropped a level order of its own: the game's is read
        // again.
        if (!LevelOrder2::instance() || LevelOrder2::instance() != GameSimulationLayer::levelOrdering())
            LevelOrder2::reread();
        RunOptions o;
        o.headless = true;
        o.bundleDir = (bundle.empty() ? contentDir() : bundle).string();
        Files::setBundleDir(o.bundleDir);
        o.width = w;
        o.height = h;
        GameSimulationLayer::setDirectStartLevel(level);
        delegate = makeRef<AppDelegate>();
        ASSERT_TRUE(delegate->application(o));
        if (replay) delegate->setReplay(std::move(*replay), level, false);
        delegate->onLifecycle(LifecycleEvent::DidBecomeActive);
        RunLoopOptions lo;
        lo.pacing = FramePacing::Never;
        loop = std::make_unique<RunLoop>(*delegate->window(), *delegate, lo);
    }

    // Writes the saved progress `fixture` with `level` as the level played last into this test's
    // documents folder, for openMap without a fixture of its own.
    void progressPlayedLast(const std::string& fixture, const std::string& level) {
        std::unique_ptr<SavedStats> s = SavedStats::readFile(mapFixture(fixture));
        ASSERT_NE(s, nullptr);
        s->setLastPlayedLevel(level);
        const std::vector<uint8_t> bytes = s->archivedData();
        std::ofstream(root / "docs" / "stats.data", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    // Frames until a map other than `previous` shows and its controls are unlocked.
    void waitForPlayableMap(MapDrawingLayer* previous) {
        for (int i = 0; i < 400 && (!runningMap() || runningMap() == previous); ++i) step();
        MapDrawingLayer* m = runningMap();
        ASSERT_NE(m, nullptr) << "the world map shows";
        ASSERT_NE(m, previous) << "a new world map shows";
        for (int i = 0; i < 900 && m->controls()->controlsLocked(); ++i) step();
        ASSERT_FALSE(m->controls()->controlsLocked()) << "the opening animation ends and gives the map to the player";
    }

    // One pass of the run loop: the queued events, then one frame.
    void step() {
        delegate->window()->makeCurrent();
        ASSERT_TRUE(loop->step());
    }
    void steps(int n) {
        for (int i = 0; i < n; ++i) step();
    }

    // The window pixel (y down) where the map point p shows now.
    static SDL_Point windowPointOfMap(cpVect p) {
        MapDrawingLayer* m = runningMap();
        const cpVect o = m ? m->controls()->offset() : cpvzero;
        const CCPoint ui = CCDirector::sharedDirector()->convertToUI(CCPoint(p.x - o.x, p.y - o.y));
        return SDL_Point{int(std::lround(ui.x)), int(std::lround(ui.y))};
    }

    static void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1); }
    static SDL_Event mouseMotion(int x, int y, int dx, int dy) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.state = SDL_BUTTON_LMASK;
        e.motion.x = x;
        e.motion.y = y;
        e.motion.xrel = dx;
        e.motion.yrel = dy;
        return e;
    }

    // A left click at a window pixel: pressed in one pass of the loop, released in the next.
    void click(SDL_Point at) {
        push(mouseButtonEvent(SDL_MOUSEBUTTONDOWN, at.x, at.y));
        step();
        push(mouseButtonEvent(SDL_MOUSEBUTTONUP, at.x, at.y));
        step();
    }
    void clickMap(cpVect p) { click(windowPointOfMap(p)); }

    // A drag with the left button from a window pixel by (dx, dy) pixels (y down) in `moves` equal
    // moves, one pass of the loop each, released where it ended.
    void drag(SDL_Point from, int dx, int dy, int moves) {
        push(mouseButtonEvent(SDL_MOUSEBUTTONDOWN, from.x, from.y));
        step();
        int x = from.x, y = from.y;
        for (int i = 1; i <= moves; ++i) {
            const int nx = from.x + dx * i / moves, ny = from.y + dy * i / moves;
            push(mouseMotion(nx, ny, nx - x, ny - y));
            x = nx, y = ny;
            step();
        }
        push(mouseButtonEvent(SDL_MOUSEBUTTONUP, x, y));
        step();
    }

    // The map position of a level's node.
    static cpVect nodeOf(const std::string& level) {
        LevelOrder2* order = LevelOrder2::instance();
        if (!order) return cpvzero;
        auto it = order->nodesByLevelName.find(level);
        return it == order->nodesByLevelName.end() ? cpvzero : cpv(it->second->pos.x, it->second->pos.y);
    }

    std::unique_ptr<RunLoop> loop;
    std::filesystem::path bundle;  // the bundle openMap starts with; empty: content/
};

// A window size of a parameterised map test, printed as WxH.
struct MapWindow {
    int w, h;
};
inline void PrintTo(const MapWindow& c, std::ostream* os) { *os << c.w << "x" << c.h; }

// A node's box as drawn, in window pixels from the lower left corner, and its text for a message.
inline CCRect boxOf(CCNode* n) {
    return CCRectApplyAffineTransform(CCRect(CCPointZero, n->contentSize()), n->nodeToWorldTransform());
}
inline std::string str(const CCRect& r) {
    std::ostringstream s;
    s << "(" << r.minX() << ", " << r.minY() << ") - (" << r.maxX() << ", " << r.maxY() << ")";
    return s.str();
}

}  // namespace testsupport
