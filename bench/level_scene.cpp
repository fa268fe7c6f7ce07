// Every bundled level as the game plays it: its level scene built by the scene builder and drawn at
// 1024x768 on the headless GL context (Mesa's software renderer). Per level:
//   BM_LevelFrame     one frame split into the level step (world tick, controller, camera) and the
//                     drawing of the scene graph (tick_us, draw_us);
//   BM_TickOverhead   the world's tick against a raw step of the same physics space, taken in turn
//                     (world_tick_us, raw_step_us, overhead_ratio);
//   BM_VsFloor        the level built afresh (load_ms), its first 120 frames one by one (first_ms,
//                     median_ms, slowest_after_first_ms and its ratio to the median), then its
//                     drawn frame and the floor's (FloorFrame.h: sky, three opaque hills, 120
//                     blended sprites, bare GL ES 2 in a context of its own) taken in turn, as
//                     medians and their ratio. A table of the ratios closes the run.
// Goals: every level's frame within 1.3x the floor (level09 1.6x), the slowest frame after the
// first within 2x the median. Mesa's shader cache is off (unless MESA_SHADER_CACHE_DISABLE is set
// otherwise), so every run sees the first-use costs of a first play.
// With ZENT_BENCH_FIRST_FRAMES set, each level also prints its first eight frames and its slowest
// one (its step and its drawing apart, and when it started on the monotonic clock, which
// `perf record -k CLOCK_MONOTONIC` shares, to find what that frame did in a profile).
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "FloorFrame.h"
#include "app/Defaults.h"
#include "core/GameRunner.h"
#include "scene/GameSimulationLayer.h"
#include "scene/Initializer.h"
#include "scene/ReplaySettings.h"
#include "framework/CCDirector.h"
#include "framework/ccGLStateCache.h"
#include "framework/audio/AudioEngine.h"
#include "platform/Files.h"
#include "platform/GLView.h"
#include "platform/Log.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768;
using Clock = std::chrono::steady_clock;

RefPtr<GLView> gView;
std::unique_ptr<bench::FloorFrame> gFloor;

struct VsFloor {
    double floorMs = 0, levelMs = 0, firstMs = 0, medianMs = 0, slowestMs = 0, loadMs = 0;
    int slowestAt = 0;
};
std::map<std::string, VsFloor> gVsFloor;

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double msSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

std::vector<std::string> bundledLevels() {
    static const std::set<std::string> kDataLevels = {"mock_world_map", "particles",      "new_particles",
                                                      "intro_video",    "brush_tutorial", "brush_tutorial2"};
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(Files::bundleDir(), ec))
        if (e.path().extension() == ".cpd" && !kDataLevels.count(e.path().stem().string()))
            names.push_back(e.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

bool setUp() {
    bench::prepareHeadlessEnvironment();
    // Mesa keeps the code it builds for shaders on disk between runs, which would hide from the
    // second run on the cost a player's first play pays when a program first draws mid-level.
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    zlog::setLevel(zlog::Level::Error);
    // The default bundle (content/ in the working folder, or $ZENT_BUNDLE_DIR), else the one beside
    // this source file's folder.
    std::error_code ec;
    if (!std::filesystem::exists(Files::bundleDir() / "level01.cpd", ec))
        Files::setBundleDir(std::filesystem::path(ZENT_SOURCE_DIR) / "content");
    AudioEngine::startSilent();
    gView = bench::openHeadlessView(kWidth, kHeight, zlog::Level::Error);
    if (!gView) return false;
    ccGLInvalidateStateCache();
    CCDirector* director = CCDirector::sharedDirector();
    director->setGLEnabled(true);
    director->setAnimationInterval(1.0 / 60.0);
    director->setWinSizeInPixels(CCSize(kWidth, kHeight));
    director->setDepthTest(false);
    director->setProjection(kCCDirectorProjection2D);
    Defaults::initWithDisplaySize(CCSize(kWidth, kHeight));
    Initializer::initializeGameStatics();
    gFloor = std::make_unique<bench::FloorFrame>(kWidth, kHeight);
    gView->makeCurrent();
    if (!gFloor->ok()) gFloor.reset();
    return true;
}

// Builds the level's scene, shows it and lets it run a second; null when it cannot be built.
GameSimulationLayer* startLevel(const std::string& level) {
    RefPtr<CCScene> scene = GameSimulationLayer::sceneWithLevelNamed(
        level, true, nullptr, nullptr, GameSimulationLayer::LevelEndOperation::ShowLevelEndMenuWin, false, nullptr,
        nullptr, false, ReplaySettings::replaySettingsForGame().get(), false);
    if (!scene) return nullptr;
    CCDirector* director = CCDirector::sharedDirector();
    if (director->runningScene()) director->replaceScene(scene.get());
    else director->runWithScene(scene.get());
    director->resume();
    for (int i = 0; i < 60; ++i) director->drawScene();
    return GameSimulationLayer::instance();
}

void BM_LevelFrame(benchmark::State& state, std::string level) {
    GameSimulationLayer* layer = startLevel(level);
    if (!layer) {
        state.SkipWithError("level cannot be built");
        return;
    }
    CCDirector* director = CCDirector::sharedDirector();
    director->pause();  // the frame below draws without running the scheduler: the step is timed alone
    double tickNs = 0, drawNs = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        layer->actualStep(0);
        auto t1 = Clock::now();
        director->drawScene();
        glFinish();
        auto t2 = Clock::now();
        tickNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
        drawNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
    }
    director->resume();
    const double n = double(state.iterations());
    state.counters["tick_us"] = tickNs / n / 1000.0;
    state.counters["draw_us"] = drawNs / n / 1000.0;
    state.counters["constructs"] = double(layer->game()->constructs().size());
}

void BM_VsFloor(benchmark::State& state, std::string level) {
    if (!gFloor) {
        state.SkipWithError("no floor context");
        return;
    }
    VsFloor out;
    auto t0 = Clock::now();
    RefPtr<CCScene> scene = GameSimulationLayer::sceneWithLevelNamed(
        level, true, nullptr, nullptr, GameSimulationLayer::LevelEndOperation::ShowLevelEndMenuWin, false, nullptr,
        nullptr, false, ReplaySettings::replaySettingsForGame().get(), false);
    glFinish();
    out.loadMs = msSince(t0);
    if (!scene) {
        state.SkipWithError("level cannot be built");
        return;
    }
    CCDirector* director = CCDirector::sharedDirector();
    if (director->runningScene()) director->replaceScene(scene.get());
    else director->runWithScene(scene.get());
    director->resume();
    // The first frames one by one, as the player gets them (step and drawing).
    // The first drawScene enters the scene; from then on the scheduler's update is run here and
    // the frame drawn with the director held, so that the step and the drawing are told apart.
    std::vector<double> frames, draws;
    std::vector<Clock::time_point> starts;
    for (int i = 0; i < 120; ++i) {
        t0 = Clock::now();
        starts.push_back(t0);
        if (i > 0) director->scheduler()->update(director->animationInterval());
        const auto t1 = Clock::now();
        if (i > 0) director->pause();
        director->drawScene();
        glFinish();
        if (i > 0) director->resume();
        frames.push_back(msSince(t0));
        draws.push_back(msSince(t1));
    }
    if (std::getenv("ZENT_BENCH_FIRST_FRAMES"))
        for (int i = 0; i < 8; ++i) std::fprintf(stderr, "%s frame %d: %.2f ms, drawing %.2f ms\n", level.c_str(), i + 1, frames[size_t(i)], draws[size_t(i)]);
    out.firstMs = frames.front();
    out.medianMs = median(frames);
    const auto slowest = std::max_element(frames.begin() + 1, frames.end());
    out.slowestMs = *slowest;
    out.slowestAt = int(slowest - frames.begin());
    if (std::getenv("ZENT_BENCH_FIRST_FRAMES")) {
        const size_t at = size_t(out.slowestAt);
        std::fprintf(stderr, "%s slowest frame %d: %.2f ms, stepping %.2f ms, drawing %.2f ms\n", level.c_str(),
                     out.slowestAt + 1, frames[at], frames[at] - draws[at], draws[at]);
        std::fprintf(stderr, "  started at %.6f s of the monotonic clock\n",
                     std::chrono::duration<double>(starts[at].time_since_epoch()).count());
    }
    GameSimulationLayer* layer = GameSimulationLayer::instance();
    if (!layer) {
        state.SkipWithError("no level layer");
        return;
    }
    // The drawn frame and the floor's in turn, so that both see the same load on the machine.
    director->pause();
    std::vector<double> floorMs, levelMs;
    for (auto _ : state) {
        floorMs.push_back(gFloor->drawFrame());
        gView->makeCurrent();
        layer->actualStep(0);
        t0 = Clock::now();
        director->drawScene();
        glFinish();
        levelMs.push_back(msSince(t0));
    }
    director->resume();
    out.floorMs = median(floorMs);
    out.levelMs = median(levelMs);
    gVsFloor[level] = out;
    state.counters["load_ms"] = out.loadMs;
    state.counters["first_ms"] = out.firstMs;
    state.counters["median_ms"] = out.medianMs;
    state.counters["slowest_after_first_ms"] = out.slowestMs;
    state.counters["slowest_at_frame"] = out.slowestAt;
    state.counters["slowest_vs_median"] = out.medianMs > 0 ? out.slowestMs / out.medianMs : 0;
    state.counters["floor_ms"] = out.floorMs;
    state.counters["level_ms"] = out.levelMs;
    state.counters["vs_floor"] = out.floorMs > 0 ? out.levelMs / out.floorMs : 0;
}

void printVsFloor() {
    if (gVsFloor.empty()) return;
    std::printf("\n%-12s %9s %9s %8s %9s %9s %10s %4s %8s %9s\n", "level", "floor_ms", "level_ms", "x_floor",
                "first_ms", "median_ms", "slowest_ms", "at", "x_median", "load_ms");
    for (const auto& [level, v] : gVsFloor)
        std::printf("%-12s %9.2f %9.2f %8.2f %9.2f %9.2f %10.2f %4d %8.2f %9.1f\n", level.c_str(), v.floorMs, v.levelMs,
                    v.floorMs > 0 ? v.levelMs / v.floorMs : 0, v.firstMs, v.medianMs, v.slowestMs, v.slowestAt + 1,
                    v.medianMs > 0 ? v.slowestMs / v.medianMs : 0, v.loadMs);
}

void BM_TickOverhead(benchmark::State& state, std::string level) {
    GameSimulationLayer* layer = startLevel(level);
    if (!layer) {
        state.SkipWithError("level cannot be built");
        return;
    }
    const bench::TickTimes t = bench::timeWorldTicksAgainstRawSteps(state, layer->game());
    const double n = double(state.iterations());
    state.counters["world_tick_us"] = t.worldNs / n / 1000.0;
    state.counters["raw_step_us"] = t.rawNs / n / 1000.0;
    state.counters["overhead_ratio"] = t.rawNs > 0 ? t.worldNs / t.rawNs : 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (!setUp()) {
        std::fprintf(stderr, "bench_level_scene: no GL view\n");
        return 1;
    }
    for (const std::string& level : bundledLevels()) {
        benchmark::RegisterBenchmark(("BM_LevelFrame/" + level).c_str(), BM_LevelFrame, level)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("BM_TickOverhead/" + level).c_str(), BM_TickOverhead, level)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("BM_VsFloor/" + level).c_str(), BM_VsFloor, level)
            ->Iterations(60)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printVsFloor();
    gFloor.reset();
    gView->makeCurrent();
    GameSimulationLayer::cleanupOldScene();
    CCDirector::purgeSharedDirector();
    gView = nullptr;
    return 0;
}
