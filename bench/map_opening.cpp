// The world map's tiles at the start of a visit, headless at 1024x768 on the bundle's map with the
// home area ("T") open: loaded from the bundle's pre-rendered pictures (what every visit does) against
// painted by the area's strokes run to their end into the tiles (what a visit would do without
// them). Both leave the ten tiles holding the same mask; the screen is not drawn.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "BenchSupport.h"
#include "app/MyNavigationController.h"
#include "framework/CCDirector.h"
#include "framework/CCScene.h"
#include "framework/audio/AudioEngine.h"
#include "level/TextureStore.h"
#include "progress/SavedStats.h"
#include "scene/GameSimulationLayer.h"
#include "worldmap/MapDrawingLayer.h"

namespace {

namespace fs = std::filesystem;

struct MapRig {
    RefPtr<AppDelegate> app;
    MapDrawingLayer* map = nullptr;
    fs::path docs;
};

MapDrawingLayer* runningMap() {
    CCScene* scene = CCDirector::sharedDirector()->runningScene();
    if (!scene) return nullptr;
    for (const RefPtr<CCNode>& c : scene->children())
        if (auto* m = dynamic_cast<MapDrawingLayer*>(c.get())) return m;
    return nullptr;
}

// The game on the map, then a visit of the map whose path holds the home area and nothing new.
bool openRig(MapRig& rig) {
    bench::prepareHeadlessEnvironment();
    zlog::setLevel(zlog::Level::Error);
    AudioEngine::startSilent();
    Files::setBundleDir(fs::path(ZENT_SOURCE_DIR) / "content");
    rig.docs = fs::temp_directory_path() / ("zent-bench-map-" + std::to_string(getpid()));
    fs::create_directories(rig.docs);
    Files::setDocumentsDir(rig.docs);
    SavedStats::setInstance(nullptr);
    CCDirector::purgeSharedDirector();
    MyNavigationController::setStartFinished(false);
    GameSimulationLayer::setDirectStartLevel("mock_world_map");
    rig.app = makeRef<AppDelegate>();
    RunOptions o;
    o.headless = true;
    if (!rig.app->application(o)) return false;
    rig.app->onLifecycle(LifecycleEvent::DidBecomeActive);
    for (int i = 0; i < 300 && !runningMap(); ++i) rig.app->drawFrame();
    RefPtr<MapOpeningPath> home = makeRef<MapOpeningPath>();
    home->unsafeAddPart("T");
    RefPtr<CCScene> scene = GameSimulationLayer::sceneWithNewWorldMapWithMockLevelOpen(std::nullopt, home.get(), std::nullopt,
                                                                                       std::nullopt, false);
    if (!scene) return false;
    CCDirector::sharedDirector()->replaceScene(scene);
    rig.app->drawFrame();
    rig.map = runningMap();
    return rig.map != nullptr;
}

void closeRig(MapRig& rig) {
    if (rig.app) rig.app->shutdown();
    rig.app.reset();
    CCDirector::purgeSharedDirector();
    GameSimulationLayer::setDirectStartLevel("");
    SavedStats::setInstance(nullptr);
    fs::remove_all(rig.docs);
}

void BM_MapTilesFromPictures(benchmark::State& state) {
    MapRig rig;
    if (!openRig(rig)) {
        state.SkipWithError("no map");
        closeRig(rig);
        return;
    }
    rig.app->window()->makeCurrent();
    for (auto _ : state) {
        TextureStore::teardownLevel();  // every visit reads the pictures afresh
        rig.map->initHijackLayers();
        glFinish();
    }
    closeRig(rig);
}
BENCHMARK(BM_MapTilesFromPictures)->Unit(benchmark::kMillisecond);

void BM_MapTilesPaintedByStrokes(benchmark::State& state) {
    MapRig rig;
    if (!openRig(rig)) {
        state.SkipWithError("no map");
        closeRig(rig);
        return;
    }
    rig.app->window()->makeCurrent();
    RefPtr<MapOpeningPath> none = makeRef<MapOpeningPath>();
    std::vector<MapHijackLayer*> tiles;
    for (const RefPtr<MapHijackLayer>& t : rig.map->hijackLayers()) tiles.push_back(t.get());
    int64_t ticks = 0;
    for (auto _ : state) {
        for (MapHijackLayer* t : tiles) {
            t->setTextureToNdx(t->hijackLayerNdx());
            t->clean();
        }
        rig.map->initBrushes(none.get(), std::string("T"), true);
        std::vector<BrushLayer*> layers;
        for (const RefPtr<BrushLayer>& l : rig.map->brushLayers()) layers.push_back(l.get());
        for (int n = 0; n < MapDrawingLayer::kMaxGenerationTicks; ++n, ++ticks) {
            bool all = true;
            for (BrushLayer* l : layers) all = l->tick(MapDrawingLayer::timeStep()) && all;
            BrushLayer::paintIntoTiles(layers, tiles, rig.map);
            if (all) break;
        }
        glFinish();
    }
    state.counters["map_ticks"] = benchmark::Counter(double(ticks) / double(std::max<int64_t>(1, state.iterations())));
    closeRig(rig);
}
BENCHMARK(BM_MapTilesPaintedByStrokes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
