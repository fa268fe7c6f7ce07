// Memory over a long headless run: the peak resident size and the heap in use after 600 and after
// 6000 drawn frames, of the start-up screen and of a bundled level started directly (as
// `--level level02 --headless` does; level02 has a piston, a path platform, a trigger and a script).
// Geometry drawn every frame comes from buffer objects and a running level keeps nothing it allocates
// per frame, so both figures should stay within a few MB of each other.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "BenchSupport.h"
#include "app/AppDelegate.h"
#include "core/GameRunner.h"
#include "scene/GameSimulationLayer.h"
#include "framework/CCDirector.h"
#include "framework/audio/AudioEngine.h"

namespace {

// The resident-size high-water mark of this process, in MB.
double peakResidentMB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    return 0;
}

// Bytes the allocator has handed out and not taken back (main arena and mapped blocks), in MB.
double heapInUseMB() {
    const struct mallinfo2 mi = mallinfo2();
    return double(mi.uordblks + mi.hblkhd) / (1024.0 * 1024.0);
}

// Starts the resident-size high-water mark again from the current size, so that a case does not
// report the peak of the one before it.
void resetPeakResident() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

// Runs the app headless from start-up for 6000 frames: the start-up screen, or the level named.
void soak(benchmark::State& state, const std::string& level) {
    bench::prepareHeadlessEnvironment();
    AudioEngine::startSilent();
    GameSimulationLayer::setDirectStartLevel(level);
    for (auto _ : state) {
        resetPeakResident();
        RefPtr<AppDelegate> app = bench::startHeadlessApp();
        if (!app) {
            state.SkipWithError("no window");
            return;
        }
        RunLoop loop(*app->window(), *app);
        int frames = 0;
        auto runTo = [&](int n) {
            for (; frames < n; ++frames) loop.step();
        };
        runTo(600);
        const double peak600 = peakResidentMB(), heap600 = heapInUseMB();
        runTo(6000);
        const double peak6000 = peakResidentMB(), heap6000 = heapInUseMB();
        if (!level.empty()) {
            // The level must still be playing at the end, or the figures say nothing about it.
            GameRunner* world = GameRunner::instance();
            if (!world || world->isPaused() || world->playingFinished()) {
                state.SkipWithError("the level is not playing after 6000 frames");
                return;
            }
            state.counters["world_ticks"] = world->timeStamp();
        }
        state.counters["peakRSS_600_MB"] = peak600;
        state.counters["peakRSS_6000_MB"] = peak6000;
        state.counters["peakRSS_growth_MB"] = peak6000 - peak600;
        state.counters["heap_600_MB"] = heap600;
        state.counters["heap_6000_MB"] = heap6000;
        state.counters["heap_growth_MB"] = heap6000 - heap600;
        state.counters["growth_KB_per_frame"] = (peak6000 - peak600) * 1024.0 / 5400.0;
        std::printf("%s: peak RSS %.1f MB after 600 frames, %.1f MB after 6000 (growth %.2f MB, "
                    "ratio %.3f); heap in use %.3f MB -> %.3f MB\n",
                    level.empty() ? "start screen" : level.c_str(), peak600, peak6000, peak6000 - peak600,
                    peak6000 / peak600, heap600, heap6000);
        app.reset();
        GameSimulationLayer::cleanupOldScene();
        CCDirector::purgeSharedDirector();
    }
    GameSimulationLayer::setDirectStartLevel("");
}

void BM_StartScreenSoak(benchmark::State& state) { soak(state, ""); }
BENCHMARK(BM_StartScreenSoak)->Iterations(1)->Unit(benchmark::kSecond);

void BM_LevelSoak(benchmark::State& state) { soak(state, "level02"); }
BENCHMARK(BM_LevelSoak)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
