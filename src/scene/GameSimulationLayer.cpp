/*
 * Builds and runs the level scene. sceneWithLevelNamed reads the level data first, then tears down
 * the previous layer and level, makes the pan camera, the layer and its world, and stacks every
 * drawing layer on a parallax scroller at fixed depths before a warm-up draw. The layer registered
 * as current is reached through instance() and the level-scene delegate. Its scheduled step ticks
 * the level clock, the world, the controller and the camera, and its first step starts the run.
 * Level end shows an overlay or the end menu, and the drawing-delegate methods parent construct
 * sprites by their target layer.
 */
#include "scene/GameSimulationLayer.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <utility>

#include "app/Defaults.h"
#include "app/Localisations.h"
#include "scene/CameraController.h"
#include "core/EventMemory.h"
#include "core/EventSystem.h"
#include "core/GameRunner.h"
#include "scene/Initializer.h"
#include "scene/PanCamera.h"
#include "scene/ReplaySettings.h"
#include "creature/TailLayer.h"
#include "creature/Zent2.h"
#include "creature/Zent2Layer.h"
#include "effects/ParticlesLayer.h"
#include "effects/PrePassSlimeStencilLayer.h"
#include "effects/SlimeAreaLayer.h"
#include "effects/SlimeAreaStencilLayer.h"
#include "effects/SlimeLayer.h"
#include "render/ShaderWarmUp.h"
#include "framework/CCActionManager.h"
#include "framework/CCDirector.h"
#include "framework/CCSprite.h"
#include "framework/CCTexture2D.h"
#include "framework/CCTextureCache.h"
#include "input/Animater.h"
#include "replay/EveryplayRunData.h"
#include "input/GestureControllerBase.h"
#include "replay/MockZentReplayLayer.h"
#include "input/HoldRepresentation.h"
#include "input/TapOnlyControls.h"
#include "replay/TapOnlyReplayControllerUpdater.h"
#include "replay/TrailerTimer.h"
#include "replay/ZentReplayLayer.h"
#include "level/LevelDataReader.h"
#include "level/LevelOrder2.h"
#include "level/LoadTimer.h"
#include "level/SurfaceOutline.h"
#include "level/TextureStore.h"
#include "level/ZentLevelLoader.h"
#include "physics/PhysConstructBase.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/PropertyList.h"
#include "render/GLHelper.h"
#include "render/GradientBackground.h"
#include "render/ParallaxBatchNode.h"
#include "render/PrallaxScroller.h"
#include "render/RenderHijackLayer.h"
#include "render/RopeLayer.h"
#include "render/StencilShapesLayer.h"
#include "render/SurfaceHighlightLayer.h"
#include "render/TriangleShapesLayer.h"
#include "tutorial/BTStartBlurLayer.h"
#include "tutorial/FinalFadeController.h"
#include "tutorial/TutorialOverlay.h"
#include "ui/BossFightStartLayer.h"
#include "ui/CreditsScreen.h"
#include "ui/FadeController.h"
#include "ui/LevelEndMenu2.h"
#include "ui/LevelEndOverlays.h"
#include "ui/LevelTimer.h"
#include "ui/LoadingLayer.h"
#include "progress/SavedStats.h"
#include "ui/VideoRecordingOverlay.h"

namespace {

// A weak reference: the scene owns the layer, so instance() returns null once the layer is gone.
WeakRef<GameSimulationLayer> gCurrentLayer;
RefPtr<LevelOrder2> gLevelOrder;
// Numbers layers for their unique names; the increment stops at INT32_MAX, so the counter never
// overflows.
int32_t gNameCounter = 0;

// Marks a tutorial scene; the level it belongs to is the part of the name before it.
const std::string kTutorialSuffix = "_TUTORIAL";

// The same layer goes to the level-scene delegate, so both lookups name the same layer.
void registerCurrent(GameSimulationLayer* layer) {
    gCurrentLayer = layer;
    LevelSceneDelegate::setCurrent(layer);
}

void clearCurrent() {
    gCurrentLayer = nullptr;
    LevelSceneDelegate::setCurrent(nullptr);
}

bool inEnglish() {
    Localisations* texts = Localisations::instance();
    // Without localisations the game counts as English.
    return !texts || texts->inEnglish();
}

void forceDrawLoadingScreen() {
    if (LoadingLayer* loading = LoadingLayer::instance()) loading->forceDraw();
}

}  // namespace

RefPtr<ZentLevelLoader> GameSimulationLayer::levelLoaderFor(const std::string& name, LevelDataReader* reader,
                                                            const std::set<int>* keys, bool videoMode) {
    // A reader already read is used as it is; without one, the loader reads the level itself, and
    // its error text is logged on failure.
    if (reader) return ZentLevelLoader::initWithLevelName(name, reader, keys, videoMode);
    std::string error;
    RefPtr<ZentLevelLoader> loader = ZentLevelLoader::initWithLevel(name, keys, videoMode, &error);
    if (!loader) zlog::error("level \"{}\" cannot be loaded: {}", name, error);
    return loader;
}

namespace {

// Without a loaded level order no level counts as a boss fight; the final-boss checks need no
// order.
bool isBossFight(const std::string& level) { return gLevelOrder && gLevelOrder->isBossFight(level); }
bool isFinalBoss(const std::string& level) { return LevelOrder2::isFinalBoss(level); }
bool isFinalFinal(const std::string& level) { return LevelOrder2::isFinalFinal(level); }

// Reads a particle file and its texture into the caches, so that a system made from it in play
// (the controls make their hold ripple on their first step) does not decode an image then.
void preloadParticleFile(const std::string& file) {
    const PlistValue& dict = TextureStore::fileAsDict(file);
    const PlistValue* texture = dict.isDict() ? dict.find("textureFileName") : nullptr;
    // A file without a texture name, or a director without GL, loads nothing; a texture missing
    // from the bundle is skipped as well.
    if (!texture || !texture->isString() || !CCDirector::sharedDirector()->isGLEnabled()) return;
    if (std::optional<std::filesystem::path> path = Files::bundlePath(texture->asString()))
        CCTextureCache::sharedTextureCache()->addImage(path->string());
}

void addToRunningScene(CCNode* node, int z) {
    CCScene* scene = CCDirector::sharedDirector()->runningScene();
    // A node that already has a parent, or a missing scene or node, is left alone, so calling this
    // twice adds the node only once.
    if (!scene || !node || node->parent()) return;
    scene->addChild(node, z);
}

// The colour-settings keys of the slime.
void applySlimeColors(const PlistValue& settings) {
    // A missing or non-string slime colour resets to the default colour, so a previous level's
    // colour does not carry over.
    const PlistValue* color = settings.isDict() ? settings.find("slimeColor") : nullptr;
    if (color && color->isString()) {
        ccColor4B c = LevelDataReader::colorFromString(color->stringValue());
        // The colour's bytes are scaled to the range 0 to 1 with alpha fixed at 0.9; for example,
        // a red byte of 255 becomes 1.0.
        SlimeLayer::setSlimeColor(ccColor4F{c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 0.9f});
    } else {
        SlimeLayer::setSlimeColor(SlimeLayer::defaultSlimeColor());
    }
    auto number = [&](const char* key, float def) {
        // A missing key gives the default; a present value that is not finite (NaN or infinity) is
        // logged and replaced by the default.
        const PlistValue* v = settings.isDict() ? settings.find(key) : nullptr;
        if (!v) return def;
        double d = v->asDouble(def);
        if (!std::isfinite(d)) {
            zlog::error("colour settings: \"{}\" is not a finite number; {} is used", key, def);
            return def;
        }
        return float(d);
    };
    SlimeLayer::setTextureStrength(number("slimeTextureStrength", 0.5f));
    SlimeLayer::setFreeSlimeGlow(number("freeSlimeGlow", 2.0f));
    SlimeLayer::setSlimeGlow(number("slimeGlow", 1.0f));
}

}  // namespace

// ---- class side: the current layer, the level order ------------------------------------------------

namespace {
std::string& directLevel() {
    // A function-local static is made on first use, so it can be read before other file-level
    // objects are initialised.
    static std::string level;
    return level;
}
}  // namespace

const std::string& GameSimulationLayer::directStartLevel() { return directLevel(); }
void GameSimulationLayer::setDirectStartLevel(const std::string& level) { directLevel() = level; }

GameSimulationLayer* GameSimulationLayer::instance() { return gCurrentLayer.get(); }

LevelOrder2* GameSimulationLayer::levelOrdering() { return gLevelOrder.get(); }

void GameSimulationLayer::setLevelOrdering(LevelOrder2* order) {
    // Only a different order is assigned, so setting the same order again neither drops nor
    // retakes it.
    if (order != gLevelOrder.get()) gLevelOrder = order;
}

void GameSimulationLayer::loadLevelOrdering() {
    // Without the mock world map the order stays null, and firstLevelName then falls back to
    // scanning the bundle.
    if (!levelExists("mock_world_map")) {
        zlog::info("no level order: the bundle has no \"mock_world_map\"");
        return;
    }
    RefPtr<LevelOrder2> order = LevelOrder2::loadFromWorldMap();
    if (order) setLevelOrdering(order.get());
    forceDrawLoadingScreen();
}

double GameSimulationLayer::scrollerSizeFor(double worldSize) {
    // Rounds the world size down to whole 512-point blocks and adds one block, with the count
    // capped at a million; a non-finite or non-positive size gives one block. For example, 1300
    // gives floor(2.54) = 2 blocks, so 512 * 3 = 1536.
    double blocks = std::isfinite(worldSize) && worldSize > 0 ? std::floor(worldSize / 512.0) : 0.0;
    return 512.0 * (std::min(blocks, 1.0e6) + 1.0);
}

bool GameSimulationLayer::levelExists(const std::string& levelName) {
    // Level names are plain file names of the bundle: a name with a folder part names no level.
    if (levelName.empty() || levelName.find_first_of("/\\") != std::string::npos) return false;
    // A level is a .cpd file of that name in the bundle.
    return Files::bundlePath(levelName, "cpd").has_value();
}

std::string GameSimulationLayer::baseLevelName(const std::string& levelName) {
    // The name is cut at the first "_TUTORIAL" wherever it stands, so "lvl_TUTORIAL" gives "lvl".
    const size_t suffixAt = levelName.find(kTutorialSuffix);
    return suffixAt == std::string::npos ? levelName : levelName.substr(0, suffixAt);
}

RefPtr<LevelDataReader> GameSimulationLayer::readLevelData(const std::string& levelName) {
    const std::string baseName = baseLevelName(levelName);
    // Both failures are logged here, so callers only check for null.
    if (!levelExists(baseName)) {
        zlog::error("level \"{}\" not found in the bundle", baseName);
        return nullptr;
    }
    RefPtr<LevelDataReader> reader = LevelDataReader::readerWithLevel(baseName);
    if (!reader) zlog::error("level \"{}\": \"{}.cpd\" is not a readable level file", baseName, baseName);
    return reader;
}

std::string GameSimulationLayer::firstLevelName() {
    if (!gLevelOrder) loadLevelOrdering();
    if (gLevelOrder) {
        // The order's first level, or else the first bundled level on its bronze path, or else its
        // first node (by node name) whose level is bundled.
        if (levelExists(LevelOrder2::firstLevel())) return LevelOrder2::firstLevel();
        auto first = gLevelOrder->nodesByLevelName.find(LevelOrder2::firstLevel());
        LevelData* node = first == gLevelOrder->nodesByLevelName.end() ? nullptr : first->second;
        // The step count is capped at the number of nodes, so a bronze path that loops back on
        // itself cannot spin forever.
        for (size_t steps = 0; node && steps <= gLevelOrder->allLevelNodes.size(); node = node->nextNodeOnBronze, ++steps)
            if (levelExists(node->levelFile)) return node->levelFile;
        for (const auto& [nodeName, node] : gLevelOrder->allLevelNodes)
            if (node && levelExists(node->levelFile)) return node->levelFile;
    }
    // Without an order: the first level file of the bundle by name, special data levels left out.
    static const std::set<std::string> kDataLevels = {"mock_world_map", "particles",      "new_particles",
                                                      "intro_video",    "brush_tutorial", "brush_tutorial2"};
    std::vector<std::string> names;
    // The error code keeps a missing or unreadable bundle folder from throwing; the loop then sees
    // no entries and the fallback name is used.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(Files::bundleDir(), ec)) {
        if (entry.path().extension() != ".cpd") continue;
        std::string stem = entry.path().stem().string();
        if (!kDataLevels.count(stem)) names.push_back(stem);
    }
    std::sort(names.begin(), names.end());
    // Sorting makes the choice independent of directory order; an empty list gives "level01"
    // whether or not that level exists.
    return names.empty() ? std::string("level01") : names.front();
}

void GameSimulationLayer::cleanupOldScene() {
    if (GameSimulationLayer* layer = instance()) {
        // Held so that clearing the current registration cannot destroy the layer before its
        // cleanup runs.
        RefPtr<GameSimulationLayer> keep(layer);
        layer->setFinished(true);
        clearCurrent();
        // The root layer is cleared only while it is still this layer's scroller.
        if (rootLayer() == layer->parallaxScroller()) setRootLayer(nullptr);
        layer->cleanup();
    }
    CCDirector* director = CCDirector::sharedDirector();
    if (director->runningScene()) director->setDepthTest(false);
}

void GameSimulationLayer::screenSizeChanged() {
    if (GameSimulationLayer* layer = instance())
        if (PanCamera* camera = layer->camera()) camera->screenSizeChanged();
}

// ---- the level scene ---------------------------------------------------------------------------------

RefPtr<CCScene> GameSimulationLayer::sceneWithLevelNamed(const std::string& levelName, bool showHud,
                                                         GestureControllerBase* controls, Ref* levelEndDelegate,
                                                         LevelEndOperation onLevelEnd, bool showStartMenu,
                                                         const std::set<int>* keyboardState,
                                                         LevelDataReader* levelDataReader, bool videoMode,
                                                         ReplaySettings* replaySettings, bool tutorialDone) {
    (void)levelEndDelegate, (void)onLevelEnd, (void)showStartMenu;
    // The base name: the part before "_TUTORIAL" in a tutorial scene's name.
    const bool tutorialScene = levelName.find(kTutorialSuffix) != std::string::npos;
    const std::string baseName = baseLevelName(levelName);
    // The level's data is read before anything is torn down: a level that is missing or cannot be
    // read is refused while the running scene can still go on.
    RefPtr<LevelDataReader> keptReader(levelDataReader);
    // A reader given by the caller is used as it is; the level is read here only when none is
    // given.
    if (!keptReader) keptReader = readLevelData(levelName);
    if (!keptReader) return nullptr;
    RefPtr<GestureControllerBase> keptControls(controls);
    std::optional<std::set<int>> keys;
    // The key set is copied, so the caller's set need not outlive this call.
    if (keyboardState) keys = *keyboardState;
    const bool restart = replaySettings && replaySettings->isRestart();
    const bool everyPlay = replaySettings && replaySettings->everyPlayEnabled();

    // Run data for the gameplay video is kept only for a replay.
    if (!replaySettings || !replaySettings->isReplay()) EveryplayRunData::clearRunData();
    GLHelper::gameMode();
    LoadTimer* timer = LoadTimer::instance();
    timer->startGroup("GSL level");
    timer->startLoadingOf("Level loading started");
    RefPtr<CCScene> scene = CCScene::node();
    CCDirector* director = CCDirector::sharedDirector();

    timer->startLoadingOf("Stopping old GR");
    // The old world stops its run before the display loop stops and before the old layer is
    // cleaned up.
    if (GameRunner* old = GameRunner::unsafeInstance()) old->stopCurrentRun();
    director->stopAnimation();
    // Read before cleanupOldScene clears instance(): reloading the same level then skips FADE_IN
    // further down.
    const bool sameLevel = instance() && instance()->currentLevel() == levelName;
    GestureControllerBase::lockControls();
    if (!gLevelOrder) loadLevelOrdering();
    cleanupOldScene();
    Initializer::teardownLevel();
    timer->startLoadingOf("start initing new level");
    // Initialisation gets the full name with any tutorial suffix, while the loader and
    // currentLevel get the base name.
    Initializer::initLevel(levelName, keys ? &*keys : nullptr);
    // The event name depends on the language: the English or the localised variant fires.
    if (tutorialDone) EventSystem::fire(inEnglish() ? "TUTORIAL_DONE" : "TUTORIAL_DONE_LOCALIZED");
    scene->setVisible(false);
    RefPtr<CCLayer> levelLayer = CCLayer::node();

    bool addBlurLayer = false;
    if (!keptControls) {
        RefPtr<TapOnlyControls> tapControls = TapOnlyControls::node();
        // Only the two tutorial starting levels begin in tutorial mode with a blur layer, and only
        // when the tutorial is not done and this is not a restart.
        const bool tutorialStart = !tutorialDone && (levelName == "j_tutorial_01" || levelName == "j_tutorial_10");
        if (tutorialStart && !restart) {
            tapControls->setTutorialMode(true);
            addBlurLayer = true;
        }
        keptControls = tapControls;
    }
    if (!inEnglish()) EventSystem::fire("LOCALIZED");

    timer->startLoadingOf("Level loader");
    RefPtr<ZentLevelLoader> loader = levelLoaderFor(baseName, keptReader.get(), keys ? &*keys : nullptr, videoMode);
    // Without a loader the load group is closed and null is returned.
    if (!loader) {
        timer->stopGroup("GSL level");
        return nullptr;
    }
    timer->startLoadingOf("Pan camera");
    RefPtr<PanCamera> camera = PanCamera::initWithWorldBoundary(loader->worldBoundary());
    timer->startLoadingOf("GSL");
    RefPtr<GameSimulationLayer> layer = makeRef<GameSimulationLayer>(camera.get(), keptControls.get(), tutorialScene);
    timer->startLoadingOf("extra layers");
    // Controls passed in by the caller mark a replay of recorded gestures, while the tap controls
    // made here mark live play.
    const bool givenControls = controls != nullptr;
    layer->setIsReplay(givenControls);
    // The layer becomes current before postInit and the rest of the build.
    registerCurrent(layer.get());
    layer->postInit();
    if (givenControls) layer->setRunningWithRecordedGestures(true);
    GameRunner* world = layer->game();
    RefPtr<CCLayer> frontMost = CCLayer::node(), beforeZent = CCLayer::node(), hud = CCLayer::node();
    world->setFrontMostLayer(frontMost.get());
    world->setBeforeZentLayer(beforeZent.get());
    world->setHudLayer(hud.get());
    layer->setCurrentLevel(baseName);
    keptControls->postInit();

    const CCRect worldRect = loader->worldBoundary();
    // Each side of the scroller is the matching world side rounded up to whole 512-point blocks by
    // scrollerSizeFor.
    const double scrollerW = scrollerSizeFor(worldRect.size.width), scrollerH = scrollerSizeFor(worldRect.size.height);
    RefPtr<TailLayer> tailLayer = TailLayer::node();
    timer->startLoadingOf("Parallax scroller");
    RefPtr<PrallaxScroller> scroller = PrallaxScroller::initWithWidth(float(scrollerW), float(scrollerH));
    layer->setParallaxScroller(scroller.get());
    setRootLayer(scroller.get());
    timer->startLoadingOf("parallax start");
    layer->startWithZentLevelLoader(loader.get(), levelLayer.get());
    EventSystem::fire(tutorialScene ? "TUTORIAL_LOADED" : "LEVEL_LOADED");
    camera->addProxied(scroller.get());
    camera->addPannable(scroller.get());

    const std::vector<RefPtr<SurfaceOutline>> outlines = loader->createdSurfaceOutlines();
    timer->startLoadingOf("Surface highlights");
    if (!videoMode) {
        RefPtr<SurfaceHighlightLayer> highlights = SurfaceHighlightLayer::initWithOutlines(outlines);
        if (highlights) {
            camera->addProxied(highlights.get());
            scroller->addSprite(highlights.get(), 417, 1, 1, CCPoint(0, 0));
        }
    }
    timer->startLoadingOf("slime layer");
    RefPtr<SlimeLayer> slimeLayer = SlimeLayer::node();
    camera->addProxied(slimeLayer.get());
    timer->startLoadingOf("Render Hijack");
    RefPtr<RenderHijackLayer> hijack = RenderHijackLayer::initInstance(false);
    camera->addProxied(hijack.get());
    timer->startLoadingOf("screen shot layers");
    timer->startLoadingOf("starting camera");
    // The camera starts on the world's focus, and a zero step places it before the first frame.
    camera->setPanTarget(world->focusPosition());
    camera->step(0);

    timer->startLoadingOf("Slime areas");
    const int pixelFormat = CCTexture2D::defaultAlphaPixelFormat();
    // Slime areas are built with 32-bit textures; the previous default format is restored
    // afterwards.
    CCTexture2D::setDefaultAlphaPixelFormat(kCCTexture2DPixelFormat_RGBA8888);
    RefPtr<CCSprite> edgeSprite;
    if (director->isGLEnabled() && Files::bundlePath("new_meta_edge.png")) edgeSprite = CCSprite::spriteWithFile("new_meta_edge.png");
    RefPtr<SlimeAreaLayer> slimeAreas = SlimeAreaLayer::initWithOutlines(outlines, edgeSprite.get());
    camera->addProxied(slimeAreas.get());
    CCTexture2D::setDefaultAlphaPixelFormat(pixelFormat);

    timer->startLoadingOf("Attaching layers");
    scroller->addChild(world->behindZentLayer(), 79);
    if (!videoMode) {
        // Video mode adds neither the tails nor the creature's layer.
        scroller->addChild(tailLayer.get(), 81);
        timer->startLoadingOf("Zentlayer");
        scroller->addChild(Zent2Layer::init(levelName).get(), 82);
    } else {
        timer->startLoadingOf("Zentlayer");
    }
    timer->startLoadingOf("Zent replay layer");
    // These three levels get a replay layer at 82, the creature layer's depth.
    if (levelName == "intro_video") scroller->addChild(ZentReplayLayer::node().get(), 82);
    else if (levelName == "brush_tutorial" || levelName == "brush_tutorial2")
        scroller->addChild(MockZentReplayLayer::node().get(), 82);
    scroller->addChild(levelLayer.get(), 110);
    scroller->addChild(layer.get(), 130);
    // Very low depths put the slime areas, the hijack starter and the background below every other
    // child of the scroller.
    scroller->addChild(slimeAreas.get(), -999998);
    timer->startLoadingOf("hijack starter layer");
    scroller->addChild(HijackStarterLayer::node().get(), -999996);
    scroller->addChild(hijack.get(), 402);
    timer->startLoadingOf("prepassslime");
    RefPtr<PrePassSlimeStencilLayer> prePass = PrePassSlimeStencilLayer::node();
    RefPtr<SlimeAreaStencilLayer> areaStencil = SlimeAreaStencilLayer::node();
    prePass->setSasLayer(areaStencil.get());
    timer->startLoadingOf("more layer attaching");
    scroller->addChild(prePass.get(), 406);
    scroller->addChild(ParticlesLayer::node().get(), 407);
    scroller->addChild(areaStencil.get(), 408);
    scroller->addChild(slimeLayer.get(), 408);
    scroller->addChild(RopeLayer::node().get(), 412);
    scroller->addChild(StencilShapesLayer::node().get(), 413);
    scroller->addChild(TriangleShapesLayer::initWithMinZ(0, 0, 0).get(), 419);
    scroller->addChild(TriangleShapesLayer::initWithMinZ(1, 2147483647, 0).get(), 420);
    scroller->addChild(TriangleShapesLayer::initWithCustomColor().get(), 451);
    scroller->addChild(beforeZent.get(), 430);
    // Twelve triangle layers cover consecutive depth bands. Band i runs from kDepthBands[i] up to
    // one below kDepthBands[i-1]; the first band reaches up to -1 and the last starts at -100000.
    // Each layer is added at the start depth of its band.
    for (int i = 0; i < 12; ++i) {
        const int minZ = i == 11 ? -100000 : kDepthBands[i];
        const int maxZ = i == 0 ? -1 : kDepthBands[i - 1] - 1;
        scroller->addChild(TriangleShapesLayer::initWithMinZ(minZ, maxZ, kDepthBands[i]).get(), kDepthBands[i]);
    }
    scroller->addSprite(frontMost.get(), 550, 0, 0, CCPoint(0, 0));
    scene->addChild(keptControls.get(), 1);
    scene->addChild(scroller.get(), 2);
    if (Animater* animater = Animater::sharedLayer()) {
        // The shared layer moves from the previous scene to this one.
        if (animater->parent()) animater->removeFromParentAndCleanup(false);
        scene->addChild(animater, 149);
    }

    timer->startLoadingOf("Color settings");
    RefPtr<GradientBackground> background = GradientBackground::initWithColorSettings(&loader->currentColorSettings());
    scroller->addChild(background.get(), -999990);
    camera->addProxied(background.get());

    timer->startLoadingOf("sorting batchnodes");
    ParallaxBatchNode::sortBatchNodes();
    // Batch nodes not yet attached are added to the scroller, the pre-rendering ones at the lowest
    // depth, and the world ticks every batch node.
    for (ParallaxBatchNodeProtocol* node : ParallaxBatchNode::patchNodesOfLevel()) {
        if (auto* display = dynamic_cast<CCNode*>(node); display && !display->parent())
            scroller->addChild(display, node->wantsPreRender() ? -999999 : node->layerZ());
        world->addTickable(TickableHandle(node));
    }
    // Layers drawn at low resolution (the fog) draw into their offscreen targets first of all.
    scroller->addChild(makeRef<LowResolutionPrerender>().get(), -1000000);

    timer->startLoadingOf("HUD settings");
    director->setDisplayStats(false);
    const bool bossFight = isBossFight(levelName);
    const bool finalBoss = isFinalBoss(levelName);
    if (showHud) {
        RefPtr<LevelTimer> clock =
            Defaults::trailerMode() ? RefPtr<LevelTimer>(TrailerTimer::node()) : LevelTimer::node();
        layer->setTimer(clock.get());
        // The final boss gets only the HUD layer, with no clock on screen. Other levels show the
        // clock, and a boss fight with no "RUN_1" event yet also gets a start layer that the world
        // ticks.
        if (finalBoss) {
            scene->addChild(hud.get(), 152);
        } else {
            scene->addChild(clock.get(), 1000);
            scene->addChild(hud.get(), 152);
            if (bossFight && !EventMemory::instance()->hasEvent("RUN_1")) {
                RefPtr<BossFightStartLayer> bossStart = BossFightStartLayer::initWithTimer(clock.get());
                scene->addChild(bossStart.get(), 1001);
                world->addTickable(TickableHandle(bossStart));
            }
        }
    }
    timer->startLoadingOf("fade controller");
    RefPtr<FadeController> fade =
        finalBoss ? RefPtr<FadeController>(FinalFadeController::node()) : FadeController::initNormal();
    world->addTickable(TickableHandle(fade));
    scene->addChild(fade.get(), 99999);
    timer->startLoadingOf("water stencil");
    world->updateWaterStencil();
    EventSystem::fire("GAME_STARTED");
    if (!sameLevel) EventSystem::fire("FADE_IN");

    timer->startLoadingOf("Slime colors");
    applySlimeColors(loader->currentColorSettings());
    // Very high depths keep these overlays above the fade controller at 99999.
    scene->addChild(TapOnlyReplayControllerUpdater::init(everyPlay).get(), 1000002);
    if (finalBoss) scene->addChild(CreditsScreen::node().get(), 1000002);
    RefPtr<TutorialOverlay> tutorialOverlay = TutorialOverlay::node();
    world->addTickable(TickableHandle(tutorialOverlay));
    scene->addChild(tutorialOverlay.get(), 1000002);
    if (addBlurLayer) {
        // The argument is true only for the first tutorial level.
        RefPtr<BTStartBlurLayer> blur = BTStartBlurLayer::init(levelName == "j_tutorial_01");
        blur->watchController(keptControls.get());
        scene->addChild(blur.get(), 1000003);
    }
    if (everyPlay) scene->addChild(VideoRecordingOverlay::node().get(), 1000004);

    preloadParticleFile(HoldRepresentation::kParticleFile);
    timer->startLoadingOf("layer pre initial step");
    // A zero step runs the first-step path before the scene is shown: controls are unlocked, the
    // run start is noted and the start event fires.
    layer->actualStep(0);
    scene->setVisible(true);
    timer->startLoadingOf("shader warm-up");
    {
        // Some layers move their pictures a step each time they draw: the warm-up draws the level
        // as paused (the ghost runs stand still) and without the tails (their program draws in
        // other layers too), so the first frame shows what it would without the warm-up.
        const bool tailsShown = tailLayer->isVisible(), paused = layer->isPaused();
        tailLayer->setVisible(false);
        layer->setIsPaused(true);
        // The creature's eye puts its parts into the enemies layer on the first tick, and
        // constructs show some pictures only later in play (a spawner's creatures): they are
        // drawn after the scene, as they stand, into the same thrown-away target.
        Zent2* zent = world->theZent();
        ZentSingleEye* eye = zent ? zent->eyes() : nullptr;
        ShaderWarmUp::drawOffscreen(scene.get(), [eye, world] {
            if (eye) eye->drawPartsForWarmUp();
            for (const RefPtr<PhysConstruct>& construct : world->constructs()) construct->drawForWarmUp();
        });
        layer->setIsPaused(paused);
        tailLayer->setVisible(tailsShown);
    }
    forceDrawLoadingScreen();
    timer->stopGroup("GSL level");
    timer->startLoadingOf("level init end");
    return scene;
}

// ---- instance ----------------------------------------------------------------------------------------

GameSimulationLayer::GameSimulationLayer(PanCamera* camera, GestureControllerBase* controller, bool isTutorial) {
    CCLayer::init();
    // Each layer gets a distinct name such as "GSL_0" or "GSL_1".
    uniqueName_ = "GSL_" + std::to_string(gNameCounter);
    if (gNameCounter < INT32_MAX) ++gNameCounter;
    inTutorialMode_ = isTutorial;
    runningWithRecordedGestures_ = false;
    camera_ = camera;
    firstTickDone_ = false;
    game_ = makeRef<GameRunner>();
    gameState_ = 0;
    // The scheduled step runs every frame and calls actualStep, which ignores dt and uses the
    // world's fixed time step.
    schedule("step", [this](ccTime dt) { step(float(dt)); });
    game_->setRendererDelegate(this);
    defaultController_ = controller;
    // The layer listens for pause, unpause and menu-hiding events, and notifyEvent sets the
    // matching flags.
    if (EventSystem* bus = EventSystem::instance()) {
        bus->registerListener(this, "PAUSE");
        bus->registerListener(this, "UNPAUSE");
        bus->registerListener(this, "DONT_SHOW_MENU");
    }
}

GameSimulationLayer::~GameSimulationLayer() {
    // The world and the delegate are unhooked only while they still point at this layer, so a
    // newer layer's registration stays in place.
    if (game_ && game_->rendererDelegate() == this) game_->setRendererDelegate(nullptr);
    if (LevelSceneDelegate::current() == this) LevelSceneDelegate::setCurrent(nullptr);
}

void GameSimulationLayer::postInit() {
    finishHimOverlay_ = FinishHimOverlay::node();
    levelFailedOverlay_ = LevelFailedOverlay::node();
}

void GameSimulationLayer::startWithZentLevelLoader(ZentLevelLoader* loader, CCNode* levelLayer) {
    (void)levelLayer;
    // The layer keeps the loader before the world starts from it.
    level_ = loader;
    game_->startWithLevelLoader(loader, this);
}

void GameSimulationLayer::setTimer(LevelTimer* timer) { timer_ = timer; }
void GameSimulationLayer::setParallaxScroller(PrallaxScroller* scroller) { rootLayer_ = scroller; }

void GameSimulationLayer::notifyEvent(const std::string& eventName, Ref*, const EventPayload&) {
    if (eventName == "PAUSE") isPaused_ = true;
    else if (eventName == "UNPAUSE") isPaused_ = false;
    else if (eventName == "DONT_SHOW_MENU") menusHidden_ = true;
}

void GameSimulationLayer::cleanup() {
    // The camera is released on cleanup, so a later step moves no camera.
    camera_.reset();
    CCLayer::cleanup();
}

void GameSimulationLayer::redrawLoadingScreen() { forceDrawLoadingScreen(); }

// ---- the step and the level end ------------------------------------------------------------------------

void GameSimulationLayer::step(float dt) { actualStep(dt); }

namespace {
// A best time kept for one level across the scene change of its replay.
struct KeptOldRecord {
    std::string level;
    std::optional<ZentTimeScore> record;
};
KeptOldRecord& keptOldRecord() {
    static KeptOldRecord kept;
    return kept;
}
}  // namespace

void GameSimulationLayer::keepOldRecordForReplayOf(const std::string& level) {
    // Nothing is kept without stats or when the level is not the last one played, and in that case
    // any record kept earlier is dropped.
    SavedStats* stats = SavedStats::instance();
    // The progress holds the old best only after a run of its last played level that beat it.
    if (stats && stats->lastPlayedLevel() == level) keptOldRecord() = {level, stats->oldRecordForCurrentLevel()};
    else forgetKeptOldRecord();
}

void GameSimulationLayer::forgetKeptOldRecord() { keptOldRecord() = {}; }

void GameSimulationLayer::noteRunStart() {
    // Whatever starts next takes what was kept for it, or drops it.
    KeptOldRecord kept = std::exchange(keptOldRecord(), {});
    SavedStats* stats = SavedStats::instance();
    if (!stats) return;
    // The world map notes a map start and never takes a kept record.
    if (currentLevel_ == "new_world_map") {
        stats->noteMapStart(currentLevel_);
        return;
    }
    stats->noteRunStart(currentLevel_, isReplay_);
    // A kept record is restored only when it belongs to the level now starting; otherwise it is
    // dropped.
    if (kept.record && kept.level == currentLevel_) stats->setOldRecordForCurrentLevel(kept.record);
}

void GameSimulationLayer::actualStep(float) {
    // A finished layer does nothing, including while a pending scene change has frozen it.
    if (finished_) return;
    // Held so the layer outlives anything the tick below releases.
    RefPtr<GameSimulationLayer> keep(this);
    if (!firstTickDone_) {
        GestureControllerBase::unlockControls();
        noteRunStart();
        TapOnlyControls::onLevelStarted();
    }
    // The frame's dt is ignored: every step advances by the world's fixed time step.
    const float dt = GameRunner::timeStep();
    // The level clock stops once the level is finished or paused.
    if (!levelFinished_ && !isPaused_ && timer_) timer_->tick(dt);
    // The world and the controller tick only from the second step on; the first step only starts
    // the run.
    if (firstTickDone_) {
        if (game_) game_->tick(dt, isPaused_);
        // The world's tick can finish the layer, and in that case the controller is not ticked.
        if (finished_) return;
        if (defaultController_) defaultController_->tick(dt, isPaused_);
    }
    if (camera_) {
        // instance() makes the controller on first use. When it is switched on, its target
        // replaces the world's focus and no velocity is set.
        CameraController* controller = CameraController::instance();
        if (controller->willAdjustCamera()) {
            camera_->setPanTarget(controller->targetCameraPos());
        } else if (game_) {
            camera_->setPanTarget(game_->focusPosition());
            camera_->setPanTargetVelocity(game_->focusedVelocity());
        }
        camera_->step(dt);
    }
    if (!firstTickDone_) {
        // The start event fires after the first camera step, and firstTickDone_ then switches
        // later steps to ticking.
        EventSystem::fire(inTutorialMode_ ? "TUTORIAL_STARTED" : "LEVEL_STARTED", this);
        firstTickDone_ = true;
    }
}

void GameSimulationLayer::showLevelEndMenu(bool success) {
    // At most one overlay per layer, and none during a replay or while menus are hidden.
    if (levelMenuCreated_ || gameState_ == kStateReplay || menusHidden_) return;
    levelMenuCreated_ = true;
    CCLayer* overlay = nullptr;
    if (success) {
        gameState_ = kStateFinishOverlay;
        // After the very last level the finish state is set, but no overlay is shown.
        if (isFinalFinal(currentLevel_)) return;
        finishHimOverlay_->finalizeOverlay();
        overlay = finishHimOverlay_.get();
    } else {
        gameState_ = kStateFailedOverlay;
        levelFailedOverlay_->finalizeOverlay();
        overlay = levelFailedOverlay_.get();
    }
    addToRunningScene(overlay, 999);
}

void GameSimulationLayer::showMenu() {
    if (gameState_ == kStateEndMenu) return;
    // Boss levels skip the end menu: they fade out to the world map unless the final fade
    // controller takes the give-up.
    if (isBossFight(currentLevel_) || isFinalBoss(currentLevel_)) {
        gameState_ = kStateEndMenu;
        // Once the final boss is beaten and the credits roll, the ending (its closing picture)
        // leads to the map: a plain fade would cut it out.
        if (FinalFadeController::takeGiveUp()) return;
        // The lambda holds a strong reference, so the layer lives until the fade ends.
        RefPtr<GameSimulationLayer> keep(this);
        FadeController::fadeOut([keep] { keep->doShowMap(nullptr); });
        return;
    }
    // A replay keeps its replay state while the menu is shown.
    if (gameState_ != kStateReplay) gameState_ = kStateEndMenu;
    if (RefPtr<LevelEndMenu2> menu = createLevelEndMenu(true)) addToRunningScene(menu.get(), 999);
}

RefPtr<LevelEndMenu2> GameSimulationLayer::createLevelEndMenu(bool) {
    // Only one end menu at a time: null while one is showing.
    if (LevelEndMenu2::isShowing()) return nullptr;
    // Clears the pause flag, so the world ticks unpaused while the menu shows.
    isPaused_ = false;
    std::vector<RefPtr<GestureCommand>> gestures;
    // The controller's recorded gestures go to the menu; without a controller the list is empty.
    if (defaultController_) gestures = defaultController_->recordedGestures();
    return LevelEndMenu2::initWithLevel(currentLevel_, std::move(gestures));
}

void GameSimulationLayer::showWorldMap(Ref*) { GameSimulationLayer::showWorldMap(); }
void GameSimulationLayer::doShowMap(Ref*) { GameSimulationLayer::showWorldMap(); }

// ---- drawing delegate ------------------------------------------------------------------------------------

void GameSimulationLayer::onConstructAdded(PhysConstruct* construct) {
    auto* base = dynamic_cast<PhysConstructBase*>(construct);
    // Constructs drawn through a batch node are left to that node; only the others get their
    // sprites parented.
    if (!base || base->usesBatchNode()) return;
    CCNode* target = nullptr;
    // Target layers: 0 is behind the creature, 1 is this layer, 2 is before the creature and 3 is
    // front-most; any other value adds nothing.
    switch (base->targetLayer()) {
        case 0: target = game_ ? game_->behindZentLayer() : nullptr; break;
        case 1: target = this; break;
        case 2: target = game_ ? game_->beforeZentLayer() : nullptr; break;
        case 3: target = game_ ? game_->frontMostLayer() : nullptr; break;
        default: break;
    }
    if (!target) return;
    // Sprites that already have a parent stay where they are.
    for (const RefPtr<CCNode>& sprite : base->sprites())
        if (sprite && !sprite->parent()) target->addChild(sprite.get(), sprite->zOrder());
}

void GameSimulationLayer::onConstructRemoved(PhysConstruct* construct) {
    auto* base = dynamic_cast<PhysConstructBase*>(construct);
    if (!base || base->usesBatchNode()) return;
    // Passing true also cleans up each sprite's actions and schedules as it leaves its parent.
    for (const RefPtr<CCNode>& sprite : base->sprites())
        if (sprite && sprite->parent()) sprite->removeFromParentAndCleanup(true);
}

// Plain entities carry no sprite of their own.
void GameSimulationLayer::onEntityAdded(Entity*) {}
void GameSimulationLayer::onEntityRemoved(Entity*) {}

void GameSimulationLayer::restartLevelShowingStartMenu(bool showStartMenu, bool reloadingLevel) {
    // Without explicit settings, a restart uses the game's replay settings.
    restartLevelShowingStartMenu(showStartMenu, reloadingLevel, ReplaySettings::replaySettingsForGame().get());
}
