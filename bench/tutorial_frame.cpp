// A frame of the brush tutorial's film at 1024x768 on the headless GL context (Mesa's software
// renderer): the painted picture's tile, the recorded creature's outline bands, the timeline and,
// once the first run reaches its end, the rewind with its tape distortion. The game is started at
// the first tutorial level from a fresh documents folder, the first touch blurs into the tutorial,
// the painting runs and the play button starts the film; then every iteration is one drawn frame
// (wall-clock time per frame; rewind_frames counts the frames drawn while rewinding).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <functional>

#include "BenchSupport.h"
#include "framework/CCDirector.h"
#include "framework/audio/AudioEngine.h"
#include "input/GestureControllerBase.h"
#include "platform/Files.h"
#include "scene/GameSimulationLayer.h"
#include "tutorial/BrushTutorial.h"

namespace {

class App {
public:
    explicit App(RefPtr<AppDelegate> app) : app_(std::move(app)) {}
    void frame() {
        app_->window()->makeCurrent();
        app_->drawFrame();
        app_->window()->swapBuffers();
    }
    bool framesUntil(int n, const std::function<bool()>& done) {
        for (int i = 0; i < n && !done(); ++i) frame();
        return done();
    }
    void tap(CCPoint p) {
        const CCPoint ui = CCDirector::sharedDirector()->convertToUI(p);
        app_->onTouches(TouchPhase::Began, {{0, float(ui.x), float(ui.y)}});
        app_->onTouches(TouchPhase::Ended, {{0, float(ui.x), float(ui.y)}});
    }

private:
    RefPtr<AppDelegate> app_;
};

void BM_TutorialFilmFrame(benchmark::State& state) {
    bench::prepareHeadlessEnvironment();
    AudioEngine::startSilent();
    const std::filesystem::path docs = std::filesystem::temp_directory_path() / ("zent-bench-tutorial-" + std::to_string(getpid()));
    std::filesystem::remove_all(docs);
    std::filesystem::create_directories(docs);
    Files::setDocumentsDir(docs);
    GameSimulationLayer::setDirectStartLevel("j_tutorial_01");
    RefPtr<AppDelegate> delegate = bench::startHeadlessApp();
    if (!delegate || !std::filesystem::exists(Files::bundleDir() / "brush_tutorial.cpd")) {
        state.SkipWithError(delegate ? "no tutorial content" : "no window");
        return;
    }
    App app(delegate);
    const bool started =
        app.framesUntil(300, [] {
            GestureControllerBase* c = GestureControllerBase::instance();
            return c && c->isRunning() && c->tutorialMode();
        }) &&
        (app.tap(CCPoint(512, 384)), app.framesUntil(300, [] { return BrushTutorial::instance() != nullptr; }));
    BrushTutorial* t = started ? BrushTutorial::instance() : nullptr;
    if (t) {
        app.frame();
        app.tap(CCPoint(900, 100));
    }
    if (!t || !app.framesUntil(1500, [&] { return t->currentPhase() == 1; })) {
        state.SkipWithError("the tutorial did not reach its play button");
        return;
    }
    app.framesUntil(30, [] { return false; });
    app.tap(CCPoint(512, 384 + 60));
    if (t->currentPhase() != 2) {
        state.SkipWithError("the play button did not start the film");
        return;
    }
    int rewindFrames = 0;
    for (auto _ : state) {
        app.frame();
        if (BrushTutorial::instance() == t && t->isRewinding()) ++rewindFrames;
    }
    state.counters["rewind_frames"] = rewindFrames;
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    delegate->shutdown();
    delegate.reset();
    CCDirector::purgeSharedDirector();
    std::filesystem::remove_all(docs);
}
// The film's first run and its rewind.
BENCHMARK(BM_TutorialFilmFrame)->Iterations(300)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
