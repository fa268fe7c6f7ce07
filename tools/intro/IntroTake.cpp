// The film's creature, recorded by the game: the take run is played headless on the take stage
// (IntroLevel.h) like a recorded run of any level, and the creature's drawing is recorded into a
// visual replay, one frame per world step from the run's first step, for as long as the film shows
// it (a run that ends the level or kills the creature ends the take there).
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "ContentFiles.h"
#include "IntroLevel.h"
#include "app/AppDelegate.h"
#include "app/MyNavigationController.h"
#include "core/GameRunner.h"
#include "core/SimulationTimer.h"
#include "creature/Zent2.h"
#include "framework/CCDirector.h"
#include "framework/audio/AudioEngine.h"
#include "platform/CommandLine.h"
#include "platform/Files.h"
#include "platform/GLView.h"
#include "platform/Log.h"
#include "progress/SavedStats.h"
#include "replay/ReplaySlotFiles.h"
#include "replay/SavedZentState.h"
#include "replay/TapOnlyReplayController.h"
#include "scene/GameSimulationLayer.h"

namespace content {

namespace fs = std::filesystem;

namespace {

constexpr const char* kTakeLevel = "intro_take";
// The film: the creature freezes at step 1063 and the prompt comes some 300 steps after it moves
// again; the rest is for a player who waits at the prompt.
constexpr int64_t kMaxTakeTicks = 1800;
// Frames the take may take to start (loading, the level's first step, the replay's restart).
constexpr int kStartFrames = 600;

GameSimulationLayer* takeRunning() {
    GameSimulationLayer* layer = GameSimulationLayer::instance();
    if (!layer || layer->currentLevel() != kTakeLevel || !dynamic_cast<TapOnlyReplayController*>(layer->defaultController()))
        return nullptr;
    return layer;
}

// Whether the run is over: the level finished or the creature is dying.
bool runOver(GameSimulationLayer* layer) {
    GameRunner* world = layer->game();
    if (layer->levelFinished() || (world && world->playingFinished())) return true;
    Zent2* zent = world ? world->theZent() : nullptr;
    return zent && (zent->isDying() || zent->currentState() == Zent2::kStateDead);
}

bool record(const fs::path& bundleDir, const fs::path& work, const fs::path& runFile) {
    ReplaySlotFiles::SlotRead run = ReplaySlotFiles::readSlotFile(runFile);
    if (run.outcome != ReplaySlotFiles::SlotRead::Outcome::Commands) {
        zlog::error("intro take: the take run cannot be read: {}", run.error);
        return false;
    }
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
    setenv("MESA_GLES_VERSION_OVERRIDE", "2.0", 0);
    AudioEngine::startSilent();
    Files::setBundleDir(bundleDir);
    Files::setDocumentsDir(work / "docs");
    fs::create_directories(work / "docs");
    SavedStats::setInstance(nullptr);
    CCDirector::purgeSharedDirector();
    MyNavigationController::setStartFinished(false);
    GameSimulationLayer::setDirectStartLevel(kTakeLevel);
    RunOptions o;
    o.headless = true;
    o.bundleDir = bundleDir.string();
    o.width = 1024;
    o.height = 768;
    RefPtr<AppDelegate> app = makeRef<AppDelegate>();
    app->setReplay(std::move(run.commands), kTakeLevel, false);
    bool ok = app->application(o);
    if (!ok) {
        zlog::error("intro take: no headless window");
    } else {
        app->onLifecycle(LifecycleEvent::DidBecomeActive);
        GameSimulationLayer* layer = nullptr;
        for (int i = 0; i < kStartFrames && !(layer = takeRunning()); ++i) {
            app->window()->makeCurrent();
            app->drawFrame();
        }
        SimulationTimer* timer = SimulationTimer::instance();
        if (!layer || !timer) {
            zlog::error("intro take: the take run did not start");
            ok = false;
        } else {
            // One frame per world step: the hooks of the creature's classes fill the current frame
            // during a step and its drawing, the next step's go to a new one.
            SavedZentState::startSavingReplay();
            int64_t lastTick = timer->nTicks();
            while (lastTick < kMaxTakeTicks && !app->wantsQuit()) {
                app->window()->makeCurrent();
                app->drawFrame();
                layer = takeRunning();
                timer = SimulationTimer::instance();
                if (!layer || !timer || runOver(layer)) break;
                for (; lastTick < timer->nTicks(); ++lastTick) SavedZentState::nextFrame();
            }
            zlog::info("intro take: {} frames", SavedZentState::frames().size());
            const fs::path file = work / "zent_replay.xml";
            ok = SavedZentState::saveReplayToFile(file);
            std::ifstream in(file, std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            ok = ok && !bytes.empty() && writeFile(bundleDir / "zent_replay.xml", bytes);
            if (!ok) zlog::error("intro take: the recording could not be written");
        }
    }
    SavedZentState::cancelRecording();
    app->shutdown();
    app.reset();
    CCDirector::purgeSharedDirector();
    GameSimulationLayer::setDirectStartLevel("");
    SavedStats::setInstance(nullptr);
    return ok;
}

}  // namespace

bool writeIntroReplay(const fs::path& bundleDir, std::vector<std::string>& written) {
    const auto start = std::chrono::steady_clock::now();
    const fs::path work = fs::temp_directory_path() / ("zent-intro-take-" + std::to_string(getpid()));
    fs::remove_all(work);
    fs::create_directories(work);
    const fs::path stage = bundleDir / (std::string(kTakeLevel) + ".cpd"), runFile = work / "take.data";
    const zlog::Level level = zlog::level();
    zlog::setLevel(zlog::Level::Warning);
    bool ok = writeIntroTakeFiles(stage, runFile) && record(bundleDir, work, runFile);
    zlog::setLevel(level);
    if (ok) written.push_back("zent_replay.xml");
    std::error_code ec;
    fs::remove(stage, ec);
    fs::remove_all(work, ec);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("content: the intro's creature recorded in %.1f s\n", seconds);
    return ok;
}

}  // namespace content
