// Each level with a recorded run (content/recorded_runs.txt) played through its run headless at
// 1024x768, the way `zent --headless --level L --replay R` plays it: the time of the frame that
// builds the level (load), and per drawn frame the time of the scheduler's update (the world tick
// and everything else the level steps) and of the drawing, as the median and the slowest frame.
// Figures only, no goals are checked here. Goals: load under 100 ms, tick under 2 ms, draw at 60
// frames a second (under 16.7 ms), and the run playing at least at real-time speed
// (speed_vs_realtime: the run's game time over the wall time its frames took, at least 1).
// ZENT_BENCH_FRAMES=N ends each run after N frames.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "app/MyNavigationController.h"
#include "core/SimulationTimer.h"
#include "framework/CCDirector.h"
#include "framework/CCScheduler.h"
#include "framework/audio/AudioEngine.h"
#include "replay/ReplaySlotFiles.h"
#include "scene/GameSimulationLayer.h"

namespace {

using Clock = std::chrono::steady_clock;

const std::filesystem::path kContent = std::filesystem::path(ZENT_SOURCE_DIR) / "content";

std::vector<std::string> runLevels() {
    std::vector<std::string> out;
    std::ifstream in(kContent / "recorded_runs.txt");
    std::string line;
    while (std::getline(in, line))
        if (!line.empty() && line[0] != '#') out.push_back(line.substr(0, line.find(' ')));
    return out;
}

// ZENT_BENCH_FRAMES=N stops each run after N frames (a quick look at load and the first frames).
int maxFrames() {
    const char* v = std::getenv("ZENT_BENCH_FRAMES");
    const int n = v ? std::atoi(v) : 0;
    return n > 0 ? n : 20000;
}

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void playRun(benchmark::State& state, const std::string& level) {
    const std::filesystem::path run = kContent / (level + "_recorded_run.data");
    ReplaySlotFiles::SlotRead read = ReplaySlotFiles::readSlotFile(run);
    if (read.outcome != ReplaySlotFiles::SlotRead::Outcome::Commands) {
        state.SkipWithError((run.string() + " is missing or damaged: run scripts/content").c_str());
        return;
    }
    for (auto _ : state) {
        bench::prepareHeadlessEnvironment();
        zlog::setLevel(zlog::Level::Error);
        AudioEngine::startSilent();
        Files::setBundleDir(kContent);
        CCDirector::purgeSharedDirector();
        MyNavigationController::setStartFinished(false);
        GameSimulationLayer::setDirectStartLevel(level);
        RefPtr<AppDelegate> app = makeRef<AppDelegate>();
        app->setReplay(read.commands, level, true);
        RunOptions options;
        options.headless = true;
        options.level = level;
        if (!app->application(options)) {
            state.SkipWithError("no headless window");
            return;
        }
        app->onLifecycle(LifecycleEvent::DidBecomeActive);
        GLView* view = app->window();
        CCDirector* director = CCDirector::sharedDirector();
        std::vector<double> ticks, draws;
        double load = 0;
        Clock::duration played{};
        for (int frame = 0; frame < maxFrames() && !app->wantsQuit(); ++frame) {
            view->makeCurrent();
            const bool started = app->replayStarted();
            // The scheduler's update is run here and the frame then drawn with the director held,
            // so that the two are timed apart; a director the game holds itself draws as it is.
            const bool held = director->isPaused();
            const auto t0 = Clock::now();
            if (!held) director->scheduler()->update(director->animationInterval());
            const auto t1 = Clock::now();
            if (!held) director->pause();
            app->drawFrame();
            if (!held && director->isPaused()) director->resume();
            const auto t2 = Clock::now();
            view->swapBuffers();
            if (!started && app->replayStarted()) {
                load = ms(t2 - t0);  // the frame that built the level for the replay
            } else if (started && !held) {
                ticks.push_back(ms(t1 - t0));
                draws.push_back(ms(t2 - t1));
                played += Clock::now() - t0;  // the whole frame, shown
            }
        }
        state.counters["load_ms"] = load;
        state.counters["tick_median_ms"] = median(ticks);
        state.counters["tick_max_ms"] = ticks.empty() ? 0 : *std::max_element(ticks.begin(), ticks.end());
        state.counters["draw_median_ms"] = median(draws);
        state.counters["draw_max_ms"] = draws.empty() ? 0 : *std::max_element(draws.begin(), draws.end());
        state.counters["frames"] = static_cast<double>(ticks.size());
        const double playedS = ms(played) / 1000.0;
        state.counters["speed_vs_realtime"] =
            playedS > 0 ? double(ticks.size()) * director->animationInterval() / playedS : 0;
        state.SetLabel(AppDelegate::runResultLine());
        app->shutdown();
        app.reset();
        GameSimulationLayer::setDirectStartLevel("");
        CCDirector::purgeSharedDirector();
        MyNavigationController::setStartFinished(false);
    }
}

}  // namespace

int main(int argc, char** argv) {
    for (const std::string& level : runLevels())
        benchmark::RegisterBenchmark(("RecordedRun/" + level).c_str(), [level](benchmark::State& s) { playRun(s, level); })
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
