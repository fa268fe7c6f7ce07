/*
 * Starts the game in two stages and answers the platform's orientation and video-service
 * callbacks. The start waits for two events that may arrive in either order: the director's
 * projection reshape and the end of authentication. Whichever arrives second calls actuallyStart,
 * which runs the loading scene once and restarts the display loop. The loading scene then calls
 * actuallyStart2, which initializes the game, picks the first scene and sets the shared
 * start-finished flag that shouldAutorotate reads. The most recently constructed controller is the
 * class-level instance until it is destroyed.
 */
#include "app/MyNavigationController.h"

#include "level/LevelOrder2.h"

#include "app/DelayedStartScene.h"
#include "app/InterfaceOrientation.h"
#include "scene/GameSimulationLayer.h"
#include "scene/Initializer.h"
#include "scene/ReplaySettings.h"
#include "framework/audio/AudioEngine.h"
#include "framework/audio/MusicPlayer.h"
#include "framework/CCScene.h"
#include "ui/LoadingLayer.h"

namespace {
MyNavigationController* g_instance = nullptr;
// Shared by all controllers: it is set true at the end of actuallyStart2 and otherwise changes
// only through setStartFinished.
bool g_startFinished = false;
}  // namespace

MyNavigationController::MyNavigationController(CCDirector* director) : director_(director) {
    rotationLocked_ = true;
    g_instance = this;
}

RefPtr<MyNavigationController> MyNavigationController::initWithRootViewController(CCDirector* director) {
    return RefPtr<MyNavigationController>(new MyNavigationController(director));
}

// Each link is cleared only while it still points to this controller, so a newer instance or
// delegate that replaced it stays in place.
MyNavigationController::~MyNavigationController() {
    if (g_instance == this) g_instance = nullptr;
    if (CCDirector* director = director_.get(); director && director->delegate() == this) director->setDelegate(nullptr);
    if (EveryplayIntegration::delegate() == this) EveryplayIntegration::initEveryplay(nullptr);
}

MyNavigationController* MyNavigationController::instance() { return g_instance; }

bool MyNavigationController::startFinished() { return g_startFinished; }
void MyNavigationController::setStartFinished(bool finished) { g_startFinished = finished; }

int MyNavigationController::supportedInterfaceOrientations() const { return kInterfaceOrientationMaskLandscape; }

bool MyNavigationController::shouldAutorotateToInterfaceOrientation(int orientation) const {
    return orientation == kInterfaceOrientationLandscapeRight || orientation == kInterfaceOrientationLandscapeLeft;
}

// Both conditions are needed: until actuallyStart2 has finished this is false even when rotation
// is unlocked.
bool MyNavigationController::shouldAutorotate() const { return !rotationLocked_ && g_startFinished; }

void MyNavigationController::directorDidReshapeProjection(CCDirector* director) {
    projectionReshaped_ = true;
    // With no running scene and authentication already done, this reshape is the second of the two
    // start events. Once a scene runs, later reshapes only set the flag; without authentication,
    // onAuthenticationCompleted starts the game later.
    if (director && !director->runningScene() && authenticated_) actuallyStart();
}

void MyNavigationController::onAuthenticationCompleted() {
    authenticated_ = true;
    if (projectionReshaped_) actuallyStart();
}

void MyNavigationController::actuallyStart() {
    CCDirector* director = director_.get();
    if (!director) return;
    // Only the first call runs the loading scene; later calls only restart the animation loop.
    if (!initialStartDone_) {
        initialStartDone_ = true;
        RefPtr<DelayedStartScene> scene = DelayedStartScene::node();
        scene->setCallback(this);
        director->runWithScene(scene);
    }
    director->startAnimation();
}

void MyNavigationController::actuallyStart2() {
    Initializer::initializeGameStatics();
    CCDirector* director = director_.get();
    if (!director) return;
    // The director stays paused while the first scene is built and swapped in, and is resumed and
    // animated only afterwards.
    director->pause();
    AudioEngine::instance()->music().setVolume(0.4f);
    Initializer::initLevel("intro_video", nullptr);
    // A level named on the command line starts directly; otherwise the intro runs.
    const std::string& level = GameSimulationLayer::directStartLevel();
    // A dark-world level named on the command line is played in the dark world, as the map starts it.
    if (!level.empty() && level != "mock_world_map") {
        if (!GameSimulationLayer::levelOrdering()) GameSimulationLayer::loadLevelOrdering();
        if (LevelOrder2* order = LevelOrder2::instance()) order->inDarkWorld = order->dwToLW.count(level) != 0;
    }
    // The map level itself starts the world map.
    RefPtr<CCScene> scene =
        level.empty()                ? GameSimulationLayer::sceneWithIntroVideo(false)
        : level == "mock_world_map" ? GameSimulationLayer::sceneWithNewWorldMap()
                                     : GameSimulationLayer::sceneWithLevelNamed(
                            level, true, nullptr, nullptr, GameSimulationLayer::LevelEndOperation::ShowLevelEndMenuWin,
                            false, nullptr, nullptr, false, ReplaySettings::replaySettingsForGame().get(), false);
    if (scene) director->replaceScene(scene);
    if (LoadingLayer* loading = LoadingLayer::instance()) loading->forceDraw();
    director->resume();
    director->startAnimation();
    if (LoadingLayer* loading = LoadingLayer::instance()) loading->stopForcedDraws();
    g_startFinished = true;
}

void MyNavigationController::everyplayShown() {}

// everyplayShown is empty, so nothing here pauses the music or director. This resumes both
// whenever the overlay hides.
void MyNavigationController::everyplayHidden() {
    AudioEngine::instance()->music().resume();
    if (CCDirector* director = director_.get()) director->resume();
}

void MyNavigationController::everyplayRecordingStarted() {
    EveryplayIntegration::onRecordingStarted();
    GameSimulationLayer::onEveryplayStarted();
}

void MyNavigationController::everyplayReadyForRecording(int value) { EveryplayIntegration::onReadyForRecording(value); }

void MyNavigationController::everyplayRecordingStopped() {
    EveryplayIntegration::onStop();
    GameSimulationLayer::onEveryplayStopped();
}

void MyNavigationController::everyplayFaceCamSessionStarted() { EveryplayIntegration::faceCamStarted(); }

void MyNavigationController::everyplayUploadDidStart(const std::string&) { EveryplayIntegration::uploadStarted(); }
