// Start-up to the first drawn frame, and one drawn frame of the running game, headless at the
// reference size 1024x768.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include "BenchSupport.h"
#include "app/AppDelegate.h"
#include "framework/CCDirector.h"
#include "framework/audio/AudioEngine.h"

namespace {

// Each iteration starts a fresh headless app and steps its run loop once, so the timed part is
// start-up plus the first frame; the environment and silent audio are set up once, before the
// loop.
void BM_StartupToFirstFrame(benchmark::State& state) {
    bench::prepareHeadlessEnvironment();
    AudioEngine::startSilent();
    for (auto _ : state) {
        RefPtr<AppDelegate> app = bench::startHeadlessApp();
        if (!app) {
            state.SkipWithError("no window");
            // Break rather than return, so the loop ends right after the error is recorded.
            break;
        }
        RunLoop loop(*app->window(), *app);
        loop.step();
        benchmark::DoNotOptimize(loop.framesDrawn());
        // Teardown is left out of the timing; purging the shared director lets the next iteration
        // start from a new director rather than the one this app used.
        state.PauseTiming();
        app.reset();
        CCDirector::purgeSharedDirector();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartupToFirstFrame)->Unit(benchmark::kMillisecond);

void BM_DrawnFrame(benchmark::State& state) {
    bench::prepareHeadlessEnvironment();
    AudioEngine::startSilent();
    RefPtr<AppDelegate> app = bench::startHeadlessApp();
    if (!app) {
        state.SkipWithError("no window");
        return;
    }
    RunLoop loop(*app->window(), *app);
    for (int i = 0; i < 3; ++i) loop.step();  // past the start into the running scene
    // One run-loop step per iteration; the fps counter is the iteration count as a rate over the
    // elapsed time.
    for (auto _ : state) loop.step();
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    // The app is released before the director is purged, the same order as in the start-up
    // benchmark.
    app.reset();
    CCDirector::purgeSharedDirector();
}
BENCHMARK(BM_DrawnFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
