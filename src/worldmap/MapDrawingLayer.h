#pragma once
// The world map screen. Built from the map level "mock_world_map" (read by the level loader), it
// paints the map with brush strokes into ten render-target tiles (5 columns by 2 rows of 1024 map
// units, tile index 2 x column + row) and draws, each frame: the paper background, a stencil that
// gives every screen pixel its tile, the polygon fades of the map pictures through the tiles' masks,
// the level highlights, the sets opened on this visit through the masks (they appear where the
// brushes have painted) and the sets open before whole, then the dark world's colour inversion.
// It holds the level buttons, locks and highlights, turns taps into level starts, and advances
// everything it ticks by a fixed 1/60 s per drawn frame.
#include <GLES2/gl2.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/Tickable.h"
#include "framework/CCLayer.h"
#include "framework/CCSpriteBatchNode.h"
#include "framework/CCVertexBuffer.h"
#include "level/ZentLevelLoader.h"
#include "ui/FadeController.h"
#include "worldmap/DrawnMapControls.h"
#include "worldmap/FadingSprite.h"
#include "worldmap/FadingSpriteBatchNode.h"
#include "worldmap/LevelHighlighter.h"
#include "worldmap/LevelImageButton.h"
#include "worldmap/LockButton.h"
#include "worldmap/MapAnimationOrganizer.h"
#include "worldmap/MapCameraPath.h"
#include "worldmap/MapOpeningPath.h"
#include "worldmap/MapOpeningState.h"
#include "worldmap/MapSoundSource.h"
#include "worldmap/MapVisibilityState.h"
#include "worldmap/TexturedLevelLine.h"
#include "worldmap/WorldMapMenuWidget.h"
#include "worldmap/brush/BrushFill.h"
#include "worldmap/brush/BrushLayer.h"
#include "worldmap/brush/BrushTextureStore.h"
#include "worldmap/brush/BrushTileStateStore.h"
#include "worldmap/brush/MapHijackLayer.h"

class CCGLProgram;
class LevelData;
class SimulationTimer;

class MapDrawingLayer : public CCLayer, public BrushTextureStore {
public:
    static constexpr float kDarkWorldFadeTime = 0.3f;
    static constexpr float kInitialDelay = 0.8f;
    static constexpr int kStarsForDarkWorld = 30;
    // How far above a lock's middle (map pixels) its answer to a tap stands.
    static constexpr float kLockAnswerRise = 85;

    // The path the map shows: `path` with the first area opened ahead of the rest when neither the
    // path nor the latest unlock holds it (the saved progress is left as it is).
    static RefPtr<MapOpeningPath> withFirstAreaOpen(MapOpeningPath* path, const std::optional<std::string>& unlock);

    // The per-level set-up of the tile pool and its end.
    static void initializeLevel();
    static void teardownLevel();
    static float timeStep() { return 1.0f / 60.0f; }

    // The opening arguments other than the loader, the controls and the fade controller.
    struct Opening {
        std::string currentLevel;
        bool bronzeGot = false, silverGot = false, goldGot = false, crownGot = false;
        bool mockOpen = false;
        RefPtr<MapOpeningPath> currentPath;
        std::optional<std::string> currentUnlock;
        std::optional<std::string> forcedCameraPath;
        bool drawAll = false;
        RefPtr<MapOpeningState> mockMapState;
        bool isCapturingVideo = false;
    };
    // The whole map; a missing loader gives a map without items (it still ticks its fade layer).
    static RefPtr<MapDrawingLayer> initWithLevelLoader(ZentLevelLoader* loader, DrawnMapControls* controls,
                                                       FadeController* fadeController, const Opening& opening);
    static RefPtr<MapDrawingLayer> initWithLevelLoader(ZentLevelLoader* loader, DrawnMapControls* controls,
                                                       FadeController* fadeController, const std::string& currentLevel);
    using CCLayer::init;
    ~MapDrawingLayer() override;

    // ---- frame ----
    void update(ccTime dt) override;
    void tick(float dt);
    void visit() override;
    void draw() override;
    void updateSpriteAlphas(float dt);

    // ---- building ----
    void initHijackLayers();
    void initCameraPaths();
    // The strokes of the state being drawn. In the generation phase the strokes tied to level
    // nodes, lines, details and locks stay out; without `linkShootAfter` no stroke starts another.
    std::vector<BrushFill*> initBrushes(const MapOpeningPath* path, const std::optional<std::string>& unlock,
                                        bool generationPhase = false, bool linkShootAfter = true);
    void initCutEvent(const MapOpeningPath* path, const std::optional<std::string>& unlock);
    void initLevelNodes();
    void initStars();
    void initDetailDrawings();
    void initLockDrawings();
    void initLines();
    void initLevelImageButtons();
    void initLocks();
    void initLevelHighlights();
    void initAnimator();
    void activateLocks();
    MapHijackLayer* hijackLayerForSprite(const FadingSprite* sprite) const;

    // ---- taps, locks and the animation ----
    void onTapAt(cpVect p);
    // Where the answer of the lock tapped last stands now, in window pixels.
    CCPoint lockAnswerWindowPoint() const;
    float hideLevelButton();
    float showLevelIcon(LevelData*) { return 0; }
    bool lockCameraEnabled() const { return !inDW_; }
    bool bronzeGotThisRun() const { return bronzeGot_; }
    bool brushesFinished() const;
    void finishBrushes();
    void finishAnimations();
    void killSounds();
    void onAnimEnded();
    void swapTiles() override { swapTiles(currentUnlock_); }
    void swapTiles(const std::optional<std::string>& unlock);
    void onLockPressed(const std::string& area, LockButton* lock);
    void onLockOpening(const std::string& area, LockButton* lock);
    void onLockOpened(const std::string& area, LockButton* lock);
    static void burnDrawnSpritesOf(FadingSpriteBatchNode* from, FadingSpriteBatchNode* to);
    // Switches the map, its buttons and the level order between the light and the dark world.
    void onDarkWorldEnabled(bool dark);
    void hideVignette();

    // ---- the tile pre-render tool (the content tool runs it; the game never does) ----
    // Walks every order in which the areas can open, runs each reachable step's strokes to their
    // end without drawing, records the tile states, then paints every known state of every tile
    // and saves it under its picture name (MapHijackLayer::saveCurrentScreenToFile). The map
    // draws nothing meanwhile and is not meant to be used afterwards. None when a tile could not
    // be saved.
    RefPtr<BrushTileStateStore> generateBrushImages();
    std::vector<BrushFill*> updateBrushesToPath(const MapOpeningPath* path, const std::optional<std::string>& unlock);
    void activateBrushes(const MapOpeningPath* path, const std::string& unlock);
    bool drawBrushesToFileWithTileStore(const BrushTileStateStore* store);
    void drawBrushesOnly(const std::vector<MapHijackLayer*>& tiles);
    bool saveBrushesOf(MapHijackLayer* tile, const TileState* state);
    static std::string alphaFile(const std::string& name) { return "alpha_" + name; }
    // The most ticks one step's strokes may take before the tool gives up on them (10 minutes).
    static constexpr int kMaxGenerationTicks = 60 * 600;

    // ---- BrushTextureStore ----
    const std::map<std::string, GLuint>& brushTexturesByFile() const override { return brushTexturesByFile_; }
    MapSoundSource* mapSounds() const override { return mapSounds_.get(); }

    // ---- read by the other map parts ----
    WorldMapMenuWidget* menuWidget() const { return menuWidget_.get(); }
    const std::string& currentLevel() const { return opening_.currentLevel; }
    const Opening& opening() const { return opening_; }
    MapOpeningState* mockState() const { return opening_.mockMapState.get(); }
    DrawnMapControls* controls() const { return controls_.get(); }
    FadeController* fadeController() const { return fadeController_.get(); }
    ZentLevelLoader* zll() const { return zll_.get(); }
    LevelData* currentNode() const { return currentNode_; }
    LevelImageButton* currentButton() const { return currentButton_; }
    const std::vector<RefPtr<LevelImageButton>>& imageButtons() const { return imageButtons_; }
    const std::vector<RefPtr<LockButton>>& locks() const { return locks_; }
    const std::vector<RefPtr<LockedDWButton>>& lockedDWButtons() const { return lockedDWButtons_; }
    // The text with which a closed area lock answers a tap.
    LockAnswer* lockAnswer() const { return lockAnswer_.get(); }
    const std::vector<RefPtr<LevelHighlighter>>& levelHighlights() const { return levelHighlights_; }
    LockButton* lockButtonForArea(const std::string& area) const;
    MapCameraPath* cameraPathNamed(const std::string& name) const;
    const std::map<std::string, RefPtr<MapCameraPath>>& cameraPaths() const { return cameraPaths_; }
    MapVisibilityState* initialVisibility() const { return initialVisibility_.get(); }
    const std::vector<RefPtr<BrushLayer>>& brushLayers() const { return brushLayers_; }
    const std::vector<RefPtr<MapHijackLayer>>& hijackLayers() const { return hijackLayers_; }
    const std::vector<RefPtr<FadingSprite>>& fadingSprites() const { return fadingSprites_; }
    MapAnimationOrganizer* animator() const { return animator_.get(); }
    MapCutBrushSoundsEvent* cutEvent() const { return cutEvent_.get(); }
    MapOpeningPath* currentPath() const { return currentPath_.get(); }
    const std::optional<std::string>& currentUnlock() const { return currentUnlock_; }
    float dwAlpha() const { return dwAlpha_; }
    float dwColorTimer() const { return dwColorTimer_; }
    bool inDW() const { return inDW_; }
    void setInDW(bool dw) { inDW_ = dw; }
    bool dwOpening() const { return dwOpening_; }
    float buttonDelay() const { return buttonDelay_; }
    float initialDelay() const { return initialDelay_; }
    bool firstTick() const { return firstTick_; }
    bool drawingEnabled() const { return drawingEnabled_; }
    void setDrawingEnabled(bool e) { drawingEnabled_ = e; }
    bool locksInEraserMode() const { return locksInEraserMode_; }
    bool crownGotRecently() const { return crownGotRecently_; }
    CCSpriteBatchNode* lockSprites() const { return lockSprites_.get(); }
    CCSpriteBatchNode* levelHighlightSprites() const { return levelHighlightSprites_.get(); }
    const std::vector<RefPtr<FadingSpriteBatchNode>>& batchNodes() const { return batchNodes_; }
    FadingSpriteBatchNode* visibleLevelNodes() const { return visibleLevelNodes_.get(); }
    FadingSpriteBatchNode* drawnLevelNodes() const { return drawnLevelNodes_.get(); }
    FadingSpriteBatchNode* visibleDetailDrawings() const { return visibleDetailDrawingsBN_.get(); }
    FadingSpriteBatchNode* drawnDetailDrawings() const { return drawnDetailDrawingsBN_.get(); }
    FadingSpriteBatchNode* visibleLockDrawings() const { return visibleLockDrawings_.get(); }
    FadingSpriteBatchNode* drawnLockDrawings() const { return drawnLockDrawings_.get(); }
    LevelLinesLayer* linesLayer() const { return linesLayer_.get(); }
    LevelLinesLayer* drawnLinesLayer() const { return drawnLinesLayer_.get(); }
    // The frames drawn so far (tests, the bench).
    int framesDrawn() const { return framesDrawn_; }

private:
    void initNeededSpriteSheets();
    RefPtr<FadingSpriteBatchNode> newBatch(const std::string& sheet, int capacity);
    RefPtr<CCSpriteBatchNode> newSpriteBatch(const std::string& sheet);
    // Gives the tile its pre-rendered picture of the current path. False when the tile needs one
    // and none was found (no tile states, a path they do not list, a missing picture file).
    bool loadTileTexture(MapHijackLayer* tile, int ndx);
    // Plays the strokes of every opened area of the current path to their end into the tiles,
    // silently, as the tile tool paints them: the look of tiles whose pictures are missing.
    void paintOpenedAreasInto(const std::vector<MapHijackLayer*>& tiles);
    // Tiles whose pictures are missing (at the start of the visit, or when its strokes are skipped
    // to their end), by index: cleared and painted from the whole path, the visit's strokes kept.
    void repaintTiles(const std::vector<int>& ndxs);
    void drawBackground();
    void updateStencils();
    void drawHighlights();
    void drawTileSquare(float u0, float v0, float u1, float v1);
    void drawInversion();
    std::vector<SpriteData*> sprites(int tag) const;
    std::vector<ConstructData*> constructs(int tag) const;

    std::map<std::string, GLuint> brushTexturesByFile_;
    std::vector<RefPtr<BrushLayer>> brushLayers_;
    std::vector<RefPtr<FadingSprite>> fadingSprites_;
    std::vector<TickableHandle> tickables_;
    std::vector<RefPtr<LevelImageButton>> buttonTickables_;
    WeakRef<DrawnMapControls> controls_;
    std::vector<RefPtr<MapHijackLayer>> hijackLayers_;
    RefPtr<FadingSpriteBatchNode> visibleDetailDrawingsBN_, drawnDetailDrawingsBN_, visibleLevelNodes_, drawnLevelNodes_,
        visibleLockDrawings_, drawnLockDrawings_, visibleWhiteLockDrawings_, drawnWhiteLockDrawings_;
    RefPtr<MapVisibilityState> initialVisibility_;
    WeakRef<FadeController> fadeController_;
    LevelImageButton* currentButton_ = nullptr;
    std::vector<RefPtr<LevelImageButton>> imageButtons_;
    RefPtr<MapAnimationOrganizer> animator_;
    LevelData* currentNode_ = nullptr;
    bool bronzeGot_ = false, silverGot_ = false, goldGot_ = false;
    float buttonDelay_ = 0;
    std::map<std::string, RefPtr<MapCameraPath>> cameraPaths_;
    RefPtr<WorldMapMenuWidget> menuWidget_;
    RefPtr<ZentLevelLoader> zll_;
    bool drawingEnabled_ = false;
    RefPtr<MapOpeningPath> currentPath_;
    std::optional<std::string> currentUnlock_;
    RefPtr<BrushTileStateStore> tileStates_;
    bool tilesSwapped_ = false;
    RefPtr<LevelLinesLayer> linesLayer_, drawnLinesLayer_;
    std::optional<std::string> currentCameraPath_;
    bool drawAll_ = false;
    std::vector<RefPtr<LockButton>> locks_;
    std::map<std::string, std::vector<RefPtr<FSpriteTile>>> lockDrawingsByLockID_;
    bool locksInEraserMode_ = false;
    RefPtr<CCSpriteBatchNode> lockSprites_, levelHighlightSprites_;
    std::vector<RefPtr<LevelHighlighter>> levelHighlights_;
    std::map<std::string, RefPtr<LockButton>> lockButtonsByArea_;
    float initialDelay_ = 0;
    RefPtr<MapSoundSource> mapSounds_;
    // Whether a level has been started since the map was made: the level-wide timer it took is
    // no longer the current one.
    bool handedOver() const;
    SimulationTimer* timer_ = nullptr;
    bool inDW_ = false;
    float dwColorTimer_ = 0;
    float dwAlpha_ = 1;
    std::vector<RefPtr<FadingSpriteBatchNode>> batchNodes_;
    bool isCapturingVideo_ = false;
    RefPtr<MapCutBrushSoundsEvent> cutEvent_;
    bool dwOpening_ = false;
    std::vector<RefPtr<LockedDWButton>> lockedDWButtons_;
    RefPtr<LockAnswer> lockAnswer_ = makeRef<LockAnswer>();
    cpVect lockAnswerAt_ = cpvzero;  // the map point (pixels) of the lock answer's middle
    bool crownGotRecently_ = false;
    bool firstTick_ = false;
    Opening opening_;
    int framesDrawn_ = 0;

    CCGLProgram *brushShader_ = nullptr, *fillShader_ = nullptr, *lineShader_ = nullptr, *lineEraserModeShader_ = nullptr,
                *stenchilShader_ = nullptr, *backgroundShader_ = nullptr, *invertShader_ = nullptr;
    GLint fillOffsetLoc_ = -1, fillColor_ = -1, fill_color_loc_ = -1, outline_color_loc_ = -1, background_color_loc_ = -1;
    GLint lineOffsetLoc_ = -1, lineColor_ = -1, eraserLineOffsetLoc_ = -1, eraserLineColor_ = -1;
    GLint backgroundBaseColorLoc_ = -1, backgroundTextureModifierLoc_ = -1, dwMultiplierLoc_ = -1;
    CCVertexBuffer squareBuffer_, screenBuffer_;
};
