/*
 * Renders the world map's brush tile pictures and their state store with the game running
 * headless, then copies them into the bundle folder. renderInto starts an offscreen, silent app on
 * the "mock_world_map" level and draws frames until a map layer appears. It then has that layer
 * paint the tile images into work/out and saves the returned store there. writeMapTiles copies
 * each file from work/out into the bundle and deletes older tile pictures this run did not make.
 * The app, director, start level and saved stats are reset after the run.
 */
#include "maptiles/MapTiles.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>

#include "ContentFiles.h"
#include "app/AppDelegate.h"
#include "app/MyNavigationController.h"
#include "framework/CCDirector.h"
#include "framework/CCScene.h"
#include "framework/audio/AudioEngine.h"
#include "platform/CommandLine.h"
#include "platform/Files.h"
#include "platform/GLView.h"
#include "platform/Log.h"
#include "progress/SavedStats.h"
#include "scene/GameSimulationLayer.h"
#include "worldmap/MapDrawingLayer.h"
#include "worldmap/brush/MapHijackLayer.h"

namespace content {

namespace fs = std::filesystem;

namespace {

constexpr const char* kStatesFile = "tile_states.data";
constexpr const char* kTilePrefix = "brush_tile_";

// Only the running scene's direct children are searched, so this stays null until the map layer is
// attached to the scene.
MapDrawingLayer* runningMap() {
    CCScene* scene = CCDirector::sharedDirector()->runningScene();
    if (!scene) return nullptr;
    for (const RefPtr<CCNode>& c : scene->children())
        if (auto* m = dynamic_cast<MapDrawingLayer*>(c.get())) return m;
    return nullptr;
}

// False only when the file cannot be opened; it is read in binary so the bytes are copied
// unchanged.
bool readAll(const fs::path& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// Builds the map headless on the bundle and runs the tool; the files go to `work`.
bool renderInto(const fs::path& bundleDir, const fs::path& work) {
    // The final 0 keeps any value the caller has already set in the environment.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
    setenv("MESA_GLES_VERSION_OVERRIDE", "2.0", 0);
    // The caller's log level is saved here and restored at the end, so only warnings and errors
    // show during the run.
    const zlog::Level level = zlog::level();
    zlog::setLevel(zlog::Level::Warning);
    AudioEngine::startSilent();
    Files::setBundleDir(bundleDir);
    Files::setDocumentsDir(work / "docs");
    fs::create_directories(work / "docs");
    fs::create_directories(work / "out");
    SavedStats::setInstance(nullptr);  // a fresh progress: the tool paints every state itself
    CCDirector::purgeSharedDirector();
    MyNavigationController::setStartFinished(false);
    GameSimulationLayer::setDirectStartLevel("mock_world_map");
    RunOptions o;
    o.headless = true;
    o.bundleDir = bundleDir.string();
    o.width = 1024;
    o.height = 768;
    RefPtr<AppDelegate> app = makeRef<AppDelegate>();
    bool ok = app->application(o);
    if (ok) {
        app->onLifecycle(LifecycleEvent::DidBecomeActive);
        // The map gets up to 300 frames to open; if it has not opened by then, the run fails.
        for (int i = 0; i < 300 && !runningMap(); ++i) {
            app->window()->makeCurrent();
            app->drawFrame();
        }
        MapDrawingLayer* map = runningMap();
        if (!map) {
            zlog::error("map tiles: the world map did not open");
            ok = false;
        } else {
            app->window()->makeCurrent();
            // The save folder is set only for the generateBrushImages call and is cleared right
            // after it.
            MapHijackLayer::setSaveFolder(work / "out");
            RefPtr<BrushTileStateStore> store = map->generateBrushImages();
            MapHijackLayer::setSaveFolder({});
            ok = store && store->save(work / "out" / kStatesFile);
            if (!ok) zlog::error("map tiles: the tiles or their states could not be written");
        }
    } else {
        zlog::error("map tiles: no headless window");
    }
    // This cleanup also runs when the window or map failed, so a failed start still tears the app
    // down.
    app->shutdown();
    app.reset();
    CCDirector::purgeSharedDirector();
    GameSimulationLayer::setDirectStartLevel("");
    SavedStats::setInstance(nullptr);
    zlog::setLevel(level);
    return ok;
}

}  // namespace

bool writeMapTiles(const fs::path& bundleDir, std::vector<std::string>& written) {
    const auto start = std::chrono::steady_clock::now();
    const fs::path work = fs::temp_directory_path() / ("zent-map-tiles-" + std::to_string(getpid()));
    // Removes files left in a folder of the same name, so only this run's output is copied.
    fs::remove_all(work);
    bool ok = renderInto(bundleDir, work);
    std::set<std::string> made;
    if (ok) {
        std::error_code ec;
        for (const fs::directory_entry& e : fs::directory_iterator(work / "out", ec)) {
            const std::string name = e.path().filename().string();
            std::string bytes;
            // A file that fails to copy sets ok to false but the loop goes on. It is left out of
            // `made`, so a bundle picture with that name is deleted below.
            if (!readAll(e.path(), bytes) || !writeFile(bundleDir / name, bytes)) {
                ok = false;
                continue;
            }
            made.insert(name);
            written.push_back(name);
        }
        // Pictures of states the map no longer has.
        for (const fs::directory_entry& e : fs::directory_iterator(bundleDir, ec)) {
            const std::string name = e.path().filename().string();
            // rfind at 0 tests the prefix: "brush_tile_4_a.png" is removed when this run did not
            // make it, while "tile_states.data" never is.
            if (name.rfind(kTilePrefix, 0) == 0 && e.path().extension() == ".png" && !made.count(name)) fs::remove(e.path(), ec);
        }
    }
    fs::remove_all(work);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("content: %zu map tile files in %.1f s\n", made.size(), seconds);
    return ok;
}

}  // namespace content
