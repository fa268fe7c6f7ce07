// A run played by hand and the same run played again from its saved record. A scripted live run on
// a bundled level (touches at chosen steps, through the application's own touch entry) is recorded
// by the level's controls and saved as a replay slot file; the game's executable then replays that
// file headless and must end in the same world state, in the live run's window shape and in another.
// Files that cannot be replayed end the program with status 2 and one line.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "app/ChildProcess.h"
#include "app/MyNavigationController.h"
#include "core/SimulationTimer.h"
#include "framework/CCDirector.h"
#include "framework/audio/AudioEngine.h"
#include "input/GestureControllerBase.h"
#include "input/HoldGestureCommand.h"
#include "replay/ReplaySlotFiles.h"
#include "input/TapGestureCommand.h"
#include "replay/TapOnlyReplayController.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "scene/GameSimulationLayer.h"
#include "support/HeadlessRun.h"
#include "support/SharedHoldReplays.h"

namespace fs = std::filesystem;

namespace {

// The bundled content folder from the source tree: SetUp hands it to the in-process game, and each
// replay passes it to the executable as --bundle.
const fs::path kContent = fs::path(ZENT_SOURCE_DIR) / "content";
const char* const kLevel = "level01";

// Filled by replay(): status and stderrText come from the child run, stdoutText from the file its
// standard output was sent to, and line is the last line of that output starting with "replay: ",
// or empty if there is none.
struct Outcome {
    std::string line;        // the program's result line
    std::string stdoutText;  // all it wrote on standard output
    int status = -1;
    std::string stderrText;
};

// One touch of the script: down at one step, up at another, at a window point.
struct ScriptedTouch {
    // Steps are compared with SimulationTimer's time stamp, so {130, 131} is down at step 130 and
    // up one step later.
    int64_t downAt, upAt;
    float x, y;
};

// Each test gets a fresh folder under the test program directory, a purged director and file paths
// aimed at the bundled content and that folder's docs; TearDown ends whatever application the test
// left and deletes the folder.
class ReplayRun : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id in the name keeps concurrent runs of this program apart; remove_all
        // clears what an earlier run with the same id left behind.
        root = testsupport::testProgramDir() / ("zent-replay-" + std::to_string(getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "docs");
        AudioEngine::startSilent();
        CCDirector::purgeSharedDirector();
        MyNavigationController::setStartFinished(false);
        Files::setBundleDir(kContent);
        // Slot files saved in-process therefore land in root/docs, the same folder the replay
        // child is given as --documents.
        Files::setDocumentsDir(root / "docs");
    }
    void TearDown() override {
        testsupport::endApplication(delegate);
        fs::remove_all(root);
    }

    // One frame as the run loop would draw it: the window's context made current first, buffers
    // swapped after.
    void frame() {
        delegate->window()->makeCurrent();
        delegate->drawFrame();
        delegate->window()->swapBuffers();
    }
    // Yields -1 while no timer exists, so no scripted step can match before the level runs.
    static int64_t tick() { return SimulationTimer::instance() ? SimulationTimer::instance()->timeStamp() : -1; }

    // The game's executable with these arguments; its standard output is the result line.
    Outcome replay(const std::vector<std::string>& args) {
        const fs::path out = root / "stdout.txt";
        // exec makes the shell's exit status the game's own; standard output is redirected to a
        // file so it stays apart from the standard error runChild collects.
        std::string command = "exec '" + testsupport::zentExecutable().string() + "'";
        for (const std::string& a : args) command += " '" + a + "'";
        command += " > '" + out.string() + "'";
        testsupport::ChildRun run;
        run.program = "/bin/sh";
        run.args = {"-c", command};
        // The child's bundle comes only from the --bundle argument, not from an inherited
        // environment variable.
        run.unsetEnv = {"ZENT_BUNDLE_DIR"};
        run.timeoutSeconds = 100;
        testsupport::ChildResult r = testsupport::runChild(run);
        Outcome o;
        o.status = r.status;
        o.stderrText = r.stderrText;
        std::ifstream in(out);
        o.stdoutText.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        std::istringstream lines(o.stdoutText);
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("replay: ", 0) == 0) o.line = line;
        return o;
    }

    // The game started headless on the test level, run until the level's first tick is done.
    void startLevelHeadless() {
        RunOptions o;
        o.headless = true;
        o.bundleDir = kContent.string();
        // Set before application() so the start goes straight to the level instead of the intro.
        GameSimulationLayer::setDirectStartLevel(kLevel);
        delegate = makeRef<AppDelegate>();
        // A fatal assertion here only returns from this helper, which is why callers wrap it in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(delegate->application(o));
        delegate->onLifecycle(LifecycleEvent::DidBecomeActive);
        // At most 200 frames; if the first tick never comes, the caller's checks on the layer fail
        // instead.
        for (int i = 0; i < 200 && !(GameSimulationLayer::instance() && GameSimulationLayer::instance()->firstTickDone());
             ++i)
            frame();
    }

    fs::path root;
    RefPtr<AppDelegate> delegate;
};

}  // namespace

TEST_F(ReplayRun, ScriptedRunSavedAndReplayedHeadlessEndsInTheSameWorldInTwoWindowShapes) {
    ASSERT_NO_FATAL_FAILURE(startLevelHeadless());
    GameSimulationLayer* layer = GameSimulationLayer::instance();
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(layer->currentLevel(), kLevel);

    // Short touches are taps, the long one a hold; the mouse is finger 0.
    const std::vector<ScriptedTouch> script = {
        {20, 24, 700, 300}, {60, 100, 800, 420}, {130, 131, 300, 260}, {170, 215, 250, 500}};
    // A sentinel far above any step the run reaches (1 << 30 is 1073741824); the guard also caps
    // the loop at 2000 frames.
    int64_t endTick = 1 << 30;
    for (int guard = 0; guard < 2000 && tick() < endTick; ++guard) {
        const int64_t now = tick();
        for (const ScriptedTouch& t : script) {
            // Touches go in before the frame that advances the timer, so each reaches the game at
            // its scripted step.
            if (now == t.downAt) delegate->onTouches(TouchPhase::Began, {{0, t.x, t.y}});
            if (now == t.upAt) delegate->onTouches(TouchPhase::Ended, {{0, t.x, t.y}});
        }
        // Evaluated once, on the first frame after the last release (step 215), when all gestures
        // have been recorded; the sentinel check keeps endTick from being recomputed.
        if (now > script.back().upAt && endTick == (1 << 30)) {
            GestureControllerBase* controls = layer->defaultController();
            ASSERT_NE(controls, nullptr);
            endTick = AppDelegate::replayEndTick(controls->recordedGestures());
        }
        frame();
        ASSERT_EQ(GameSimulationLayer::instance(), layer) << "the level changed during the scripted run";
    }
    // The live run stops at the very step the replay will stop at, so the result lines describe
    // the same moment.
    ASSERT_EQ(tick(), endTick);
    const std::vector<RefPtr<GestureCommand>> recorded = layer->defaultController()->recordedGestures();
    int taps = 0, holds = 0;
    for (const auto& c : recorded) {
        // A bool adds 0 or 1.
        taps += dynamic_cast<TapGestureCommand*>(c.get()) != nullptr;
        holds += dynamic_cast<HoldGestureCommand*>(c.get()) != nullptr;
    }
    EXPECT_GE(taps, 2) << "the short touches were recorded as taps";
    EXPECT_GE(holds, 1) << "the long touches were recorded as holds";
    // Read before shutdown, while the live world still exists.
    const std::string liveLine = AppDelegate::runResultLine();

    // The ".cpd" extension is dropped from the name, as the next check shows.
    const fs::path slot = ReplaySlotFiles::slotFilePath("level01.cpd", 0);
    EXPECT_EQ(slot.filename(), "level01_replay_0.data");
    std::string error;
    ASSERT_TRUE(ReplaySlotFiles::writeSlotFile(slot, recorded, &error)) << error;
    delegate->shutdown();
    delegate.reset();

    // Groups: 1 outcome, 2 ticks, 3 medal, 4 goals, 5 creature position to one decimal, 6
    // sixteen-hex-digit world hash; only 2, 4, 5 and 6 are compared below, so time, outcome and
    // medal may differ.
    const std::regex pattern(
        R"(replay: (finished|failed|running) level=level01 time=[0-9.]+ ticks=([0-9]+) medal=(none|bronze|silver|gold) )"
        R"(goals=((?:bronze|silver|gold)(?:,(?:silver|gold))*|none) at=(-?[0-9]+\.[0-9],-?[0-9]+\.[0-9]) hash=([0-9a-f]{16}))");
    std::smatch live;
    ASSERT_TRUE(std::regex_match(liveLine, live, pattern)) << liveLine;
    // The live run was played in a 1024x768 window; the replay must end in the same world in that
    // shape and in a wider and taller one.
    for (const char* size : {"1024x768", "1920x1080"}) {
        const std::vector<std::string> args = {"--headless", "--size", size, "--bundle", kContent.string(),
                                               "--documents", (root / "docs").string(), "--level", kLevel,
                                               "--replay", slot.string()};
        Outcome r = replay(args);
        ASSERT_EQ(r.status, 0) << r.stderrText;
        std::smatch m;
        ASSERT_TRUE(std::regex_match(r.line, m, pattern)) << size << ": " << r.line << "\n" << r.stderrText;
        // Standard output is the result line alone (the physics library's greeting goes elsewhere).
        EXPECT_EQ(r.stdoutText, r.line + "\n") << size;
        const std::string says = std::string(size) + "\nlive:   " + liveLine + "\nreplay: " + r.line;
        EXPECT_EQ(m[2], live[2]) << "steps of the replay and the live run at " << says;
        EXPECT_EQ(m[4], live[4]) << "goals met in the replay and the live run at " << says;
        EXPECT_EQ(m[5], live[5]) << "where the creature is in the replay and the live run at " << says;
        EXPECT_EQ(m[6], live[6]) << "world state of the replay and the live run at " << says;
    }
}

TEST_F(ReplayRun, FilesThatCannotBeReplayedExitWithStatusTwoAndOneLine) {
    const fs::path damaged = root / "damaged.data";
    // Starts with the binary plist marker but is not a valid archive, so it gets past a header
    // check and fails in parsing.
    std::ofstream(damaged, std::ios::binary) << "bplist00 not really";
    const fs::path wrongRoot = root / "wrong_root.data";
    {
        std::string error;
        // A well-formed archive whose root is a dictionary, so reading succeeds and only the
        // root's type is rejected.
        ArchiveRef notAList = ArchiveObject::dictionary("NSMutableDictionary");
        ASSERT_TRUE(KeyedArchive::archiveRootObject(notAList, wrongRoot, &error)) << error;
    }
    // Small files whose shared hold would multiply into hundreds of millions of locations.
    auto sharedHold = [&](const char* name, size_t references, size_t points, testsupport::SharedPoints kind) {
        const fs::path path = root / name;
        const std::vector<uint8_t> bytes = testsupport::sharedHoldReplay(references, points, kind);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path.string();
    };
    // 20 000 commands each referencing one hold of 20 000 references to the same point multiply to
    // 400 000 000 locations.
    const std::string onePoint = sharedHold("one_point.data", 20000, 20000, testsupport::SharedPoints::One);
    const std::string longHold = sharedHold("long_hold.data", 50000, 685, testsupport::SharedPoints::Distinct);
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* says;
    };
    const std::string docs = (root / "docs").string();
    const std::vector<Case> cases = {
        {"missing file", {"--level", kLevel, "--replay", (root / "nothing.data").string()}, "no such file"},
        {"damaged archive", {"--level", kLevel, "--replay", damaged.string()}, "damaged replay"},
        {"root that is no list", {"--level", kLevel, "--replay", wrongRoot.string()}, "not an array"},
        {"20 000 commands on a hold of 20 000 references to one point", {"--level", kLevel, "--replay", onePoint},
         "referenced so often"},
        {"50 000 commands on a hold of 685 points", {"--level", kLevel, "--replay", longHold}, "referenced so often"},
        {"no level named", {"--replay", wrongRoot.string()}, "--level"},
    };
    for (const Case& c : cases) {
        // Shared arguments for every case; the "no level named" case leaves out --level and
        // expects the message to name that option.
        std::vector<std::string> args = {"--headless", "--size", "64x48", "--bundle", kContent.string(), "--documents", docs};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Outcome r = replay(args);
        EXPECT_EQ(r.status, 2) << c.name << "\n" << r.stderrText;
        std::vector<std::string> lines;
        std::istringstream in(r.stderrText);
        for (std::string line; std::getline(in, line);)
            if (!line.empty()) lines.push_back(line);  // the readers' own log lines count too
        ASSERT_EQ(lines.size(), 1u) << c.name << "\n" << r.stderrText;
        EXPECT_NE(lines[0].find(c.says), std::string::npos) << c.name << ": " << lines[0];
        EXPECT_TRUE(r.stdoutText.empty()) << c.name << ": no result line for a run that never started\n" << r.stdoutText;
    }
}

TEST_F(ReplayRun, LoadingASlotReplaysItOrRestartsTheLevel) {
    ASSERT_NO_FATAL_FAILURE(startLevelHeadless());
    ASSERT_NE(GameSimulationLayer::instance(), nullptr);

    std::string error;
    // Saved under "level01.cpd" but loaded below as "level01": both name forms must reach the same
    // slot file.
    ASSERT_TRUE(ReplaySlotFiles::saveRun("level01.cpd", 0, {TapGestureCommand::initWithTimeStamp(3, cpv(500, 300))}, &error))
        << error;
    ASSERT_TRUE(ReplaySlotFiles::saveRun("level01", 1, {}, &error)) << error;
    // Slot 2 is a truncated archive; slot 7 is never written, so it is the missing-file case.
    std::ofstream(ReplaySlotFiles::slotFilePath("level01", 2), std::ios::binary) << "bplist00 cut short";
    struct Case {
        const char* name;
        int slot;
        bool replays;
    };
    const std::vector<Case> cases = {
        {"a saved run is replayed", 0, true},
        {"an empty run restarts the level", 1, false},
        {"a damaged file restarts the level", 2, false},
        {"a missing file restarts the level", 7, false},
    };
    // The damaged and missing slots log while loading; logging is silenced for the loop and set to
    // Info afterwards.
    zlog::setLevel(zlog::Level::Silent);
    for (const Case& c : cases) {
        EXPECT_EQ(ReplaySlotFiles::loadReplay("level01", c.slot, true), c.replays) << c.name;
        // Three frames let the load, or the restart, take effect before the layer is inspected.
        for (int i = 0; i < 3; ++i) frame();
        GameSimulationLayer* layer = GameSimulationLayer::instance();
        ASSERT_NE(layer, nullptr) << c.name;
        EXPECT_EQ(layer->currentLevel(), kLevel) << c.name;
        const bool replaying = dynamic_cast<TapOnlyReplayController*>(layer->defaultController()) != nullptr;
        EXPECT_EQ(replaying, c.replays) << c.name;
        EXPECT_EQ(layer->gameState() == GameSimulationLayer::kStateReplay, c.replays) << c.name;
        if (c.replays) {
            // The static_cast is sound only here, where the dynamic_cast above has found a replay
            // controller.
            auto* replay = static_cast<TapOnlyReplayController*>(layer->defaultController());
            EXPECT_EQ(replay->recordedGestures().size(), 1u) << c.name;
        }
    }
    zlog::setLevel(zlog::Level::Info);
}
