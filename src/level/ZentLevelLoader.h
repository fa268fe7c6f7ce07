#pragma once
// The staged level loader: turns one level file, read by a LevelDataReader, into the constructs,
// tickables, sprites, batch nodes, scripts and goals of a playable level, in a fixed order of stages
// (initConstructsForGameWorld, initTickablesForGameWorld, doPostLoadPhase, called by the world in that
// order). It also owns the depth colours of a level and the builders of the construct templates kept
// in the template levels "particles" and "new_particles".
//
// Depth colours: layers at z 0 or more are black; layers behind (negative z) take a colour from one
// program-wide background hue and their depth, paler and brighter the deeper they are. Colours are
// packed as red in bits 0-7, green 8-15, blue 16-23. The upper and lower colours of the background
// gradient come from six curves of the level's colour-settings record.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/Tickable.h"
#include "framework/CCGeometry.h"
#include "framework/CCSprite.h"
#include "physics/PhysConstruct.h"
#include "platform/PropertyList.h"
#include "platform/Ref.h"

class GameRunner;
class ColoredSpriteData;
class ConstructData;
class EventListeningSoundSource;
class ExplosionTemplateData;
class GameEntityData;
class GoalSettingsBase;
class LevelDataReader;
class PhysConstructBase;
class SingleGoal;
class SpriteData;
class SurfaceOutline;
class TemplateData;
class TimedEvent;
class ZLStraightCurveInterpolator;
class ZentRunArchive;

class ZentLevelLoader : public Ref {
public:
    using Constructs = std::vector<RefPtr<PhysConstruct>>;
    using Tickables = std::vector<TickableHandle>;
    using ConstructDict = std::map<std::string, RefPtr<PhysConstruct>>;

    // ---- creation ----
    // A loader over a reader already read. `keyboardState` may be null (no keys held).
    static RefPtr<ZentLevelLoader> initWithLevelName(const std::string& levelName, LevelDataReader* reader,
                                                     const std::set<int>* keyboardState, bool vieoMode);
    // Reads "<levelName>.cpd" itself. A missing or unreadable level file is refused: the result is
    // null, the reason is logged and written to `error`.
    static RefPtr<ZentLevelLoader> initWithLevel(const std::string& levelName, const std::set<int>* keyboardState,
                                                 bool vieoMode, std::string* error = nullptr);
    // Makes the "new_particles" reader on first use and chooses the colour settings.
    void initLevelSettings();

    // ---- what the world calls ----
    // Every construct of the level, in creation order, not yet in the world.
    virtual Constructs initConstructsForGameWorld(GameRunner* world);
    virtual Tickables initTickablesForGameWorld(GameRunner* world);
    // Current goal, stars and the first bird.
    virtual void doPostLoadPhase();
    void tick(float) {}
    // x, y, width, height in world points.
    virtual CCRect worldBoundary();

    // ---- loader core ----
    Constructs initZent(ConstructDict& stageDict);
    cpVect zentStartPos();
    void initCameraBoundaries();
    void loadScripts();

    // ---- construct set-up from records ----
    void onInit(PhysConstructBase* construct, const GameEntityData& data);
    void addPathFor(PhysConstructBase* construct, const GameEntityData& data);
    static void addObjectsTo(Constructs& list, ConstructDict& dict, const Constructs& from);
    // Links each construct with a tick-parent name to that parent; a name that names no construct,
    // names the construct itself or would close a loop of parents is dropped (logged).
    void addParentPointersFor(const Constructs& list, const ConstructDict& dict);
    void associateSurfaceOutlinesWithShapes();

    // ---- sprites and batch nodes ----
    void loadSpritesheetsOfLevel();
    void createBatchNodes();
    // The sprite of a sprite record, or null (hidden, no frame, no such sheet).
    RefPtr<CCSprite> createSpriteFromData(const SpriteData& record);
    Constructs initBatchSprites();
    Constructs initDynamiceBatchSprites();
    Tickables initSlimeCaches();
    // Width in points of the reference view (1024 x 768), in which the world is laid out.
    static constexpr float kReferenceViewWidth = 1024;
    // The record's position moved to keep its place relative to the centre of a view `viewWidth`
    // points wide (its "parentRelPos" is where it sits in the reference view); the one-argument
    // form takes the screen's view. Texts sit relative to the screen; world bodies use the
    // reference view, so that the world never depends on the window.
    static cpVect calcCenterizedPositionFor(const SpriteData& record, float viewWidth);
    static cpVect calcCenterizedPositionFor(const SpriteData& record);
    // How far an area that sticks to the left or right screen border moves in a view `viewWidth`
    // points wide: half of what that view has beyond the reference width.
    static float borderShiftFor(float viewWidth) { return (viewWidth - kReferenceViewWidth) * 0.5f; }

    // ---- templates ----
    static RefPtr<ExplosionTemplateData> loadTemplatesOfParent(const std::string& parentID, cpVect pos);
    static RefPtr<TemplateData> loadConstructTemplateForName(const std::string& name, float mass);
    static RefPtr<TemplateData> loadConstructTemplateForName2(const std::string& name, float mass, cpVect pos);
    static void addConnectionTo(std::map<std::string, int>& dict, const std::string& partID);

    // ---- goals ----
    RefPtr<GoalSettingsBase> initGoalSettings();
    RefPtr<SingleGoal> goalForSpriteData(const SpriteData& record);
    RefPtr<GoalSettingsBase> initBossFightGoal();
    Tickables initTestBunnies();

    // ---- areas, surfaces and chains ----
    // The most chain links a level draws, as many as one chain may have (Chain2::kMaxLinks): a
    // software renderer draws them in some 25 ms, a graphics card in well under one. When its chains
    // ask for more, those that ask for little keep their links and the others split the rest, their
    // links lengthened to span their rings.
    static constexpr int kMaxChainLinksPerLevel = 32768;
    void addSurfaceOutlinesFor(PhysConstructBase* construct, const ConstructData& data, const ccColor4F& color,
                               bool collisions = true);
    Constructs initSoundInclusionAreas();
    Constructs initChains2();
    void initChainExtraSounds(const ConstructDict& stageDict);
    Constructs initSpikeAreas();
    Constructs initSlimeDespawnAreas();
    Constructs initSlimeAreas();
    Constructs initBladeAreas();
    Constructs initShredderAreas();
    Constructs initWaterAreas();
    Constructs initSlipperyAreas();
    Constructs initMetalAreas();
    Constructs initFillAreas();
    Constructs initShredderStencilAreas();
    Constructs initStaticSlimeStencils();
    Constructs initWindAreas();
    Constructs initGears();
    Constructs initTriggerAreas();
    Constructs initDoubleTriggers();

    // ---- spawners, collectibles, machines and effects ----
    Constructs initStars();
    Constructs initCoins();
    Constructs initBirdSpawnPoints();
    Constructs initEnemySpawners();
    Constructs initBunnyShooters();
    Constructs initSlimeShooters();
    Constructs initSlimeDroppers();
    Constructs initRailFollowers();
    Tickables initPathFollowerSpawners();
    Tickables initChainFollowerSpawners();
    Constructs initHummers();
    Constructs initEmptys();
    Constructs initDizerIzaruzaza();
    Constructs initDizerIzaruzazaShredders();
    Constructs initDizerIzaruzazaRotators();
    Constructs initSmokeSpawners();
    Constructs initEventListeningParticleSystems();
    Constructs initContinuousParticleEmitters();
    Constructs initChainParticleEmitters();
    Constructs initSpineAnimations();
    Constructs initGoals();

    // ---- events, sounds, touches and texts ----
    Constructs initCameras();
    Tickables initRepeatingEvents();
    Tickables initSoundDeathFader();
    RefPtr<EventListeningSoundSource> initSoundEvents();
    Constructs initMusicFaders();
    Tickables initTouchAreas();
    Constructs initTouches();
    Tickables initTapAnimaters();
    Tickables initHoldAnimaters();
    Tickables initLocalizedTexts();
    Tickables initAnimatedTexts();
    Constructs initHintTexts();
    Constructs initEventListeningAnimations();
    Constructs initTriggers();
    float findRestartLocationFromKeys();

    // ---- scripts and timed events ----
    Tickables initTimeEvents();
    // `scripts`: script entries; with `force` every entry is made and a non-empty "includedIf" is
    // tested later by the timed event itself.
    Tickables initTimeEventsFromScript(const std::vector<PlistValue>& scripts, bool force, EventListeningSoundSource* soundSource);

    // ---- class-wide state ----
    // Reads the "particles" template level (at program start).
    static void initStatics();
    // The "new_particles" reader, or null before the first loader.
    static LevelDataReader* particlesData();
    static LevelDataReader* particlesTemplatesData();
    static void enableReloadMaster(bool enabled);
    static bool reloadMasterEnabled();
    static unsigned templateCounter();
    // Replaces the template readers ("particles", "new_particles"); for tools and tests.
    static void setTemplateReaders(RefPtr<LevelDataReader> particles, RefPtr<LevelDataReader> newParticles);

    // ---- fields ----
    const std::string& levelName() const { return levelName_; }
    void setLevelName(std::string n) { levelName_ = std::move(n); }
    LevelDataReader* dataReader() const { return dataReader_.get(); }
    void setDataReader(LevelDataReader* r);
    const std::set<int>& keyboardState() const { return keyboardState_; }
    void setKeyboardState(std::set<int> k) { keyboardState_ = std::move(k); }
    bool videoMode() const { return videoMode_; }
    ConstructDict& createdConstructs() { return createdConstructs_; }
    std::vector<RefPtr<SurfaceOutline>>& createdSurfaceOutlines() { return createdSurfaceOutlines_; }
    GoalSettingsBase* goalSettings() const { return goalSettings_.get(); }
    void setGoalSettings(RefPtr<GoalSettingsBase> g);
    std::map<std::string, RefPtr<CCSprite>>& spritesByName() { return spritesByName_; }
    const std::vector<PlistValue>& scripts() const { return scripts_; }
    void setScripts(std::vector<PlistValue> s) { scripts_ = std::move(s); }
    EventListeningSoundSource* soundEventSource() const { return soundEventSource_.get(); }

    ZentLevelLoader();
    ~ZentLevelLoader() override;

    // ---- depth colours (packed) ----
    // Black for z >= 0; otherwise saturation and value from the depth (plus the offsets, in percent),
    // the saturation scaled by the strength c and the value lowered by (1 - c) * 0.3.
    static uint32_t colorForZ(int z, int addSat, int addBright, int hue, float color);
    static uint32_t colorForZ(int z, int addSat, int addBright, int hue) { return colorForZ(z, addSat, addBright, hue, 1.0f); }
    static uint32_t colorForZ(int z, int addSat, int addBright) { return colorForZ(z, addSat, addBright, backgroundHue()); }
    static uint32_t colorForZ(int z) { return colorForZ(z, 0, 0); }
    static uint32_t colorForZColor(int z, float color) { return colorForZ(z, 0, 0, backgroundHue(), color); }
    // Hue in degrees, saturation and value from 0 to 1 (channels outside 0..1 are held to it).
    static uint32_t rgbFromHue(float hue, float saturation, float value);
    // The same by the chroma formula.
    static uint32_t rgbFromHue2(float hue, float saturation, float value);
    // Hue (degrees), saturation, value and 1; a grey has hue 0.
    static std::array<float, 4> hsvFromR(float r, float g, float b);
    // The program-wide hue in whole degrees (227 at start).
    static int backgroundHue();
    static void setBackgroundHue(float hue);
    // Unpacks a packed colour to four numbers with the alpha given.
    static ccColor4F colorFromPacked(uint32_t packed, float alpha = 1.0f);

    // ---- gradient colours of the colour settings ----
    ccColor4F upperColorForZ(int z) const;
    ccColor4F lowerColorForZ(int z) const;
    // Chooses the level's colour-settings record and reads its curves.
    void initColorSettings();
    // The chosen colour-settings record (first by ID, or the one the colour index picks), or null
    // when the level has none (the curves are then left as they are).
    SpriteData* reloadColorSettings();
    void reloadCurves(const PlistValue& customData);
    // A straight-line curve through the vector texts of the array (no points for anything else).
    static RefPtr<ZLStraightCurveInterpolator> loadCurveFromPoints(const PlistValue* points);
    // Turns the background hue by the degrees (below 0 wraps to 359, above 359 to 0) and recolours
    // the coloured sprites.
    void addBackgroundHue(float degrees);
    // Sprites that take their colour from their depth.
    std::vector<RefPtr<ColoredSpriteData>>& coloredSprites() { return coloredSprites_; }

    // The reader the colour settings come from (kept).
    LevelDataReader* levelDataReader() const { return dataReader_.get(); }
    void setLevelDataReader(LevelDataReader* reader) { setDataReader(reader); }
    const PlistValue& currentColorSettings() const { return currentColorSettings_; }
    const std::optional<std::string>& currentColorSettingsName() const { return currentColorSettingsName_; }
    ZLStraightCurveInterpolator* lHueCurve() const { return lHueCurve_.get(); }
    ZLStraightCurveInterpolator* uHueCurve() const { return uHueCurve_.get(); }
    ZLStraightCurveInterpolator* lSaturationCurve() const { return lSaturationCurve_.get(); }
    ZLStraightCurveInterpolator* uSaturationCurve() const { return uSaturationCurve_.get(); }
    ZLStraightCurveInterpolator* lBrightnessCurve() const { return lBrightnessCurve_.get(); }
    ZLStraightCurveInterpolator* uBrightnessCurve() const { return uBrightnessCurve_.get(); }

private:
    ccColor4F gradientColor(int z, const ZLStraightCurveInterpolator* hue, const ZLStraightCurveInterpolator* sat,
                            const ZLStraightCurveInterpolator* bright) const;

    // A hinged metal area of its record, driven by the chain, follower or rail the record names.
    RefPtr<PhysConstructBase> makeHingedMetalArea(ConstructData& record);
    // Enters the ghost-run archive's drawing layers into the level's batch-node registry.
    void registerGhostRunLayers(ZentRunArchive* archive);
    // Says in one line what the level asked for beyond what a frame draws (nothing when it did not).
    void reportCuts() const;

    // What the construct stages left out or capped, for reportCuts.
    struct Cuts {
        int cappedChains = 0;
        long long linksKept = 0;
        double linksAsked = 0;
        long long spritesLeftOut = 0;
    };
    Cuts cuts_;

    std::string levelName_;
    RefPtr<LevelDataReader> dataReader_;
    std::set<int> keyboardState_;
    bool videoMode_ = false;
    ConstructDict createdConstructs_;
    std::vector<RefPtr<SurfaceOutline>> createdSurfaceOutlines_;
    RefPtr<GoalSettingsBase> goalSettings_;
    std::map<std::string, RefPtr<CCSprite>> spritesByName_;
    std::vector<PlistValue> scripts_;
    RefPtr<EventListeningSoundSource> soundEventSource_;
    std::vector<RefPtr<ColoredSpriteData>> coloredSprites_;
    PlistValue currentColorSettings_;
    std::optional<std::string> currentColorSettingsName_;
    RefPtr<ZLStraightCurveInterpolator> lHueCurve_, uHueCurve_, lSaturationCurve_, uSaturationCurve_, lBrightnessCurve_,
        uBrightnessCurve_;
};
