#include "app/AppDelegate.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

#include <fmt/ranges.h>

#include "app/Defaults.h"
#include "core/GameRunner.h"
#include "core/SimulationTimer.h"
#include "creature/Zent2.h"
#include "goals/GoalSettingsBase.h"
#include "goals/GoalTime.h"
#include "input/GestureControllerBase.h"
#include "input/HoldGestureCommand.h"
#include "replay/ReplaySlotFiles.h"
#include "replay/TapOnlyReplayController.h"
#include "replay/ZentRunArchive.h"
#include "scene/CameraBody.h"
#include "scene/ReplaySettings.h"
#include "ui/LevelTimer.h"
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
#include "audio/SoundSettings.h"
#include "audio/ZentDJ.h"
#include "core/RandomHelper.h"
#include "framework/audio/AudioEngine.h"
#include "level/LevelDataReader.h"
#include "progress/SavedStats.h"
#include "level/TextureStore.h"
#include "platform/CrashHooks.h"
#include "tutorial/BrushTutorialControls.h"
#include "platform/Files.h"
#include "render/GLHelper.h"
#include "platform/Log.h"
#include "platform/PropertyList.h"
#include "progress/GameAnalyticsWrapper.h"
#include "progress/GameCenterWrapper.h"
#include "ui/LoadingLayer.h"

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
    // The level's ghost runs outlive a level (a restart of the same level reuses them), not the
    // game: their layers hold textures of this context, which a later game must neither draw
    // with nor let go of in its own context (the names are reused there).
    ZentRunArchive::releaseCurrentArchive();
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
    // The game loads its pictures at 16 bits from its start on: what starts after it in this
    // process loads them as it found them.
    CCTexture2D::setDefaultAlphaPixelFormat(textureFormatFound_);
    CCTexture2D::PVRImagesHavePremultipliedAlpha(pvrPremultipliedFound_);
    // The music manager knows which song plays at which volume: with the sound engine ended, a
    // later game's manager starts from silence and its own settings, as in a fresh process.
    ZentDJ::resetInstance();
    // The sound groups hold effects of the ending sound engine; a later game reads its settings
    // again for its own engine.
    SoundSettings::setInstance(nullptr);
    // The plain random numbers (effects, sounds) start a later game where they start a fresh
    // process, so its effects come out as they would there.
    RandomHelper::resetUnsafe();
    // The saved progress was read from this game's documents folder (every change is written at
    // once): a later game reads the progress of its own folder instead of keeping this one.
    SavedStats::setInstance(nullptr);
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
    // The game draws in its own zoomed space: 768 units high in a level, whatever the window.
    director_->setDrawingZoomSource([] { return double(GLHelper::deviceZoom()); });
    director_->setDepthTest(false);
    director_->setProjection(kCCDirectorProjection2D);
    if (Defaults::retinaDisplayInUse()) director_->enableRetinaDisplay(true);
    // 6. Textures: RGBA4444 by default; the bundle's PVR images hold premultiplied colour even
    // where their header does not say so. The bundle is one flat asset set for every screen
    // (Files looks names up without folders or suffixes).
    textureFormatFound_ = CCTexture2D::defaultAlphaPixelFormat();
    pvrPremultipliedFound_ = CCTexture2D::PVRImagesHavePremultipliedAlpha();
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

void AppDelegate::onThreeFingerCommand(float x, float y) {
    if (!director_) return;
    GestureControllerBase::threeFingerCommandAtView(x, y);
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
    if (!director_ || pixelWidth <= 0 || pixelHeight <= 0) return;
    director_->reshapeProjection(CCSize(pixelWidth, pixelHeight));
    // Everything laid out against the screen follows the new window: the game's screen sizes,
    // the running level's view and the loading screen.
    Defaults::displaySizeChanged();
    GameSimulationLayer::screenSizeChanged();
    if (LoadingLayer* loading = LoadingLayer::instance()) loading->layOut();
}

bool AppDelegate::wantsFrames() const { return director_ && director_->isAnimating(); }

void AppDelegate::drawFrame() {
    if (!director_) return;
    director_->drawScene();
    DelayedReplaceSceneCommand::frameDrawn();
    AudioEngine::instance()->update(director_->animationInterval());
    if (replayPending_ || (replayStarted_ && !replayDone_)) driveReplay();
}

bool AppDelegate::wantsQuit() const { return (director_ && director_->hasEnded()) || (replayEndsRun_ && replayDone_); }

// ---- --replay ----

namespace {
// A replay scene whose level gave up loading never starts: the run ends after this many frames.
constexpr int64_t kReplayStartFrames = 600;
}  // namespace

void AppDelegate::setReplay(std::vector<RefPtr<GestureCommand>> commands, const std::string& level, bool endWhenDone) {
    replayCommands_ = std::move(commands);
    replayLevel_ = level;
    replayPending_ = true;
    replayEndsRun_ = endWhenDone;
    replayEndTick_ = replayEndTick(replayCommands_);
}

int64_t AppDelegate::replayEndTick(const std::vector<RefPtr<GestureCommand>>& commands) {
    int64_t end = 0;
    for (const auto& c : commands) {
        if (!c) continue;
        int64_t last = c->timeStamp();
        if (auto* hold = dynamic_cast<HoldGestureCommand*>(c.get())) last += static_cast<int64_t>(hold->locations().size());
        end = std::max(end, last);
    }
    return end + kReplayTailTicks;
}

void AppDelegate::driveReplay() {
    GameSimulationLayer* layer = GameSimulationLayer::instance();
    if (replayPending_) {
        // Once the level the program started on has run its first step, the replay restarts it.
        if (!layer || layer->currentLevel() != replayLevel_ || !layer->firstTickDone()) {
            if (++framesSinceReplayAsked_ > kReplayStartFrames) replayDone_ = true;
            return;
        }
        replayPending_ = false;
        framesSinceReplayAsked_ = 0;
        GameSimulationLayer::replayLevel(replayLevel_, &replayCommands_, ReplaySettings::replaySettingsForReplay().get());
        replayStarted_ = true;
        return;
    }
    const bool running = layer && dynamic_cast<TapOnlyReplayController*>(layer->defaultController());
    if (!running) {
        if (++framesSinceReplayAsked_ > kReplayStartFrames) replayDone_ = true;
        return;
    }
    SimulationTimer* timer = SimulationTimer::instance();
    if (timer && timer->timeStamp() >= replayEndTick_) replayDone_ = true;
}

uint64_t AppDelegate::worldStateHash(GameRunner* world) {
    if (!world) return 0;
    uint64_t hash = 1469598103934665603ull;
    auto mixBits = [&](uint64_t bits) {
        for (int i = 0; i < 8; ++i) hash = (hash ^ ((bits >> (8 * i)) & 0xff)) * 1099511628211ull;
    };
    auto mix = [&](double v) {
        uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        mixBits(bits);
    };
    for (const auto& c : world->constructs()) {
        if (!c) continue;
        // Where the camera body is depends on the size of the visible area; nothing touches it.
        if (c->collisionType() == CameraBody::kCollisionType) continue;
        mixBits(c->collisionType());
        cpBody* body = c->body();
        if (!body || cpBodyGetType(body) == CP_BODY_TYPE_STATIC) continue;
        const cpVect p = cpBodyGetPosition(body), v = cpBodyGetVelocity(body);
        mix(p.x), mix(p.y), mix(cpBodyGetAngle(body)), mix(v.x), mix(v.y), mix(cpBodyGetAngularVelocity(body));
    }
    // The creature's holder and legs are bodies of its own, not constructs.
    if (Zent2* zent = world->theZent()) {
        if (cpBody* holder = zent->tentacleHolder()) {
            const cpVect p = cpBodyGetPosition(holder);
            mix(p.x), mix(p.y), mix(cpBodyGetAngle(holder));
        }
        for (const auto& leg : zent->allTentacles()) {
            mixBits(static_cast<uint64_t>(leg->tentacleState()));
            mix(leg->grabPosition().x), mix(leg->grabPosition().y), mix(leg->tipPosition().x), mix(leg->tipPosition().y);
        }
    }
    if (SimulationTimer* timer = SimulationTimer::instance()) mixBits(static_cast<uint64_t>(timer->nTicks()));
    return hash;
}

std::vector<std::string> AppDelegate::runGoalsMet(GoalSettings* goalSet, bool finished) {
    auto* goals = dynamic_cast<GoalSettingsBase*>(goalSet);
    if (!goals || !finished || goals->isBossFight()) return {};
    // The run's own goals, judged from the goal objects (the saved progress does not count a replay).
    const int32_t time = goals->runTime();
    auto met = [&](SingleGoal* goal) {
        if (!goal || time < 0) return false;
        if (auto* bunny = dynamic_cast<BunnyGoal*>(goal)) return !bunny->secretExit();
        if (auto* survive = dynamic_cast<SurviveTimeGoal*>(goal)) return time >= survive->goalTime();
        if (auto* timed = dynamic_cast<TimeGoal*>(goal)) return time <= timed->goalTime();
        if (auto* star = dynamic_cast<StarGoal*>(goal)) return star->starReached();
        if (auto* parts = dynamic_cast<StarPartGoal*>(goal)) return parts->nStarPartsReached() >= parts->nStars();
        return false;
    };
    std::vector<std::string> result;
    if (met(goals->bronzeGoal())) result.emplace_back("bronze");
    if (met(goals->silverGoal())) result.emplace_back("silver");
    if (met(goals->goldGoal())) result.emplace_back("gold");
    return result;
}

std::string AppDelegate::runMedal(GoalSettings* goalSet, bool finished) {
    const std::vector<std::string> met = runGoalsMet(goalSet, finished);
    return met.empty() ? "none" : met.back();
}

std::string AppDelegate::runResultLine() {
    GameSimulationLayer* layer = GameSimulationLayer::instance();
    GameRunner* world = layer ? layer->game() : nullptr;
    Zent2* zent = world ? world->theZent() : nullptr;
    const char* outcome = "running";
    // A level ends won when its goal set saw a finish with the creature alive; the layer's flag is
    // only set by levels that have a star goal.
    if ((layer && layer->levelFinished()) || (world && world->playingFinished() && world->levelSuccesfullyFinished()))
        outcome = "finished";
    else if (zent && (zent->isDying() || zent->currentState() == Zent2::kStateDead))
        outcome = "failed";
    SimulationTimer* timer = SimulationTimer::instance();
    const double time = layer && layer->timer() ? layer->timer()->time() : (timer ? timer->runTime() : 0.0);
    GoalSettings* goals = world ? world->currentGoal() : nullptr;
    const bool finished = std::string_view(outcome) == "finished";
    const std::vector<std::string> met = runGoalsMet(goals, finished);
    const std::string medal = met.empty() ? "none" : met.back();
    const std::string goalList = met.empty() ? "none" : fmt::format("{}", fmt::join(met, ","));
    std::string at = "none";
    if (PhysConstruct* creature = world ? world->creatureConstruct() : nullptr) {
        const cpVect p = creature->pos();
        at = fmt::format("{:.1f},{:.1f}", p.x, p.y);
    }
    return fmt::format("replay: {} level={} time={:.3f} ticks={} medal={} goals={} at={} hash={:016x}", outcome,
                       layer ? layer->currentLevel() : std::string("none"), time, timer ? timer->nTicks() : 0,
                       medal, goalList, at, worldStateHash(world));
}

namespace {
constexpr const char* kLevelOrderFile = "mock_world_map.cpd";

void sayUsageError(const std::string& line) { std::fprintf(stderr, "zent: %s\n", line.c_str()); }

// Holds back every log line while it lives: where a command line names a file, the one line of
// the caller says what is wrong with it, instead of the readers' own lines and then that one.
class QuietLog {
public:
    QuietLog() : level_(zlog::level()) { zlog::setLevel(zlog::Level::Silent); }
    ~QuietLog() { zlog::setLevel(level_); }
    QuietLog(const QuietLog&) = delete;
    QuietLog& operator=(const QuietLog&) = delete;

private:
    zlog::Level level_;
};

// Why the level file `path` gives no level data, read once; empty when it reads.
std::string levelReadError(const std::filesystem::path& path, const std::string& level) {
    QuietLog quiet;
    std::string error;
    std::optional<PlistValue> root = Plist::readFile(path, &error);
    if (!root) return error.empty() ? "not a property list" : error;
    if (!root->isDict()) return fmt::format("{} holds a property list of type {}, not a level dictionary", path.string(), root->typeName());
    if (!makeRef<LevelDataReader>()->initWithDict(*root, level + ".cpd")) return path.string() + " is not a level file";
    return {};
}

// Why the folder named with --documents cannot hold the saves; empty when it can. It is made when
// missing, as the default folder is.
std::string documentsFolderError(const std::filesystem::path& dir) {
    std::error_code ec;
    if (std::filesystem::exists(dir, ec) && !std::filesystem::is_directory(dir, ec))
        return fmt::format("--documents {}: not a folder", dir.string());
    if (!std::filesystem::create_directories(dir, ec) && ec)
        return fmt::format("--documents {}: the folder cannot be made ({})", dir.string(), ec.message());
    if (::access(dir.c_str(), W_OK | X_OK) != 0)
        return fmt::format("--documents {}: the folder cannot be written ({})", dir.string(), std::strerror(errno));
    return {};
}

// The Chipmunk build of the system packages has its assertions on and says so on standard output
// when the first space is made. Standard output is the headless result line's alone: the game makes
// a first space with standard output going into a pipe and passes what the library said on to the
// log (the window is made by then, so that a run that cannot start says so in its one line alone).
void logPhysicsGreeting() {
    std::fflush(stdout);
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return;
    const int saved = ::dup(STDOUT_FILENO);
    if (saved >= 0 && ::dup2(pipeEnds[1], STDOUT_FILENO) >= 0) {
        cpSpaceFree(cpSpaceNew());
        std::fflush(stdout);
        ::dup2(saved, STDOUT_FILENO);
    }
    if (saved >= 0) ::close(saved);
    ::close(pipeEnds[1]);
    // Two short lines: far less than a pipe holds, so the library never waited on a full pipe.
    std::string said;
    char buffer[512];
    for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) said.append(buffer, size_t(n));
    ::close(pipeEnds[0]);
    for (size_t start = 0; start < said.size();) {
        size_t end = said.find('\n', start);
        if (end == std::string::npos) end = said.size();
        if (end > start) zlog::info("physics library: {}", said.substr(start, end - start));
        start = end + 1;
    }
}
}  // namespace

bool holdsLevelOrder(const std::filesystem::path& dir) {
    std::error_code ec;
    return std::filesystem::is_regular_file(dir / kLevelOrderFile, ec);
}

std::vector<std::filesystem::path> bundleCandidates(const std::filesystem::path& workingDir,
                                                    const std::filesystem::path& executable) {
    std::vector<std::filesystem::path> dirs;
    if (!workingDir.empty()) dirs.push_back(workingDir / "content");
    if (!executable.empty()) {
        const std::filesystem::path exeDir = executable.parent_path();
        dirs.push_back(exeDir / "content");
        if (exeDir.has_parent_path() && exeDir.parent_path() != exeDir) dirs.push_back(exeDir.parent_path() / "content");
    }
    return dirs;
}

std::filesystem::path findBundle(const RunOptions& options, std::string* error) {
    std::string named = options.bundleDir;
    const char* from = "--bundle";
    if (named.empty()) {
        if (const char* env = std::getenv("ZENT_BUNDLE_DIR"); env && *env) {
            named = env;
            from = "ZENT_BUNDLE_DIR";
        }
    }
    std::error_code ec;
    if (!named.empty()) {
        if (!std::filesystem::is_directory(named, ec)) {
            if (error) *error = fmt::format("{} {}: no such folder", from, named);
            return {};
        }
        if (!holdsLevelOrder(named)) {
            if (error) *error = fmt::format("{} {}: not a bundle (it holds no level order, {})", from, named, kLevelOrderFile);
            return {};
        }
        return named;
    }
    std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) executable.clear();
    std::filesystem::path working = std::filesystem::current_path(ec);
    if (ec) working.clear();
    std::vector<std::filesystem::path> looked = bundleCandidates(working, executable);
    for (const std::filesystem::path& dir : looked) {
        if (holdsLevelOrder(dir)) return dir.lexically_normal();
    }
    if (error) {
        std::string list;
        for (const std::filesystem::path& dir : looked) list += (list.empty() ? "" : ", ") + dir.lexically_normal().string();
        *error = fmt::format("no bundle found (looked for {} in {}); name one with --bundle DIR", kLevelOrderFile, list);
    }
    return {};
}

int runApplication(const RunOptions& options) {
    std::string bundleError;
    std::filesystem::path bundle = findBundle(options, &bundleError);
    if (bundle.empty()) {
        sayUsageError(bundleError);
        return 2;
    }
    Files::setBundleDir(bundle);
    // A level order that is there but cannot be read is a bundle the user has to mend, as is one
    // without it: said once, before any window is made, instead of a game without its map.
    if (std::string error = levelReadError(bundle / kLevelOrderFile, "mock_world_map"); !error.empty()) {
        sayUsageError("cannot read the level order: " + error);
        return 2;
    }
    if (!options.documentsDir.empty()) {
        // A folder the user named is the user's to fix; the default folder, when it cannot be
        // used, leaves the game playing with its progress in memory.
        if (std::string error = documentsFolderError(options.documentsDir); !error.empty()) {
            sayUsageError(error);
            return 2;
        }
        Files::setDocumentsDir(options.documentsDir);
    }
    // A save killed part way leaves its temporary file behind; the game clears them as it starts.
    Files::removeStaleTemporaryFiles(Files::documentsDir());
    if (!options.level.empty()) {
        // An unknown or unreadable level is a usage error, found before any window is made. The
        // name is the level file's own: "level01.png" is no other name of level01.
        const std::filesystem::path levelFile = Files::bundleDir() / (options.level + ".cpd");
        std::error_code ec;
        if (!GameSimulationLayer::levelExists(options.level) || !std::filesystem::is_regular_file(levelFile, ec)) {
            sayUsageError(fmt::format("unknown level \"{}\" (no {}.cpd in {})", options.level, options.level,
                                      Files::bundleDir().string()));
            return 2;
        }
        if (std::string error = levelReadError(levelFile, options.level); !error.empty()) {
            sayUsageError(fmt::format("cannot read level \"{}\": {}", options.level, error));
            return 2;
        }
    }
    GameSimulationLayer::setDirectStartLevel(options.level);
    std::vector<RefPtr<GestureCommand>> replay;
    if (!options.replay.empty()) {
        // The recorded run is read before any window is made: a file that cannot be used is the
        // user's to fix.
        if (options.level.empty()) {
            sayUsageError("--replay needs the level it was recorded on: add --level NAME");
            return 2;
        }
        ReplaySlotFiles::SlotRead read;
        {
            QuietLog quiet;
            read = ReplaySlotFiles::readSlotFile(options.replay);
        }
        if (read.outcome != ReplaySlotFiles::SlotRead::Outcome::Commands) {
            sayUsageError("--replay " + read.error);
            return 2;
        }
        replay = std::move(read.commands);
    }


    RefPtr<AppDelegate> delegate = makeRef<AppDelegate>();
    if (!options.replay.empty()) delegate->setReplay(std::move(replay), options.level, options.headless);
    if (!delegate->application(options)) {
        switch (GLView::lastFailure()) {
            case GLViewFailure::NoDisplay: sayUsageError(GLView::lastFailureText()); return 2;
            case GLViewFailure::SizeTooLarge: sayUsageError("--size: " + GLView::lastFailureText()); return 2;
            default: sayUsageError("start-up failed: no window"); return 1;
        }
    }
    logPhysicsGreeting();
    RunLoopOptions loopOptions;
    loopOptions.maxFrames = options.frames;
    loopOptions.screenshotPath = options.screenshot;
    RunLoop loop(*delegate->window(), *delegate, loopOptions);
    int status = loop.run();
    // A headless replay ends with one line on its outcome; a line that cannot be written (a full
    // disk, a closed pipe) is a failed run, not a silent one.
    std::string resultError;
    if (!options.replay.empty() && options.headless) {
        const std::string line = AppDelegate::runResultLine() + "\n";
        if (std::fputs(line.c_str(), stdout) == EOF || std::fflush(stdout) != 0 || std::ferror(stdout))
            resultError = std::strerror(errno);
    } else {
        std::fflush(stdout);
    }
    delegate->shutdown();
    if (!resultError.empty()) {
        sayUsageError("the result line cannot be written to standard output: " + resultError);
        return 1;
    }
    return status;
}
