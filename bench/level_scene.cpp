// Every bundled level as the game plays it: its level scene built by the scene builder and drawn at
// 1024x768 on the headless GL context (Mesa's software renderer). Per level:
//   BM_LevelFrame     one frame split into the level step (world tick, controller, camera) and the
//                     drawing of the scene graph (tick_us, draw_us);
//   BM_TickOverhead   the world's tick against a raw step of the same physics space, taken in turn
//                     (world_tick_us, raw_step_us, overhead_ratio).
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "BenchSupport.h"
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
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    GameSimulationLayer::cleanupOldScene();
    CCDirector::purgeSharedDirector();
    gView = nullptr;
    return 0;
}
