// Memory over a long headless run of the start-up screen: the peak resident size and the heap in
// use after 600 and after 6000 drawn frames. Geometry drawn every frame comes from buffer objects,
// so both figures should stay within a few MB of each other.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "BenchSupport.h"
#include "app/AppDelegate.h"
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

void BM_StartScreenSoak(benchmark::State& state) {
    bench::prepareHeadlessEnvironment();
    AudioEngine::startSilent();
    for (auto _ : state) {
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
        state.counters["peakRSS_600_MB"] = peak600;
        state.counters["peakRSS_6000_MB"] = peak6000;
        state.counters["peakRSS_growth_MB"] = peak6000 - peak600;
        state.counters["heap_600_MB"] = heap600;
        state.counters["heap_6000_MB"] = heap6000;
        state.counters["heap_growth_MB"] = heap6000 - heap600;
        state.counters["growth_KB_per_frame"] = (peak6000 - peak600) * 1024.0 / 5400.0;
        std::printf("start screen: peak RSS %.1f MB after 600 frames, %.1f MB after 6000 (growth %.2f MB, "
                    "ratio %.3f); heap in use %.1f MB -> %.1f MB\n",
                    peak600, peak6000, peak6000 - peak600, peak6000 / peak600, heap600, heap6000);
        app.reset();
        CCDirector::purgeSharedDirector();
    }
}
BENCHMARK(BM_StartScreenSoak)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
