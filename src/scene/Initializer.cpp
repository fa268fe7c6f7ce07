/*
 * Holds the start-up set-up and the per-level lifecycle of the singletons. initializeGameStatics
 * is meant to run once at game start. Scene builds call teardownLevel and then initLevel, as
 * stopOldSceneForDataLevel does. initLevel re-initialises the per-level singletons in a fixed
 * order and times each step in the load timer. It also keeps a copy of the held keys, which
 * previousKeyboardState returns until the next initLevel.
 */
#include "scene/Initializer.h"

#include "app/Defaults.h"
#include "audio/PositionSensitiveSoundSystem.h"
#include "audio/SoundSettings.h"
#include "audio/ZetSoundSource.h"
#include "scene/CameraController.h"
#include "core/DebugLogger.h"
#include "core/EventMemory.h"
#include "core/EventSystem.h"
#include "core/GameRunner.h"
#include "core/RandomHelper.h"
#include "core/SimulationTimer.h"
#include "core/VectorWrapper.h"
#include "creature/Tentacle4.h"
#include "creature/TrajectoryPoint.h"
#include "effects/ParticleEmitterPool.h"
#include "effects/SlimeBall.h"
#include "effects/SlimeAreaConstruct.h"
#include "effects/SlimeCollisionsHandler.h"
#include "effects/SlimeParticles.h"
#include "goals/HUDNCollectedBirds.h"
#include "framework/CCActionManager.h"
#include "framework/CCDirector.h"
#include "framework/CCTextureCache.h"
#include "input/Animater.h"
#include "replay/EveryPlayAPIWrapper.h"
#include "input/TapOnlyControls.h"
#include "level/LoadTimer.h"
#include "level/TextureStore.h"
#include "level/UniqueNames.h"
#include "level/ZentLevelLoader.h"
#include "physics/PhysConstructBase.h"
#include "platform/Log.h"
#include "render/Chain2Layer.h"
#include "render/CustomShaders.h"
#include "render/ParallaxBatchNode.h"
#include "render/RenderHijackLayer.h"
#include "tutorial/IntroRunner.h"
#include "progress/GameCenterWrapper.h"
#include "ui/LoadingLayer.h"
#include "ui/UiStatics.h"
#include "worldmap/FadingSpriteBatchNode.h"
#include "worldmap/MapDrawingLayer.h"

// Empty when the last initLevel got no keyboard state, so previousKeyboardState can tell a null
// argument apart from an empty set.
std::optional<std::set<int>> Initializer::keyboardState_;

namespace {
void forceDrawLoadingScreen() {
    // Redraws the loading screen between slow steps, and only when a loading layer exists.
    if (LoadingLayer* loading = LoadingLayer::instance()) loading->forceDraw();
}
}  // namespace

// The one-time set-up of the class-wide state, in the order later steps rely on.
void Initializer::initializeGameStatics() {
    LoadTimer* timer = LoadTimer::instance();
    // The timer learns of the game start first, so every later step falls inside the statics
    // group.
    timer->onGameStarted();
    timer->startGroup("statics");
    timer->startLoadingOf("statics");
    SettingsData::instance();
    SimulationTimer::initializeStatics();
    RenderHijackLayer::initializeStatics();
    EventMemory::initializeStatics();
    TrajectoryPoint::preInitMemory();
    VectorWrapper::preInitMemory();
    DebugLogger::initializeStatics();
    Tentacle4::initializeStatics();
    // The number of shader programs loaded is only logged.
    int programs = CustomShaders::loadCustomShaders();
    zlog::debug("Initializer: {} shader programs", programs);
    Defaults::init();
    // Defaults reads the world offset through this callback. It asks the game runner on each call
    // and gives a zero point when no runner exists.
    Defaults::setWorldOffsetSource([] {
        GameRunner* world = GameRunner::instance();
        return world ? world->worldOffset() : CCPoint();
    });
    TapOnlyControls::initializeStatics();
    TextureStore::initializeTextureStore();
    ZentLevelLoader::initStatics();
    forceDrawLoadingScreen();
    timer->startLoadingOf("pre static");
    timer->stopGroup("statics");
}

void Initializer::teardownLevel() {
    // Game Center and the action manager are used only when present. The particle emitter pool, by
    // contrast, must exist, as its instance is used without a check.
    if (GameCenterWrapper* gc = GameCenterWrapper::instance()) gc->teardownLevel();
    EveryPlayAPIWrapper::teardownLevel();
    if (CCActionManager* actions = CCDirector::sharedDirector()->actionManager()) actions->removeAllActions();
    MapDrawingLayer::teardownLevel();
    ZetSoundSource::teardownLevel();
    EventSystem::teardown();
    Animater::teardownLevel();
    HUDNCollectedBirds::teardownLevel();
    ParallaxBatchNode::tearDownLevel();
    ParticleEmitterPool::instance()->tearDownLevel();
    SlimeCollisionsHandler::tearDownLevel();
    // Unused textures are removed after the batch, particle and collision teardowns and before the
    // render and texture store teardowns.
    if (CCTextureCache* textures = CCTextureCache::sharedTextureCache()) textures->removeUnusedTextures();
    RenderHijackLayer::teardownLevel();
    TextureStore::teardownLevel();
    FadingSpriteBatchNode::cleanupAfterLevel();
    IntroRunner::teardownLevel();
}

void Initializer::initLevel(const std::string& levelName, const std::set<int>* keyboardState) {
    LoadTimer* timer = LoadTimer::instance();
    timer->startGroup("initializer level");
    timer->startLoadingOf("Level loading started");
    // Every level's shapes get the same identifiers, in creation order, on every run: the physics
    // library counts shape identifiers per space, and every level makes a new space.
    timer->startLoadingOf("GC");
    if (GameCenterWrapper* gc = GameCenterWrapper::instance()) gc->initializeLevel(levelName);
    timer->startLoadingOf("Slime particles");
    SlimeParticles::initializeLevel();
    timer->startLoadingOf("Chains");
    Chain2Layer::initializeLevel();
    timer->startLoadingOf("simulation timer");
    SimulationTimer::initializeLevel();
    timer->startLoadingOf("MDL");
    MapDrawingLayer::initializeLevel();
    timer->startLoadingOf("Random helper");
    RandomHelper::initializeLevel();
    timer->startLoadingOf("Debug logger");
    if (DebugLogger* log = DebugLogger::instance()) log->startLog();
    timer->startLoadingOf("unique names");
    UniqueNames::initializeLevel();
    timer->startLoadingOf("release keyboard state");
    // The previous level's keys are cleared early, so a null argument leaves no stale state
    // behind. The new copy is only stored once the physics, slime and name steps have run.
    keyboardState_.reset();
    timer->startLoadingOf("phys construct base");
    PhysConstructBase::initializeLevel();
    timer->startLoadingOf("slime ball");
    SlimeBall::initializeLevel();
    timer->startLoadingOf("kb state");
    if (keyboardState) keyboardState_ = *keyboardState;
    timer->startLoadingOf("parallax batch node init level");
    ParallaxBatchNode::initLevel();
    timer->startLoadingOf("reread defaults");
    Defaults::rereadUserDefaults();
    timer->startLoadingOf("event system");
    EventSystem::initializeEventSystem();
    timer->startLoadingOf("zent sound source");
    ZetSoundSource::initializeLevel();
    timer->startLoadingOf("position sensitive sounds");
    PositionSensitiveSoundSystem::initializeLevel();
    // The loading screen is redrawn after each sound step, so it keeps updating during the slower
    // part of the load.
    forceDrawLoadingScreen();
    timer->startLoadingOf("sound settings");
    SoundSettings::initLevel();
    forceDrawLoadingScreen();
    timer->startLoadingOf("hud birds(\?\?)");
    HUDNCollectedBirds::initLevel();
    timer->startLoadingOf("particle emitter pool init level");
    // ParticleEmitterPool::instance() must not be null here.
    ParticleEmitterPool::instance()->initializeLevel();
    timer->startLoadingOf("camera controller");
    CameraController::initializeLevel();
    timer->startLoadingOf("slime collision handler");
    SlimeCollisionsHandler::initializeLevel();
    timer->startLoadingOf("slime area construct");
    SlimeAreaConstruct::initializeLevel();
    timer->startLoadingOf("event memory");
    EventMemory::initializeLevel(levelName);
    timer->startLoadingOf("Initializer end");
    timer->stopGroup("initializer level");
    // The review rotations are reset after the timer group has closed, so this step is not timed.
    ReviewRequester::resetRotations();
}

// Points into the stored copy. The pointer stays valid until the next initLevel resets or replaces
// that copy.
const std::set<int>* Initializer::previousKeyboardState() { return keyboardState_ ? &*keyboardState_ : nullptr; }
