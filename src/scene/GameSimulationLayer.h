#pragma once
// The root layer of every playable level, and on its class side the factory of every scene and the
// single pending scene change.
//
// The instance is the world's drawing delegate: it places the sprites of the constructs the world
// adds. Each drawn frame the scheduler calls step(), which advances the level clock, the world, the
// controller and the camera, in that order (actualStep). The layer also runs the end of a level: the
// success or failure overlay, the end menu, and boss levels fading back to the world map.
//
// The class side builds the level scene in one call (sceneWithLevelNamed): it stops the previous run,
// tears down and re-initialises the per-level singletons, makes the loader, camera, world, layers,
// HUD and overlays, attaches them at fixed depths and runs the first step before the scene is shown.
// Every change of scene during play goes through one pending DelayedReplaceSceneCommand.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/EventListener.h"
#include "core/LevelSceneDelegate.h"
#include "core/RendererDelegate.h"
#include "framework/CCLayer.h"
#include "framework/CCScene.h"
#include "platform/Ref.h"
#include "render/PrallaxScroller.h"

class GameRunner;
class GestureControllerBase;
class GestureCommand;
class LevelDataReader;
class LevelTimer;
class PanCamera;
class ReplaySettings;
class ZentLevelLoader;
class FinishHimOverlay;
class LevelFailedOverlay;
class LevelEndMenu2;
class LevelOrder2;
class MapOpeningPath;

class GameSimulationLayer : public CCLayer, public RendererDelegate, public EventListener, public LevelSceneDelegate {
public:
    // The depth bands of the level's geometry: band i is drawn at this z in the scroller.
    static constexpr int kDepthBands[12] = {-50, -100, -250, -800, -1500, -2000, -3500, -5500, -7500, -8500, -9500, -10000};
    // The level-end operations a level start hands over.
    enum class LevelEndOperation { None, ShowLevelEndMenuWin, ShowLevelEndMenu };

    // ---- scene builders ----
    // Null (logged) when the level cannot be loaded; nothing has been torn down then.
    static RefPtr<CCScene> sceneWithLevelNamed(const std::string& levelName, bool showHud, GestureControllerBase* controls,
                                               Ref* levelEndDelegate, LevelEndOperation onLevelEnd, bool showStartMenu,
                                               const std::set<int>* keyboardState, LevelDataReader* levelDataReader,
                                               bool videoMode, ReplaySettings* replaySettings, bool tutorialDone);
    static RefPtr<CCScene> sceneWithLevelNamed(const std::string& levelName, bool showHud, GestureControllerBase* controls,
                                               Ref* levelEndDelegate, LevelEndOperation onLevelEnd, bool showStartMenu,
                                               const std::set<int>* keyboardState, LevelDataReader* levelDataReader,
                                               bool videoMode, ReplaySettings* replaySettings) {
        return sceneWithLevelNamed(levelName, showHud, controls, levelEndDelegate, onLevelEnd, showStartMenu,
                                   keyboardState, levelDataReader, videoMode, replaySettings, false);
    }
    static RefPtr<CCScene> sceneWithLevelNamed(const std::string& levelName, bool showHud, GestureControllerBase* controls,
                                               Ref* levelEndDelegate, LevelEndOperation onLevelEnd, bool showStartMenu,
                                               const std::set<int>* keyboardState, LevelDataReader* levelDataReader,
                                               ReplaySettings* replaySettings) {
        return sceneWithLevelNamed(levelName, showHud, controls, levelEndDelegate, onLevelEnd, showStartMenu,
                                   keyboardState, levelDataReader, false, replaySettings, false);
    }
    static RefPtr<CCScene> sceneWithIntroVideo(bool recordVideo);
    static RefPtr<CCScene> sceneWithBrushTutorial(const std::string& level);
    static RefPtr<CCScene> sceneWithNewWorldMap();
    static RefPtr<CCScene> sceneWithNewWorldMapRecording();
    static RefPtr<CCScene> sceneWithNewWorldMapWithMockLevelOpen(const std::optional<std::string>& mockLevelNode);
    // The world map opened on a mock level node, along an opening path, with a latest unlock, a
    // forced camera path, every level's details, a mock progress of passed levels (level name -> goal
    // colours met) and video capture; missing path and unlock come from the saved progress.
    using PassedLevels = std::map<std::string, std::vector<int>>;
    static RefPtr<CCScene> sceneWithNewWorldMapWithMockLevelOpen(const std::optional<std::string>& mockLevelNode,
                                                                 MapOpeningPath* currentMapPath,
                                                                 const std::optional<std::string>& latestUnlock,
                                                                 const std::optional<std::string>& cameraPath,
                                                                 bool drawAllLevelSpecifics,
                                                                 const std::optional<PassedLevels>& passedLevels,
                                                                 bool captureVideo);
    static RefPtr<CCScene> sceneWithNewWorldMapWithMockLevelOpen(const std::optional<std::string>& mockLevelNode,
                                                                 MapOpeningPath* currentMapPath,
                                                                 const std::optional<std::string>& latestUnlock,
                                                                 const std::optional<std::string>& cameraPath,
                                                                 bool drawAllLevelSpecifics) {
        return sceneWithNewWorldMapWithMockLevelOpen(mockLevelNode, currentMapPath, latestUnlock, cameraPath,
                                                     drawAllLevelSpecifics, std::nullopt, false);
    }
    // The level a start-up without a named level plays: the first of the level order, or the first
    // bundled level when there is no order.
    static std::string firstLevelName();

    // The level the start-up plays instead of the intro (empty: the intro).
    static const std::string& directStartLevel();
    static void setDirectStartLevel(const std::string& level);

    // ---- the current layer and the level order ----
    static GameSimulationLayer* instance();
    static GameSimulationLayer* unsafeInstance() { return instance(); }
    static LevelOrder2* levelOrdering();
    static void setLevelOrdering(LevelOrder2* order);
    static void loadLevelOrdering();
    // Finishes and cleans up the current layer and clears the registration.
    static void cleanupOldScene();
    // The window changed size: the running level's camera measures the screen again and places
    // the view around its centre (the sky fits itself at its next draw).
    static void screenSizeChanged();
    // The staged loader of a level: with the given data (a restart reuses it) or reading the level
    // file. Null, logged, when the level cannot be read.
    static RefPtr<ZentLevelLoader> levelLoaderFor(const std::string& name, LevelDataReader* reader,
                                                  const std::set<int>* keys, bool videoMode);
    // The scroller's size for a world size: whole 512-point blocks, always larger than the world.
    static double scrollerSizeFor(double worldSize);
    // YES when the level's data file can be found in the bundle.
    static bool levelExists(const std::string& levelName);
    // The level's name without the "_TUTORIAL" suffix of a tutorial scene.
    static std::string baseLevelName(const std::string& levelName);
    // The data of the level a scene change is asked for (the base name's file), read before anything
    // of the running scene is torn down; null, logged, when the file is missing or unreadable.
    static RefPtr<LevelDataReader> readLevelData(const std::string& levelName);

    // ---- scene changes (one pending change at a time) ----
    static bool readyToStartNewLevel();
    // NO when the change is refused, as below.
    static bool startLevel(const std::string& level, bool showStartMenu, ReplaySettings* settings);
    static void startLevel(const std::string& level, bool showHud, GestureControllerBase* controls, Ref* levelEndDelegate,
                           LevelEndOperation onLevelEnd, bool showStartMenu, const std::set<int>* keyboardState,
                           ReplaySettings* settings);
    // NO when the change is refused: another change is pending, or the level cannot be read.
    static bool startLevel(const std::string& level, bool showHud, GestureControllerBase* controls, Ref* levelEndDelegate,
                           LevelEndOperation onLevelEnd, bool showStartMenu, const std::set<int>* keyboardState,
                           LevelDataReader* levelDataReader, ReplaySettings* settings);
    static void restartLevelShowingStartMenu(bool showStartMenu, bool reloadingLevel, ReplaySettings* settings);
    static void replayLevel(const std::string& level, const std::vector<RefPtr<GestureCommand>>* gestures,
                            ReplaySettings* settings);
    static void showWorldMap();
    static void showMapAndRecord();
    static void showBrushTutorial(const std::string& level);
    static void showIntroVideo(bool recordVideo);
    static void onEveryplayStarted();
    static void onEveryplayStopped();

    // ---- instance ----
    GameSimulationLayer(PanCamera* camera, GestureControllerBase* controller, bool isTutorial);
    ~GameSimulationLayer() override;
    void postInit();
    void startWithZentLevelLoader(ZentLevelLoader* loader, CCNode* levelLayer);

    // Scheduled every frame; calls actualStep.
    void step(float dt);
    // One level step (the time given is not used: the world's fixed step is).
    void actualStep(float dt);
    void showLevelEndMenu(bool success) override;
    void showLevelEndMenuWin() { showLevelEndMenu(true); }
    void showLevelEndMenu() { showLevelEndMenu(false); }
    void showMenu();
    RefPtr<LevelEndMenu2> createLevelEndMenu(bool unused);
    void showWorldMap(Ref* sender);
    void doShowMap(Ref* data);

    void notifyEvent(const std::string& eventName, Ref* triggerer, const EventPayload& event) override;
    void cleanup() override;

    // RendererDelegate.
    void onConstructAdded(PhysConstruct* construct) override;
    void onConstructRemoved(PhysConstruct* construct) override;
    void onEntityAdded(Entity* entity) override;
    void onEntityRemoved(Entity* entity) override;
    CCNode* layer() override { return this; }

    // LevelSceneDelegate.
    std::string currentLevel() override { return currentLevel_; }
    bool runningWithRecordedGestures() override { return runningWithRecordedGestures_; }
    void restartLevelShowingStartMenu(bool showStartMenu, bool reloadingLevel) override;
    void redrawLoadingScreen() override;

    void setCurrentLevel(const std::string& level) { currentLevel_ = level; }
    GestureControllerBase* defaultController() const { return defaultController_.get(); }
    GameRunner* game() const { return game_.get(); }
    ZentLevelLoader* level() const { return level_.get(); }
    PanCamera* camera() const { return camera_.get(); }
    LevelTimer* timer() const { return timer_.get(); }
    void setTimer(LevelTimer* timer);
    bool isPaused() const { return isPaused_; }
    void setIsPaused(bool p) { isPaused_ = p; }
    bool finished() const { return finished_; }
    void setFinished(bool f) { finished_ = f; }
    bool inTutorialMode() const { return inTutorialMode_; }
    void setRunningWithRecordedGestures(bool r) { runningWithRecordedGestures_ = r; }
    bool firstTickDone() const { return firstTickDone_; }
    bool levelFinished() const { return levelFinished_; }
    void setLevelFinished(bool f) { levelFinished_ = f; }
    // The scroller of this layer's scene.
    PrallaxScroller* parallaxScroller() const { return rootLayer_.get(); }
    void setParallaxScroller(PrallaxScroller* scroller);
    // The scrolling root layer of the running level scene, where constructs add nodes of their own
    // (skeletons); null while no level scene runs.
    static CCNode* rootLayer() { return rootLayerRef().get(); }
    static void setRootLayer(CCNode* layer) { rootLayerRef() = layer; }
    bool levelMenuCreated() const { return levelMenuCreated_; }
    // What the level shows past its play, as gameState() tells it.
    enum GameState : int32_t {
        kStatePlaying = 0,        // the run goes on
        kStateFailedOverlay = 1,  // the failure overlay is up
        kStateFinishOverlay = 2,  // the finish overlay is up
        kStateEndMenu = 3,        // the level-end menu is up, or the way to the map has begun
        kStateReplay = 5,         // the run is watched again ("Watch replay")
    };
    int32_t gameState() const { return gameState_; }
    void setGameState(int32_t s) { gameState_ = s; }
    const std::string& uniqueName() const { return uniqueName_; }
    bool isReplay() const { return isReplay_; }
    void setIsReplay(bool r) { isReplay_ = r; }
    bool menusHidden() const { return menusHidden_; }
    FinishHimOverlay* finishHimOverlay() const { return finishHimOverlay_.get(); }
    LevelFailedOverlay* levelFailedOverlay() const { return levelFailedOverlay_.get(); }

private:
    // The old local best the level-end menu of the run showed, kept for the replay of that run
    // (`level`): the replay's start would forget it, and its menu show the run's own time instead.
    static void keepOldRecordForReplayOf(const std::string& level);
    static void forgetKeptOldRecord();
    // Notes the start of this layer's run with the saved progress.
    void noteRunStart();
    static WeakRef<CCNode>& rootLayerRef() {
        static WeakRef<CCNode> layer;
        return layer;
    }
    std::string currentLevel_;
    RefPtr<GestureControllerBase> defaultController_;
    RefPtr<GameRunner> game_;
    RefPtr<ZentLevelLoader> level_;
    RefPtr<PanCamera> camera_;
    RefPtr<LevelTimer> timer_;
    bool isPaused_ = false;
    bool finished_ = false;
    bool inTutorialMode_ = false;
    bool runningWithRecordedGestures_ = false;
    bool firstTickDone_ = false;
    bool levelFinished_ = false;
    WeakRef<PrallaxScroller> rootLayer_;
    bool levelMenuCreated_ = false;
    int32_t gameState_ = kStatePlaying;
    std::string uniqueName_;
    bool isReplay_ = false;
    bool menusHidden_ = false;
    bool cleanedUp_ = false;
    RefPtr<FinishHimOverlay> finishHimOverlay_;
    RefPtr<LevelFailedOverlay> levelFailedOverlay_;
};
