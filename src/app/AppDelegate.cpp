#include "app/AppDelegate.h"

#include <cstdio>
#include <cstdlib>

#include "app/Defaults.h"
#include "scene/DelayedReplaceSceneCommand.h"
#include "scene/GameSimulationLayer.h"
#include "scene/Initializer.h"
#include "framework/CCImage.h"
#include "framework/CCShaderCache.h"
#include "framework/CCSpriteFrameCache.h"
#include "framework/CCTextureCache.h"
#include "framework/CCTexture2D.h"
#include "framework/CCTouchDispatcher.h"
#include "framework/ccGLStateCache.h"
#include "framework/audio/AudioEngine.h"
#include "level/LevelDataReader.h"
#include "level/TextureStore.h"
#include "platform/CrashHooks.h"
#include "tutorial/BrushTutorialControls.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "ui/GameAnalyticsWrapper.h"
#include "ui/GameCenterWrapper.h"

namespace {
void reportCrash(std::string_view message, int level) { GameAnalyticsWrapper::onException(message, level); }
}  // namespace

// A delegate that goes away without an orderly shutdown still lets go of the director, the caches
// and the sound device while its window's GL context exists.
AppDelegate::~AppDelegate() { shutdown(); }

void AppDelegate::shutdown() {
    if (!director_) return;
    if (window_) window_->makeCurrent();
    touches_.clear();
    // The level's objects that the event bus and the camera hold (layers with GL buffers among them)
    // go now, in the context that made them.
    GameSimulationLayer::cleanupOldScene();
    Initializer::teardownLevel();
    if (TextureStore* store = TextureStore::instance()) {
        TextureStore::setInstance(nullptr);
        store->release();
    }
    director_->setDelegate(nullptr);
    director_->setPresentCallback(nullptr);
    director_ = nullptr;
    CCDirector::purgeSharedDirector();
    navController_.reset();
    // Textures and programs belong to the GL context that ends with the window: let them go while
    // it is still current, so nothing later uses names of a dead context.
    CCSpriteFrameCache::purgeSharedSpriteFrameCache();
    CCTextureCache::purgeSharedTextureCache();
    CCShaderCache::purgeSharedShaderCache();
    AudioEngine::shutdown();
}

void AppDelegate::initializeGameAnalytics() { GameAnalyticsWrapper::initializeGA(); }

bool AppDelegate::application(const RunOptions& options) {
    // 1. Crash hooks.
    CrashHooks::install(reportCrash);
    // 2. Analytics.
    initializeGameAnalytics();
    // A headless run makes no sound: unless a sound back end is named (ALSOFT_DRIVERS), the
    // silent engine starts without probing the system for a sound device.
    if (options.headless && !std::getenv("ALSOFT_DRIVERS") && !AudioEngine::isStarted()) {
        zlog::info("audio: headless run; sound is off");
        AudioEngine::startSilent();
    }
    // 3-4. The window and its GL view: RGBA8, depth 24 / stencil 8, no multisampling.
    GLViewOptions viewOptions;
    viewOptions.width = options.width;
    viewOptions.height = options.height;
    viewOptions.headless = options.headless;
    window_ = GLView::create(viewOptions);
    if (!window_) return false;
    // A new context starts with GL's default state, whatever the state cache remembers, and with
    // none of the programs, textures and sprite frames made for an earlier context.
    ccGLInvalidateStateCache();
    CCSpriteFrameCache::purgeSharedSpriteFrameCache();
    CCTextureCache::purgeSharedTextureCache();
    CCShaderCache::purgeSharedShaderCache();
    // 5. The director: statistics on, 1/60 s per frame, this view's size, depth test off, 2D.
    director_ = CCDirector::sharedDirector();
    director_->setGLEnabled(true);
    director_->setDisplayStats(true);
    director_->setAnimationInterval(1.0 / 60.0);
    GLView* view = window_.get();
    director_->setPresentCallback([view] { view->swapBuffers(); });
    director_->setWinSizeInPixels(CCSize(window_->width(), window_->height()));
    director_->setDepthTest(false);
    director_->setProjection(kCCDirectorProjection2D);
    if (Defaults::retinaDisplayInUse()) director_->enableRetinaDisplay(true);
    // 6. Textures: RGBA4444 by default; the bundle's PVR images hold premultiplied colour even
    // where their header does not say so. The bundle is one flat asset set for every screen
    // (Files looks names up without folders or suffixes).
    CCTexture2D::setDefaultAlphaPixelFormat(kCCTexture2DPixelFormat_RGBA4444);
    CCTexture2D::PVRImagesHavePremultipliedAlpha(true);
    // 7. The root controller, delegate of the director.
    navController_ = MyNavigationController::initWithRootViewController(director_);
    navController_->setNavigationBarHidden(true);
    director_->setDelegate(navController_.get());
    // 8. The bridge to the gameplay-video service.
    EveryplayIntegration::initEveryplay(navController_.get());
    // 9. The window is visible from its creation.
    // 10. The loading scene starts running.
    navController_->actuallyStart();
    // 11. Game Center, with the controller as authentication callback and root controller.
    GameCenterWrapper::initInstanceAuthenticating(navController_.get(), navController_.get());
    return true;
}

void AppDelegate::applicationWillResignActive() {
    GameAnalyticsWrapper::stopSession();
    AudioEngine::instance()->setMute(true);
    EveryplayIntegration::toBackground();
    director_->pause();
}

void AppDelegate::applicationDidBecomeActive() {
    if (BrushTutorialControls* controls = BrushTutorialControls::btcInstance()) controls->cleanTouchesWorkaround();
    AudioEngine::instance()->setMute(false);
    GameAnalyticsWrapper::startSession();
    EveryplayIntegration::fromBackground();
    director_->setNextDeltaTimeZero(true);
    director_->resume();
}

void AppDelegate::applicationDidEnterBackground() {
    GameAnalyticsWrapper::stopSession();
    director_->stopAnimation();
}

void AppDelegate::applicationWillEnterForeground() {
    GameAnalyticsWrapper::startSession();
    EveryplayIntegration::fromBackground();
    director_->setNextDeltaTimeZero(true);
    director_->startAnimation();
}

void AppDelegate::applicationWillTerminate() {
    GameAnalyticsWrapper::stopSession();
    director_->end();
}

void AppDelegate::applicationDidReceiveMemoryWarning() {
    GameAnalyticsWrapper::onException("Memory warning received!", 3);
}

void AppDelegate::applicationSignificantTimeChange() { director_->setNextDeltaTimeZero(true); }

void AppDelegate::onTouches(TouchPhase phase, const std::vector<TouchPoint>& points) {
    if (!director_) return;
    CCTouchSet set;
    std::vector<RefPtr<CCTouch>> held;  // keeps ended touches alive through the dispatch
    for (const TouchPoint& p : points) {
        RefPtr<CCTouch>& touch = touches_[p.id];
        if (phase == TouchPhase::Began || !touch) touch = makeRef<CCTouch>();
        touch->setTouchInfo(p.id, p.x, p.y);
        held.push_back(touch);
        set.push_back(touch.get());
        if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled) touches_.erase(p.id);
    }
    CCTouchDispatcher* dispatcher = director_->touchDispatcher();
    if (!dispatcher || set.empty()) return;
    switch (phase) {
        case TouchPhase::Began: dispatcher->touchesBegan(set); break;
        case TouchPhase::Moved: dispatcher->touchesMoved(set); break;
        case TouchPhase::Ended: dispatcher->touchesEnded(set); break;
        case TouchPhase::Cancelled: dispatcher->touchesCancelled(set); break;
    }
}

void AppDelegate::onLifecycle(LifecycleEvent event) {
    if (!director_) return;
    switch (event) {
        case LifecycleEvent::WillResignActive: applicationWillResignActive(); break;
        case LifecycleEvent::DidBecomeActive: applicationDidBecomeActive(); break;
        case LifecycleEvent::DidEnterBackground: applicationDidEnterBackground(); break;
        case LifecycleEvent::WillEnterForeground: applicationWillEnterForeground(); break;
        case LifecycleEvent::WillTerminate: applicationWillTerminate(); break;
        case LifecycleEvent::MemoryWarning: applicationDidReceiveMemoryWarning(); break;
        case LifecycleEvent::SignificantTimeChange: applicationSignificantTimeChange(); break;
    }
}

void AppDelegate::onResize(int pixelWidth, int pixelHeight) {
    if (director_ && pixelWidth > 0 && pixelHeight > 0) director_->reshapeProjection(CCSize(pixelWidth, pixelHeight));
}

bool AppDelegate::wantsFrames() const { return director_ && director_->isAnimating(); }

void AppDelegate::drawFrame() {
    if (!director_) return;
    director_->drawScene();
    DelayedReplaceSceneCommand::frameDrawn();
    AudioEngine::instance()->update(director_->animationInterval());
}

bool AppDelegate::wantsQuit() const { return director_ && director_->hasEnded(); }

int runApplication(const RunOptions& options) {
    if (!options.bundleDir.empty()) Files::setBundleDir(options.bundleDir);
    if (!options.documentsDir.empty()) Files::setDocumentsDir(options.documentsDir);
    if (!options.level.empty()) {
        // An unknown or unreadable level is a usage error, found before any window is made.
        if (!GameSimulationLayer::levelExists(options.level) || !LevelDataReader::readerWithLevel(options.level)) {
            zlog::error("--level {}: no such level in the bundle ({})", options.level, Files::bundleDir().string());
            std::fprintf(stderr, "zent: unknown level \"%s\"\n", options.level.c_str());
            return 2;
        }
    }
    GameSimulationLayer::setDirectStartLevel(options.level);
    if (!options.replay.empty()) zlog::info("--replay {}: not functional yet", options.replay);

    RefPtr<AppDelegate> delegate = makeRef<AppDelegate>();
    if (!delegate->application(options)) {
        zlog::error("start-up failed: no window");
        return 1;
    }
    RunLoopOptions loopOptions;
    loopOptions.maxFrames = options.frames;
    loopOptions.screenshotPath = options.screenshot;
    RunLoop loop(*delegate->window(), *delegate, loopOptions);
    int status = loop.run();
    delegate->shutdown();
    return status;
}
