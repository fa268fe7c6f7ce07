#pragma once
// One brush stroke: a polyline along which one brush image is stamped again and again at a speed,
// with jitter of spacing, size, angle, sideways scatter and mirroring. The stamps go into the
// stroke's brush layer, which paints them into render-target tiles.
//
// Every random number of a stroke comes from its own counter: draw k uses the replay-safe number of
// seed k, so a stroke stamps exactly the same picture every time it is drawn, whatever else drew
// random numbers before. Drawing does not touch the world's replay-safe sequence.
//
// A stroke is made from one construct record of the map level (custom data keys "brush..."); its
// start can wait for an event, it tells the map's drawing sounds when it starts and stops, and at
// its end it fires "<ID>_BRUSH_END", "BRUSH_ENDED" and its forced event and can make the map switch
// to the pre-rendered tiles of the new unlock.
#include <chipmunk/chipmunk.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/EventListener.h"
#include "core/LogicToken.h"
#include "framework/CCGeometry.h"
#include "platform/PropertyList.h"
#include "platform/Ref.h"
#include "worldmap/brush/BrushBox.h"

class BrushFill;
class BrushLayer;
class BrushTextureStore;
class MapOpeningPath;
class MapSoundSource;
class MapVisibilityState;

// Brush type tags (the construct's entity type tag) and the brush layer indexes.
enum BrushTypeTag : int {
    BRUSH_LINE_TAG = 130,
    BRUSH_LEVEL_LINE_TAG = 131,
    BRUSH_LEVEL_NODE_TAG = 132,
    BRUSH_DETAIL_DRAWING_TAG = 133,
    BRUSH_DETAIL_DRAWING_TEXT_TAG = 134,
    BRUSH_LOCK_DETAIL_DRAWINGS_TAG = 135,
    BRUSH_LOCK_LOCK_TAG = 136,
    BRUSH_LOCK_DETAIL_SINGLE_DRAWING_TAG = 137,
    BRUSH_LOCK_ERASER_ZIGZAG_TAG = 138,
    BRUSH_LEVEL_STARS_TAG = 139,
};

enum BrushLayerIndex : int {
    BRUSH_BACKGROUND = 0,
    BRUSH_HIGHLIGHT = 1,
    BRUSH_FILL = 2,
    BRUSH_OUTLINE = 3,
    BRUSH_ALL = 4,
    BRUSH_FILL_HIGHLIGH_BACKGROUND = 5,
    BRUSH_ERASER = 6,
};

// One stamp of a stroke in fade mode, stamped again in equal steps over a time so that it fades in.
class BrushTileLocation : public Ref {
public:
    static RefPtr<BrushTileLocation> initAt(cpVect pos, float angle, bool flipX, bool flipY, float scale,
                                            const ccColor4F& finalColor, int nSteps, float fadeTime);
    // YES once all its steps are stamped.
    bool tick(float dt, BrushFill* parent, BrushLayer* brushLayer);

    cpVect pos() const { return pos_; }
    const ccColor4F& color() const { return color_; }
    int nStepsRendered() const { return nStepsRendered_; }

private:
    cpVect pos_ = cpvzero;
    float angle_ = 0, scale_ = 1;
    bool mirrorX_ = false, mirrorY_ = false;
    int nSteps_ = 0;
    float fadeInTime_ = 0, stepTime_ = 0;
    ccColor4F color_{1, 1, 1, 1};
    float timer_ = 0;
    int nStepsRendered_ = 0;
};

class BrushFill : public Ref, public EventListener {
public:
    static constexpr float kDashLength = 32;
    static constexpr float kLevelLineSpeed = 500;
    // The most passes of the stamping loop in one tick; a stroke whose data would need more (a
    // spacing of almost nothing against a huge speed) spends the rest of that tick's budget unused.
    static constexpr int kMaxPassesPerTick = 1 << 16;

    // `settings` is the record's custom data; `type` its entity type tag.
    static RefPtr<BrushFill> initWithSettings(const PlistValue& settings, const std::string& uniqueName, bool listenToEvents,
                                              int type);

    // Starts at once without a start event, else waits for it.
    virtual void activate();
    void notifyEvent(const std::string& eventName, Ref* triggerer, const EventPayload& event) override;
    // Stamps this tick's part of the stroke into the layer; YES when the stroke is finished.
    virtual bool tick(float dt, BrushLayer* parentDrawing);
    // Whether the stroke takes part in drawing the map for the path, unlock and visibility.
    bool activeInPath(const MapOpeningPath* path, const std::optional<std::string>& unlock, const std::string* currentNode,
                      const MapVisibilityState* mapVisibility, bool generationPhase) const;
    // Tied to a level node, a level line, a detail drawing or a lock.
    bool targetsLevelSpecifics() const;
    // Stamps once at the point (plus scatter) with the direction's angle.
    void spawnBrushAt(cpVect p, cpVect dir, BrushLayer* brushLayer);

    // ---- random draws (each advances the stroke's counter by one) ----
    float brushDistance();
    double randomFloatWithJitter(double jitter, double maxValue);
    float calcAngleFrom(cpVect dir);
    cpVect calcScatterFrom(cpVect dir);
    bool calcRandomBoolWithJitter(bool jitter);
    // The replay-safe number in [0, 1) of a seed, without touching the world's generator.
    static float randomForSeed(int32_t seed);

    // The phase of the map's drawing sounds.
    int drawPhase(const BrushLayer* layer) const;

    // ---- properties ----
    const std::vector<cpVect>& pathPoints() const { return pathPoints_; }
    void setPathPoints(std::vector<cpVect> p) { pathPoints_ = std::move(p); }
    const std::string& brushFile() const { return brushFile_; }
    void setBrushFile(const std::string& f) { brushFile_ = f; }
    const std::string& startEventName() const { return startEventName_; }
    const std::string& uniqueName() const { return uniqueName_; }
    int layerNdx() const { return layerNdx_; }
    void setLayerNdx(int n) { layerNdx_ = n; }
    bool brushStarted() const { return brushStarted_; }
    void setBrushStarted(bool s) { brushStarted_ = s; }
    const ccColor4F& color() const { return color_; }
    virtual void setColor(const ccColor4F& c) { color_ = c; }
    // The box of everything stamped; none before the first stamp.
    std::optional<BrushBox> boundingBox() const { return bbInited_ ? std::optional<BrushBox>(boundingBox_) : std::nullopt; }
    bool swapTiles() const { return swapTiles_; }
    BrushTextureStore* parentMDL() const { return parentMDL_; }
    void setParentMDL(BrushTextureStore* p) { parentMDL_ = p; }
    const std::vector<RefPtr<BrushTileLocation>>& fadingBrushSprites() const { return fadingBrushSprites_; }
    const std::string& levelLineName() const { return levelLineName_; }
    const std::string& levelNodeName() const { return levelNodeName_; }
    const std::string& detailDrawingName() const { return detailDrawingName_; }
    const std::string& activateOnMapUnlock() const { return activateOnMapUnlock_; }
    LogicToken* activeInMapState() const { return activeInMapState_.get(); }
    bool isWaitingForPhase() const { return isWaitingForPhase_; }
    void setIsWaitingForPhase(bool w) { isWaitingForPhase_ = w; }
    const std::string& lockName() const { return lockName_; }
    bool lockEraserMode() const { return lockEraserMode_; }
    int phase() const { return phase_; }
    void setPhase(int p) { phase_ = p; }
    const std::string& soundEventOnStart() const { return soundEventOnStart_; }
    const std::string& shootAfterTarget() const { return shootAfterTarget_; }
    const std::string& forceShootEventAfterFinish() const { return forceShootEventAfterFinish_; }
    void setForceShootEventAfterFinish(const std::string& e) { forceShootEventAfterFinish_ = e; }

    // ---- read by tests and by the forks ----
    float speed() const { return speed_; }
    float initialDelay() const { return initialDelay_; }
    float pathLength() const { return pathLength_; }
    bool dynamicDashMode() const { return dynamicDashMode_; }
    bool listenEvents() const { return listenEvents_; }
    bool fadeMode() const { return fadeMode_; }
    bool endShot() const { return endShot_; }
    int32_t randomSeed() const { return randomSeed_; }
    int prevPointNdx() const { return prevPointNdx_; }
    float distanceLeft() const { return distanceLeft_; }
    float brushScale() const { return brushScale_; }
    float opacity() const { return opacity_; }
    float angle() const { return angle_; }

protected:
    BrushFill() = default;
    void readSettings(const PlistValue& settings, const std::string& uniqueName, bool listenToEvents, int type);
    // Widens the box by one stamp's box.
    void addToBoundingBox(const BrushBox& b);
    // The start sequence (start sound, startDraw) and the end sequence (stopDraw, end events, tile swap).
    void runStartSequence(BrushLayer* layer);
    void runEndSequence(BrushLayer* layer);
    MapSoundSource* layerSounds(const BrushLayer* layer) const;
    static void playOnce(MapSoundSource* sounds, const std::string& group);
    int32_t nextSeed() { return ++randomSeed_; }

    std::vector<cpVect> pathPoints_;
    std::string brushFile_;
    float initialDelay_ = -1;
    std::string startEventName_, uniqueName_;
    float speed_ = 0, brushDistance_ = 0;
    int prevPointNdx_ = 0;
    float distanceFromPrevPoint_ = 0, distanceLeft_ = 0;
    float brushScale_ = 0, scaleJitter_ = 0;
    float angle_ = 0;
    bool followDirection_ = false, mirrorXJitter_ = false, mirrorYJitter_ = false;
    float angleJitter_ = 0, spacingJitter_ = 0, scattering_ = 0, opacity_ = 0;
    int layerNdx_ = -1;
    bool brushStarted_ = false, endShot_ = false;
    ccColor4F color_{1, 1, 1, 1};
    bool listenEvents_ = false, bbInited_ = false;
    BrushBox boundingBox_;
    std::string activateOnMapUnlock_;
    RefPtr<LogicToken> activeInMapState_;
    bool swapTiles_ = false;
    BrushTextureStore* parentMDL_ = nullptr;
    bool fadeMode_ = false;
    float fadingTime_ = 0;
    int fadeSteps_ = 0;
    std::vector<RefPtr<BrushTileLocation>> fadingBrushSprites_;
    int32_t randomSeed_ = 0;
    std::string levelNodeName_, levelLineName_, detailDrawingName_, lockName_;
    bool isWaitingForPhase_ = false, lockEraserMode_ = false, startShot_ = false;
    int phase_ = 0;
    std::string soundEventOnStart_;
    bool dynamicDashMode_ = false;
    float dynamicLengthCounter_ = 0, dashLength_ = kDashLength, pathLength_ = 0, lengthTravelled_ = 0;
    cpVect currentDynEraserDir_ = cpvzero;
    int currentDynEraserCounter_ = 0;
    std::string shootAfterTarget_, forceShootEventAfterFinish_;
    bool warnedBadStep_ = false;
};
