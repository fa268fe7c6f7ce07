// Loading each bundled level through the staged loader into a world on the headless GL context, timed
// per stage group: reading the file (reader and loader with its colour settings), the construct
// stages (sheets, batch nodes, goals, creature and every per-kind stage), adding the constructs to
// the world, the tickable stages and the post-load phase. "restart" keeps the level's sprite sheets
// loaded from the run before (a restart of the same level); "cold" drops them before each load (the
// first entry of a level). Goal: under 100 ms for the largest level.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "BenchSupport.h"
#include "app/Defaults.h"
#include "core/EventMemory.h"
#include "core/EventSystem.h"
#include "core/GameRunner.h"
#include "framework/CCDirector.h"
#include "level/LevelDataReader.h"
#include "level/TextureStore.h"
#include "level/ZentLevelLoader.h"
#include "platform/Files.h"
#include "platform/GLView.h"
#include "platform/Log.h"
#include "render/ParallaxBatchNode.h"

namespace {

using Clock = std::chrono::steady_clock;

// Keeps the GL view alive for the whole process, outside any benchmark's scope.
RefPtr<GLView>& view() {
    static RefPtr<GLView> v;
    return v;
}

// Runs once and caches its result. The bundle directory switches to the source content only when
// level01.cpd is missing. It fails when the sprite sheet list is missing or no view opens.
bool setUp() {
    static bool ok = [] {
        bench::prepareHeadlessEnvironment();
        zlog::setLevel(zlog::Level::Error);
        auto content = std::filesystem::path(ZENT_SOURCE_DIR) / "content";
        if (!std::filesystem::exists(Files::bundleDir() / "level01.cpd")) Files::setBundleDir(content);
        if (!std::filesystem::exists(Files::bundleDir() / "included_spritesheets.xml")) return false;
        view() = bench::openHeadlessView(1024, 768, zlog::Level::Error);
        if (!view()) return false;
        Defaults::initWithDisplaySize(CCSize(1024, 768));
        CCDirector::sharedDirector()->reshapeProjection(CCSize(1024, 768));
        TextureStore::initializeTextureStore();
        ZentLevelLoader::initStatics();
        return true;
    }();
    return ok;
}

// A steady-clock duration converted to milliseconds as a double.
double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Each iteration first resets, untimed: cold runs drop the dynamic sheets, the batch nodes and the
// event system are rebuilt, and the event memory is set for this level. The timed part is split at
// t0 to t5 into read, construct stages, spawn, tickables and post-load. Each counter is the sum
// divided by the iteration count. The construct and tickable counts come from the last iteration.
void loadLevel(benchmark::State& state, const std::string& level, bool cold) {
    if (!setUp()) {
        state.SkipWithError("no headless GL context or no generated bundle");
        return;
    }
    state.SetLabel(level + (cold ? " cold" : " restart"));
    double read = 0, constructs = 0, spawn = 0, tickables = 0, post = 0;
    size_t nConstructs = 0, nTickables = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (cold) TextureStore::instance()->forgetAllDynamicSheets();
        ParallaxBatchNode::tearDownLevel();
        EventSystem::teardown();
        EventSystem::initializeEventSystem();
        EventMemory::initializeLevel(level);
        ParallaxBatchNode::initLevel();
        state.ResumeTiming();

        auto t0 = Clock::now();
        RefPtr<ZentLevelLoader> loader = ZentLevelLoader::initWithLevel(level, nullptr, false);
        auto t1 = Clock::now();
        // A level that cannot be read ends the whole run with an error, mid-iteration.
        if (!loader) {
            state.SkipWithError("the level cannot be read");
            return;
        }
        auto world = makeRef<GameRunner>(loader.get());
        ZentLevelLoader::Constructs made = loader->initConstructsForGameWorld(world.get());
        auto t2 = Clock::now();
        // Every construct is spawned before any is told of its birth, so each birth sees all
        // constructs already in the world.
        for (auto& c : made) world->spawnPhysConstruct(c.get(), false);
        for (auto& c : made) c->onBirthInWorld(world.get());
        auto t3 = Clock::now();
        for (auto& t : loader->initTickablesForGameWorld(world.get())) world->addTickable(t);
        auto t4 = Clock::now();
        loader->doPostLoadPhase();
        auto t5 = Clock::now();
        read += ms(t1 - t0);
        constructs += ms(t2 - t1);
        spawn += ms(t3 - t2);
        tickables += ms(t4 - t3);
        post += ms(t5 - t4);
        nConstructs = world->constructs().size();
        nTickables = world->tickables().size();

        state.PauseTiming();
        // The world is released before the loader, with timing paused, so teardown stays out of
        // the figures.
        world = nullptr;
        loader = nullptr;
        state.ResumeTiming();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["read_ms"] = read / n;
    state.counters["construct_stages_ms"] = constructs / n;
    state.counters["spawn_ms"] = spawn / n;
    state.counters["tickable_stages_ms"] = tickables / n;
    state.counters["post_load_ms"] = post / n;
    state.counters["total_ms"] = (read + constructs + spawn + tickables + post) / n;
    state.counters["constructs"] = static_cast<double>(nConstructs);
    state.counters["tickables"] = static_cast<double>(nTickables);
}

void BM_LoadLevel01Restart(benchmark::State& s) { loadLevel(s, "level01", false); }
void BM_LoadLevel01Cold(benchmark::State& s) { loadLevel(s, "level01", true); }
void BM_LoadLevel02Restart(benchmark::State& s) { loadLevel(s, "level02", false); }
void BM_LoadLevel02Cold(benchmark::State& s) { loadLevel(s, "level02", true); }
// The world map data is loaded in restart mode only.
void BM_LoadWorldMapData(benchmark::State& s) { loadLevel(s, "mock_world_map", false); }

BENCHMARK(BM_LoadLevel01Restart)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadLevel01Cold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadLevel02Restart)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadLevel02Cold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadWorldMapData)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
