// A frame of the world map at 1024x768 on the headless (software) GL context, against the
// tiles-only floor of the map's drawing (MapTilesFloor.h: ten bare quads sampling a picture, the
// pattern and a tile's mask, the least the map's ten tiles cost).
//
// The map is the whole game's: the application started headless straight into the world map on
// the saved progress of half the levels (the test fixture tests/worldmap/fixtures/half_the_levels.data,
// copied into a temporary documents folder), drawn until its opening animation has ended and the
// player has the map. A map frame is the application's whole frame (the map's tick, the paper
// background, the stencil, the masked and whole sprite sets, the highlights, the controls and the
// fade layer); the floor frame samples the map's own ten tile masks. Both are ended alike (glFinish
// and a one-pixel read-back) and taken in turn in every iteration. Counters: "map_ms",
// "floor_ms", "ratio" (wall clock), "cpu_ratio" (CPU time of the process's threads, the software
// rasteriser's included) and "screen_passes" (the map frame in units of one of the floor's ten
// full-screen tile passes).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "MapTilesFloor.h"
#include "app/MyNavigationController.h"
#include "framework/CCScene.h"
#include "framework/audio/AudioEngine.h"
#include "scene/GameSimulationLayer.h"
#include "worldmap/FadingSprite.h"
#include "worldmap/MapDrawingLayer.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 1024, kHeight = 768;

MapDrawingLayer* runningMap() {
    CCScene* scene = CCDirector::sharedDirector()->runningScene();
    if (!scene) return nullptr;
    for (const RefPtr<CCNode>& c : scene->children())
        if (auto* m = dynamic_cast<MapDrawingLayer*>(c.get())) return m;
    return nullptr;
}

struct MapRun {
    fs::path docs;
    RefPtr<AppDelegate> app;
    MapDrawingLayer* map = nullptr;
    bench::MapTilesFloor floor;
    std::vector<GLuint> masks;
    RefPtr<FadingSprite> drawing;  // where a map drawing over the screen samples its tile
    std::string error;
};

MapRun* run() {
    static MapRun* r = [] {
        auto* m = new MapRun;
        bench::prepareHeadlessEnvironment();
        zlog::setLevel(zlog::Level::Warning);
        AudioEngine::startSilent();
        const fs::path source(ZENT_SOURCE_DIR);
        m->docs = fs::temp_directory_path() / ("zent-bench-map-" + std::to_string(getpid()));
        fs::remove_all(m->docs);
        fs::create_directories(m->docs);
        static fs::path docsToRemove = m->docs;
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(docsToRemove, ec);
        });
        fs::copy_file(source / "tests" / "worldmap" / "fixtures" / "half_the_levels.data", m->docs / "stats.data");
        CCDirector::purgeSharedDirector();
        MyNavigationController::setStartFinished(false);
        Files::setBundleDir(source / "content");
        Files::setDocumentsDir(m->docs);
        GameSimulationLayer::setDirectStartLevel("mock_world_map");
        m->app = makeRef<AppDelegate>();
        RunOptions o;
        o.headless = true;
        o.width = kWidth;
        o.height = kHeight;
        o.bundleDir = (source / "content").string();
        o.documentsDir = m->docs.string();
        if (!m->app->application(o)) {
            m->error = "no headless application";
            return m;
        }
        m->app->onLifecycle(LifecycleEvent::DidBecomeActive);
        for (int i = 0; i < 1500 && !(runningMap() && !runningMap()->controls()->controlsLocked()); ++i) {
            m->app->drawFrame();
            m->app->window()->swapBuffers();
        }
        m->map = runningMap();
        if (!m->map || m->map->controls()->controlsLocked()) {
            m->error = "the world map did not become playable (is the content bundle generated?)";
            return m;
        }
        for (const RefPtr<MapHijackLayer>& t : m->map->hijackLayers()) m->masks.push_back(t->texture());
        if (!m->floor.init() || m->masks.size() != size_t(bench::MapTilesFloor::kTiles)) {
            m->error = "no floor program or not ten tiles";
            return m;
        }
        m->drawing = FadingSprite::initWithPosition(cpv(512, 512), "drawing", {PlistValue::dict()});
        m->floor.setMaskCoords(m->drawing->texCoords2());
        glFinish();
        return m;
    }();
    return r;
}

void mapFrame(MapRun* r) {
    r->app->drawFrame();
    bench::finishFrame();
    r->app->window()->swapBuffers();
}

void floorFrame(MapRun* r) {
    r->floor.frame(r->masks, kWidth, kHeight);
    r->app->window()->swapBuffers();
}

void BM_MapFrameAgainstTilesFloor(benchmark::State& state) {
    MapRun* r = run();
    if (!r->error.empty()) {
        state.SkipWithError(r->error.c_str());
        return;
    }
    // Warm-up: the driver compiles its shader variants on first use.
    for (int i = 0; i < 5; ++i) {
        mapFrame(r);
        floorFrame(r);
    }
    double mapS = 0, floorS = 0, mapCpu = 0, floorCpu = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const double c0 = bench::processCpuSeconds();
        mapFrame(r);
        const auto t1 = std::chrono::steady_clock::now();
        const double c1 = bench::processCpuSeconds();
        floorFrame(r);
        const auto t2 = std::chrono::steady_clock::now();
        const double c2 = bench::processCpuSeconds();
        mapS += std::chrono::duration<double>(t1 - t0).count();
        floorS += std::chrono::duration<double>(t2 - t1).count();
        mapCpu += c1 - c0;
        floorCpu += c2 - c1;
    }
    const double n = double(state.iterations());
    state.counters["map_ms"] = mapS / n * 1000;
    state.counters["floor_ms"] = floorS / n * 1000;
    state.counters["ratio"] = floorS > 0 ? mapS / floorS : 0;
    state.counters["cpu_ratio"] = floorCpu > 0 ? mapCpu / floorCpu : 0;
    // The floor draws every tile over the whole screen; the map draws each tile only over its own
    // part of it. The map frame in full-screen tile passes of the floor:
    state.counters["screen_passes"] = floorS > 0 ? mapS / (floorS / bench::MapTilesFloor::kTiles) : 0;
}

}  // namespace

BENCHMARK(BM_MapFrameAgainstTilesFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(4);
BENCHMARK_MAIN();
