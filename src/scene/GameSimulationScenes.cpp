// The scene changes of the level scene's class side, and the world-map, brush-tutorial and intro
// scenes.
#include "audio/PositionSensitiveSoundSystem.h"
#include "audio/SoundSettings.h"
#include "scene/DelayedReplaceSceneCommand.h"
#include "core/EventSystem.h"
#include "core/GameRunner.h"
#include "scene/GameSimulationLayer.h"
#include "scene/Initializer.h"
#include "scene/ReplaySettings.h"
#include "framework/CCActionManager.h"
#include "framework/CCDirector.h"
#include "replay/EveryplayIntegration.h"
#include "input/GestureControllerBase.h"
#include "replay/TapOnlyReplayController.h"
#include "level/LevelDataReader.h"
#include "level/LevelOrder2.h"
#include "level/LoadTimer.h"
#include "level/ZentLevelLoader.h"
#include "platform/Log.h"
#include "render/GLHelper.h"
#include "tutorial/BrushTutorial.h"
#include "tutorial/BrushTutorialControls.h"
#include "tutorial/IntroFadeLayer.h"
#include "tutorial/IntroRunner.h"
#include "tutorial/IntroVideoControls.h"
#include "ui/FadeController.h"
#include "progress/SavedStats.h"
#include "worldmap/DrawnMapControls.h"
#include "worldmap/MapDrawingLayer.h"
#include "worldmap/MapOpeningPath.h"
#include "worldmap/MapOpeningState.h"

namespace {

// A request that arrives while a change is pending is dropped; it is logged so that it is not lost
// without a trace.
bool refusedWhilePending(const char* what, const std::string& level) {
    // pending() yields the command that has not been executed yet, or null. The new request is not
    // queued behind it. Only the pending level's name is logged, and the caller must return before
    // it touches any state.
    if (DelayedReplaceSceneCommand* pending = DelayedReplaceSceneCommand::pending()) {
        zlog::info("{} \"{}\" ignored: a change to \"{}\" is pending", what, level, pending->level);
        return true;
    }
    return false;
}

std::set<int> heldKeys() {
    GestureControllerBase* controller = GestureControllerBase::instance();
    // With no gesture controller this gives an empty set, so every caller can pass the address of
    // the result as a keyboard state.
    return controller ? controller->keysDown() : std::set<int>();
}

LevelDataReader* currentDataReader() {
    // Walks from layer to level loader to data reader and yields null at the first missing link.
    // Callers then hand startLevel a null reader.
    GameSimulationLayer* layer = GameSimulationLayer::instance();
    ZentLevelLoader* loader = layer ? layer->level() : nullptr;
    return loader ? loader->dataReader() : nullptr;
}

// The loader of a data level (map, tutorial), or null (logged) when the level is missing.
RefPtr<ZentLevelLoader> dataLevelLoader(const std::string& name) {
    return GameSimulationLayer::levelLoaderFor(name, nullptr, nullptr, false);
}

// The common start of the map and tutorial builds: the old level is stopped and torn down, the data
// level initialised.
void stopOldSceneForDataLevel(const std::string& dataLevel) {
    // The run is stopped and the animation halted before any cleanup. teardownLevel precedes
    // initLevel, which re-initialises the per-level state torn down here. initLevel gets a null
    // keyboard state, so previousKeyboardState is null afterwards.
    if (GameRunner* old = GameRunner::unsafeInstance()) old->stopCurrentRun();
    CCDirector::sharedDirector()->stopAnimation();
    GestureControllerBase::lockControls();
    GameSimulationLayer::cleanupOldScene();
    Initializer::teardownLevel();
    Initializer::initLevel(dataLevel, nullptr);
    // Map mode is applied only when a position-sensitive sound system exists.
    if (PositionSensitiveSoundSystem* sounds = PositionSensitiveSoundSystem::instance()) sounds->setMapMode();
}

// The world map asked for in place of the current scene, recorded as video or not.
void requestWorldMap(bool recordVideo) {
    // The name logged is the map's data level. A refused request neither stops recording nor
    // creates a command.
    if (refusedWhilePending("world map", "mock_world_map")) return;
    EveryplayIntegration::stopRecording();
    // The flags are set on the command after create. If it is still pending after
    // executeUnlessVideoServiceRuns, onEveryplayStopped executes it later.
    RefPtr<DelayedReplaceSceneCommand> command = DelayedReplaceSceneCommand::create();
    command->showMap = true;
    command->replaySettings = ReplaySettings::replaySettingsForMap();
    // The recording flag is set on the settings object the command now holds, after they are
    // stored in it.
    if (recordVideo) command->replaySettings->setIsRecordingVideo(true);
    DelayedReplaceSceneCommand::executeUnlessVideoServiceRuns();
}

// Map and both tutorials share this start sequence. LEVEL_LOADED and TUTORIAL_LOADED are fired for
// either kind, display stats go off before GAME_STARTED, and FADE_IN is fired last.
void fireSceneStartEvents() {
    EventSystem::fire("LEVEL_LOADED");
    EventSystem::fire("TUTORIAL_LOADED");
    CCDirector::sharedDirector()->setDisplayStats(false);
    EventSystem::fire("GAME_STARTED");
    EventSystem::fire("FADE_IN");
}

}  // namespace

// ---- scene changes -----------------------------------------------------------------------------------

bool GameSimulationLayer::readyToStartNewLevel() { return DelayedReplaceSceneCommand::pending() == nullptr; }

bool GameSimulationLayer::startLevel(const std::string& level, bool showStartMenu, ReplaySettings* settings) {
    // The keys held now go into a local set. The full overload copies that set by value into the
    // command, so the pointer need not outlive the call.
    std::set<int> keys = heldKeys();
    return startLevel(level, true, nullptr, nullptr, LevelEndOperation::ShowLevelEndMenuWin, showStartMenu, &keys, nullptr,
                      settings);
}

void GameSimulationLayer::startLevel(const std::string& level, bool showHud, GestureControllerBase* controls,
                                     Ref* levelEndDelegate, LevelEndOperation onLevelEnd, bool showStartMenu,
                                     const std::set<int>* keyboardState, ReplaySettings* settings) {
    // Forwards with a null data reader and drops the overload's result.
    startLevel(level, showHud, controls, levelEndDelegate, onLevelEnd, showStartMenu, keyboardState, nullptr, settings);
}

bool GameSimulationLayer::startLevel(const std::string& level, bool, GestureControllerBase* controls,
                                     Ref* levelEndDelegate, LevelEndOperation onLevelEnd, bool showStartMenu,
                                     const std::set<int>* keyboardState, LevelDataReader* levelDataReader,
                                     ReplaySettings* settings) {
    // Returns false when another change is already pending. Otherwise it returns whatever the new
    // command's refused() reports after executeUnlessVideoServiceRuns.
    if (refusedWhilePending("level start", level)) return false;
    EveryplayIntegration::stopRecording();
    RefPtr<DelayedReplaceSceneCommand> command = DelayedReplaceSceneCommand::create();
    command->level = level;
    // The command's HUD flag is set to true in every case, whatever the caller passes.
    command->showHud = true;
    command->controls = controls;
    command->delegate = levelEndDelegate;
    command->onLevelEnd = onLevelEnd;
    command->startMenu = showStartMenu;
    // A null keyboard state leaves the command's key set untouched. A non-null one is copied, not
    // referenced.
    if (keyboardState) command->keyboardState = *keyboardState;
    command->ldr = levelDataReader;
    command->replaySettings = settings;
    DelayedReplaceSceneCommand::executeUnlessVideoServiceRuns();
    return !command->refused();
}

void GameSimulationLayer::restartLevelShowingStartMenu(bool showStartMenu, bool reloadingLevel, ReplaySettings* settings) {
    // Restarts whichever level the current layer runs. With no layer the name is empty, and the
    // empty name is only caught after the pending check, so a pending change takes precedence in
    // the log.
    GameSimulationLayer* layer = instance();
    const std::string level = layer ? layer->currentLevel() : std::string();
    if (refusedWhilePending("restart of", level)) return;
    if (level.empty()) {
        zlog::error("restart requested without a current level");
        return;
    }
    // The caller's settings are used if given, else fresh game settings. The RefPtr keeps them
    // alive through startLevel. Marking them as a restart also marks the caller's object, since it
    // is the same object.
    RefPtr<ReplaySettings> kept(settings ? settings : ReplaySettings::replaySettingsForGame().get());
    kept->setIsRestart(true);
    std::set<int> keys = heldKeys();
    // With reloadingLevel false the running level's data reader is handed on to the new start.
    // With true, null is passed and the command carries no reader.
    RefPtr<LevelDataReader> reader(reloadingLevel ? nullptr : currentDataReader());
    startLevel(level, true, nullptr, nullptr, LevelEndOperation::ShowLevelEndMenuWin, showStartMenu, &keys, reader.get(),
               kept.get());
}

void GameSimulationLayer::replayLevel(const std::string& level, const std::vector<RefPtr<GestureCommand>>* gestures,
                                      ReplaySettings* settings) {
    if (refusedWhilePending("replay of", level)) return;
    if (GestureControllerBase* controller = GestureControllerBase::instance()) controller->setIsLocked(true);
    RefPtr<GestureControllerBase> controls;
    // Without a gesture list, controls stays null and startLevel receives null controls.
    if (gestures) controls = TapOnlyReplayController::initWithGestures(*gestures, settings);
    GameSimulationLayer* layer = instance();
    // The data reader is reused only when the replay is of the level now running. Replaying any
    // other name passes null.
    RefPtr<LevelDataReader> reader(layer && layer->currentLevel() == level ? currentDataReader() : nullptr);
    std::set<int> keys = heldKeys();
    // The old record is kept before the request and forgotten again if the request is refused, so
    // each keep is matched by either a replay run or a forget.
    keepOldRecordForReplayOf(level);
    // A refused replay leaves the running level as it was: not a replay run.
    if (!startLevel(level, true, controls.get(), nullptr, LevelEndOperation::ShowLevelEndMenu, false, &keys, reader.get(),
                    settings)) {
        forgetKeptOldRecord();
        return;
    }
    // The replay state is set on whatever layer instance() returns after a successful request.
    if (GameSimulationLayer* current = instance()) current->setGameState(kStateReplay);
}

void GameSimulationLayer::showWorldMap() { requestWorldMap(false); }

void GameSimulationLayer::showMapAndRecord() { requestWorldMap(true); }

void GameSimulationLayer::showBrushTutorial(const std::string& level) {
    // level is the level that follows the tutorial. sceneWithBrushTutorial later picks the
    // tutorial data from it.
    if (refusedWhilePending("brush tutorial before", level)) return;
    EveryplayIntegration::stopRecording();
    RefPtr<DelayedReplaceSceneCommand> command = DelayedReplaceSceneCommand::create();
    command->showTutorial = true;
    command->level = level;
    DelayedReplaceSceneCommand::executeUnlessVideoServiceRuns();
}

// Unlike the other changes this one happens at once and makes no pending check. The director is
// paused, the current layer marked finished and all actions removed before the intro scene is
// built.
void GameSimulationLayer::showIntroVideo(bool recordVideo) {
    CCDirector* director = CCDirector::sharedDirector();
    director->pause();
    if (GameSimulationLayer* layer = instance()) layer->setFinished(true);
    if (CCActionManager* actions = director->actionManager()) actions->removeAllActions();
    RefPtr<CCScene> scene = sceneWithIntroVideo(recordVideo);
    // A null scene leaves the current scene in place. replaceScene is used when a scene is already
    // running, and runWithScene at start-up when none is. The director is resumed in either case.
    if (scene) {
        if (director->runningScene()) director->replaceScene(scene);
        else director->runWithScene(scene);
    }
    director->resume();
    director->startAnimation();
}

void GameSimulationLayer::onEveryplayStarted() {}

void GameSimulationLayer::onEveryplayStopped() {
    // Once recording stops, the change still pending, if there is one, is executed.
    if (DelayedReplaceSceneCommand* pending = DelayedReplaceSceneCommand::pending()) pending->execute();
}

// ---- world map ---------------------------------------------------------------------------------------

RefPtr<CCScene> GameSimulationLayer::sceneWithNewWorldMap() { return sceneWithNewWorldMapWithMockLevelOpen(std::nullopt); }

RefPtr<CCScene> GameSimulationLayer::sceneWithNewWorldMapRecording() {
    // The same as the plain map with captureVideo set to true. All other arguments take their
    // empty defaults.
    return sceneWithNewWorldMapWithMockLevelOpen(std::nullopt, nullptr, std::nullopt, std::nullopt, false, std::nullopt, true);
}

RefPtr<CCScene> GameSimulationLayer::sceneWithNewWorldMapWithMockLevelOpen(const std::optional<std::string>& mockLevelNode) {
    // No path, unlock, camera path or passed levels, and drawAllLevelSpecifics is false.
    return sceneWithNewWorldMapWithMockLevelOpen(mockLevelNode, nullptr, std::nullopt, std::nullopt, false);
}

RefPtr<CCScene> GameSimulationLayer::sceneWithNewWorldMapWithMockLevelOpen(
    const std::optional<std::string>& mockLevelNode, MapOpeningPath* currentMapPath,
    const std::optional<std::string>& latestUnlock, const std::optional<std::string>& cameraPath,
    bool drawAllLevelSpecifics, const std::optional<PassedLevels>& passedLevels, bool captureVideo) {
    // Builds the world-map scene. The level order is loaded if still missing, and the opening
    // state records the arguments as given. A missing path and unlock are filled from saved
    // progress, the old scene is torn down, and controls, map, menu and fade layers are stacked
    // with one timer step each.
    GLHelper::mapMode();
    LoadTimer* timer = LoadTimer::instance();
    timer->startGroup("GSL map");
    timer->startLoadingOf("SWNWM Start map");
    RefPtr<CCScene> scene = CCScene::node();
    timer->startLoadingOf("SWNWM level order");
    // The level ordering is loaded only when none is present yet.
    if (!levelOrdering()) loadLevelOrdering();
    timer->startLoadingOf("Start map");
    SavedStats* stats = SavedStats::instance();
    // Without saved stats, nothing is read from progress: the path is a new empty one, there is no
    // unlock, and the non-mock branch leaves args at their defaults.
    if (stats) stats->noteMapStart(std::string());

    // The arguments as given, then the missing ones from the saved progress.
    timer->startLoadingOf("SWNWM mos");
    RefPtr<MapOpeningState> opening = makeRef<MapOpeningState>();
    opening->setResetNodeID(mockLevelNode);
    opening->setResertMop(currentMapPath ? currentMapPath->clonedPath().get() : nullptr);
    opening->setResetUnlock(latestUnlock);
    opening->setResetCamera(cameraPath);
    opening->setResetDrawAll(drawAllLevelSpecifics);
    opening->setResetPassedLevels(passedLevels);
    RefPtr<MapOpeningPath> path(currentMapPath);
    // Path priority is the argument first, then the saved path before the latest unlocks, then a
    // new empty path when no stats exist.
    if (!path) path = stats ? stats->getPathBeforeLatestUnlocks() : makeRef<MapOpeningPath>();
    std::optional<std::string> unlock = latestUnlock;
    if (!unlock && stats) unlock = stats->currentMapUnlock();
    // An empty unlock name counts as no unlock, whether it came from the argument or from the
    // saved stats.
    if (unlock && unlock->empty()) unlock.reset();

    timer->startLoadingOf("SWNWM stop old run");
    // The old run is stopped only after the arguments and saved progress have been read. The new
    // scene stays hidden until every layer is added.
    stopOldSceneForDataLevel("mock_world_map");
    scene->setVisible(false);
    timer->startLoadingOf("SWNWM map oll");
    RefPtr<ZentLevelLoader> loader = dataLevelLoader("mock_world_map");
    cleanupOldScene();
    RefPtr<FadeController> fade = FadeController::initNormal();
    RefPtr<DrawnMapControls> controls = DrawnMapControls::node();

    MapDrawingLayer::Opening args;
    // In the mock branch the bronze, silver and gold goals are shown as got and the crown is not,
    // whatever the saved stats hold. mockOpen is true only when no passed levels were given.
    if (mockLevelNode) {
        // The level file of the mock node.
        if (LevelOrder2* order = LevelOrder2::instance()) {
            auto node = order->nodesByID.find(*mockLevelNode);
            if (node != order->nodesByID.end() && node->second) args.currentLevel = node->second->levelFile;
        }
        // A node missing from the level order leaves currentLevel empty. The map is still built
        // and the error is only logged.
        if (args.currentLevel.empty()) zlog::error("world map: no level node \"{}\" in the level order", *mockLevelNode);
        // Only with passed levels and existing stats are the saved stats put into a mock state for
        // this path and level.
        if (passedLevels && stats) stats->setMockState(path.get(), args.currentLevel, *passedLevels);
        args.bronzeGot = args.silverGot = args.goldGot = true;
        args.crownGot = false;
        args.mockOpen = !passedLevels;
        args.forcedCameraPath = cameraPath;
    } else if (stats) {
        args.currentLevel = stats->lastPlayedLevel();
        args.bronzeGot = stats->bronzeGoalGotRecently();
        args.silverGot = stats->silverGoalGotRecently();
        args.goldGot = stats->goldGoalGotRecently();
        args.crownGot = stats->crownGotRecently();
    }
    args.currentPath = path;
    args.currentUnlock = unlock;
    args.drawAll = drawAllLevelSpecifics;
    args.mockMapState = opening;
    args.isCapturingVideo = captureVideo;
    timer->startLoadingOf("SWNWM MDL");
    RefPtr<MapDrawingLayer> map = MapDrawingLayer::initWithLevelLoader(loader.get(), controls.get(), fade.get(), args);
    timer->startLoadingOf("SWNWM video capturing");
    timer->startLoadingOf("SWNWM events and layers");
    // Z-orders 10, 20, 30 and 40 put the controls at the back, then the map, then its menu if it
    // has one, with the fade layer on top.
    scene->addChild(controls.get(), 10);
    scene->addChild(map.get(), 20);
    if (CCNode* menu = map->menuWidget()) scene->addChild(menu, 30);
    scene->addChild(fade.get(), 40);
    fireSceneStartEvents();
    timer->startLoadingOf("SWNWM start anim");
    // The animation stopped in stopOldSceneForDataLevel is restarted before the scene is made
    // visible.
    CCDirector::sharedDirector()->startAnimation();
    scene->setVisible(true);
    timer->startLoadingOf("End map");
    timer->stopGroup("GSL map");
    return scene;
}

// ---- brush tutorial -------------------------------------------------------------------------------------

RefPtr<CCScene> GameSimulationLayer::sceneWithBrushTutorial(const std::string& level) {
    // Only j_tutorial_01 selects the first tutorial's data level and background. Every other level
    // uses brush_tutorial2.
    const bool firstTutorial = level == "j_tutorial_01";
    const std::string dataLevel = firstTutorial ? "brush_tutorial" : "brush_tutorial2";
    GLHelper::mapMode();
    RefPtr<CCScene> scene = CCScene::node();
    LoadTimer::instance()->startLoadingOf("SWNWM init map");
    stopOldSceneForDataLevel(dataLevel);
    scene->setVisible(false);
    RefPtr<ZentLevelLoader> loader = dataLevelLoader(dataLevel);
    cleanupOldScene();
    // Background, tutorial and controls all use z-order 0, so the order in which they are added
    // sets their drawing order. The tutorial also keeps a pointer to the background.
    RefPtr<BTBackground> background = BTBackground::init(firstTutorial);
    RefPtr<BrushTutorial> tutorial = BrushTutorial::initWithLevelLoader(loader.get(), firstTutorial);
    scene->addChild(background.get(), 0);
    scene->addChild(tutorial.get(), 0);
    tutorial->setBackground(background.get());
    scene->addChild(BrushTutorialControls::node().get(), 0);
    fireSceneStartEvents();
    CCDirector::sharedDirector()->startAnimation();
    scene->setVisible(true);
    // The level that follows is built now; the tutorial shows it when it ends.
    RefPtr<CCScene> next = sceneWithLevelNamed(level, true, nullptr, nullptr, LevelEndOperation::ShowLevelEndMenuWin,
                                               false, nullptr, nullptr, false, nullptr, true);
    // The tutorial holds the next scene until it ends. The next level's scene is built after this
    // scene is made visible.
    tutorial->setNextScene(next.get());
    return scene;
}

// ---- intro -------------------------------------------------------------------------------------------------

RefPtr<CCScene> GameSimulationLayer::sceneWithIntroVideo(bool recordVideo) {
    LoadTimer* timer = LoadTimer::instance();
    timer->startGroup("GSL intro");
    timer->startLoadingOf("Intro start");
    // When intro_video is missing the timer group is closed on this path too. Every return path of
    // this method stops the group it started.
    if (!levelExists("intro_video")) {
        // Without the intro run, start-up goes straight to the first level.
        timer->stopGroup("GSL intro");
        const std::string first = firstLevelName();
        zlog::info("no intro run in the bundle: starting \"{}\"", first);
        return sceneWithLevelNamed(first, true, nullptr, nullptr, LevelEndOperation::ShowLevelEndMenuWin, false, nullptr,
                                   nullptr, false, ReplaySettings::replaySettingsForGame().get(), false);
    }
    RefPtr<IntroVideoControls> controls = IntroVideoControls::node();
    RefPtr<ReplaySettings> settings = ReplaySettings::replaySettingsForIntroVideo();
    // The recording flag comes from the caller. The intro's settings are otherwise those of
    // replaySettingsForIntroVideo.
    settings->setIsRecordingVideo(recordVideo);
    RefPtr<CCScene> scene = sceneWithLevelNamed("intro_video", false, controls.get(), nullptr, LevelEndOperation::None,
                                                false, nullptr, nullptr, true, settings.get(), false);
    // A level scene of null is passed up as null, and showIntroVideo then leaves the current scene
    // in place.
    if (!scene) {
        timer->stopGroup("GSL intro");
        return nullptr;
    }
    // The fade starts fully opaque and fading in, with a fade timer of 2.0 and the loading text
    // hidden. This happens only if a fade controller exists.
    if (FadeController* fade = FadeController::instance()) {
        fade->setFadingIn(true);
        fade->setFadingOut(false);
        fade->setFadeTimer(2.0f);
        fade->setOpacity(1.0f);
        fade->hideLoadingText(true);
    }
    // The ender is added before the runner and then handed to it. Both tick only if a game runner
    // exists; otherwise the intro gets neither.
    if (GameRunner* world = GameRunner::instance()) {
        RefPtr<IntroEnder> ender = makeRef<IntroEnder>();
        world->addTickable(TickableHandle(ender));
        RefPtr<IntroRunner> runner = makeRef<IntroRunner>();
        runner->setEnder(ender.get());
        world->addTickable(TickableHandle(runner));
    }
    timer->startLoadingOf("intro end");
    timer->stopGroup("GSL intro");
    // The intro fade layer is added last, at z-order 99998, above any child with a lower z-order.
    scene->addChild(IntroFadeLayer::node().get(), 99998);
    return scene;
}
