/*
 * Builds, runs and draws the world map scene for one visit. initWithLevelLoader runs numbered
 * construction steps that read the map level's records by tag. Following MapVisibilityState for
 * the current opening path and unlock, they build the brush strokes, sprite batches, lines, locks,
 * level buttons and highlights, and finally the MapAnimationOrganizer. Each frame update calls
 * tick, which advances sounds, the fade, controls, the organizer and every button, lock and brush
 * layer. draw paints brush strokes into ten tile textures and masks with per-tile stencil values
 * what opens on this visit. Opening a lock goes onLockPressed → organizer → onLockOpening (eraser
 * mode) → onLockOpened, which rebuilds everything for the new area. The steps share currentPath_,
 * currentUnlock_, initialVisibility_, brushLayers_ and hijackLayers_.
 */
#include "worldmap/MapDrawingLayer.h"

#include <algorithm>
#include <filesystem>

#include "app/CrossPlatformPaths.h"
#include "audio/MenuSoundSource.h"
#include "audio/PositionSensitiveSoundSystem.h"
#include "audio/SoundSourcesHandler.h"
#include "audio/ZentDJ.h"
#include "audio/ZetSoundSource.h"
#include "core/EventSystem.h"
#include "core/SimulationTimer.h"
#include "framework/CCGLProgram.h"
#include "framework/CCShaderCache.h"
#include "framework/CCTexture2D.h"
#include "framework/ccGLStateCache.h"
#include "framework/CCDirector.h"
#include "framework/CCMatrixStack.h"
#include "input/GestureControllerBase.h"
#include "level/ConstructData.h"
#include "level/LevelDataReader.h"
#include "level/LevelOrder2.h"
#include "level/LevelValues.h"
#include "level/SpriteData.h"
#include "level/TextureStore.h"
#include "level/ZLEnumTypeDefinition.h"
#include "platform/Log.h"
#include "progress/SavedStats.h"
#include "ui/UiStatics.h"
#include "worldmap/brush/BrushFork.h"

namespace {

// Entity type tags of the map level's records.
constexpr int LOCK_STAR_TAG = 118;
constexpr int LEVEL_LINE_TAG = 119;
constexpr int FADING_SPRITE_TAG = 140;
constexpr int FADING_SPRITE_ALTERNATE_TAG = 141;
constexpr int MAP_DETAIL_DRAWING_TAG = 142;
constexpr int MAP_LEVEL_NODE_DRAWING = 143;
constexpr int MAP_STAR_TAG = 145;
constexpr int MAP_POLY_DRAWING = 147;
constexpr int FORK_AREA_TAG = 149;
constexpr int MAP_CAMERA_PATH = 152;
constexpr int MAP_LOCK_DRAWING = 153;
constexpr int MAP_LINE_ENDING = 154;
constexpr int MAP_DW_LEVEL_LOCK = 155;
constexpr int MAP_LEVEL_HIGHLIGHT = 156;
constexpr int MAP_BRUSH_CUT_EVENT_TAG = 161;
// Brush records in the order the map sets them up (level stars come fourth).
constexpr int kBrushTags[] = {130, 131, 132, 139, 133, 134, 135, 136, 137, 138};

// kWhite tints lines, level nodes and white lock drawings. kDark tints detail drawings and the
// other lock drawings, in both the masked and the whole passes.
const ccColor4F kWhite{1, 1, 1, 1};
const ccColor4F kDark{0.1f, 0.1f, 0.1f, 1};

bool flag(const GameEntityData& r, const char* key) { return LevelValues::exactFlag(r.custom(key)); }
// A missing or non-text value reads as "", so callers compare against plain names or test empty().
std::string textOf(const GameEntityData& r, const char* key) { return LevelValues::text(r.custom(key)).value_or(""); }

// Returns null both when no LevelOrder2 exists and when the ID is unknown.
LevelData* nodeByID(const std::string& id) {
    LevelOrder2* order = LevelOrder2::instance();
    if (!order) return nullptr;
    auto it = order->nodesByID.find(id);
    return it == order->nodesByID.end() ? nullptr : it->second.get();
}

// A batch or line layer with no bounding box never draws in a masked pass.
bool overlapsTile(const std::optional<BrushBox>& box, const MapHijackLayer* tile) { return box && tile->overlaps(*box); }

}  // namespace

// ---- class side ---------------------------------------------------------------------------------------------

void MapDrawingLayer::initializeLevel() { MapHijackLayer::createTextures(MapHijackLayer::kMapTiles, false); }

void MapDrawingLayer::teardownLevel() { MapHijackLayer::freeTextures(); }

RefPtr<MapDrawingLayer> MapDrawingLayer::initWithLevelLoader(ZentLevelLoader* loader, DrawnMapControls* controls,
                                                             FadeController* fadeController, const std::string& currentLevel) {
    // Only the level name is set; every other Opening field keeps its default.
    Opening opening;
    opening.currentLevel = currentLevel;
    return initWithLevelLoader(loader, controls, fadeController, opening);
}

MapDrawingLayer::~MapDrawingLayer() {
    // Locks get cleanup() here. onLockOpened does the same before dropping its locks.
    for (const RefPtr<LockButton>& l : locks_) l->cleanup();
}

// ---- construction -------------------------------------------------------------------------------------------

RefPtr<MapDrawingLayer> MapDrawingLayer::initWithLevelLoader(ZentLevelLoader* loader, DrawnMapControls* controls,
                                                             FadeController* fadeController, const Opening& opening) {
    RefPtr<MapDrawingLayer> m = makeRef<MapDrawingLayer>();
    m->CCLayer::init();
    m->opening_ = opening;
    // 1.
    m->crownGotRecently_ = opening.crownGot;
    // Frame updates arrive through update(), which ticks with timeStep() and ignores the
    // director's delta.
    m->scheduleUpdate();
    // 2. The dark world opens once 30 stars are collected.
    SavedStats* stats = SavedStats::instance();
    // The unlock is saved at load, so only the first visit past the threshold sets dwOpening_. The
    // organizer reads that flag, through dwOpening(), to play the opening once.
    if (stats && stats->nStarsCollected() >= kStarsForDarkWorld && !stats->dwUnlocked()) {
        stats->markDWUnlocked();
        m->dwOpening_ = true;
    }
    // 3.
    m->isCapturingVideo_ = opening.isCapturingVideo;
    LevelOrder2* order = LevelOrder2::instance();
    m->inDW_ = order && order->inDarkWorld;
    // Starting at the full fade time means a map opened in the dark world is already inverted
    // (dwAlpha_ 0), with no fade-in.
    m->dwColorTimer_ = m->inDW_ ? kDarkWorldFadeTime : 0;
    // 4.
    CCShaderCache* shaders = CCShaderCache::sharedShaderCache();
    m->invertShader_ = shaders->programForKey("InvertShader");
    if (m->invertShader_) m->dwMultiplierLoc_ = m->invertShader_->uniformLocationForName("u_multiplier");
    m->timer_ = SimulationTimer::instance();
    m->mapSounds_ = MapSoundSource::init();
    m->mapSounds_->setParentMDL(m.get());
    // 5., 6.
    m->initNeededSpriteSheets();
    m->lockSprites_ = m->newSpriteBatch("lukkotekstit_default");
    m->levelHighlightSprites_ = m->newSpriteBatch("level_highlights");
    // 7.
    m->drawAll_ = opening.drawAll;
    m->controls_ = controls;
    if (controls) controls->setMdl(m.get());
    m->currentCameraPath_ = opening.forcedCameraPath;
    m->tileStates_ = BrushTileStateStore::loadSavedStates();
    // Without a supplied path the map starts from an empty one, which withFirstAreaOpen then gives
    // its first area.
    m->currentPath_ = opening.currentPath ? opening.currentPath : makeRef<MapOpeningPath>();
    m->currentUnlock_ = opening.currentUnlock;
    if (!opening.mockOpen) m->currentPath_ = withFirstAreaOpen(m->currentPath_.get(), m->currentUnlock_);
    m->zll_ = loader;
    m->drawingEnabled_ = true;
    // 8.
    m->backgroundShader_ = shaders->programForKey("MapBackgroundShader");
    if (m->backgroundShader_) {
        m->backgroundBaseColorLoc_ = m->backgroundShader_->uniformLocationForName("u_base_color");
        m->backgroundTextureModifierLoc_ = m->backgroundShader_->uniformLocationForName("u_texture_multiplier");
    }
    // 9. The node of the level last played (its light-world node in the dark world).
    if (order && m->currentUnlock_ != std::optional<std::string>("T")) {
        // In the dark world the played level is mapped to its light-world level, because the
        // buttons and nodes are the light world's. An unknown level leaves currentNode_ null.
        std::string level = opening.currentLevel;
        if (m->inDW_)
            if (std::optional<std::string> lw = order->lightWorldLevelForDW(level)) level = *lw;
        auto it = order->nodesByLevelName.find(level);
        if (it != order->nodesByLevelName.end()) m->currentNode_ = it->second;
    }
    // 10.
    m->bronzeGot_ = opening.bronzeGot;
    m->silverGot_ = opening.silverGot;
    m->goldGot_ = opening.goldGot;
    m->fadeController_ = fadeController;
    m->initialVisibility_ = MapVisibilityState::init();
    // 11.
    m->initHijackLayers();
    // 12.
    if (controls) controls->updateCameraLimits();
    // 13., 14.
    if (loader) {
        // Scripts are loaded before the script-based time events are read from loader->scripts().
        loader->loadScripts();
        for (TickableHandle& t : loader->initTimeEvents()) m->tickables_.push_back(t);
        for (TickableHandle& t : loader->initTimeEventsFromScript(loader->scripts(), true, nullptr)) m->tickables_.push_back(t);
    }
    EventSystem::fire("MAP_LOADED", m.get());
    // 15.
    m->initCameraPaths();
    // 16.
    if (opening.mockOpen)
        m->initialVisibility_->mockLoadLevelPassed(opening.currentLevel, m->currentPath_.get(), m->currentUnlock_, m->drawAll_);
    else
        m->initialVisibility_->loadInitialState(m->currentPath_.get(), m->currentUnlock_);
    // A level that is not on the map yet (a later level started directly on a new game) has no
    // button to show or animate: the map opens as if no level had been played.
    if (m->currentNode_ && !m->initialVisibility_->nodeEnabled(m->currentNode_->nodeName)) m->currentNode_ = nullptr;
    // 17. The map's own menu sounds: the menu bar's buttons and the settings play through it.
    m->brushTexturesByFile_.clear();
    // The brush state is emptied here because initBrushes at step 21 rebuilds both for this visit.
    m->brushLayers_.clear();
    m->tickables_.push_back(makeRef<MenuSoundSource>());
    // 18. The map pictures and their alternates.
    std::map<std::string, std::vector<SpriteData*>> alternates;
    // Alternates are grouped by their parent's name. An alternate with no parent name is dropped.
    for (SpriteData* a : m->sprites(FADING_SPRITE_ALTERNATE_TAG))
        if (a->parentName()) alternates[*a->parentName()].push_back(a);
    std::map<std::string, FadingSprite*> byName;
    for (SpriteData* s : m->sprites(FADING_SPRITE_TAG)) {
        auto alt = alternates.find(s->ID());
        // Each picture gets the alternates whose parent name equals its record ID, and at once
        // takes the texture that matches the current path.
        RefPtr<FadingSprite> f =
            FadingSprite::initWithSpriteData(*s, alt == alternates.end() ? std::vector<SpriteData*>() : alt->second);
        f->matchTextureToMapState(m->currentPath_.get());
        m->fadingSprites_.push_back(f);
        byName[f->uniqueName()] = f.get();
    }
    // 19.
    for (ConstructData* c : m->constructs(MAP_POLY_DRAWING)) {
        // A poly drawing whose textureSprite names no picture is skipped.
        auto it = byName.find(textOf(*c, "textureSprite"));
        if (it == byName.end()) continue;
        it->second->addPolyRenderArea(PolyFade::initWithSettings(*c, it->second).get());
    }
    // 20.
    auto program = [&](const char* key) { return shaders->programForKey(key); };
    // Any of these may come back null. Each later use checks the pointer before drawing.
    m->brushShader_ = program("BrushShader");
    m->fillShader_ = program("FadingDrawing");
    m->lineShader_ = program("BrushedLine");
    m->lineEraserModeShader_ = program("BrushedLineEraserMode");
    m->stenchilShader_ = program(kCCShader_Position_uColor);
    if (CCGLProgram* p = m->fillShader_) {
        m->fillOffsetLoc_ = p->uniformLocationForName("u_offset_vec");
        m->fillColor_ = p->uniformLocationForName("u_color");
        m->fill_color_loc_ = p->uniformLocationForName("u_fill_color");
        m->outline_color_loc_ = p->uniformLocationForName("u_outline_color");
        m->background_color_loc_ = p->uniformLocationForName("u_bg_color");
    }
    if (CCGLProgram* p = m->lineShader_) {
        m->lineOffsetLoc_ = p->uniformLocationForName("u_offset_vec");
        m->lineColor_ = p->uniformLocationForName("u_color");
    }
    if (CCGLProgram* p = m->lineEraserModeShader_) {
        m->eraserLineOffsetLoc_ = p->uniformLocationForName("u_offset_vec");
        m->eraserLineColor_ = p->uniformLocationForName("u_color");
    }
    // The programs sample their second and third textures from units 1 and 2.
    for (CCGLProgram* p : {m->fillShader_, m->lineShader_, m->lineEraserModeShader_, m->backgroundShader_}) {
        if (!p) continue;
        // glUniform calls act on the bound program, so each program is bound before its sampler
        // units are set.
        p->use();
        p->setUniformLocationWith1i(p->uniformLocationForName("CC_Texture1"), 1);
        p->setUniformLocationWith1i(p->uniformLocationForName("CC_Texture2"), 2);
    }
    // 21.
    m->initBrushes(m->currentPath_.get(), m->currentUnlock_);
    m->initCutEvent(m->currentPath_.get(), m->currentUnlock_);
    // 22.
    m->firstTick_ = true;
    // 23.
    m->menuWidget_ = WorldMapMenuWidget::initWithDWOpening(m->dwOpening_, m.get());
    // 24.
    m->initLevelNodes();
    m->initDetailDrawings();
    // This must run before initAnimator, because it sets currentButton_ and buttonDelay_, which
    // the organizer takes as its phase-3 time.
    m->initLevelImageButtons();
    // 25.
    m->initAnimator();
    // 26.
    m->initLines();
    // initLocks fills lockButtonsByArea_ before initLockDrawings looks buttons up in it. initStars
    // adds to the node batches that initLevelNodes created.
    m->initLocks();
    m->initStars();
    m->initLockDrawings();
    m->initLevelHighlights();
    // 27.
    if (m->lockSprites_) m->addChild(m->lockSprites_.get());
    // 28.
    if (m->animator_) m->animator_->initCamera();
    // A forced path set in the Opening replaces whatever position initCamera chose.
    if (controls && m->currentCameraPath_) controls->setCameraPath(*m->currentCameraPath_);
    // 29. What this visit shows as new is shown once.
    if (stats) stats->onMapLoaded();
    // 30.
    if (m->animator_) {
        std::vector<BrushLayer*> layers;
        for (const RefPtr<BrushLayer>& l : m->brushLayers_) layers.push_back(l.get());
        // Handing the strokes over sets phase 3 and releases that phase's group. Every other
        // stroke waits for its phase.
        m->animator_->activateBrushesOf(layers, m->currentUnlock_);
    }
    // 31.
    m->updateSpriteAlphas(0);
    return m;
}

RefPtr<MapOpeningPath> MapDrawingLayer::withFirstAreaOpen(MapOpeningPath* path, const std::optional<std::string>& unlock) {
    // The first area's name is the area type's index 0. The path is returned unchanged when it
    // already holds that area or when that area is the one being opened.
    const std::string first = ZLMapAreaTypeDef::instance()->nameForNdx(0).value_or("T");
    if (!path || path->worldAllreadyOpen(first) || unlock == first) return RefPtr<MapOpeningPath>(path);
    // The first area is open from the start, whatever the saved progress holds (a game begun on a
    // later level, a path lost with a damaged save): without it the map has nothing to click. It
    // opens first, as on every path the game makes.
    RefPtr<MapOpeningPath> opened = makeRef<MapOpeningPath>();
    opened->openedParts.push_back(first);
    for (const std::string& part : path->openedParts) opened->openedParts.push_back(part);
    return opened;
}

std::vector<SpriteData*> MapDrawingLayer::sprites(int tag) const {
    LevelDataReader* reader = zll_ ? zll_->dataReader() : nullptr;
    // Without a loader or reader there are no records, so every init step builds nothing.
    return reader ? reader->spritesForTag(tag) : std::vector<SpriteData*>();
}

std::vector<ConstructData*> MapDrawingLayer::constructs(int tag) const {
    LevelDataReader* reader = zll_ ? zll_->dataReader() : nullptr;
    return reader ? reader->constructsForTag(tag) : std::vector<ConstructData*>();
}

void MapDrawingLayer::initNeededSpriteSheets() {
    TextureStore* store = TextureStore::instance();
    if (!store) return;
    const std::vector<std::string> sheets = {"map_overlay.plist", "map_node_lights.plist", "lukkotekstit_default",
                                             "level_highlights"};
    std::map<std::string, int> formats;
    // Every map sheet is requested at full RGBA8888.
    for (const std::string& s : sheets) formats[s] = TextureStore::kPixelFormatRGBA8888;
    store->setCurrentSpriteSheets(sheets, formats);
}

RefPtr<CCSpriteBatchNode> MapDrawingLayer::newSpriteBatch(const std::string& sheet) {
    std::optional<std::string> path = CrossPlatformPaths::crossplatformPathFor(sheet, "png", "../spritesheets");
    if (!path) return nullptr;
    const int previous = CCTexture2D::defaultAlphaPixelFormat();
    // The default format is set only for this load and then restored, so other textures keep
    // theirs. A sheet with no png yields null.
    CCTexture2D::setDefaultAlphaPixelFormat(kCCTexture2DPixelFormat_RGBA8888);
    RefPtr<CCSpriteBatchNode> batch = CCSpriteBatchNode::batchNodeWithFile(*path);
    CCTexture2D::setDefaultAlphaPixelFormat(previous);
    return batch;
}

RefPtr<FadingSpriteBatchNode> MapDrawingLayer::newBatch(const std::string& sheet, int capacity) {
    const std::string plist = CrossPlatformPaths::crossplatformPathFor(sheet, "plist", "../spritesheets").value_or("");
    const std::string png = CrossPlatformPaths::crossplatformPathFor(sheet, "png", "../spritesheets").value_or("");
    // Missing files become "" paths. Every batch made here joins batchNodes_, so
    // updateSpriteAlphas fades it. onLockOpened clears that list before the init steps make new
    // ones.
    RefPtr<FadingSpriteBatchNode> b = FadingSpriteBatchNode::initWithPlist(plist, png, capacity);
    batchNodes_.push_back(b);
    return b;
}

// Returns true when the tile is ready, either kept as its cleared texture or loaded from the
// pre-rendered picture for the current path. Returns false when the caller must repaint it from
// strokes. A null tile or an empty path counts as ready. A path with parts but no saved tile
// states does not.
bool MapDrawingLayer::loadTileTexture(MapHijackLayer* tile, int ndx) {
    if (!tile) return true;
    // Nothing is open yet: no stroke has painted any tile.
    if (!currentPath_ || currentPath_->openedParts.empty()) return true;
    if (!tileStates_) return false;
    // A tile no stroke has painted yet in this state keeps its cleared pool texture: its picture
    // is empty, and reading it would only cost time.
    auto states = tileStates_->allKnownTileStates.find(ndx);
    if (states != tileStates_->allKnownTileStates.end())
        for (const RefPtr<TileState>& s : states->second)
            if (s->matchesUnlockPath(currentPath_.get())) {
                if (s->brushIDsAffectingTile.empty()) return true;
                break;
            }
    const std::string name = tileStates_->tileTextureForCurrentState(ndx, currentPath_.get());
    std::optional<std::string> path = CrossPlatformPaths::crossplatformPathFor(name, "png", "../generated_map_drawings");
    // A missing picture file sends the tile to the repaint.
    if (!path || !std::filesystem::exists(*path)) return false;
    TextureStore* store = TextureStore::instance();
    if (!store) return false;
    // Full 8-bit channels: the visit's strokes paint on into this texture, and their sums in a
    // 4-bit texture would come out coarser than the pre-rendered picture of the same state.
    GLuint t = store->loadFileToTextureAlphaFile(*path, "", TextureStore::kPixelFormatRGBA8888);
    if (!t) return false;
    tile->setTexture(t);
    return true;
}

void MapDrawingLayer::initHijackLayers() {
    hijackLayers_.clear();
    std::vector<int> missing;
    // Ten tiles in five columns of two, with index 2·column + row. For example, index 7 is column
    // 3, row 1. hijackLayerForSprite uses the same order.
    for (int c = 0; c < 5; ++c)
        for (int row = 0; row < 2; ++row) {
            const int ndx = 2 * c + row;
            RefPtr<MapHijackLayer> tile = MapHijackLayer::initWithOffset(MapHijackLayer::mapTileOffset(ndx), ndx);
            hijackLayers_.push_back(tile);
            if (!loadTileTexture(tile.get(), ndx)) missing.push_back(ndx);
        }
    repaintTiles(missing);
}

void MapDrawingLayer::repaintTiles(const std::vector<int>& ndxs) {
    // With no tile missing, nothing is logged or replayed.
    if (ndxs.empty()) return;
    std::vector<MapHijackLayer*> tiles;
    std::string names;
    // Each tile starts from its own cleared texture (a skip leaves strokes stopped halfway in it).
    for (int ndx : ndxs) {
        MapHijackLayer* t = hijackLayers_[size_t(ndx)].get();
        t->setTextureToNdx(ndx);
        t->clean();
        tiles.push_back(t);
        names += " " + std::to_string(ndx);
    }
    zlog::warn("map tiles: no picture of tile{} for the opened areas {}; the map is painted from its strokes", names,
               currentPath_->description());
    // The visit's own strokes stay with the map (the animator holds them); the replay makes its own.
    const std::vector<RefPtr<BrushLayer>> layers = brushLayers_;
    const std::map<std::string, GLuint> textures = brushTexturesByFile_;
    paintOpenedAreasInto(tiles);
    brushLayers_ = layers;
    brushTexturesByFile_ = textures;
}

void MapDrawingLayer::paintOpenedAreasInto(const std::vector<MapHijackLayer*>& tiles) {
    // Replays each opened part in order, each one starting from a path of only the parts before
    // it. For example, {A, B} paints A from an empty path, then B from {A}. Each part ticks and
    // draws at most kMaxGenerationTicks times.
    if (tiles.empty() || !currentPath_) return;
    // The replay neither sounds nor switches the drawings to their opened look (the visit does
    // that as its own strokes end), and its strokes stop listening once they are done.
    RefPtr<MapSoundSource> sounds = std::move(mapSounds_);
    const bool swapped = tilesSwapped_;
    // With tilesSwapped_ set, swapTiles returns at once, so the pictures keep their look during
    // the replay.
    tilesSwapped_ = true;
    LevelData* node = currentNode_;
    // With no node, initBrushes passes no node name to activeInPath.
    currentNode_ = nullptr;
    EventSystem* bus = EventSystem::instance();
    RefPtr<MapOpeningPath> before = makeRef<MapOpeningPath>();
    for (const std::string& part : currentPath_->openedParts) {
        std::vector<BrushFill*> active = initBrushes(before.get(), part, true, false);
        // initBrushes clears brushLayers_ on each call, so this list holds the part's strokes
        // until the part is done.
        std::vector<RefPtr<BrushFill>> keep(active.begin(), active.end());
        for (BrushFill* b : active) b->setBrushStarted(true);
        bool finished = false;
        for (int n = 0; n < kMaxGenerationTicks && !finished; ++n) {
            finished = true;
            // Each layer is ticked before the && is evaluated, so one finished layer never stops
            // the others from ticking.
            for (const RefPtr<BrushLayer>& l : brushLayers_) finished = l->tick(timeStep()) && finished;
            drawBrushesOnly(tiles);
        }
        // A part that runs out of ticks is logged, and the replay goes on to the next part with
        // whatever was painted.
        if (!finished) zlog::error("map tiles: the strokes of {} after {} did not finish", part, before->description());
        if (bus)
            for (BrushFill* b : active) bus->unregisterListener(b);
        // The part becomes open for the strokes of the parts after it.
        before->unsafeAddPart(part);
    }
    brushLayers_.clear();
    brushTexturesByFile_.clear();
    currentNode_ = node;
    tilesSwapped_ = swapped;
    mapSounds_ = std::move(sounds);
}

MapHijackLayer* MapDrawingLayer::hijackLayerForSprite(const FadingSprite* sprite) const {
    if (!sprite) return nullptr;
    // A tile index outside the ten tiles gives null, and draw skips that polygon.
    const size_t ndx = size_t(sprite->tileX() * 2 + sprite->tileY());
    return ndx < hijackLayers_.size() ? hijackLayers_[ndx].get() : nullptr;
}

void MapDrawingLayer::initCameraPaths() {
    cameraPaths_.clear();
    // Keyed by record ID. A repeated ID keeps the later path.
    for (ConstructData* c : constructs(MAP_CAMERA_PATH)) cameraPaths_[c->ID()] = MapCameraPath::initWithData(*c);
}

MapCameraPath* MapDrawingLayer::cameraPathNamed(const std::string& name) const {
    auto it = cameraPaths_.find(name);
    return it == cameraPaths_.end() ? nullptr : it->second.get();
}

LockButton* MapDrawingLayer::lockButtonForArea(const std::string& area) const {
    auto it = lockButtonsByArea_.find(area);
    return it == lockButtonsByArea_.end() ? nullptr : it->second.get();
}

// ---- brushes --------------------------------------------------------------------------------------------------

std::vector<BrushFill*> MapDrawingLayer::initBrushes(const MapOpeningPath* path, const std::optional<std::string>& unlock,
                                                     bool generationPhase, bool linkShootAfter) {
    // Rebuilds all strokes: records are read in kBrushTags order, built as forks or plain fills,
    // and kept only when activeInPath accepts them for this path, unlock and node. The kept
    // strokes are grouped by brush file.
    brushLayers_.clear();
    std::map<std::string, ConstructData*> forkAreas;
    for (ConstructData* c : constructs(FORK_AREA_TAG)) forkAreas[c->ID()] = c;
    BrushLayer::BrushesByFile byFile;
    std::vector<BrushFill*> active;
    std::vector<std::string> files;
    std::map<std::string, BrushFill*> byID;
    const std::string nodeName = currentNode_ ? currentNode_->nodeName : std::string();
    for (int tag : kBrushTags) {
        for (ConstructData* c : constructs(tag)) {
            RefPtr<BrushFill> brush;
            // Only the exact text "true" makes a fork. The fork's area record is null when
            // forkArea names none.
            if (textOf(*c, "brushIsFork") == "true") {
                auto area = forkAreas.find(textOf(*c, "forkArea"));
                brush = BrushFork::initWithSettings(c->customData(), c->ID(), true,
                                                    area == forkAreas.end() ? nullptr : area->second,
                                                    zll_ ? zll_->dataReader() : nullptr, c->type());
            } else {
                brush = BrushFill::initWithSettings(c->customData(), c->ID(), true, c->type());
            }
            if (!brush) continue;
            // The parent is set before activeInPath, which receives this layer's visibility state.
            brush->setParentMDL(this);
            if (!brush->activeInPath(path, unlock, currentNode_ ? &nodeName : nullptr, initialVisibility_.get(),
                                     generationPhase))
                continue;
            // files keeps each brush file in its first-seen order, so each texture is loaded once.
            if (!byFile.count(brush->brushFile())) files.push_back(brush->brushFile());
            byFile[brush->brushFile()].push_back(brush);
            active.push_back(brush.get());
            byID[c->ID()] = brush.get();
            brush->activate();
        }
    }
    // One BrushLayer per layer index from 0 through BRUSH_ERASER inclusive, each given the full
    // map of strokes by file.
    for (int layer = 0; layer <= BRUSH_ERASER; ++layer) {
        RefPtr<BrushLayer> l = BrushLayer::initWithBrushesByFile(byFile, layer);
        l->setParentMDL(this);
        brushLayers_.push_back(l);
    }
    TextureStore* store = TextureStore::instance();
    for (const std::string& file : files) {
        std::optional<std::string> p = CrossPlatformPaths::crossplatformPathFor(file, "png", "../brushes");
        // A missing store or png gives texture 0 for that file.
        brushTexturesByFile_[file] = store && p ? store->loadFileToTexture(*p, false, true) : 0;
    }
    for (BrushFill* b : active) {
        if (!linkShootAfter || b->shootAfterTarget().empty()) continue;
        auto target = byID.find(b->shootAfterTarget());
        // A stroke whose shootAfterTarget names another active stroke fires that stroke's start
        // event when it finishes. A target naming itself or an inactive stroke is ignored.
        if (target != byID.end() && target->second != b) b->setForceShootEventAfterFinish(target->second->startEventName());
    }
    return active;
}

void MapDrawingLayer::initCutEvent(const MapOpeningPath* path, const std::optional<std::string>& unlock) {
    for (SpriteData* s : sprites(MAP_BRUSH_CUT_EVENT_TAG)) {
        RefPtr<MapCutBrushSoundsEvent> e = MapCutBrushSoundsEvent::initWithSpriteData(*s);
        // The first active event is taken. When none is active, cutEvent_ keeps its earlier value.
        if (e->activeInPath(path, unlock, currentNode_, initialVisibility_.get(), false)) {
            cutEvent_ = e;
            return;
        }
    }
}

bool MapDrawingLayer::brushesFinished() const {
    // An empty brushLayers_ counts as finished.
    return std::all_of(brushLayers_.begin(), brushLayers_.end(),
                       [](const RefPtr<BrushLayer>& l) { return l->allBrushesFinished(); });
}

void MapDrawingLayer::swapTiles(const std::optional<std::string>& unlock) {
    // Runs once until onLockOpened clears tilesSwapped_. Without an unlock it only sets the flag.
    if (tilesSwapped_) return;
    tilesSwapped_ = true;
    if (!unlock) return;
    // The after-state is the current path when it already holds the unlock, otherwise the path
    // with the unlock added.
    RefPtr<MapOpeningPath> after = currentPath_->openSet().count(*unlock) ? currentPath_ : currentPath_->pathAddingPart(*unlock);
    for (const RefPtr<FadingSprite>& f : fadingSprites_) f->matchTextureToMapState(after.get());
}

void MapDrawingLayer::finishBrushes() {
    swapTiles();
    // Forced finish applies to every layer.
    for (const RefPtr<BrushLayer>& l : brushLayers_) l->setForcedFinish(true);
    if (currentUnlock_) {
        const auto& parts = currentPath_->openedParts;
        // Adds the unlock only when it is absent, since a completed lock course has already added
        // it.
        if (std::find(parts.begin(), parts.end(), *currentUnlock_) == parts.end()) currentPath_->unsafeAddPart(*currentUnlock_);
        std::vector<int> missing;
        // The tile pictures are reloaded for the path that now includes the unlock. Tiles with no
        // picture are repainted from strokes.
        for (size_t i = 0; i < hijackLayers_.size(); ++i)
            if (!loadTileTexture(hijackLayers_[i].get(), int(i))) missing.push_back(int(i));
        repaintTiles(missing);
    }
    onAnimEnded();
}

void MapDrawingLayer::killSounds() {
    if (mapSounds_) mapSounds_->killSounds();
}

void MapDrawingLayer::finishAnimations() {
    // A lock being opened is taken to its end first (erased, the map rebuilt for its area, with a
    // new organizer), so that the skip ends on the opened map and not halfway through the erasure.
    if (RefPtr<MapAnimationOrganizer> opening = animator_) opening->finishLockOpening();
    if (DrawnMapControls* c = controls_.get()) c->instaPanCamera();
    if (animator_) animator_->finishAnimations();
    killSounds();
    finishBrushes();
    if (currentButton_) currentButton_->finishAnimations();
}

void MapDrawingLayer::onAnimEnded() {
    // Locks not yet activated are activated here, so none stays inert after the animation.
    for (const RefPtr<LockButton>& l : locks_)
        if (!l->isActivated()) l->activate();
    for (FadingSpriteBatchNode* b : {visibleLockDrawings_.get(), drawnLockDrawings_.get(), visibleWhiteLockDrawings_.get(),
                                     drawnWhiteLockDrawings_.get()})
        if (b) b->removeAfterDrawSprites();
    activateLocks();
    // fillClean runs on each of the ten tiles after the animation.
    for (const RefPtr<MapHijackLayer>& t : hijackLayers_) t->fillClean();
}

void MapDrawingLayer::burnDrawnSpritesOf(FadingSpriteBatchNode* from, FadingSpriteBatchNode* to) {
    if (!from || !to) return;
    // The loop walks a copy because removeSprite changes the source's own list.
    const std::vector<RefPtr<FSpriteTile>> copy = from->visibleSprites();
    for (const RefPtr<FSpriteTile>& s : copy) {
        from->removeSprite(s.get());
        to->addSprite(s.get());
    }
}

void MapDrawingLayer::onLockPressed(const std::string& area, LockButton* lock) {
    // Controls are locked first, so the player cannot drag the camera during the lock's course.
    if (DrawnMapControls* c = controls_.get()) c->lockControls();
    // Detail drawings and nodes still being drawn move to the visible sets, so they show whole
    // instead of being masked while the tiles are cleaned for the opening.
    burnDrawnSpritesOf(drawnDetailDrawingsBN_.get(), visibleDetailDrawingsBN_.get());
    burnDrawnSpritesOf(drawnLevelNodes_.get(), visibleLevelNodes_.get());
    if (menuWidget_) menuWidget_->hideMenu();
    // Saved at the press: leaving the map during the opening leaves the area open.
    if (SavedStats* stats = SavedStats::instance()) stats->noteAreaUnlocked(area, false);
    RefPtr<LockButton> keep(lock);
    if (animator_) animator_->onLockPressed(area, lock);
}

void MapDrawingLayer::onLockOpening(const std::string& area, LockButton* lock) {
    // Forced finish is lifted, so the lock's eraser strokes play instead of ending at once.
    for (const RefPtr<BrushLayer>& l : brushLayers_) l->setForcedFinish(false);
    if (lock) lock->animateAway();
    // With only alpha writes enabled, whatever clean() writes reaches only the tiles' alpha
    // channel, and their colour stays.
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
    for (const RefPtr<MapHijackLayer>& t : hijackLayers_) t->clean();
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    std::vector<RefPtr<TexturedLevelLine>> visible, drawn;
    for (LevelLinesLayer* layer : {linesLayer_.get(), drawnLinesLayer_.get()}) {
        if (!layer) continue;
        for (const RefPtr<TexturedLevelLine>& line : layer->allLines())
            (line->eraseWithLocks() ? drawn : visible).push_back(line);
    }
    if (linesLayer_) linesLayer_->setLines(visible);
    if (drawnLinesLayer_) drawnLinesLayer_->setLines(drawn);
    auto it = lockDrawingsByLockID_.find(area);
    if (it != lockDrawingsByLockID_.end()) {
        for (const RefPtr<FSpriteTile>& tile : it->second) {
            // Only this area's lock drawings move. Remove-after-draw and dontErase tiles are
            // skipped, and so are tiles already in a drawn set.
            if (tile->removeAfterDraw || tile->dontErase) continue;
            FadingSpriteBatchNode* drawnSet = tile->isWhite ? drawnWhiteLockDrawings_.get() : drawnLockDrawings_.get();
            FadingSpriteBatchNode* visibleSet = tile->isWhite ? visibleWhiteLockDrawings_.get() : visibleLockDrawings_.get();
            if (!drawnSet || tile->parent() == drawnSet) continue;
            if (visibleSet && tile->parent() == visibleSet) visibleSet->removeSprite(tile.get());
            drawnSet->addSprite(tile.get());
        }
    }
    locksInEraserMode_ = true;
}

void MapDrawingLayer::onLockOpened(const std::string& area, LockButton* lock) {
    dwOpening_ = false;
    // The old batches are dropped from the alpha list, because the init steps below make fresh
    // ones through newBatch.
    batchNodes_.clear();
    currentUnlock_ = area;
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
    for (const RefPtr<MapHijackLayer>& t : hijackLayers_) t->clean();
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    locksInEraserMode_ = false;
    tilesSwapped_ = false;
    // The area joins the saved path before the visibility and strokes below are rebuilt from it.
    if (currentUnlock_) currentPath_->unsafeAddPart(*currentUnlock_);
    DrawnMapControls* c = controls_.get();
    if (c) {
        c->reset();
        if (lock) c->setCameraPath(lock->cameraPathName());
    }
    // Node and medals are cleared, so the new organizer starts without a node and without insta
    // mode (currentUnlock_ is set), and activateBrushesOf moves it to phase 3.
    currentNode_ = nullptr;
    bronzeGot_ = silverGot_ = goldGot_ = false;
    lockAnswer_->remove();
    for (const RefPtr<LockButton>& l : locks_) l->cleanup();
    locks_.clear();
    if (currentButton_) currentButton_ = nullptr;
    for (const RefPtr<LevelImageButton>& b : imageButtons_) b->finishAnimations();
    imageButtons_.clear();
    lockedDWButtons_.clear();
    // Visibility is reloaded first, because every init step below reads it.
    initialVisibility_->loadInitialState(currentPath_.get(), area);
    initBrushes(currentPath_.get(), area);
    initCutEvent(currentPath_.get(), area);
    initLevelNodes();
    initDetailDrawings();
    initLevelImageButtons();
    // initAnimator replaces animator_. This releases the map's reference to the organizer that
    // called here, which keeps itself alive.
    initAnimator();
    initLines();
    initLocks();
    initStars();
    initLockDrawings();
    initLevelHighlights();
    if (c) c->updateCameraLimits();
    if (animator_) {
        std::vector<BrushLayer*> layers;
        for (const RefPtr<BrushLayer>& l : brushLayers_) layers.push_back(l.get());
        animator_->activateBrushesOf(layers, area);
    }
    updateSpriteAlphas(0);
}

void MapDrawingLayer::onDarkWorldEnabled(bool dark) {
    inDW_ = dark;
    if (mapSounds_)
        if (ZetSoundSource* source = mapSounds_->soundSource())
            source->playOnceFromGroup(dark ? "TRANSITION_TO_DARK_WORLD" : "TRANSITION_FROM_DARK_WORLD");
    if (LevelOrder2* order = LevelOrder2::instance()) order->inDarkWorld = dark;
    // Lock sprites are hidden in the dark world, and updateSpriteAlphas keeps them so each frame.
    if (lockSprites_) lockSprites_->setVisible(!dark);
    lockAnswer_->remove();
    for (const RefPtr<LevelImageButton>& b : imageButtons_) b->onDWToggleChanged(dark);
    // In the dark world, an open button whose level cannot open there is closed and deselected.
    if (currentButton_ && dark && !currentButton_->darkWorldOpenable()) {
        currentButton_->hide(false);
        currentButton_ = nullptr;
    }
}

void MapDrawingLayer::hideVignette() {
    if (menuWidget_) menuWidget_->hideVignettesInstantly();
}

// ---- sprite sets ------------------------------------------------------------------------------------------------

void MapDrawingLayer::initLevelNodes() {
    lockedDWButtons_.clear();
    // Visible nodes show whole. Drawn nodes show only where strokes paint them, in draw's masked
    // pass.
    visibleLevelNodes_ = newBatch("karttarinkulat_default", 40);
    drawnLevelNodes_ = newBatch("karttarinkulat_default", 5);
    SavedStats* stats = SavedStats::instance();
    LevelOrder2* order = LevelOrder2::instance();
    const bool finalBossOpen = stats && stats->finalfinalBossUnlocked();
    LevelDataReader* reader = zll_ ? zll_->dataReader() : nullptr;
    std::map<std::string, RefPtr<FSpriteTile>> nodeTiles;
    auto tileOf = [](const SpriteData& r, const std::string& name) {
        return FSpriteTile::initWithTileName(name, r.pos(), r.rot(), r.scaleVect());
    };
    for (SpriteData* r : sprites(MAP_LEVEL_NODE_DRAWING)) {
        const bool visible = initialVisibility_->nodeVisible(r->ID());
        if (!visible && !initialVisibility_->nodeDrawn(r->ID())) continue;
        RefPtr<FSpriteTile> tile = tileOf(*r, r->spriteName().value_or(""));
        nodeTiles[r->ID()] = tile;
        if (!textOf(*r, "dwLevelFile").empty()) {
            tile->drawInBoth = true;
            const std::string levelFile = textOf(*r, "levelFile");
            const bool boss = order && order->isBossFight(levelFile);
            // A boss node is dimmed until the final boss is open. Any other node is dimmed unless
            // its level has more than 2 stars collected. For example, 2 stars → dimmed at 0.7, 3
            // stars → full.
            const bool dimmed = boss ? !finalBossOpen : !(stats && stats->nStarsCollectedOfLevel(levelFile) > 2);
            if (dimmed) {
                tile->dwAlha = 0.7f;
                const std::string symbol = textOf(*r, "dwLockSymbol");
                if (!symbol.empty() && reader)
                    if (SpriteData* s = reader->spriteForID(symbol)) {
                        RefPtr<FSpriteTile> lockTile = tileOf(*s, s->spriteName().value_or(""));
                        lockTile->dwAlha = 0.7f;
                        lockTile->drawInDW = true;
                        visibleLevelNodes_->addSprite(lockTile.get());
                    }
            }
        }
        (visible ? visibleLevelNodes_ : drawnLevelNodes_)->addSprite(tile.get());
    }
    for (SpriteData* r : sprites(MAP_LINE_ENDING)) {
        if (!r->parentName()) continue;
        // Line endings follow their parent node's visibility. An ending with no parent is skipped.
        const bool visible = initialVisibility_->nodeVisible(*r->parentName());
        if (!visible && !initialVisibility_->nodeDrawn(*r->parentName())) continue;
        (visible ? visibleLevelNodes_ : drawnLevelNodes_)->addSprite(tileOf(*r, r->spriteName().value_or("")).get());
    }
    for (SpriteData* r : sprites(MAP_DW_LEVEL_LOCK)) {
        if (!r->parentName()) continue;
        LevelData* node = nodeByID(*r->parentName());
        // A locked dark-world button exists only for nodes that have a dark-world level that
        // cannot yet open there.
        if (!node || !node->dwLevelFile || node->darkWorldOpenable()) continue;
        if (!initialVisibility_->nodeVisible(node->nodeName) && !initialVisibility_->nodeDrawn(node->nodeName)) continue;
        RefPtr<FSpriteTile> lockTile = tileOf(*r, r->spriteName().value_or(""));
        auto nodeTile = nodeTiles.find(*r->parentName());
        RefPtr<LockedDWButton> button = LockedDWButton::initWithLock(
            lockTile.get(), nodeTile == nodeTiles.end() ? nullptr : nodeTile->second.get(), node->pos, this);
        lockedDWButtons_.push_back(button);
        lockTile->drawInDW = true;
        // A boss lock shows at full alpha in the dark world, and other locks at 0.7.
        lockTile->dwAlha = node->isBossFight ? 1.0f : 0.7f;
        visibleLevelNodes_->addSprite(lockTile.get());
    }
}

void MapDrawingLayer::initStars() {
    SavedStats* stats = SavedStats::instance();
    for (SpriteData* r : sprites(MAP_STAR_TAG)) {
        if (!r->parentName()) continue;
        LevelData* node = nodeByID(*r->parentName());
        if (!node) continue;
        const bool visible = initialVisibility_->nodeVisible(node->nodeName);
        if (!visible && !initialVisibility_->nodeDrawn(node->nodeName)) continue;
        std::vector<std::pair<std::string, bool>> frames;  // frame name, dark world only
        // A boss shows a filled crown when finished. A dark-world crown is added when the node's
        // dark-world level can open.
        if (node->isBossFight) {
            frames.push_back({stats && stats->bossFinished(node->levelFile) ? "crown_fill.png" : "crown_outline.png", false});
            if (node->darkWorldOpenable() && node->dwLevelFile)
                frames.push_back({stats && stats->bronzeGoalMet(*node->dwLevelFile) ? "crown_fill.png" : "crown_outline.png", true});
        } else {
            // The star's colour picks the goal: 0 bronze, 1 silver, 2 gold. Any other value always
            // shows empty. The dark-world frame reads the same goal on the dark-world level.
            const int color = ZLStarColorTypeDefinition::instance()->enumForString(textOf(*r, "starColor"));
            auto met = [&](const std::string& level) {
                if (!stats) return false;
                switch (color) {
                    case 0: return stats->bronzeGoalMet(level);
                    case 1: return stats->silverGoalMet(level);
                    case 2: return stats->goldGoalMet(level);
                    default: return false;
                }
            };
            frames.push_back({met(node->levelFile) ? "karttatahti_taysi.png" : "karttatahti_tyhja.png", false});
            if (node->darkWorldOpenable() && node->dwLevelFile)
                frames.push_back({met(*node->dwLevelFile) ? "karttakallo_taysi.png" : "karttakallo_tyhja.png", true});
        }
        for (const auto& [frame, dwOnly] : frames) {
            RefPtr<FSpriteTile> tile = FSpriteTile::initWithTileName(frame, r->pos(), r->rot(), r->scaleVect());
            tile->drawInDW = dwOnly;
            (visible ? visibleLevelNodes_ : drawnLevelNodes_)->addSprite(tile.get());
        }
    }
}

void MapDrawingLayer::initDetailDrawings() {
    visibleDetailDrawingsBN_ = newBatch("karttarinkulat_default", 20);
    drawnDetailDrawingsBN_ = newBatch("karttarinkulat_default", 5);
    for (SpriteData* r : sprites(MAP_DETAIL_DRAWING_TAG)) {
        // Visible wins over drawn. A drawing that is neither is not built.
        FadingSpriteBatchNode* target = initialVisibility_->detailVisible(r->ID())  ? visibleDetailDrawingsBN_.get()
                                        : initialVisibility_->detailDrawn(r->ID()) ? drawnDetailDrawingsBN_.get()
                                                                                    : nullptr;
        if (!target) continue;
        RefPtr<FSpriteTile> tile = FSpriteTile::initWithTileName(r->spriteName().value_or(""), r->pos(), r->rot(), r->scaleVect());
        tile->drawInDW = flag(*r, "drawInDW");
        tile->drawInBoth = flag(*r, "drawInBoth");
        target->addSprite(tile.get());
    }
}

void MapDrawingLayer::initLockDrawings() {
    lockDrawingsByLockID_.clear();
    visibleLockDrawings_ = newBatch("lukkotekstit_default", 20);
    drawnLockDrawings_ = newBatch("lukkotekstit_default", 20);
    visibleWhiteLockDrawings_ = newBatch("lukkotekstit_default", 5);
    drawnWhiteLockDrawings_ = newBatch("lukkotekstit_default", 5);
    SavedStats* stats = SavedStats::instance();
    LevelOrder2* order = LevelOrder2::instance();
    const std::set<std::string> unlocked = stats ? stats->unlockedAreas() : std::set<std::string>();
    for (SpriteData* r : sprites(MAP_LOCK_DRAWING)) {
        const std::string area = textOf(*r, "areaKey");
        const bool dontErase = flag(*r, "dontErase");
        const bool lockVisible = initialVisibility_->lockVisibleOfArea(area);
        const bool lockDrawn = initialVisibility_->lockDrawnOfArea(area);
        // A drawing is kept when its lock is visible or drawn, or when it never erases and its
        // area is already unlocked.
        if (!((unlocked.count(area) && dontErase) || lockVisible || lockDrawn)) continue;
        LockButton* button = nullptr;
        if (order) {
            auto lock = order->locksByArea.find(area);
            if (lock != order->locksByArea.end() && lock->second) button = lockButtonForArea(lock->second->areaKey);
        }
        const bool openable = button && button->isOpenable();
        const std::string mode = textOf(*r, "lockEnabledMode");
        // Each mode tests a condition. For example, LDM_IF_UNLOCKABLE keeps the drawing only while
        // its lock's button can be opened.
        if (mode == "LDM_IF_UNLOCKABLE" && !openable) continue;
        if (mode == "LDM_IF_NOT_UNLOCKABLE" && openable) continue;
        if (mode == "LDM_LEVEL_PASSED" && !(stats && stats->levelFinished(textOf(*r, "ifPassedLevelName")))) continue;
        if (mode == "LDM_LEVEL_NOT_PASSED" && stats && stats->levelFinished(textOf(*r, "ifPassedLevelName"))) continue;
        const bool white = flag(*r, "inWhiteLayer");
        const bool removeAfter = flag(*r, "removeSpriteAfterDraw");
        const bool showLocked = flag(*r, "showLockedAnimation");
        RefPtr<FSpriteTile> tile = FSpriteTile::initWithTileName(r->spriteName().value_or(""), r->pos(), r->rot(), r->scaleVect());
        tile->isWhite = white;
        tile->dontErase = dontErase;
        // Such tiles are also handed to the lock button and marked remove-after-draw. onAnimEnded
        // strips those from the sets.
        if ((openable && white && removeAfter) || (!openable && (removeAfter || showLocked))) {
            if (button) button->addSpriteTile(r);
            tile->removeAfterDraw = removeAfter;
        }
        lockDrawingsByLockID_[area].push_back(tile);
        // A kept drawing never erases: it and any visible-lock drawing go to a visible set. A
        // drawn-lock drawing goes to a drawn set.
        if (dontErase || lockVisible) (white ? visibleWhiteLockDrawings_ : visibleLockDrawings_)->addSprite(tile.get());
        else if (lockDrawn) (white ? drawnWhiteLockDrawings_ : drawnLockDrawings_)->addSprite(tile.get());
    }
}

void MapDrawingLayer::initLines() {
    std::vector<PlistValue> visible, drawn;
    for (ConstructData* c : constructs(LEVEL_LINE_TAG)) {
        // Visible wins over to-be-drawn. Lines that are neither are left out of both layers.
        if (initialVisibility_->lineInitiallyVisible(c->ID())) visible.push_back(c->customData());
        else if (initialVisibility_->lineToBeDraw(c->ID())) drawn.push_back(c->customData());
    }
    linesLayer_ = LevelLinesLayer::initWithLines(visible);
    drawnLinesLayer_ = LevelLinesLayer::initWithLines(drawn);
}

// ---- buttons, locks, highlights --------------------------------------------------------------------------------

void MapDrawingLayer::initLevelImageButtons() {
    for (SpriteData* r : sprites(MAP_LEVEL_NODE_DRAWING)) {
        // Buttons are made only for enabled nodes. Visible but disabled nodes get no button.
        if (!initialVisibility_->nodeEnabled(r->ID())) continue;
        RefPtr<LevelImageButton> b = LevelImageButton::initWithData(*r, this, inDW_);
        b->setParentMDL(this);
        if (currentNode_ && r->ID() == currentNode_->nodeName) {
            b->showInstantly();
            // The played level's button shows at once, and its stars animate at 1.1 s intervals of
            // 0.45 s. For example, bronze and gold animate at 1.1 and 1.55; the delay reaches 2.0
            // and then 1.7 after the −0.3.
            buttonDelay_ = 1.1f;
            const bool got[3] = {bronzeGot_, silverGot_, goldGot_};
            for (int color = 0; color < 3; ++color) {
                if (!got[color]) continue;
                b->animateStar(color, buttonDelay_);
                buttonDelay_ += 0.45f;
            }
            buttonDelay_ += 0.5f - 0.8f;
            currentButton_ = b.get();
        }
        imageButtons_.push_back(b);
    }
}

void MapDrawingLayer::initLocks() {
    locks_.clear();
    lockButtonsByArea_.clear();
    for (SpriteData* r : sprites(LOCK_STAR_TAG)) {
        RefPtr<LockButton> l = LockButton::initWithData(*r, lockSprites_.get(), this);
        // A lock that is neither visible nor drawn is dropped. A repeated area keeps the later
        // button in lockButtonsByArea_.
        if (!initialVisibility_->lockVisibleOfArea(l->areaKey()) && !initialVisibility_->lockDrawnOfArea(l->areaKey())) continue;
        locks_.push_back(l);
        lockButtonsByArea_[l->areaKey()] = l;
    }
}

void MapDrawingLayer::activateLocks() {
    for (const RefPtr<LockButton>& l : locks_)
        if (initialVisibility_->lockVisibleOfArea(l->areaKey())) l->activate();
}

void MapDrawingLayer::initLevelHighlights() {
    // Old highlighters leave their parent before the new set is built.
    for (const RefPtr<LevelHighlighter>& h : levelHighlights_) h->removeFromParent();
    levelHighlights_.clear();
    std::vector<SpriteData*> records;
    for (SpriteData* r : sprites(MAP_LEVEL_HIGHLIGHT)) {
        if (!LevelHighlighter::highlightEnabled(*r, this)) continue;
        records.push_back(r);
        levelHighlights_.push_back(
            LevelHighlighter::initWithData(*r, levelHighlightSprites_.get(), this, levelHighlights_.empty()));
    }
    if (!levelHighlights_.empty()) levelHighlights_.front()->setSoundSourceLocations(records);
}

void MapDrawingLayer::initAnimator() {
    // Insta when this run won no medal and no area is opening: the organizer ends on its first
    // tick and the initial delay is 0.
    const bool insta = !bronzeGot_ && !silverGot_ && !goldGot_ && !currentUnlock_;
    animator_ = MapAnimationOrganizer::initWithNode(currentNode_, this, controls_.get(), buttonDelay_, insta);
    initialDelay_ = insta ? 0 : kInitialDelay;
    // The bar stays out of the way of an animation.
    if (!insta && menuWidget_) menuWidget_->hideBottomSprites();
}

float MapDrawingLayer::hideLevelButton() {
    if (currentButton_) currentButton_->hide(true);
    currentButton_ = nullptr;
    // Returns showLevelIcon's result plus 0.2.
    return showLevelIcon(nullptr) + 0.2f;
}

CCPoint MapDrawingLayer::lockAnswerWindowPoint() const {
    const cpVect o = controls_ ? controls_->offset() : cpvzero;
    // Converts the map position to window space by subtracting the camera offset. tick repeats
    // this so the answer follows a drag.
    return ccp(lockAnswerAt_.x - o.x, lockAnswerAt_.y - o.y);
}

void MapDrawingLayer::onTapAt(cpVect p) {
    const bool lightWorld = !inDW_;
    // In the dark world only buttons whose level can open there respond to taps.
    auto selectable = [&](LevelImageButton* b) { return lightWorld || b->darkWorldOpenable(); };
    bool buttonUnder = false;
    for (const RefPtr<LevelImageButton>& b : imageButtons_)
        if (selectable(b.get()) && b->tapHitsAt(p, false)) {
            buttonUnder = true;
            break;
        }
    DrawnMapControls* c = controls_.get();
    // When a button is open, a hit on it opens its level (the dark-world level in the dark world).
    // Any other tap closes it, and passes whether another button lies under the tap, then falls
    // through to the selection below.
    if (currentButton_) {
        if (currentButton_->tapHitsAt(p, true)) {
            if (lightWorld) {
                if (c) c->openLevel(currentButton_->levelName());
                return;
            }
            if (currentButton_->darkWorldOpenable() && currentButton_->dwLevelName()) {
                if (c) c->openLevel(*currentButton_->dwLevelName());
                return;
            }
        }
        currentButton_->hide(!buttonUnder);
        currentButton_ = nullptr;
    } else if (lightWorld) {
        // Locks respond only in the light world and only when no button was open.
        for (const RefPtr<LockButton>& l : locks_) {
            if (!l->tapHitsAt(p)) continue;
            // The lock is held because onLockPressed starts a course that may later clear locks_.
            RefPtr<LockButton> keep = l;
            if (l->isOpenable()) {
                lockAnswer_->remove();
                onLockPressed(l->areaKey(), l.get());
            } else {
                l->animateLockedTap();
                // Above the padlock, clear of its pulse, in the window (over the map and the bar); it
                // follows the lock when the map is dragged.
                lockAnswerAt_ = cpv(l->buttonPos().x, l->buttonPos().y + kLockAnswerRise);
                if (menuWidget_) lockAnswer_->show(menuWidget_.get(), l->neededText(), lockAnswerWindowPoint());
            }
            return;
        }
    }
    for (const RefPtr<LevelImageButton>& b : imageButtons_)
        if (selectable(b.get()) && b->tapHitsAt(p, false)) {
            currentButton_ = b.get();
            b->show();
            return;
        }
    for (const RefPtr<LockedDWButton>& l : lockedDWButtons_)
        if (l->tapHitsAt(p)) {
            l->onTap();
            return;
        }
}

// ---- frame ---------------------------------------------------------------------------------------------------

void MapDrawingLayer::update(ccTime) { tick(timeStep()); }

// timer_ is the timer captured at load. A different current timer means a started level now owns
// it.
bool MapDrawingLayer::handedOver() const { return timer_ && SimulationTimer::instance() != timer_; }

void MapDrawingLayer::tick(float dt) {
    RefPtr<MapDrawingLayer> keep(this);
    // Once a level has been started from the map (its fade's callback, below), the level-wide
    // state the map ticks (the timer, the sound sources, the layers' table) belongs to that level:
    // the map, still on screen until the director swaps scenes, ticks nothing more.
    if (handedOver()) return;
    if (ZentDJ* dj = ZentDJ::instance()) dj->tick(dt);
    if (SoundSourcesHandler* h = SoundSourcesHandler::currentOrNull()) h->tick(dt);
    DrawnMapControls* controls = controls_.get();
    if (PositionSensitiveSoundSystem* system = PositionSensitiveSoundSystem::instance()) {
        if (controls) system->setListenerPoint(controls->cameraCenter());
        system->tick(dt);
    }
    // Sounds, alphas and the fade keep running during the initial delay, and a fade callback may
    // start a level, hence the second check.
    if (cutEvent_) cutEvent_->tick(dt, mapSounds_.get());
    updateSpriteAlphas(dt);
    if (mapSounds_) mapSounds_->tick(dt);
    if (FadeController* fade = fadeController_.get()) fade->tick(dt);
    if (handedOver()) return;
    // Everything below, including the organizer, waits out the initial delay.
    if (initialDelay_ > 0) {
        initialDelay_ -= dt;
        return;
    }
    const bool hidden = !controls || controls->controlsLocked();
    for (const RefPtr<LevelHighlighter>& h : levelHighlights_) h->tick(dt, hidden);
    if (timer_) timer_->tick(dt);
    // The first unlocked tick releases the global gesture lock and fires LEVEL_STARTED once.
    if (firstTick_) {
        GestureControllerBase::unlockControls();
        firstTick_ = false;
        EventSystem::fire("LEVEL_STARTED", this);
        if (crownGotRecently_) ReviewRequester::requestReview();
    }
    if (controls) controls->tick(dt, false);
    if (animator_) animator_->tick(dt);
    if (RefPtr<WorldMapMenuWidget> menu = menuWidget_) menu->tick(dt);
    // Each list is copied before ticking because a tick may clear or replace the original, as
    // onLockOpened does with the buttons and locks.
    const std::vector<TickableHandle> ticked = tickables_;
    for (const TickableHandle& t : ticked)
        if (t.get()) t.get()->tick(dt);
    const std::vector<RefPtr<LevelImageButton>> buttons = imageButtons_;
    for (const RefPtr<LevelImageButton>& b : buttons) b->tick(dt);
    const std::vector<RefPtr<LockButton>> locks = locks_;
    for (const RefPtr<LockButton>& l : locks) l->tick(dt);
    lockAnswer_->tick(dt);
    if (lockAnswer_->isShowing()) lockAnswer_->moveTo(lockAnswerWindowPoint());
    const std::vector<RefPtr<LockedDWButton>> dwLocks = lockedDWButtons_;
    for (const RefPtr<LockedDWButton>& l : dwLocks) l->tick(dt);
    const std::vector<RefPtr<BrushLayer>> layers = brushLayers_;
    for (const RefPtr<BrushLayer>& l : layers) l->tick(dt);
}

void MapDrawingLayer::updateSpriteAlphas(float dt) {
    if (lockSprites_) lockSprites_->setVisible(!inDW_);
    // dwColorTimer_ ramps toward kDarkWorldFadeTime in the dark world and back to 0 in the light
    // world. dwAlpha_ is 1 in the light world and 0 in full dark. For example, halfway through the
    // ramp gives 0.5.
    dwColorTimer_ = inDW_ ? std::min(dwColorTimer_ + dt, kDarkWorldFadeTime) : std::max(dwColorTimer_ - dt, 0.0f);
    dwAlpha_ = 1 - dwColorTimer_ / kDarkWorldFadeTime;
    for (LevelLinesLayer* l : {linesLayer_.get(), drawnLinesLayer_.get()}) {
        if (!l) continue;
        l->setAlpha(dwAlpha_);
        l->tick(dt);
    }
    for (const RefPtr<FadingSpriteBatchNode>& b : batchNodes_) {
        for (const RefPtr<FSpriteTile>& s : b->visibleSprites()) {
            float a;
            // A both-worlds sprite uses its dark alpha in the dark world. A dark-world sprite
            // fades in as 1 − dwAlpha_, so dwAlha 0.7 at full dark gives 0.7. All other sprites
            // fade out with dwAlpha_.
            if (s->drawInBoth) a = inDW_ ? s->dwAlha : 1.0f;
            else if (s->drawInDW) a = (inDW_ ? s->dwAlha : 1.0f) * (1 - dwAlpha_);
            else a = dwAlpha_;
            // Colours are pushed only when an alpha changes.
            if (s->alpha != a) {
                s->alpha = a;
                s->updateParentColors();
            }
        }
        b->tick(dt);
    }
}

void MapDrawingLayer::visit() {
    if (!drawingEnabled_ || !isVisible()) return;
    kmGLPushMatrix();
    transform();
    sortAllChildren();
    const auto kids = children();
    size_t i = 0;
    // Children with negative z draw before draw() in layer space. The rest draw after, shifted by
    // the camera offset.
    for (; i < kids.size() && kids[i]->zOrder() < 0; ++i) kids[i]->visit();
    draw();
    const cpVect offset = controls_.get() ? controls_.get()->offset() : cpvzero;
    kmGLPushMatrix();
    kmGLTranslatef(float(-offset.x), float(-offset.y), 0);
    for (; i < kids.size(); ++i) kids[i]->visit();
    kmGLPopMatrix();
    kmGLPopMatrix();
}

void MapDrawingLayer::drawTileSquare(float u0, float v0, float u1, float v1) {
    // Positions, then the pattern coordinates (upright: t 0 at the top edge) twice.
    const float s = float(MapHijackLayer::kTileSize);
    // Four strip corners first, then two identical texture-coordinate sets. The attribute pointers
    // start at floats 8 and 16 of the buffer. For example, (0,0,4,4) repeats the pattern four
    // times across the tile.
    const float packed[24] = {0, 0, s, 0, 0, s, s, s, u0, v1, u1, v1, u0, v0, u1, v0, u0, v1, u1, v1, u0, v0, u1, v0};
    ccGLBindVAO(0);
    squareBuffer_.bindWithData(packed, sizeof(packed));
    glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, 0, reinterpret_cast<const void*>(8 * sizeof(float)));
    glVertexAttribPointer(kCCVertexAttrib_TexCoords2, 2, GL_FLOAT, GL_FALSE, 0, reinterpret_cast<const void*>(16 * sizeof(float)));
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void MapDrawingLayer::drawBackground() {
    if (!backgroundShader_) return;
    glDisable(GL_BLEND);
    const cpVect offset = controls_.get() ? controls_.get()->offset() : cpvzero;
    kmGLPushMatrix();
    kmGLTranslatef(float(-offset.x), float(-offset.y), 0);
    backgroundShader_->use();
    backgroundShader_->setUniformLocationWith1f(backgroundBaseColorLoc_, 0.15f);
    backgroundShader_->setUniformLocationWith1f(backgroundTextureModifierLoc_, 0.6f);
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position | kCCVertexAttribFlag_TexCoords | kCCVertexAttribFlag_TexCoords2);
    const GLuint pattern = MapHijackLayer::brushPatternTexture();
    for (const RefPtr<MapHijackLayer>& t : hijackLayers_) {
        const cpVect o = t->offset();
        kmGLTranslatef(float(o.x), float(o.y), 0);
        backgroundShader_->setUniformsForBuiltins();
        ccGLBindTexture2DN(0, pattern);
        // Units 0 and 1 both get the pattern texture.
        ccGLBindTexture2DN(1, pattern);
        ccGLActiveTexture(GL_TEXTURE0);
        // The paper pattern repeats four times across a tile.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        drawTileSquare(0, 0, 4, 4);
        kmGLTranslatef(float(-o.x), float(-o.y), 0);
    }
    glEnable(GL_BLEND);
    kmGLPopMatrix();
}

void MapDrawingLayer::updateStencils() {
    if (!stenchilShader_) return;
    glEnable(GL_STENCIL_TEST);
    glDisable(GL_BLEND);
    // Colour writes are off, so only the stencil receives each tile's square.
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    stenchilShader_->use();
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position | kCCVertexAttribFlag_TexCoords | kCCVertexAttribFlag_TexCoords2);
    for (const RefPtr<MapHijackLayer>& t : hijackLayers_) {
        kmGLPushMatrix();
        kmGLTranslatef(float(t->offset().x), float(t->offset().y), 0);
        stenchilShader_->setUniformsForBuiltins();
        // Each tile writes its index + 1, so 0 stays outside every tile. For example, tile 0
        // writes 1. The masked passes test for equality with the same value.
        glStencilFunc(GL_ALWAYS, t->hijackLayerNdx() + 1, 0xFF);
        glStencilOp(GL_REPLACE, GL_REPLACE, GL_REPLACE);
        drawTileSquare(0, 0, 1, 1);
        kmGLPopMatrix();
    }
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glEnable(GL_BLEND);
    glDisable(GL_STENCIL_TEST);
}

void MapDrawingLayer::drawHighlights() {
    if (!inDW_ && levelHighlightSprites_) levelHighlightSprites_->visit();
}

void MapDrawingLayer::drawInversion() {
    // The factor m is the fraction of the fade elapsed. The identity matrix and the window size in
    // pixels make the quad cover the whole screen.
    if (!invertShader_ || dwColorTimer_ <= 0) return;  // a factor of 0 leaves the picture as it is
    const float m = std::clamp(dwColorTimer_ / kDarkWorldFadeTime, 0.0f, 1.0f);
    CCDirector* director = CCDirector::sharedDirector();
    const CCSize size = director->winSizeInPixels();
    kmGLPushMatrix();
    kmGLLoadIdentity();
    invertShader_->use();
    invertShader_->setUniformLocationWith1f(dwMultiplierLoc_, m);
    invertShader_->setUniformsForBuiltins();
    glDisable(GL_BLEND);
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position);
    const float w = size.width, h = size.height;
    const float quad[8] = {0, 0, w, 0, 0, h, w, h};
    ccGLBindVAO(0);
    screenBuffer_.bindWithData(quad, sizeof(quad));
    glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glEnable(GL_BLEND);
    kmGLPopMatrix();
}

void MapDrawingLayer::draw() {
    if (!drawingEnabled_) return;
    ++framesDrawn_;
    glClearStencil(0);
    // The stencil is cleared every frame before updateStencils writes it again.
    glClear(GL_STENCIL_BUFFER_BIT);
    drawBackground();
    // Brush painting into the tiles their strokes touched this frame (erasers subtract).
    std::vector<BrushLayer*> layers;
    for (const RefPtr<BrushLayer>& l : brushLayers_) layers.push_back(l.get());
    std::vector<MapHijackLayer*> tiles;
    for (const RefPtr<MapHijackLayer>& t : hijackLayers_) tiles.push_back(t.get());
    // Strokes paint into the tiles before anything samples those tiles this frame.
    if (!layers.empty()) BrushLayer::paintIntoTiles(layers, tiles, this);
    glEnable(GL_BLEND);
    ccGLBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    const cpVect offset = controls_.get() ? controls_.get()->offset() : cpvzero;
    kmGLPushMatrix();
    kmGLTranslatef(float(-offset.x), float(-offset.y), 0);
    updateStencils();

    // The map pictures inside their polygons, through the tile masks.
    if (fillShader_) {
        fillShader_->use();
        fillShader_->setUniformsForBuiltins();
        fillShader_->setUniformLocationWith4f(fillColor_, 1, 0, 0, 0);
        fillShader_->setUniformLocationWith4f(fill_color_loc_, 0.33f, 0.33f, 0.33f, 1);
        fillShader_->setUniformLocationWith4f(outline_color_loc_, 0.15f, 0.15f, 0.15f, 1);
        fillShader_->setUniformLocationWith4f(background_color_loc_, 0.45f, 0.45f, 0.45f, 1);
        fillShader_->setUniformLocationWith2f(fillOffsetLoc_, 0, 0);
        ccGLBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        for (const RefPtr<FadingSprite>& f : fadingSprites_)
            for (const RefPtr<PolyFade>& poly : f->polyAreas()) {
                // A polygon whose picture has no tile is skipped.
                MapHijackLayer* tile = hijackLayerForSprite(poly->parentSprite);
                if (!tile) continue;
                ccGLBindTexture2DN(1, MapHijackLayer::brushPatternTexture());
                poly->drawWithFadeTexture(tile->texture(), tile->texture(), tile->offset());
            }
    }
    // The highlights.
    glDisable(GL_STENCIL_TEST);
    ccGLBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    if (fillShader_) {
        fillShader_->use();
        fillShader_->setUniformLocationWith2f(fillOffsetLoc_, 0, 0);
        fillShader_->setUniformLocationWith4f(fillColor_, 0, 1, 1, 1);
    }
    kmGLPushMatrix();
    drawHighlights();
    kmGLPopMatrix();
    ccGLBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

    // What opens on this visit, only where the brushes have painted, each tile in its own square.
    auto maskedPass = [&](CCGLProgram* program, GLint offsetLoc, GLint colorLoc, bool eraser) {
        if (!program) return;
        glEnable(GL_STENCIL_TEST);
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        program->use();
        program->setUniformsForBuiltins();
        for (const RefPtr<MapHijackLayer>& t : hijackLayers_) {
            program->setUniformLocationWith2f(offsetLoc, float(t->offset().x / 1024), float(t->offset().y / 1024));
            glStencilFunc(GL_EQUAL, t->hijackLayerNdx() + 1, 0xFF);
            ccGLBindTexture2DN(1, t->texture());
            ccGLBindTexture2DN(2, MapHijackLayer::brushPatternTexture());
            ccGLActiveTexture(GL_TEXTURE0);
            auto color = [&](const ccColor4F& c) { program->setUniformLocationWith4f(colorLoc, c.r, c.g, c.b, c.a); };
            auto batch = [&](FadingSpriteBatchNode* b, const ccColor4F& c) {
                // Only batches and line layers whose bounding box overlaps this tile draw in its
                // square.
                if (!b || !overlapsTile(b->boundingBox(), t.get())) return;
                color(c);
                b->drawWithFadeTexture(t->texture());
            };
            auto lines = [&](LevelLinesLayer* l, const ccColor4F& c) {
                if (!l || !overlapsTile(l->linesBB(), t.get())) return;
                color(c);
                l->drawWithExternalShader();
            };
            // In eraser mode the normal pass leaves out the drawn lines and lock drawings, and the
            // eraser pass draws them.
            if (!eraser) {
                batch(drawnDetailDrawingsBN_.get(), kDark);
                if (!locksInEraserMode_) lines(drawnLinesLayer_.get(), kWhite);
                batch(drawnLevelNodes_.get(), kWhite);
                if (!locksInEraserMode_) {
                    batch(drawnWhiteLockDrawings_.get(), kWhite);
                    batch(drawnLockDrawings_.get(), kDark);
                }
            } else {
                batch(drawnWhiteLockDrawings_.get(), kWhite);
                lines(drawnLinesLayer_.get(), kWhite);
                batch(drawnLockDrawings_.get(), kDark);
            }
        }
    };
    maskedPass(lineShader_, lineOffsetLoc_, lineColor_, false);
    if (locksInEraserMode_) maskedPass(lineEraserModeShader_, eraserLineOffsetLoc_, eraserLineColor_, true);
    glDisable(GL_STENCIL_TEST);

    // What was open before, whole.
    if (visibleDetailDrawingsBN_) visibleDetailDrawingsBN_->drawWithColor(kDark);
    if (linesLayer_) linesLayer_->drawWithColor(kWhite);
    if (visibleLevelNodes_) visibleLevelNodes_->drawWithColor(kWhite);
    if (visibleWhiteLockDrawings_) visibleWhiteLockDrawings_->drawWithColor(kWhite);
    if (visibleLockDrawings_) visibleLockDrawings_->drawWithColor(kDark);
    kmGLPopMatrix();

    // The inversion is drawn last, so it covers the whole frame including the highlights.
    drawInversion();
    ccGLBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}
