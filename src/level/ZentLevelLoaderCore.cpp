// The loader's creation, its stage order, the hand-over to the world, the post-load phase, the
// creature and camera stages, the script files and the set-up every construct gets from its record.
#include <fmt/ranges.h>

#include <cmath>
#include <string>
#include <unordered_set>
#include <vector>

#include "app/CrossPlatformPaths.h"
#include "audio/EventListeningSoundSource.h"
#include "audio/MenuSoundSource.h"
#include "audio/PositionSensitiveSoundSystem.h"
#include "audio/SoundSourcesHandler.h"
#include "audio/ZentDJ.h"
#include "core/GameRunner.h"
#include "scene/Initializer.h"
#include "scene/PanCamera.h"
#include "scene/ReloadMaster.h"
#include "creature/Zent2.h"
#include "effects/CollisionEffects.h"
#include "effects/SlimeCollisionsHandler.h"
#include "effects/SlimeParticles.h"
#include "goals/Bird.h"
#include "goals/GoalSettingsBase.h"
#include "replay/ZentRunArchive.h"
#include "level/ColoredSpriteData.h"
#include "level/ConstructData.h"
#include "level/LevelDataReader.h"
#include "level/LevelValues.h"
#include "level/LoadTimer.h"
#include "level/LoaderStages.h"
#include "level/MovementData.h"
#include "level/PathData.h"
#include "level/SimpleAnimatedTickable.h"
#include "level/SpriteData.h"
#include "level/SurfaceOutline.h"
#include "level/ZLPolynomialInterpolator.h"
#include "level/ZentLevelLoader.h"
#include "framework/CCTextureAtlas.h"
#include "physics/PhysConstructBase.h"
#include "physics/RotationPath.h"
#include "platform/Log.h"
#include "ui/LoadingLayer.h"

namespace {

// Replaced by initStatics and setTemplateReaders. It stays null when the read fails, and
// particlesTemplatesData then hands out null.
RefPtr<LevelDataReader> gParticlesReader;     // "particles"
// Read at most once, by the first initLevelSettings that finds it null. Every later loader shares
// that one reader until setTemplateReaders replaces it.
RefPtr<LevelDataReader> gNewParticlesReader;  // "new_particles"
// Each initWithLevelName sets this back to 0. Template builders count on from there through the
// reference that zentLevelLoaderTemplateCounter returns.
unsigned gTemplateCounter = 0;
// While true, initTickablesForGameWorld adds a ReloadMaster to every level's tickables.
bool gReloadMasterEnabled = false;

// Record tags and a key value, looked up in the level data and keyboard sets. kZentTag and
// kMiniZentTag pick the creature's start record. kGhostRunKey is counted in keyboard-state sets.
constexpr int kZentTag = 10;
constexpr int kMiniZentTag = 113;
constexpr int kScriptTag = 46;
constexpr int kCameraBoxTag = 100;
constexpr int kStarTag = 21;
constexpr int kBirdSpawnTag = 72;
constexpr int kGhostRunKey = 27;

// Does nothing when no loading layer exists. It is called between the slower stages so the loading
// screen keeps being drawn while the level builds.
void redrawLoadingScreen() {
    if (LoadingLayer* layer = LoadingLayer::instance()) layer->forceDraw();
}

// Copies every element of one stage's result onto the end of the tickable list, keeping its order.
// T must convert to the list's element type.
template <class T>
void append(ZentLevelLoader::Tickables& into, const std::vector<T>& from) {
    for (const auto& t : from) into.push_back(t);
}

}  // namespace

// ---------------------------------------------------------------- class-wide state

void ZentLevelLoader::initStatics() {
    // Overwrites any reader already held. On failure the reader becomes null and the error is
    // logged, so template lookups later get no reader.
    gParticlesReader = LevelDataReader::readerWithLevel("particles");
    if (!gParticlesReader) zlog::error("level loader: the template level \"particles\" cannot be read; no single templates");
}

// particlesData hands out the "new_particles" reader and particlesTemplatesData the "particles"
// one. Either may be null.
LevelDataReader* ZentLevelLoader::particlesData() { return gNewParticlesReader.get(); }
LevelDataReader* ZentLevelLoader::particlesTemplatesData() { return gParticlesReader.get(); }
void ZentLevelLoader::enableReloadMaster(bool enabled) { gReloadMasterEnabled = enabled; }
bool ZentLevelLoader::reloadMasterEnabled() { return gReloadMasterEnabled; }
unsigned ZentLevelLoader::templateCounter() { return gTemplateCounter; }
// Replaces both shared readers. Passing a null newParticles makes the next initLevelSettings read
// "new_particles" again.
void ZentLevelLoader::setTemplateReaders(RefPtr<LevelDataReader> particles, RefPtr<LevelDataReader> newParticles) {
    gParticlesReader = std::move(particles);
    gNewParticlesReader = std::move(newParticles);
}

// Shared with the template builders.
unsigned& zentLevelLoaderTemplateCounter() { return gTemplateCounter; }

// ---------------------------------------------------------------- creation

ZentLevelLoader::ZentLevelLoader() = default;
ZentLevelLoader::~ZentLevelLoader() = default;

// Builds a loader from a reader that is already open. It resets the shared template counter for
// the new level and copies the keyboard set only when one is given. The reader is set before
// initLevelSettings runs.
RefPtr<ZentLevelLoader> ZentLevelLoader::initWithLevelName(const std::string& levelName, LevelDataReader* reader,
                                                           const std::set<int>* keyboardState, bool vieoMode) {
    auto loader = makeRef<ZentLevelLoader>();
    loader->videoMode_ = vieoMode;
    gTemplateCounter = 0;
    if (keyboardState) loader->keyboardState_ = *keyboardState;
    loader->levelName_ = levelName;
    loader->setDataReader(reader);
    loader->initLevelSettings();
    return loader;
}

RefPtr<ZentLevelLoader> ZentLevelLoader::initWithLevel(const std::string& levelName, const std::set<int>* keyboardState,
                                                       bool vieoMode, std::string* error) {
    auto reader = makeRef<LevelDataReader>();
    // A failed read is told apart by whether the bundle has the file. For level "a1", a missing
    // file gives "level "a1": "a1.cpd" is not in the bundle". The message is logged, copied into
    // *error when error is non-null, and null is returned.
    if (!reader->initWithLevel(levelName)) {
        std::string why = CrossPlatformPaths::levelFileForLevelName(levelName)
                              ? fmt::format("level \"{}\": \"{}.cpd\" is not a readable level file", levelName, levelName)
                              : fmt::format("level \"{}\": \"{}.cpd\" is not in the bundle", levelName, levelName);
        zlog::error("level loader: {}; the level is not loaded", why);
        if (error) *error = why;
        return nullptr;
    }
    return initWithLevelName(levelName, reader.get(), keyboardState, vieoMode);
}

void ZentLevelLoader::initLevelSettings() {
    // Only the first loader pays for this read. A failed read leaves the reader null, so the next
    // loader tries again.
    if (!gNewParticlesReader) {
        gNewParticlesReader = LevelDataReader::readerWithLevel("new_particles");
        if (!gNewParticlesReader)
            zlog::error("level loader: the template level \"new_particles\" cannot be read; no ragdoll templates");
    }
    initColorSettings();
}

void ZentLevelLoader::setDataReader(LevelDataReader* r) { dataReader_ = r; }
void ZentLevelLoader::setGoalSettings(RefPtr<GoalSettingsBase> g) { goalSettings_ = std::move(g); }

// Gives an empty rectangle when no reader has been set.
CCRect ZentLevelLoader::worldBoundary() { return dataReader_ ? dataReader_->worldBoundary() : CCRect(); }

// ---------------------------------------------------------------- the construct stages

ZentLevelLoader::Constructs ZentLevelLoader::initConstructsForGameWorld(GameRunner*) {
    // Every startLoadingOf below opens a new labelled span in the "ZLL" group. A stage's time is
    // counted under the last label started.
    LoadTimer* timer = LoadTimer::instance();
    timer->startGroup("ZLL");
    Constructs result;
    // Holds a reference to the loader for the whole build, so it outlives any release that happens
    // during the stages.
    RefPtr<ZentLevelLoader> keep(this);
    if (ZentDJ* dj = ZentDJ::instance()) dj->onLevelLoaded(levelName_);
    timer->startLoadingOf("ZLL scripts");
    // Runs first so that scripts_ is filled. initTickablesForGameWorld later turns it into time
    // events.
    loadScripts();
    timer->startLoadingOf("ZLL camera");
    initCameraBoundaries();
    ConstructDict stage;
    redrawLoadingScreen();
    timer->startLoadingOf("ZLL spritesheets");
    loadSpritesheetsOfLevel();
    redrawLoadingScreen();
    timer->startLoadingOf("ZLL batch nodes");
    createBatchNodes();
    timer->startLoadingOf("ZLL goal settings");
    redrawLoadingScreen();
    goalSettings_ = initGoalSettings();
    // Clears the per-build state: the name map filled by onInit, the outline list and the cut
    // counters. A second build then starts from nothing and reports only its own cuts.
    createdConstructs_.clear();
    createdSurfaceOutlines_.clear();
    cuts_ = Cuts();
    timer->startLoadingOf("ZLL zent");
    // Video mode builds no creature. Otherwise the creature's constructs are the first entries in
    // both the list and the name map.
    if (!videoMode_) addObjectsTo(result, stage, initZent(stage));

    // A null label opens no timer span. The stage's time then joins the previous label, so
    // initMusicFaders is timed under "ZLL event list anims".
    struct Stage {
        const char* label;
        Constructs (ZentLevelLoader::*run)();
    };
    // Every stage's constructs go through addObjectsTo. They land in the result list and in the
    // stage map by unique name, where the parent pass later looks them up.
    auto runStage = [&](const char* label, Constructs (ZentLevelLoader::*run)()) {
        if (label) timer->startLoadingOf(label);
        addObjectsTo(result, stage, (this->*run)());
    };
    runStage("ZLL sound areas", &ZentLevelLoader::initSoundInclusionAreas);
    runStage("ZLL chains", &ZentLevelLoader::initChains2);
    timer->startLoadingOf("ZLL chain sounds");
    // Gets the stage map as it stands after the chain stage.
    initChainExtraSounds(stage);
    // The table's order is the build order, and the result list keeps it. When names repeat, the
    // map keeps the construct built last.
    static const Stage stages[] = {
        {"ZLL rail followers", &ZentLevelLoader::initRailFollowers},
        {"ZLL goals", &ZentLevelLoader::initGoals},
        {"ZLL enemy spawners", &ZentLevelLoader::initEnemySpawners},
        {"ZLL hints", &ZentLevelLoader::initHintTexts},
        {"ZLL spikes", &ZentLevelLoader::initSpikeAreas},
        {"ZLL slime despawn", &ZentLevelLoader::initSlimeDespawnAreas},
        {"ZLL slime areas", &ZentLevelLoader::initSlimeAreas},
        {"ZLL blades", &ZentLevelLoader::initBladeAreas},
        {"ZLL shredders", &ZentLevelLoader::initShredderAreas},
        {"ZLL event particles", &ZentLevelLoader::initEventListeningParticleSystems},
        {"ZLL continuous particles", &ZentLevelLoader::initContinuousParticleEmitters},
        {"ZLL chain particles", &ZentLevelLoader::initChainParticleEmitters},
        {"ZLL water areas", &ZentLevelLoader::initWaterAreas},
        {"ZLL slippery areas", &ZentLevelLoader::initSlipperyAreas},
        {"ZLL metal areas", &ZentLevelLoader::initMetalAreas},
        {"ZLL fills", &ZentLevelLoader::initFillAreas},
        {"ZLL shredder stencils", &ZentLevelLoader::initShredderStencilAreas},
        {"ZLL static slime stencils", &ZentLevelLoader::initStaticSlimeStencils},
        {"ZLL winds", &ZentLevelLoader::initWindAreas},
        {"ZLL gears", &ZentLevelLoader::initGears},
        {"ZLL trigger areas", &ZentLevelLoader::initTriggerAreas},
        {"ZLL double triggers", &ZentLevelLoader::initDoubleTriggers},
        {"ZLL triggers", &ZentLevelLoader::initTriggers},
        {"ZLL emptys", &ZentLevelLoader::initEmptys},
        {"ZLL hummers", &ZentLevelLoader::initHummers},
        {"ZLL btt", &ZentLevelLoader::initDizerIzaruzaza},
        {"ZLL btt shredders", &ZentLevelLoader::initDizerIzaruzazaShredders},
        {"ZLL btt rotators", &ZentLevelLoader::initDizerIzaruzazaRotators},
        {"ZLL spines", &ZentLevelLoader::initSpineAnimations},
        {"ZLL stars", &ZentLevelLoader::initStars},
        {"ZLL bird spawns", &ZentLevelLoader::initBirdSpawnPoints},
        {"ZLL touches", &ZentLevelLoader::initTouches},
        {"ZLL slime shooters", &ZentLevelLoader::initSlimeShooters},
        {"ZLL slime droppers", &ZentLevelLoader::initSlimeDroppers},
        {"ZLL cameras", &ZentLevelLoader::initCameras},
        {"ZLL bunny shooters", &ZentLevelLoader::initBunnyShooters},
        {"ZLL event list anims", &ZentLevelLoader::initEventListeningAnimations},
        {nullptr, &ZentLevelLoader::initMusicFaders},
        {"ZLL batch sprites", &ZentLevelLoader::initBatchSprites},
        {"ZLL dyn batch sprites", &ZentLevelLoader::initDynamiceBatchSprites},
        {"ZLL smoke spawners", &ZentLevelLoader::initSmokeSpawners},
    };
    for (const Stage& s : stages) runStage(s.label, s.run);
    timer->startLoadingOf("ZLL parent pointers");
    // Runs after every stage, so a tick parent is found whatever stage built it.
    addParentPointersFor(result, stage);
    timer->startLoadingOf("ZLL surface outline assoc");
    // Also after every stage, since it needs the full createdConstructs_ map that onInit fills.
    associateSurfaceOutlinesWithShapes();
    reportCuts();
    timer->stopGroup("ZLL");
    return result;
}

// Collects each kind of cut into one warning line and logs nothing when no cut happened. Example:
// cappedChains 1, linksKept 40 and linksAsked 52.6 give "1 chain capped at 40 links in all of the
// 53 asked for …". The singular comes from the count being 1, and the float is printed with no
// decimals.
void ZentLevelLoader::reportCuts() const {
    std::vector<std::string> parts;
    if (cuts_.cappedChains > 0)
        parts.push_back(fmt::format("{} chain{} capped at {} links in all of the {:.0f} asked for (a level draws at most {}; "
                                    "the links are lengthened to span their rings)",
                                    cuts_.cappedChains, cuts_.cappedChains == 1 ? "" : "s", cuts_.linksKept,
                                    cuts_.linksAsked, kMaxChainLinksPerLevel));
    if (cuts_.spritesLeftOut > 0)
        parts.push_back(fmt::format("{} sprite{} past batch capacity ({} a layer) left out", cuts_.spritesLeftOut,
                                    cuts_.spritesLeftOut == 1 ? "" : "s", CCTextureAtlas::kMaxCapacity));
    // The parts are joined with "; " into a single warning per level.
    if (!parts.empty()) zlog::warn("level \"{}\": {}", levelName_, fmt::join(parts, "; "));
}

// ---------------------------------------------------------------- the tickable stages

ZentLevelLoader::Tickables ZentLevelLoader::initTickablesForGameWorld(GameRunner*) {
    // The list's order is the order tickables are returned. The stages run in the order written
    // here.
    Tickables result;
    append(result, initTestBunnies());
    append(result, initTimeEvents());
    append(result, initTouchAreas());
    append(result, initAnimatedTexts());
    append(result, initLocalizedTexts());
    append(result, initTapAnimaters());
    append(result, initHoldAnimaters());
    append(result, initPathFollowerSpawners());
    append(result, initSlimeCaches());
    append(result, initRepeatingEvents());
    append(result, initSoundDeathFader());
    // Kept as a member and built before the script time events, because initTimeEventsFromScript
    // takes it as their sound source.
    soundEventSource_ = initSoundEvents();
    result.emplace_back(soundEventSource_);
    append(result, initTimeEventsFromScript(scripts_, false, soundEventSource_.get()));
    // Uses the loader's own keyboard copy, not Initializer's previous state. With the ghost-run
    // key held, the archive is asked to save the current run.
    const bool saveCurrentRun = keyboardState_.count(kGhostRunKey) != 0;
    // With no archive, no ghost layers are registered and no archive tickable is added.
    if (RefPtr<ZentRunArchive> archive = ZentRunArchive::savedRunsOfLevel(levelName_, saveCurrentRun)) {
        registerGhostRunLayers(archive.get());
        result.emplace_back(archive);
    }
    // Shared singletons and new per-level instances go in side by side. ReloadMaster is added only
    // while the class-wide switch is on.
    result.emplace_back(SlimeCollisionsHandler::instance());
    result.emplace_back(makeRef<CollisionEffects>());
    result.emplace_back(makeRef<MenuSoundSource>());
    result.emplace_back(SoundSourcesHandler::instance());
    result.emplace_back(makeRef<SlimeParticles>());
    if (gReloadMasterEnabled) result.emplace_back(makeRef<ReloadMaster>());
    result.emplace_back(PositionSensitiveSoundSystem::instance());
    result.emplace_back(ZentDJ::instance());
    return result;
}

// Does nothing without a running world. setCurrentGoal runs even with a null goal, which clears
// it. Star constructs are found by subtype tag and go to the goal only when one exists.
void ZentLevelLoader::doPostLoadPhase() {
    GameRunner* world = GameRunner::instance();
    if (!world) return;
    world->setCurrentGoal(goalSettings_.get());
    if (goalSettings_) {
        std::vector<RefPtr<PhysConstruct>> stars = world->constructsOfSubType(kStarTag);
        goalSettings_->levelInitedWithStars(stars);
    }
    // Spawn points are found by type, not subtype. The dynamic_cast skips any with that type that
    // are not BirdSpawnPosition.
    std::vector<RefPtr<PhysConstruct>> spawns = world->constructsOfType(kBirdSpawnTag);
    for (const RefPtr<PhysConstruct>& c : spawns) {
        auto* spawn = dynamic_cast<BirdSpawnPosition*>(c.get());
        if (!spawn || !spawn->isInitialSpawnPos()) continue;
        world->spawnPhysConstruct(Bird::initWithSpawnLocation(spawn).get());
        // The break stops after the first initial spawn point, so a level gets at most one bird.
        break;
    }
}

// ---------------------------------------------------------------- creature and camera

ZentLevelLoader::Constructs ZentLevelLoader::initZent(ConstructDict& stageDict) {
    // Initializer's previous keyboard state, not keyboardState_, picks the mini records. When that
    // gives no constructs, the normal creature records are used instead. Mini creatures get no
    // reach opacity.
    Constructs result;
    const std::set<int>* keys = Initializer::previousKeyboardState();
    if (keys && keys->count(kGhostRunKey)) {
        result = LoaderStages::each(this, dataReader_->spritesForTag(kMiniZentTag), [&](const SpriteData& r) {
            RefPtr<Zent2> zent = Zent2::initAt(r.pos());
            // With several records, the map's "ZENT" entry ends up as the one built last.
            stageDict["ZENT"] = zent;
            return zent;
        });
    }
    if (!result.empty()) return result;
    int reachOpacity = 25;
    if (const PlistValue* o = currentColorSettings_.find("reachOpacity")) {
        bool held = false;
        // The setting is a fraction scaled to 0 to 255. With 0.5, 0.5 × 255 = 127.5 truncates to
        // 127. Without the setting the opacity stays 25.
        reachOpacity = LevelValues::truncatedInt(LevelValues::floatValue(o) * 255, &held) % 256;
        if (held)
            zlog::warn("level \"{}\": colour settings \"{}\" give a \"reachOpacity\" far outside 0 to 1; held at the nearest end",
                       levelName_, currentColorSettingsName_.value_or(""));
    }
    return LoaderStages::each(this, dataReader_->spritesForTag(kZentTag), [&](const SpriteData& r) {
        RefPtr<Zent2> zent = Zent2::initAt(r.pos());
        if (CCSprite* reach = zent->reachSprite()) reach->setOpacity(static_cast<uint8_t>(reachOpacity));
        stageDict["ZENT"] = zent;
        return zent;
    });
}

// Makes the same mini-or-normal choice as initZent but builds nothing. It returns the first
// matching record's position, or cpvzero when there is no reader or no record.
cpVect ZentLevelLoader::zentStartPos() {
    if (!dataReader_) return cpvzero;
    const std::set<int>* keys = Initializer::previousKeyboardState();
    if (keys && keys->count(kGhostRunKey)) {
        std::vector<SpriteData*> mini = dataReader_->spritesForTag(kMiniZentTag);
        if (!mini.empty()) return mini.front()->pos();
    }
    std::vector<SpriteData*> zents = dataReader_->spritesForTag(kZentTag);
    return zents.empty() ? cpvzero : zents.front()->pos();
}


// Flattens the dictionary entries of all script records into one list, in record order, and then
// replaces scripts_ with it. A record with no file name, no bundled file, or a file that is not an
// array adds nothing. Non-dictionary entries are skipped one by one.
void ZentLevelLoader::loadScripts() {
    std::vector<PlistValue> entries;
    for (SpriteData* r : dataReader_->spritesForTag(kScriptTag)) {
        std::optional<std::string> file = LevelValues::nonEmptyText(r->custom("scriptFile"));
        if (!file) {
            zlog::warn("level \"{}\": script record \"{}\" names no \"scriptFile\"; no entries", levelName_, r->ID());
            continue;
        }
        // Looks up the named file with the "xml" extension under "../scripts". An empty result
        // means it is not in the bundle.
        std::optional<std::string> path = CrossPlatformPaths::crossplatformPathFor(*file, "xml", "../scripts");
        std::optional<PlistValue> script;
        if (path) script = Plist::readFile(*path);
        if (!script || !script->isArray()) {
            zlog::warn("level \"{}\": script \"{}.xml\" of record \"{}\" is {}; no entries", levelName_, *file, r->ID(),
                       path ? "not a property-list array" : "not in the bundle");
            continue;
        }
        for (const PlistValue& entry : script->items()) {
            if (!entry.isDict()) {
                zlog::warn("level \"{}\": script \"{}.xml\" holds an entry that is not a dictionary; skipped", levelName_, *file);
                continue;
            }
            entries.push_back(entry);
        }
    }
    scripts_ = std::move(entries);
}

// Each camera box with both points passes its axis to the camera. The points are still parsed when
// no camera exists, but nothing is set.
void ZentLevelLoader::initCameraBoundaries() {
    PanCamera* camera = PanCamera::instance();
    for (ConstructData* r : dataReader_->constructsForTag(kCameraBoxTag)) {
        const PlistValue* start = r->custom("cameraStart");
        const PlistValue* end = r->custom("cameraEnd");
        if (!start || !end) {
            // Without both points the axis would pin the camera to the origin: no axis is set.
            zlog::info("level \"{}\": camera box \"{}\" names no \"cameraStart\" and \"cameraEnd\"; no camera axis", levelName_,
                       r->ID());
            continue;
        }
        cpVect from = LevelDataReader::vectForString(start), to = LevelDataReader::vectForString(end);
        if (camera) camera->setCameraAxisFrom(CCPoint(from.x, from.y), CCPoint(to.x, to.y));
    }
}

// ---------------------------------------------------------------- construct set-up from records

void ZentLevelLoader::onInit(PhysConstructBase* c, const GameEntityData& data) {
    // Copies the record's identity, order, parent name, custom data and stationary flag onto the
    // construct. An empty parent name is not stored. Registering by unique name lets the outline
    // pass find the construct, and a later construct with the same name replaces the earlier one.
    if (!c) return;
    c->setEntityType(data.type());
    c->setUniqueName(data.ID());
    c->setZIndex(data.zOrder());
    if (data.parentName() && !data.parentName()->empty()) c->setTickParentUniqueName(*data.parentName());
    c->setCustomData(data.customData());
    c->setStationary(data.isStationary());
    createdConstructs_[c->uniqueName()] = c;
}


// Constructs marked notZentlatorDynamic get no path, flags or sounds. The two parent-rotation
// flags are read only from values that are present and non-empty.
void ZentLevelLoader::addPathFor(PhysConstructBase* c, const GameEntityData& data) {
    if (!c || data.notZentlatorDynamic()) return;
    if (const PlistValue* v = data.custom("dontRotateWithParent"); v && LevelValues::looseFlag(v)) c->setRotateWithParent(false);
    if (std::optional<std::string> v = LevelValues::nonEmptyText(data.custom("negateParentRotation")))
        c->setNegateParentRotation(LevelValues::looseFlagFromText(*v));
    MovementData* movement = data.movementData();
    PathData* pathRecord = data.path();
    RefPtr<MovePath> path;
    // A movement path is built when a path record exists, or when the movement needs none. Without
    // any movement the offset is zero and there is no path. A movement that needs a path but has
    // no record instead spins the construct in place: a RotationPath around its current position
    // at the movement's rotation speed.
    if ((movement && pathRecord) || !movement || !movement->needsPath()) {
        if (movement) {
            path = movement->createMovePath(data, data.pos());
            if (path) {
                path->setConstruct(c);
                c->setPathOffset(movement->calcInitialOffset(data, path->currentPos()));
            }
        } else {
            c->setPathOffset(cpvzero);
        }
    } else {
        path = RotationPath::initWithCenter(c->pos(), movement->rotationSpeed());
    }
    if (path) {
        path->setParent(c);
        c->setPath(path.get());
        auto text = [&](const char* key) { return LevelValues::nonEmptyText(data.custom(key)); };
        std::optional<std::string> start = text("startOnEvent"), finish = text("finishOnEvent"), pause = text("pauseOnEvent"),
                                   unpause = text("unpauseOnEvent");
        // A listener is added only when a start, finish or pause event is named. An unpause event
        // alone attaches nothing.
        if (start || finish || pause) {
            float delay = LevelValues::floatValue(data.custom("animationStartDelay"));
            c->addEventListener(PathFollowerEventListener::initWithAnimDelay(delay, -1, start, finish, pause, unpause, c));
        }
    }
    // Runs for every movement, whether or not a path was made. Only sources that are position
    // sensitive get registered and tied to the construct.
    if (movement) {
        // The construct keeps the movement's positional sounds; the positional system sets their gain.
        TickableHandle sounds = movement->createSoundSource();
        c->setPosSounds(sounds);
        if (auto* positional = dynamic_cast<PositionSensitiveSoundSource*>(sounds.get())) {
            PositionSensitiveSoundSystem::instance()->registerSoundSource(positional);
            positional->associateWithParent(c);
        }
    }
}

// Null entries are skipped. A repeated unique name replaces the map entry, while the list keeps
// both constructs.
void ZentLevelLoader::addObjectsTo(Constructs& list, ConstructDict& dict, const Constructs& from) {
    for (const RefPtr<PhysConstruct>& c : from) {
        if (!c) continue;
        dict[c->uniqueName()] = c;
        list.push_back(c);
    }
}

// Links each construct to the tick parent it names, in list order. A name that matches no built
// construct drops the link silently. A self-reference, a parent that is not a PhysConstructBase,
// or a loop drops it with an error.
void ZentLevelLoader::addParentPointersFor(const Constructs& list, const ConstructDict& dict) {
    for (const RefPtr<PhysConstruct>& item : list) {
        auto* c = dynamic_cast<PhysConstructBase*>(item.get());
        if (!c || c->tickParentUniqueName().empty()) continue;
        auto found = dict.find(c->tickParentUniqueName());
        PhysConstruct* parent = found == dict.end() ? nullptr : found->second.get();
        auto* parentBase = dynamic_cast<PhysConstructBase*>(parent);
        const char* why = nullptr;
        if (!parent) {
            why = nullptr;  // a parent that was not built: the construct stands on its own
        } else if (parent == c) {
            why = "names the construct itself";
        } else if (!parentBase) {
            why = "names a construct that cannot tick children";
        } else {
            // Walk up from the parent: meeting this construct would close a loop of tick parents.
            std::unordered_set<PhysConstruct*> seen;
            // Only links made earlier in this pass form the chain. Example: B already has tick
            // parent A, and A now names B; walking from B reaches A, which is the construct
            // itself, so the link is refused. The seen set also ends the walk on any loop already
            // present.
            for (PhysConstruct* p = parent; p; p = p->tickParent()) {
                if (p == c || !seen.insert(p).second) {
                    why = "would close a loop of tick parents";
                    break;
                }
            }
        }
        if (parent && !why) {
            c->setTickParent(parent);
            // The parent's pose is recorded at link time. The angle comes from the rotation
            // vector, so rot (0, 1) gives atan2(1, 0) = π/2. Static-ness is copied from the
            // parent.
            c->setInitialTickParentPos(parent->pos());
            cpVect r = parent->rot();
            c->setInitialTickParentAngle(static_cast<float>(std::atan2(r.y, r.x)));
            parentBase->addTickChild(c);
            c->setIsStatic(parent->isStatic());
            continue;
        }
        if (why)
            zlog::error("level \"{}\": tick parent \"{}\" of record \"{}\" {}; the link is dropped", levelName_,
                        c->tickParentUniqueName(), c->uniqueName(), why);
        // Clearing the name means later passes find no parent for this construct.
        c->setParent(nullptr);
        c->setTickParentUniqueName("");
    }
}

// Attaches each outline to every built construct it names, keyed by the outline's unique name.
// Names with no built construct are skipped, and one outline can attach to several constructs.
void ZentLevelLoader::associateSurfaceOutlinesWithShapes() {
    for (const RefPtr<SurfaceOutline>& outline : createdSurfaceOutlines_) {
        for (const std::string& name : outline->shapeNames()) {
            auto it = createdConstructs_.find(name);
            if (it == createdConstructs_.end()) continue;
            if (auto* c = dynamic_cast<PhysConstructBase*>(it->second.get())) c->outlines()[outline->uniqueName()] = outline;
        }
    }
}
