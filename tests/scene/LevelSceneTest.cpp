// The level scene: what the builder attaches and where, the order of a level step, the level end,
// restarts with the level data and the event memory, and the one pending scene change.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <typeinfo>
#include <vector>

#include "app/Defaults.h"
#include "scene/SceneTestSupport.h"
#include "scene/DelayedReplaceSceneCommand.h"
#include "core/EventMemory.h"
#include "core/EventSystem.h"
#include "core/GameRunner.h"
#include "scene/GameSimulationLayer.h"
#include "scene/Initializer.h"
#include "scene/PanCamera.h"
#include "scene/ReplaySettings.h"
#include "framework/CCDirector.h"
#include "framework/audio/AudioEngine.h"
#include "input/Animater.h"
#include "input/GestureControllerBase.h"
#include "input/TapOnlyControls.h"
#include "level/LevelOrder2.h"
#include "level/ZentLevelLoader.h"
#include "physics/ChipmunkPrivate.h"
#include "platform/Files.h"
#include "render/GLHelper.h"
#include "render/PrallaxScroller.h"
#include "render/TriangleShapesLayer.h"
#include "ui/FadeController.h"
#include "ui/LevelEndMenu2.h"
#include "ui/LevelEndOverlays.h"
#include "ui/LevelTimer.h"
#include "tutorial/IntroFadeLayer.h"
#include "tutorial/IntroRunner.h"
#include "tutorial/IntroVideoControls.h"
#include "ui/FadeController.h"
#include "progress/SavedStats.h"
#include "worldmap/MapDrawingLayer.h"
#include "worldmap/MapOpeningPath.h"
#include "worldmap/MapOpeningState.h"

namespace {

using Log = std::vector<std::string>;

// A timer whose tick only appends "clock" to the shared log, so the clock's place within a level
// step can be read back. The log is held by raw pointer, so the test's local Log must outlive the
// timer.
class RecordingTimer : public LevelTimer {
public:
    explicit RecordingTimer(Log* log) : log_(log) {}
    void tick(float) override { log_->push_back("clock"); }
    Log* log_;
};

// Controls that log "controller" or "controller(paused)" according to the paused flag, showing
// both that the controller ran and in which mode. Passed to start, they make the run a replay.
class RecordingControls : public GestureControllerBase {
public:
    explicit RecordingControls(Log* log) : log_(log) {}
    void tick(float, bool paused) override { log_->push_back(paused ? "controller(paused)" : "controller"); }
    Log* log_;
};

// Derives from Ref and Tickable so it can be wrapped in a TickableHandle and added to the world's
// tickables. Each tick logs "world" and then runs onTick, if one is set.
class RecordingTickable : public Ref, public Tickable {
public:
    explicit RecordingTickable(Log* log) : log_(log) {}
    void tick(float) override {
        log_->push_back("world");
        // onTick lets a test run code from inside the world tick. The step-order test uses it to
        // begin a scene change in the middle of a step.
        if (onTick) onTick();
    }
    std::function<void()> onTick;
    Log* log_;
};

// A node registered as a camera proxy. The step-order test expects "camera" in the log after each
// step, so the camera reaches onCameraMoved during actualStep.
class RecordingProxy : public CCNode {
public:
    explicit RecordingProxy(Log* log) : log_(log) {}
    void onCameraMoved(CCPoint, CCPoint) { log_->push_back("camera"); }
    Log* log_;
};

// A listener that records the names it hears.
class EventRecorder : public Ref, public EventListener {
public:
    // Names are appended in the order heard. The per-level test only checks that none arrive after
    // a teardown.
    void notifyEvent(const std::string& name, Ref*, const EventPayload&) override { names.push_back(name); }
    std::vector<std::string> names;
};

// Adds to LevelSceneFixture, which supplies start and director, static helpers that inspect a
// node's children by z order.
class LevelSceneTest : public LevelSceneFixture {
protected:
    // Pairs each child's z order with the name typeid gives for its dynamic type. That text is
    // implementation-defined, so it is fit for printing but not for comparing against fixed
    // strings.
    static std::vector<std::pair<int, std::string>> childrenOf(CCNode* node) {
        std::vector<std::pair<int, std::string>> out;
        for (const RefPtr<CCNode>& c : node->children()) out.emplace_back(c->zOrder(), typeid(*c).name());
        return out;
    }
    // Counts children whose z equals z exactly. Each comparison adds 0 or 1.
    static int countAt(CCNode* node, int z) {
        int n = 0;
        for (const RefPtr<CCNode>& c : node->children()) n += c->zOrder() == z;
        return n;
    }
    // Returns the first child at depth z whose dynamic type is T, skipping children of other types
    // at the same depth, or nullptr if there is none. With T = CCNode, any child at z matches.
    template <class T>
    static T* childAt(CCNode* node, int z) {
        for (const RefPtr<CCNode>& c : node->children())
            if (c->zOrder() == z)
                if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
};

}  // namespace

TEST_F(LevelSceneTest, SceneChildrenAtTheirDepths) {
    GameSimulationLayer* layer = start("level01");
    ASSERT_NE(layer, nullptr);
    // The layer's parent is the scroller (it is found at scroller z 130 below), and the scroller's
    // parent is the scene.
    CCNode* scene = layer->parent()->parent();
    ASSERT_EQ(scene, director->runningScene());
    std::vector<int> sceneZ;
    for (const RefPtr<CCNode>& c : scene->children()) sceneZ.push_back(c->zOrder());
    // Eight children in ascending z. The two children at 1000002 are counted here but not
    // identified below.
    EXPECT_EQ(sceneZ, (std::vector<int>{1, 2, 149, 152, 1000, 99999, 1000002, 1000002}));
    // Index to depth: [0] z 1 is the controller, [1] z 2 the scroller, [2] z 149 the Animater, [3]
    // z 152 the HUD, [4] z 1000 the timer and [5] z 99999 the fade controller.
    EXPECT_EQ(scene->children()[0].get(), layer->defaultController());
    EXPECT_NE(dynamic_cast<TapOnlyControls*>(layer->defaultController()), nullptr);
    EXPECT_EQ(scene->children()[1].get(), layer->parallaxScroller());
    EXPECT_EQ(scene->children()[2].get(), Animater::instance());
    EXPECT_EQ(scene->children()[3].get(), layer->game()->hudLayer());
    EXPECT_EQ(scene->children()[4].get(), layer->timer());
    EXPECT_NE(dynamic_cast<FadeController*>(scene->children()[5].get()), nullptr);

    PrallaxScroller* scroller = layer->parallaxScroller();
    ASSERT_NE(scroller, nullptr);
    EXPECT_EQ(GameSimulationLayer::rootLayer(), scroller);
    // Only the listed depths are checked, so the scroller may hold other children at unlisted
    // depths. Depth 408 is the one that holds two.
    struct Expect {
        int z, count;
    } expected[] = {{-999998, 1}, {-999996, 1}, {-999990, 1}, {79, 1},  {81, 1},  {82, 1},  {110, 1}, {130, 1},
                    {402, 1},     {406, 1},     {407, 1},     {408, 2}, {412, 1}, {413, 1}, {417, 1}, {419, 1},
                    {420, 1},     {430, 1},     {451, 1},     {550, 1}};
    for (const Expect& e : expected) EXPECT_EQ(countAt(scroller, e.z), e.count) << "scroller z " << e.z;
    EXPECT_EQ(childAt<GameSimulationLayer>(scroller, 130), layer);
    EXPECT_EQ(childAt<CCNode>(scroller, 79), layer->game()->behindZentLayer());
    EXPECT_EQ(childAt<CCNode>(scroller, 430), layer->game()->beforeZentLayer());
    // Children of equal z keep the order they were added in: the world's z order holds.
    int previous = INT_MIN;
    // A non-decreasing walk shows the scroller's child list stays sorted by z, with ties kept in
    // the order they were added.
    for (const RefPtr<CCNode>& c : scroller->children()) {
        EXPECT_GE(c->zOrder(), previous);
        previous = c->zOrder();
    }
    // The twelve depth bands, the last one open downwards.
    const int bandZ[12] = {-50, -100, -250, -800, -1500, -2000, -3500, -5500, -7500, -8500, -9500, -10000};
    // Each of the twelve band depths, from -50 down to -10000, must hold a TriangleShapesLayer;
    // other node types at the same depth do not count.
    for (int i = 0; i < 12; ++i) {
        auto* band = childAt<TriangleShapesLayer>(scroller, bandZ[i]);
        ASSERT_NE(band, nullptr) << "band " << i;
    }
    // The world, camera and loader of the scene.
    EXPECT_EQ(GameRunner::instance(), layer->game());
    EXPECT_EQ(PanCamera::instance(), layer->camera());
    EXPECT_EQ(layer->game()->rendererDelegate(), layer);
    EXPECT_EQ(layer->game()->gameLayer(), layer);
    EXPECT_EQ(layer->game()->touchController(), layer->defaultController());
    EXPECT_NE(layer->game()->spritesByName(), nullptr);
    // An exact float comparison, so the world offset and the scroller position must come from the
    // same value.
    EXPECT_EQ(layer->game()->worldOffset().x, scroller->position().x);
    EXPECT_EQ(layer->camera()->proxyAt(0), scroller);
    EXPECT_EQ(layer->camera()->pannables().front().get(), scroller);
    // This is already true right after start, so building the scene has run a first step.
    EXPECT_TRUE(layer->firstTickDone());
    // rfind with position 0 only matches at the start, so this checks that the name begins with
    // "GSL_".
    EXPECT_EQ(layer->uniqueName().rfind("GSL_", 0), 0u);
}

TEST_F(LevelSceneTest, BuilderVariants) {
    // A tutorial name builds the base level in tutorial mode.
    GameSimulationLayer* tutorial = start("level01_TUTORIAL");
    ASSERT_NE(tutorial, nullptr);
    // The "_TUTORIAL" suffix is removed from the level name and turned into the tutorial flag.
    EXPECT_EQ(tutorial->currentLevel(), "level01");
    EXPECT_TRUE(tutorial->inTutorialMode());
    EXPECT_TRUE(EventMemory::instance()->hasEvent("TUTORIAL_LOADED"));
    EXPECT_TRUE(EventMemory::instance()->hasEvent("TUTORIAL_STARTED"));
    EXPECT_FALSE(tutorial->isReplay());

    // Given controls make a replay run.
    Log log;
    // The RefPtr keeps the controls alive while the replay layer uses them for the rest of the
    // test.
    RefPtr<RecordingControls> controls = makeRef<RecordingControls>(&log);
    GameSimulationLayer* replay = start("level02", controls.get());
    ASSERT_NE(replay, nullptr);
    EXPECT_TRUE(replay->isReplay());
    EXPECT_TRUE(replay->runningWithRecordedGestures());
    EXPECT_EQ(replay->defaultController(), controls.get());
    // A replay run is not counted in the statistics.
    EXPECT_FALSE(replay->game()->countCurrentRunForStatistics());

    // An unknown level builds nothing and leaves the running level alone.
    EXPECT_EQ(GameSimulationLayer::sceneWithLevelNamed("no_such_level", true, nullptr, nullptr,
                                                       GameSimulationLayer::LevelEndOperation::None, false, nullptr,
                                                       nullptr, false, nullptr, false),
              nullptr);
    EXPECT_EQ(GameSimulationLayer::instance(), replay);
    EXPECT_FALSE(replay->finished());

    // Scroller sizes: whole 512-point blocks, always larger than the world.
    EXPECT_EQ(GameSimulationLayer::scrollerSizeFor(1024), 1536);
    EXPECT_EQ(GameSimulationLayer::scrollerSizeFor(1023), 1024);
    EXPECT_EQ(GameSimulationLayer::scrollerSizeFor(0), 512);
    EXPECT_EQ(GameSimulationLayer::scrollerSizeFor(-5), 512);
}

TEST_F(LevelSceneTest, StepOrderPausedFinishedAndAChangeDuringTheWorldTick) {
    Log log;
    RefPtr<RecordingControls> controls = makeRef<RecordingControls>(&log);
    GameSimulationLayer* layer = start("level01", controls.get());
    ASSERT_NE(layer, nullptr);
    // The controls were passed before start, so an empty log shows the build's first step ticked
    // neither them nor the world.
    EXPECT_TRUE(log.empty()) << "the first step ticks neither the world nor the controller";
    // The timer, tickable and proxy are attached after start, so they only see the steps that
    // follow.
    RefPtr<RecordingTimer> clock = makeRef<RecordingTimer>(&log);
    layer->setTimer(clock.get());
    RefPtr<RecordingTickable> tickable = makeRef<RecordingTickable>(&log);
    layer->game()->addTickable(TickableHandle(tickable));
    RefPtr<RecordingProxy> proxy = makeRef<RecordingProxy>(&log);
    layer->camera()->addProxied(proxy.get());

    layer->actualStep(1.0f);
    // One normal step logs, in order, the timer, the world's tickables, the controller (not
    // paused) and the camera.
    EXPECT_EQ(log, (Log{"clock", "world", "controller", "camera"}));

    log.clear();
    // While paused, the log shows no clock and no "world" entry. The controller is ticked with
    // paused set, and the camera still runs.
    EventSystem::fire("PAUSE");
    layer->actualStep(1.0f);
    EXPECT_EQ(log, (Log{"controller(paused)", "camera"})) << "paused: no clock, the world ticks in paused mode";
    // Unpausing here keeps the pause from reaching the parts below.
    EventSystem::fire("UNPAUSE");

    log.clear();
    // A finished level drops only the clock from the step. The flag is reset afterwards so the
    // next part's log starts with "clock" again.
    layer->setLevelFinished(true);
    layer->actualStep(1.0f);
    EXPECT_EQ(log, (Log{"world", "controller", "camera"})) << "the goal reached stops the clock only";
    layer->setLevelFinished(false);

    // A scene change begun inside the world tick stops the step before the controller and camera.
    log.clear();
    // With the query answering true, a scene change is held pending instead of running at once.
    DelayedReplaceSceneCommand::setVideoServiceRunningQuery([] { return true; });
    // Starts level02 from inside the world tick of the running step.
    tickable->onTick = [] { GameSimulationLayer::startLevel("level02", false, ReplaySettings::replaySettingsForGame().get()); };
    layer->actualStep(1.0f);
    // The step stops right after the world tick, so the controller and the camera are skipped, and
    // the old layer is marked finished.
    EXPECT_EQ(log, (Log{"clock", "world"}));
    EXPECT_TRUE(layer->finished());
    log.clear();
    layer->actualStep(1.0f);
    EXPECT_TRUE(log.empty()) << "a finished layer does not step";
    // The recording stops: the change runs.
    tickable->onTick = nullptr;
    DelayedReplaceSceneCommand::setVideoServiceRunningQuery(nullptr);
    // With the query cleared, onEveryplayStopped runs the pending change: nothing stays pending
    // and level02 is the instance.
    GameSimulationLayer::onEveryplayStopped();
    EXPECT_EQ(DelayedReplaceSceneCommand::pending(), nullptr);
    EXPECT_EQ(GameSimulationLayer::instance()->currentLevel(), "level02");
}

TEST_F(LevelSceneTest, LevelEndOverlaysAndMenu) {
    GameSimulationLayer* layer = start("level01");
    ASSERT_NE(layer, nullptr);
    CCScene* scene = director->runningScene();
    // false shows the failed overlay: game state 1, and the overlay is attached to the running
    // scene at z 999.
    layer->showLevelEndMenu(false);
    EXPECT_EQ(layer->gameState(), 1);
    EXPECT_TRUE(layer->levelMenuCreated());
    EXPECT_EQ(layer->levelFailedOverlay()->parent(), scene);
    EXPECT_EQ(layer->levelFailedOverlay()->zOrder(), 999);
    // A second call, this time asking for the finished overlay, changes nothing: the state stays 1
    // and the finish overlay has no parent.
    layer->showLevelEndMenu(true);
    EXPECT_EQ(layer->gameState(), 1) << "one overlay per level";
    EXPECT_EQ(layer->finishHimOverlay()->parent(), nullptr);

    // showMenu moves the game state to 3 and shows a LevelEndMenu2.
    layer->showMenu();
    EXPECT_EQ(layer->gameState(), 3);
    EXPECT_TRUE(LevelEndMenu2::isShowing());
    const size_t children = scene->childrenCount();
    // Even with the state reset to 0, a second showMenu adds no child, so the guard is not the
    // game state alone.
    layer->setGameState(0);
    layer->showMenu();
    EXPECT_EQ(scene->childrenCount(), children) << "no second end menu";

    // A replay run and hidden menus show nothing.
    GameSimulationLayer* second = start("level02");
    ASSERT_NE(second, nullptr);
    // State 5 is the state replayLevel gives a replay run, and it keeps the level-end menu from
    // being created.
    second->setGameState(5);
    second->showLevelEndMenu(true);
    EXPECT_FALSE(second->levelMenuCreated());
    second->setGameState(0);
    // The DONT_SHOW_MENU event also blocks the menu, and the state stays 0.
    EventSystem::fire("DONT_SHOW_MENU");
    second->showLevelEndMenu(true);
    EXPECT_FALSE(second->levelMenuCreated());
    EXPECT_EQ(second->gameState(), 0);
}

TEST_F(LevelSceneTest, RestartKeepsTheLevelDataAndTheEventMemory) {
    GameSimulationLayer* first = start("level01");
    ASSERT_NE(first, nullptr);
    // The reader's pointer is kept so later restarts can be compared by identity.
    LevelDataReader* reader = first->level()->dataReader();
    ASSERT_NE(reader, nullptr);
    EventSystem::fire("SOMETHING_HAPPENED");
    ASSERT_TRUE(EventMemory::instance()->hasEvent("SOMETHING_HAPPENED"));

    // Restarting with false as the second argument reuses the level data and keeps the event
    // memory. With no video query set, the change runs at once: nothing pending, and the director
    // is not paused.
    GameSimulationLayer::restartLevelShowingStartMenu(false, false, ReplaySettings::replaySettingsForGame().get());
    GameSimulationLayer* restarted = GameSimulationLayer::instance();
    ASSERT_NE(restarted, nullptr);
    EXPECT_NE(restarted, first);
    EXPECT_TRUE(first->finished());
    EXPECT_EQ(restarted->currentLevel(), "level01");
    EXPECT_EQ(restarted->level()->dataReader(), reader) << "a restart reuses the level data";
    EXPECT_TRUE(EventMemory::instance()->hasEvent("SOMETHING_HAPPENED")) << "memory survives a restart";
    EXPECT_EQ(DelayedReplaceSceneCommand::pending(), nullptr);
    EXPECT_FALSE(director->isPaused());

    // The world's restart goes the same way.
    restarted->game()->restartLevelInstantly();
    GameSimulationLayer* again = GameSimulationLayer::instance();
    ASSERT_NE(again, restarted);
    EXPECT_EQ(again->level()->dataReader(), reader);

    // Reloading reads the file again; another level empties the memory.
    GameSimulationLayer::restartLevelShowingStartMenu(false, true, ReplaySettings::replaySettingsForGame().get());
    EXPECT_NE(GameSimulationLayer::instance()->level()->dataReader(), reader);
    // Starting a different level clears the event memory.
    GameSimulationLayer::startLevel("level02", false, ReplaySettings::replaySettingsForGame().get());
    EXPECT_EQ(GameSimulationLayer::instance()->currentLevel(), "level02");
    EXPECT_FALSE(EventMemory::instance()->hasEvent("SOMETHING_HAPPENED"));
}

TEST_F(LevelSceneTest, OnePendingSceneChangeAtATime) {
    GameSimulationLayer* first = start("level01");
    ASSERT_NE(first, nullptr);
    bool recording = true;
    // The lambda captures recording by reference, so changing it later changes the answer the
    // scene change sees.
    DelayedReplaceSceneCommand::setVideoServiceRunningQuery([&] { return recording; });

    // While recording, the change is held: the director pauses, and the old layer is finished yet
    // stays the instance until the change runs.
    GameSimulationLayer::startLevel("level02", false, ReplaySettings::replaySettingsForGame().get());
    ASSERT_NE(DelayedReplaceSceneCommand::pending(), nullptr);
    EXPECT_FALSE(GameSimulationLayer::readyToStartNewLevel());
    EXPECT_TRUE(director->isPaused()) << "the scene freezes";
    EXPECT_TRUE(first->finished());
    EXPECT_EQ(GameSimulationLayer::instance(), first);
    // Further requests are dropped while one is pending.
    GameSimulationLayer::startLevel("level01", false, ReplaySettings::replaySettingsForGame().get());
    GameSimulationLayer::showWorldMap();
    GameSimulationLayer::restartLevelShowingStartMenu(false, false, ReplaySettings::replaySettingsForGame().get());
    EXPECT_EQ(DelayedReplaceSceneCommand::pending()->level, "level02");

    // The video service reports the end of recording: the change runs.
    recording = false;
    // The end-of-recording report runs the held change and leaves the director unpaused and
    // animating.
    GameSimulationLayer::onEveryplayStopped();
    EXPECT_EQ(DelayedReplaceSceneCommand::pending(), nullptr);
    ASSERT_NE(GameSimulationLayer::instance(), nullptr);
    EXPECT_EQ(GameSimulationLayer::instance()->currentLevel(), "level02");
    EXPECT_FALSE(director->isPaused());
    EXPECT_TRUE(director->isAnimating());

    // A report that never comes: the wait is given up after the time-out.
    recording = true;
    GameSimulationLayer::startLevel("level01", false, ReplaySettings::replaySettingsForGame().get());
    ASSERT_NE(DelayedReplaceSceneCommand::pending(), nullptr);
    // The loop makes kVideoWaitFrames minus one calls and the change stays pending. The next call,
    // number kVideoWaitFrames, gives up waiting and runs it.
    for (int i = 1; i < DelayedReplaceSceneCommand::kVideoWaitFrames; ++i) DelayedReplaceSceneCommand::frameDrawn();
    EXPECT_NE(DelayedReplaceSceneCommand::pending(), nullptr);
    DelayedReplaceSceneCommand::frameDrawn();
    EXPECT_EQ(DelayedReplaceSceneCommand::pending(), nullptr);
    EXPECT_EQ(GameSimulationLayer::instance()->currentLevel(), "level01");
    EXPECT_FALSE(director->isPaused());

    // A change to a level that does not exist leaves the running level playing.
    recording = false;
    GameSimulationLayer* current = GameSimulationLayer::instance();
    // An unknown level is rejected before anything is held or torn down, so the current layer
    // keeps playing.
    GameSimulationLayer::startLevel("no_such_level", false, ReplaySettings::replaySettingsForGame().get());
    EXPECT_EQ(DelayedReplaceSceneCommand::pending(), nullptr);
    EXPECT_EQ(GameSimulationLayer::instance(), current);
    EXPECT_FALSE(current->finished());
    EXPECT_FALSE(director->isPaused());

    // A replay with gestures runs under a replay controller and marks the run as a replay.
    std::vector<RefPtr<GestureCommand>> gestures;
    // The RefPtr keeps the live controller alive after the replay replaces the class-wide
    // instance.
    RefPtr<GestureControllerBase> liveControls = GestureControllerBase::instance();
    GameSimulationLayer::replayLevel("level01", &gestures, ReplaySettings::replaySettingsForReplay().get());
    EXPECT_EQ(GameSimulationLayer::instance()->gameState(), 5);
    EXPECT_TRUE(GameSimulationLayer::instance()->isReplay());
    EXPECT_TRUE(liveControls->isLocked()) << "live input is locked";
    GestureControllerBase* replayControls = GameSimulationLayer::instance()->defaultController();
    EXPECT_NE(replayControls, liveControls.get());
    EXPECT_EQ(GestureControllerBase::instance(), replayControls);
    EXPECT_FALSE(replayControls->isLocked()) << "the replay's controller runs";
    // The live controller stays locked on its own, while the class-wide lock is released by the
    // replay's first step.
    EXPECT_FALSE(GestureControllerBase::controlsLocked()) << "the first step released the class-wide lock";
}

// Each case lists the expected video, Everyplay and replay flags for one factory.
TEST_F(LevelSceneTest, RunSettingsFactories) {
    struct Case {
        const char* name;
        RefPtr<ReplaySettings> s;
        bool video, everyPlay, replay;
    } cases[] = {
        {"game", ReplaySettings::replaySettingsForGame(), false, false, false},
        {"replay", ReplaySettings::replaySettingsForReplay(), false, false, true},
        {"everyplay", ReplaySettings::replaySettingsForEveryplay(), false, true, true},
        {"intro", ReplaySettings::replaySettingsForIntroVideo(), false, false, false},
        {"map", ReplaySettings::replaySettingsForMap(), false, false, false},
        {"video recording", ReplaySettings::replaySettingsForVideoRecording(), true, false, true},
    };
    // Besides the listed flags, no factory sets restart or audio recording.
    for (const Case& c : cases) {
        EXPECT_EQ(c.s->isRecordingVideo(), c.video) << c.name;
        EXPECT_EQ(c.s->everyPlayEnabled(), c.everyPlay) << c.name;
        EXPECT_EQ(c.s->isReplay(), c.replay) << c.name;
        EXPECT_FALSE(c.s->isRestart()) << c.name;
        EXPECT_FALSE(c.s->isRecordingAudio()) << c.name;
    }
}

TEST_F(LevelSceneTest, PerLevelSetUpAndTeardown) {
    std::set<int> keys = {4, 7};
    // The stored keyboard state compares equal by value to the set that was passed in.
    Initializer::initLevel("level01", &keys);
    ASSERT_NE(Initializer::previousKeyboardState(), nullptr);
    EXPECT_EQ(*Initializer::previousKeyboardState(), keys);
    RefPtr<EventRecorder> recorder = makeRef<EventRecorder>();
    // The listener is registered during the level that is torn down next.
    EventSystem::listen(recorder.get(), "PING");
    // PING is fired once after the teardown and once after a fresh init. Neither reaches the
    // recorder, so the teardown drops listeners and init does not bring them back.
    Initializer::teardownLevel();
    EventSystem::fire("PING");
    Initializer::initLevel("level01", nullptr);
    EventSystem::fire("PING");
    EXPECT_TRUE(recorder->names.empty()) << "listeners of the previous level hear nothing more";
    // Initialising with nullptr leaves no stored keyboard state.
    EXPECT_EQ(Initializer::previousKeyboardState(), nullptr);
    EXPECT_NE(EventSystem::instance(), nullptr);
}

TEST_F(LevelSceneTest, MapTutorialAndIntroScenes) {
    GameSimulationLayer* level = start("level01");
    ASSERT_NE(level, nullptr);

    // The world map: its four children, no level layer left behind, the order loaded once.
    RefPtr<CCScene> map = GameSimulationLayer::sceneWithNewWorldMap();
    ASSERT_NE(map, nullptr);
    std::vector<int> mapZ;
    for (const RefPtr<CCNode>& c : map->children()) mapZ.push_back(c->zOrder());
    // Exactly four children, at z 10, 20, 30 and 40.
    EXPECT_EQ(mapZ, (std::vector<int>{10, 20, 30, 40}));
    EXPECT_EQ(GameSimulationLayer::instance(), nullptr);
    EXPECT_TRUE(level->finished());
    EXPECT_TRUE(director->isAnimating());
    LevelOrder2* order = GameSimulationLayer::levelOrdering();
    ASSERT_NE(order, nullptr) << "the bundle has the world map";
    // A second map build keeps the same ordering pointer.
    GameSimulationLayer::sceneWithNewWorldMap();
    EXPECT_EQ(GameSimulationLayer::levelOrdering(), order) << "a loaded order is not loaded again";

    // The brush tutorial: three children; the following level is built and is the current layer.
    RefPtr<CCScene> tutorial = GameSimulationLayer::sceneWithBrushTutorial("level02");
    ASSERT_NE(tutorial, nullptr);
    EXPECT_EQ(tutorial->childrenCount(), 3u);
    ASSERT_NE(GameSimulationLayer::instance(), nullptr);
    EXPECT_EQ(GameSimulationLayer::instance()->currentLevel(), "level02");
    // Either of the two tutorial-done event names is accepted.
    EXPECT_TRUE(EventMemory::instance()->hasEvent("TUTORIAL_DONE") ||
                EventMemory::instance()->hasEvent("TUTORIAL_DONE_LOCALIZED"));

    // The intro: its level with the intro's controls, the fade layer fading in from black, the
    // ender and the runner (pointing at that ender) in the world, the side bands just under the fade.
    RefPtr<CCScene> intro = GameSimulationLayer::sceneWithIntroVideo(false);
    ASSERT_NE(intro, nullptr);
    ASSERT_NE(GameSimulationLayer::instance(), nullptr);
    EXPECT_EQ(GameSimulationLayer::instance()->currentLevel(), "intro_video");
    EXPECT_NE(dynamic_cast<IntroVideoControls*>(GestureControllerBase::instance()), nullptr);
    ASSERT_NE(IntroRunner::instance(), nullptr);
    ASSERT_NE(IntroRunner::instance()->ender(), nullptr);
    EXPECT_FALSE(IntroRunner::instance()->ender()->menuSpawned());
    ASSERT_NE(FadeController::instance(), nullptr);
    EXPECT_TRUE(FadeController::instance()->fadingIn());
    EXPECT_FALSE(FadeController::instance()->fadingOut());
    // The fade starts fully opaque, compared with gtest's float tolerance.
    EXPECT_FLOAT_EQ(FadeController::instance()->opacity(), 1.0f);
    // bands is reassigned for each IntroFadeLayer child, so the last such child's depth decides
    // the result.
    bool bands = false;
    for (const RefPtr<CCNode>& child : intro->children())
        if (dynamic_cast<IntroFadeLayer*>(child.get())) bands = child->zOrder() == 99998;
    EXPECT_TRUE(bands);
    EXPECT_TRUE(GameSimulationLayer::levelExists(GameSimulationLayer::firstLevelName()));
    // The order's own first level, the first tutorial level, is bundled: the game starts there.
    EXPECT_EQ(GameSimulationLayer::firstLevelName(), "j_tutorial_01");
}

TEST_F(LevelSceneTest, TwoBuildsGiveTheSameShapeIdentifiers) {
    // Collects the hashid of every shape in every construct in order, so equal vectors need the
    // same count and the same order.
    auto identifiers = [](GameSimulationLayer* layer) {
        std::vector<cpHashValue> ids;
        for (const RefPtr<PhysConstruct>& c : layer->game()->constructs())
            for (cpShape* s : c->shapes()) ids.push_back(s->hashid);
        return ids;
    };
    GameSimulationLayer* first = start("level02");
    ASSERT_NE(first, nullptr);
    const std::vector<cpHashValue> before = identifiers(first);
    ASSERT_FALSE(before.empty());
    // Starting the same level again replaces the first build.
    GameSimulationLayer* second = start("level02");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(identifiers(second), before);
}

TEST_F(LevelSceneTest, SceneChangesReadTheLevelBeforeTearingDownAndKeepATutorialName) {
    // A bundle with the game's files and one level file that is not a level.
    const std::filesystem::path bundle =
        std::filesystem::temp_directory_path() / ("zent-flow-bundle-" + std::to_string(::getpid()));
    std::filesystem::remove_all(bundle);
    std::filesystem::create_directories(bundle);
    // Each entry of the real bundle is linked into the temporary directory so every game file
    // stays readable; the broken level file is then added beside them.
    for (const auto& entry : std::filesystem::directory_iterator(Files::bundleDir()))
        std::filesystem::create_symlink(entry.path(), bundle / entry.path().filename());
    { std::ofstream(bundle / "broken.cpd") << "this is not a level"; }
    Files::setBundleDir(bundle);

    GameSimulationLayer* first = start("level01");
    ASSERT_NE(first, nullptr);
    // The plain name and the tutorial form of the broken file must both leave the running level,
    // its world, the pause state, the controls and the event memory as they were.
    for (const char* bad : {"broken", "broken_TUTORIAL"}) {
        GameSimulationLayer::startLevel(bad, false, ReplaySettings::replaySettingsForGame().get());
        EXPECT_EQ(DelayedReplaceSceneCommand::pending(), nullptr) << bad;
        EXPECT_EQ(GameSimulationLayer::instance(), first) << bad << ": the running level goes on";
        EXPECT_FALSE(first->finished()) << bad;
        EXPECT_EQ(GameRunner::instance(), first->game()) << bad << ": its world was not cleaned up";
        EXPECT_FALSE(director->isPaused()) << bad;
        EXPECT_FALSE(GestureControllerBase::controlsLocked()) << bad;
        EXPECT_EQ(EventMemory::instance()->currentLevel(), "level01") << bad << ": the level was not torn down";
        // A direct build of the broken file also returns nullptr without replacing the instance.
        EXPECT_EQ(GameSimulationLayer::sceneWithLevelNamed(bad, true, nullptr, nullptr,
                                                           GameSimulationLayer::LevelEndOperation::None, false,
                                                           nullptr, nullptr, false, nullptr, false),
                  nullptr);
        EXPECT_EQ(GameSimulationLayer::instance(), first);
    }

    // A tutorial scene's name goes through the scene change: the base level in tutorial mode.
    GameSimulationLayer::startLevel("level02_TUTORIAL", false, ReplaySettings::replaySettingsForGame().get());
    GameSimulationLayer* tutorial = GameSimulationLayer::instance();
    ASSERT_NE(tutorial, nullptr);
    EXPECT_NE(tutorial, first);
    EXPECT_EQ(tutorial->currentLevel(), "level02");
    EXPECT_TRUE(tutorial->inTutorialMode());
    EXPECT_EQ(EventMemory::instance()->currentLevel(), "level02_TUTORIAL");

    // The scene and the level are torn down before the temporary bundle the level was read from is
    // removed.
    GameSimulationLayer::cleanupOldScene();
    Initializer::teardownLevel();
    std::filesystem::remove_all(bundle);
}

namespace {
// Saved progress that answers given values and records the mock state it is put in.
class ProgressStub : public SavedStats {
public:
    // Fixed answers: the last played level is level02, and the recent goals read bronze true,
    // silver false, gold true, crown true, as the plain visit expects.
    std::string lastPlayedLevel() override { return "level02"; }
    // Returns what clonedPath gives for savedPath. The test compares the opened parts, not the
    // pointer.
    RefPtr<MapOpeningPath> getPathBeforeLatestUnlocks() override { return savedPath->clonedPath(); }
    std::optional<std::string> currentMapUnlock() override { return unlock; }
    bool bronzeGoalGotRecently() override { return true; }
    bool silverGoalGotRecently() override { return false; }
    bool goldGoalGotRecently() override { return true; }
    bool crownGotRecently() override { return true; }
    // Records the three arguments so the test can see what the map passed on to the progress
    // store.
    void setMockState(MapOpeningPath* path, const std::string& level,
                      const std::map<std::string, std::vector<int>>& finished) override {
        // The comma operator runs the three assignments in order.
        mockPath = path, mockLevel = level, mockFinished = finished;
    }
    RefPtr<MapOpeningPath> savedPath = makeRef<MapOpeningPath>();
    // Holds the unlock the stub reports. The test sets "" first and "M" later.
    std::optional<std::string> unlock;
    RefPtr<MapOpeningPath> mockPath;
    std::string mockLevel;
    std::map<std::string, std::vector<int>> mockFinished;
};

// Returns the scene's first MapDrawingLayer child, or nullptr if there is none.
MapDrawingLayer* mapOf(CCScene* scene) {
    for (const RefPtr<CCNode>& c : scene->children())
        if (auto* map = dynamic_cast<MapDrawingLayer*>(c.get())) return map;
    return nullptr;
}
}  // namespace

TEST_F(LevelSceneTest, WorldMapOpeningArguments) {
    // A stub on the stack is installed as the progress instance; it is uninstalled at the end,
    // before it goes out of scope.
    ProgressStub progress;
    progress.savedPath->openedParts = {"T", "C"};
    progress.unlock = "";  // an empty unlock counts as none
    SavedStats::setInstance(&progress);

    // A plain visit: the saved progress decides.
    RefPtr<CCScene> plain = GameSimulationLayer::sceneWithNewWorldMap();
    ASSERT_NE(plain, nullptr);
    MapDrawingLayer* map = mapOf(plain.get());
    ASSERT_NE(map, nullptr);
    // A reference into the map's opening, valid while plain holds the scene.
    const MapDrawingLayer::Opening& o = map->opening();
    EXPECT_EQ(o.currentLevel, "level02");
    EXPECT_EQ(std::vector<bool>({o.bronzeGot, o.silverGot, o.goldGot, o.crownGot}),
              std::vector<bool>({true, false, true, true}));
    EXPECT_FALSE(o.mockOpen);
    ASSERT_NE(o.currentPath, nullptr);
    EXPECT_EQ(o.currentPath->openedParts, (std::vector<std::string>{"T", "C"}));
    EXPECT_EQ(o.currentUnlock, std::nullopt);
    EXPECT_EQ(o.forcedCameraPath, std::nullopt);
    EXPECT_FALSE(o.isCapturingVideo);
    ASSERT_NE(map->mockState(), nullptr);
    // A plain visit leaves the record's path null.
    EXPECT_EQ(map->mockState()->resertMop, nullptr) << "the record keeps the arguments as given";
    // The recording variant differs from a plain visit by setting isCapturingVideo.
    EXPECT_TRUE(mapOf(GameSimulationLayer::sceneWithNewWorldMapRecording().get())->opening().isCapturingVideo);

    // A non-empty unlock is passed through unchanged.
    progress.unlock = "M";
    EXPECT_EQ(mapOf(GameSimulationLayer::sceneWithNewWorldMap().get())->opening().currentUnlock, "M");

    // A mock opening of a level node, with a path, a camera path and passed levels.
    LevelOrder2* order = GameSimulationLayer::levelOrdering();
    ASSERT_NE(order, nullptr);
    ASSERT_FALSE(order->nodesByID.empty());
    const auto& [nodeID, node] = *order->nodesByID.begin();
    RefPtr<MapOpeningPath> path = makeRef<MapOpeningPath>();
    path->openedParts = {"T"};
    // The passed levels: level01 with the values 1 and 2.
    const GameSimulationLayer::PassedLevels passed = {{"level01", {1, 2}}};
    for (bool withPassed : {false, true}) {
        // Resetting mockPath lets the null check below see only this call's effect.
        progress.mockPath.reset();
        // The arguments are the node id, the path, unlock "S", camera path "cam", draw-all true,
        // the optional passed levels and false.
        RefPtr<CCScene> mock = GameSimulationLayer::sceneWithNewWorldMapWithMockLevelOpen(
            nodeID, path.get(), std::string("S"), std::string("cam"), true,
            withPassed ? std::optional(passed) : std::nullopt, false);
        MapDrawingLayer* mockMap = mapOf(mock.get());
        ASSERT_NE(mockMap, nullptr);
        const MapDrawingLayer::Opening& m = mockMap->opening();
        // A mock opening takes the node's level file, not the stub's last played level, and fixed
        // goals true, true, true, false instead of the stub's answers.
        EXPECT_EQ(m.currentLevel, node->levelFile);
        EXPECT_EQ(std::vector<bool>({m.bronzeGot, m.silverGot, m.goldGot, m.crownGot}),
                  std::vector<bool>({true, true, true, false}));
        // mockOpen is set only when no passed levels are given.
        EXPECT_EQ(m.mockOpen, !withPassed);
        EXPECT_EQ(m.currentPath, path);
        EXPECT_EQ(m.currentUnlock, "S");
        EXPECT_EQ(m.forcedCameraPath, "cam");
        EXPECT_TRUE(m.drawAll);
        MapOpeningState* state = mockMap->mockState();
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(state->resetNodeID, nodeID);
        ASSERT_NE(state->resertMop, nullptr);
        // The record holds a different path object with the same opened parts.
        EXPECT_NE(state->resertMop, path) << "the record keeps a copy of the path";
        EXPECT_EQ(state->resertMop->openedParts, path->openedParts);
        EXPECT_EQ(state->resetCamera, "cam");
        EXPECT_TRUE(state->resetDrawAll);
        EXPECT_EQ(state->resetPassedLevels.has_value(), withPassed);
        // Given passed levels, the map hands the path, the node's level and the passed levels to
        // the progress store's setMockState.
        if (withPassed) {
            EXPECT_EQ(progress.mockPath, path) << "the passed levels become the progress's mock state";
            EXPECT_EQ(progress.mockLevel, node->levelFile);
            EXPECT_EQ(progress.mockFinished, passed);
        } else {
            EXPECT_EQ(progress.mockPath, nullptr);
        }
    }
    // Uninstalled before progress is destroyed, so no dangling instance is left behind.
    SavedStats::setInstance(nullptr);
}
