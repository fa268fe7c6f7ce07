/*
 * Builds a brush stroke from a record's custom data and draws it tick by tick. `initWithSettings`
 * reads the settings, `activate` starts the stroke at once or waits for its start event, and
 * `tick` then spends a distance budget of speed × dt walking the polyline, stamping the brush
 * image into the given `BrushLayer` at each step. Every random draw takes the next seed of the
 * stroke's own counter. In fade mode each stamp is also kept as a `BrushTileLocation`, which
 * stamps it again in equal steps. The start and end sequences run once each, and `activeInPath`
 * decides whether a stroke takes part in the map state at all.
 */
#include "worldmap/brush/BrushFill.h"

#include <cmath>

#include "core/EventSystem.h"
#include "core/LogickTokenizer.h"
#include "core/RandomHelper.h"
#include "level/LevelDataReader.h"
#include "level/LevelOrder2.h"
#include "level/LevelValues.h"
#include "level/ZLEnumTypeDefinition.h"
#include "platform/Log.h"
#include "worldmap/MapOpeningPath.h"
#include "worldmap/MapSoundSource.h"
#include "worldmap/MapVisibilityState.h"
#include "worldmap/brush/BrushLayer.h"
#include "worldmap/brush/BrushTextureStore.h"

namespace {

// Lookups on a non-dictionary give null, so every reader below falls back to what `LevelValues`
// makes of a missing key; `text` then gives an empty string.
const PlistValue* key(const PlistValue& d, const char* k) { return d.isDict() ? d.find(k) : nullptr; }
float number(const PlistValue& d, const char* k) { return LevelValues::floatValue(key(d, k)); }
double doubleNumber(const PlistValue& d, const char* k) { return LevelValues::doubleValue(key(d, k)); }
bool flag(const PlistValue& d, const char* k) { return LevelValues::exactFlag(key(d, k)); }
std::string text(const PlistValue& d, const char* k) { return LevelValues::text(key(d, k)).value_or(""); }

}  // namespace

// ---- stamps that fade in ---------------------------------------------------------------------------

RefPtr<BrushTileLocation> BrushTileLocation::initAt(cpVect pos, float angle, bool flipX, bool flipY, float scale,
                                                    const ccColor4F& finalColor, int nSteps, float fadeTime) {
    auto l = makeRef<BrushTileLocation>();
    l->pos_ = pos;
    l->angle_ = angle;
    l->mirrorX_ = flipX;
    l->mirrorY_ = flipY;
    l->scale_ = scale;
    l->nSteps_ = nSteps;
    l->fadeInTime_ = fadeTime;
    // With no steps the step time is 0, and `tick` finishes at once without stamping. Example:
    // fadeTime 0.5 and 5 steps give a step every 0.1 s.
    l->stepTime_ = nSteps > 0 ? fadeTime / float(nSteps) : 0;
    l->color_ = finalColor;
    // Each step carries a/nSteps of the final alpha, e.g. alpha 1.0 over 4 steps stamps at 0.25.
    if (nSteps > 0) l->color_.a = finalColor.a / float(nSteps);
    return l;
}

bool BrushTileLocation::tick(float dt, BrushFill* parent, BrushLayer* brushLayer) {
    timer_ += dt;
    // A long dt can stamp several steps in one tick. With a fade time of 0, any positive dt stamps
    // all the steps at once.
    while (timer_ > stepTime_ && nStepsRendered_ < nSteps_) {
        timer_ -= stepTime_;
        ++nStepsRendered_;
        // A step is counted even when it can't be stamped, so a location without a layer still
        // finishes.
        if (brushLayer && parent)
            brushLayer->addBrushAt(pos_, angle_, scale_, mirrorX_, mirrorY_, color_, parent->brushFile());
    }
    return nStepsRendered_ >= nSteps_;
}

// ---- creation ---------------------------------------------------------------------------------------

RefPtr<BrushFill> BrushFill::initWithSettings(const PlistValue& settings, const std::string& uniqueName, bool listenToEvents,
                                              int type) {
    RefPtr<BrushFill> b(new BrushFill());
    b->readSettings(settings, uniqueName, listenToEvents, type);
    return b;
}

void BrushFill::readSettings(const PlistValue& s, const std::string& uniqueName, bool listenToEvents, int type) {
    // The counter restarts at 0, so the first draw of the stroke uses seed 1 (`nextSeed`
    // pre-increments).
    randomSeed_ = 0;
    listenEvents_ = listenToEvents;
    uniqueName_ = uniqueName;
    color_ = ccColor4F{1, 1, 1, 1};

    shootAfterTarget_ = text(s, "brushShootAfter");
    fadeMode_ = flag(s, "brushFadeMode");
    // The fade fields are only read when fade mode is on; otherwise they keep their defaults.
    if (fadeMode_) {
        fadingTime_ = number(s, "brushFadeTime");
        fadeSteps_ = LevelValues::intValue(key(s, "brushFadeSteps"));
        fadingBrushSprites_.clear();
    }

    startEventName_ = text(s, "brushStartEvent");
    initialDelay_ = number(s, "brushInitialDelay");
    // The entity type overrides the delay from the data for the tags listed here.
    switch (type) {
        case BRUSH_LEVEL_LINE_TAG: initialDelay_ = 0; break;
        case BRUSH_LEVEL_NODE_TAG: initialDelay_ = 0.1f; break;
        case BRUSH_DETAIL_DRAWING_TAG:
        case BRUSH_DETAIL_DRAWING_TEXT_TAG:
        case BRUSH_LOCK_DETAIL_DRAWINGS_TAG:
        case BRUSH_LOCK_LOCK_TAG:
        case BRUSH_LOCK_DETAIL_SINGLE_DRAWING_TAG:
        case BRUSH_LOCK_ERASER_ZIGZAG_TAG: initialDelay_ = 0; break;
        default: break;
    }
    // A stroke that doesn't listen gets -1, which `tick` treats as no delay at all.
    if (!listenEvents_) initialDelay_ = -1;

    brushFile_ = text(s, "brushFile");
    pathPoints_.clear();
    if (const PlistValue* points = key(s, "brushLinePoints"); points && points->isArray())
        for (const PlistValue& p : points->items()) pathPoints_.push_back(LevelDataReader::vectForString(&p));

    speed_ = number(s, "brushSpeed");
    pathLength_ = number(s, "brushPathLength");
    // For most tags the speed is set so the whole path is drawn in a fixed time, e.g. a path of
    // 300 on a level node gives 300/0.7 ≈ 428.6 per second. A level line ends up with the fixed
    // speed of 500 and dash mode, whatever its length.
    switch (type) {
        case BRUSH_LEVEL_LINE_TAG:
            speed_ = pathLength_ / 0.6f;
            dynamicDashMode_ = true;
            dashLength_ = kDashLength;
            dynamicLengthCounter_ = 0;
            speed_ = kLevelLineSpeed;
            break;
        case BRUSH_LEVEL_NODE_TAG: speed_ = pathLength_ / 0.7f; break;
        case BRUSH_DETAIL_DRAWING_TAG: speed_ = pathLength_ / 1.1f; break;
        case BRUSH_DETAIL_DRAWING_TEXT_TAG: speed_ = pathLength_ / 0.6f; break;
        case BRUSH_LOCK_DETAIL_DRAWINGS_TAG: speed_ = pathLength_ / 1.5f; break;
        case BRUSH_LOCK_LOCK_TAG: speed_ = pathLength_ / 0.3f; break;
        case BRUSH_LOCK_DETAIL_SINGLE_DRAWING_TAG: speed_ = pathLength_ / 0.6f; break;
        case BRUSH_LOCK_ERASER_ZIGZAG_TAG: speed_ = pathLength_ / 1.0f; break;
        case BRUSH_LEVEL_STARS_TAG: speed_ = pathLength_ / 0.6f; break;
        default: break;
    }

    brushDistance_ = number(s, "brushSpacing");
    brushScale_ = number(s, "brushScale");
    scaleJitter_ = number(s, "brushSizeJitter");
    opacity_ = number(s, "brushOpacity");
    // The data gives degrees; every angle computed later is in radians.
    angle_ = float(doubleNumber(s, "brushAngle") * M_PI / 180.0);
    followDirection_ = flag(s, "brushFollowDirection");
    angleJitter_ = number(s, "brushAngleJitter");
    spacingJitter_ = number(s, "brushSpacingJitter");
    scattering_ = number(s, "brushScattering");
    mirrorXJitter_ = flag(s, "brushMirrorXJitter");
    mirrorYJitter_ = flag(s, "brushMirrorYJitter");
    layerNdx_ = -1;
    if (std::optional<std::string> layer = LevelValues::text(key(s, "brushLayerNdx")))
        layerNdx_ = ZLBrushTypeDef::instance()->enumForString(*layer);
    prevPointNdx_ = 0;
    distanceFromPrevPoint_ = 0;
    swapTiles_ = flag(s, "brushSwapTilesOnceFinished");
    activateOnMapUnlock_ = text(s, "brushActivateOnUnlock");
    const std::string condition = text(s, "brushEnabledInState");
    // An empty condition leaves no token; `activeInPath` treats a missing token as always true.
    activeInMapState_ = condition.empty() ? nullptr : LogickTokenizer::tokenizeString(condition);
    soundEventOnStart_ = text(s, "brushSoundStartevent");
    levelLineName_ = text(s, "brushLevelLine");
    levelNodeName_ = text(s, "brushLevelNode");
    lockName_ = text(s, "brushLock");
    lockEraserMode_ = flag(s, "brushLockEraserMode");
    detailDrawingName_ = text(s, "brushDrawing");
}

// ---- starting ---------------------------------------------------------------------------------------

void BrushFill::activate() {
    // With a start event the stroke only starts on `notifyEvent`. If there is no event system it
    // never starts.
    if (!startEventName_.empty()) {
        if (EventSystem* bus = EventSystem::instance()) bus->registerListener(this, startEventName_);
    } else {
        brushStarted_ = true;
    }
}

// Any event it was registered for starts it; the name and payload are ignored.
void BrushFill::notifyEvent(const std::string&, Ref*, const EventPayload&) { brushStarted_ = true; }

// ---- random draws -----------------------------------------------------------------------------------

float BrushFill::randomForSeed(int32_t seed) {
    // What the replay-safe generator answers with this fixed seed: the number of the seed's time
    // base times 100, cut to an integer.
    const float t100 = float(seed) * RandomHelper::timeStep() * 100.0f;
    // Non-finite or out-of-range products map to seed 0 before the integer cast, since casting
    // such a float to an integer is undefined.
    const uint32_t s = std::isfinite(t100) && std::fabs(t100) < 9.2e18f ? uint32_t(int64_t(t100)) : 0u;
    return RandomHelper::numberForSeed(s);
}

double BrushFill::randomFloatWithJitter(double jitter, double maxValue) {
    // Zero jitter returns the full value without a draw, so the counter doesn't advance. Example
    // with a draw: jitter 0.2, max 10 and r 0.5 give 9.
    if (jitter == 0) return maxValue;
    const double r = randomForSeed(nextSeed());
    return maxValue * (1.0 - r * jitter);
}

// Example: spacing 10 with no jitter at scale 0.5 gives a step of 5 map units.
float BrushFill::brushDistance() { return float(randomFloatWithJitter(spacingJitter_, brushDistance_)) * brushScale_; }

float BrushFill::calcAngleFrom(cpVect dir) {
    const float r = randomForSeed(nextSeed());
    // r in [0, 1) spreads the angle over [−jitter·π, +jitter·π) around the base angle;
    // follow-direction adds the segment's heading.
    double a = angle_ + (double(r) - 0.5) * 2.0 * (double(angleJitter_) * M_PI);
    if (followDirection_) a += std::atan2(dir.y, dir.x);
    return float(a);
}

cpVect BrushFill::calcScatterFrom(cpVect dir) {
    const float r = randomForSeed(nextSeed());
    // (−y, x) turns the unit direction a quarter turn, so scatter moves the stamp sideways off the
    // line by up to ±scattering × scale.
    const double s = (double(r) - 0.5) * 2.0 * double(scattering_) * double(brushScale_);
    return cpv(-dir.y * s, dir.x * s);
}

bool BrushFill::calcRandomBoolWithJitter(bool jitter) {
    // No jitter means no mirroring and no draw.
    if (!jitter) return false;
    return randomForSeed(nextSeed()) >= 0.5f;
}

// ---- stamping ---------------------------------------------------------------------------------------

void BrushFill::addToBoundingBox(const BrushBox& b) {
    // The first box replaces the empty one instead of uniting with it; uniting with (-1, -1, -1,
    // -1) would stretch the box to that point.
    if (!bbInited_) {
        boundingBox_ = b;
        bbInited_ = true;
    } else {
        boundingBox_.unite(b);
    }
}

void BrushFill::spawnBrushAt(cpVect p, cpVect dir, BrushLayer* brushLayer) {
    // The draws happen before the layer check, so a call without a layer still advances the
    // counter as a stamped call would.
    const float rotation = calcAngleFrom(dir);
    const float scale = float(randomFloatWithJitter(scaleJitter_, brushScale_));
    const cpVect offset = calcScatterFrom(dir);
    const bool mirrorX = calcRandomBoolWithJitter(mirrorXJitter_);
    const bool mirrorY = calcRandomBoolWithJitter(mirrorYJitter_);
    if (!brushLayer) return;
    // The stroke's opacity replaces the color's alpha for every stamp.
    const ccColor4F c{color_.r, color_.g, color_.b, opacity_};
    const cpVect at = cpvadd(p, offset);
    std::optional<BrushBox> box = brushLayer->addBrushAt(at, rotation, scale, mirrorX, mirrorY, c, brushFile_);
    // A stamp the layer didn't paint gets neither a fade record nor a place in the box.
    if (!box) return;
    if (fadeMode_)
        fadingBrushSprites_.push_back(
            BrushTileLocation::initAt(at, rotation, mirrorX, mirrorY, scale, c, fadeSteps_, fadingTime_));
    addToBoundingBox(*box);
}

MapSoundSource* BrushFill::layerSounds(const BrushLayer* layer) const {
    BrushTextureStore* owner = layer ? layer->parentMDL() : nullptr;
    return owner ? owner->mapSounds() : nullptr;
}

void BrushFill::playOnce(MapSoundSource* sounds, const std::string& group) {
    if (!sounds) return;
    if (ZetSoundSource* source = sounds->soundSource()) source->playOnceFromGroup(group);
}

// Runs only once per stroke. In dash mode the dash sound replaces the stroke's own start sound.
void BrushFill::runStartSequence(BrushLayer* layer) {
    if (startShot_) return;
    startShot_ = true;
    MapSoundSource* sounds = layerSounds(layer);
    if (!dynamicDashMode_) {
        if (!soundEventOnStart_.empty()) playOnce(sounds, soundEventOnStart_);
    } else {
        playOnce(sounds, "MAP_DYNAMIC_DASH");
    }
    if (sounds) sounds->startDraw(drawPhase(layer));
}

void BrushFill::runEndSequence(BrushLayer* layer) {
    if (endShot_) return;
    endShot_ = true;
    if (MapSoundSource* sounds = layerSounds(layer)) sounds->stopDraw(drawPhase(layer));
    // A stroke that doesn't listen still stops its drawing sound, but fires no events and swaps no
    // tiles.
    if (!listenEvents_) return;
    // Holds a reference across the fires, so a listener dropping the stroke's last reference can't
    // destroy it mid-call.
    RefPtr<BrushFill> keep(this);
    EventSystem::fire(uniqueName_ + "_BRUSH_END", this);
    EventSystem::fire("BRUSH_ENDED", this, EventPayload(uniqueName_));
    if (!forceShootEventAfterFinish_.empty()) EventSystem::fire(forceShootEventAfterFinish_);
    if (swapTiles_ && parentMDL_) parentMDL_->swapTiles();
}

bool BrushFill::tick(float dt, BrushLayer* parentDrawing) {
    // While it waits for its phase the stroke reports finished and does nothing.
    if (isWaitingForPhase_) return true;
    if (!brushStarted_) return false;
    // The delay counts down once the stroke has started, e.g. 0.1 s lasts about six ticks of 1/60
    // s. After that it stays negative and is skipped.
    if (initialDelay_ >= 0) {
        initialDelay_ -= dt;
        if (initialDelay_ >= 0) return false;
    }
    runStartSequence(parentDrawing);

    // At speed 500 and 1/60 s the counter gains about 8.33 a tick, so after 4 ticks it passes 32
    // and keeps about 1.33. No dash sound plays once less than a tenth of a dash is left of the
    // path.
    if (dynamicDashMode_ && !endShot_) {
        dynamicLengthCounter_ += speed_ * dt;
        lengthTravelled_ += speed_ * dt;
        if (dynamicLengthCounter_ > dashLength_) {
            dynamicLengthCounter_ -= kDashLength;
            if (pathLength_ - lengthTravelled_ > dashLength_ / 10) playOnce(layerSounds(parentDrawing), "MAP_DYNAMIC_DASH");
        }
    }

    // Fade records keep ticking after the path is done; the stroke only finishes once all of them
    // have.
    bool fadesDone = true;
    if (fadeMode_)
        for (const RefPtr<BrushTileLocation>& l : fadingBrushSprites_)
            if (!l->tick(dt, this, parentDrawing)) fadesDone = false;

    // With zero or one point the walk never runs and the end sequence fires on the first running
    // tick.
    const int lastNdx = int(pathPoints_.size()) - 1;
    if (prevPointNdx_ < lastNdx) {
        // The budget carries over between ticks; a leftover shorter than a step waits for the next
        // tick.
        distanceLeft_ += speed_ * dt;
        if (distanceLeft_ > 0) {
            bool skipped = false;
            int passes = 0;
            while (prevPointNdx_ < lastNdx && distanceLeft_ > 0) {
                if (++passes > kMaxPassesPerTick) {
                    distanceLeft_ = 0;
                    break;
                }
                const cpVect a = pathPoints_[size_t(prevPointNdx_)];
                const cpVect b = pathPoints_[size_t(prevPointNdx_) + 1];
                const cpVect d = cpvsub(b, a);
                // An eraser stroke plays its sound whenever a segment turns back against the
                // previous one. The first segment counts, since its dot product with the zero
                // vector is 0.
                if (layerNdx_ == BRUSH_ERASER) {
                    if (cpvdot(d, currentDynEraserDir_) <= 0) {
                        if (--currentDynEraserCounter_ <= 0) {
                            playOnce(parentMDL_ ? parentMDL_->mapSounds() : nullptr, "MAP_DYNAMIC_ERASER");
                            currentDynEraserCounter_ = 1;
                        }
                    }
                    currentDynEraserDir_ = d;
                }
                const double len = cpvlength(d);
                // A new step is drawn on every pass, including passes that only cross into the
                // next segment, so each pass uses a seed.
                const float step = brushDistance();
                if (!(step > 0) || !std::isfinite(step)) {
                    // No data gives such a stroke: it could never leave its place, so it ends unpainted.
                    if (!warnedBadStep_)
                        zlog::warn("brush stroke \"{}\": spacing {} x scale {} is no step; the stroke is skipped",
                                   uniqueName_, brushDistance_, brushScale_);
                    warnedBadStep_ = true;
                    prevPointNdx_ = lastNdx;
                    distanceFromPrevPoint_ = 0;
                    break;
                }
                // Once per tick, if the budget holds more than a step, the position moves one step
                // ahead without stamping or spending budget.
                if (!skipped && distanceLeft_ - step > 0) {
                    distanceFromPrevPoint_ += step;
                    skipped = true;
                }
                // The overshoot past a segment's end carries into the next segment.
                if (distanceFromPrevPoint_ >= len) {
                    ++prevPointNdx_;
                    distanceFromPrevPoint_ -= float(len);
                    continue;
                }
                if (distanceLeft_ - step <= 0) break;
                distanceLeft_ -= step;
                distanceFromPrevPoint_ += step;
                // t is the fraction along the segment, e.g. from (0,0) to (100,0) at distance 25
                // the stamp lands at (25,0). The direction passed on is the unit vector.
                const double t = distanceFromPrevPoint_ / len;
                spawnBrushAt(cpvadd(a, cpvmult(d, t)), cpvmult(d, 1.0 / len), parentDrawing);
            }
        }
    }

    // The end sequence runs once the last point is reached, even while fades are still running.
    if (prevPointNdx_ >= lastNdx && !endShot_) runEndSequence(parentDrawing);
    return endShot_ && fadesDone;
}

// ---- sounds and map states ----------------------------------------------------------------------------

int BrushFill::drawPhase(const BrushLayer* layer) const {
    // A detail drawing decides the phase before the stroke's own phase is looked at.
    if (!detailDrawingName_.empty()) return 2;
    if (phase_ == 2) return 3;
    if (phase_ == 5) return layer && layer->isEraser() ? 4 : 0;
    if (phase_ == 13) return 2;
    return 1;
}

bool BrushFill::targetsLevelSpecifics() const {
    return !levelNodeName_.empty() || !levelLineName_.empty() || !detailDrawingName_.empty() || !lockName_.empty();
}

bool BrushFill::activeInPath(const MapOpeningPath* path, const std::optional<std::string>& unlock,
                             const std::string* /*currentNode*/, const MapVisibilityState* vis, bool gen) const {
    // During generation, strokes tied to level specifics never take part.
    if (gen && targetsLevelSpecifics()) return false;
    // An unlock-bound stroke needs that exact unlock. Its condition is checked against the path's
    // open set, or an empty set when there is no path.
    if (!activateOnMapUnlock_.empty()) {
        if (!unlock || *unlock != activateOnMapUnlock_) return false;
        if (!activeInMapState_) return true;
        return activeInMapState_->trueInConditions(path ? path->openSet() : std::set<std::string>());
    }
    if (!vis) return false;
    if (!lockName_.empty()) {
        // An eraser stroke of a lock takes part when the lock is visible, when the lock's area key
        // is the current unlock, or when the lock is drawn.
        if (lockEraserMode_) {
            if (vis->lockVisible(lockName_)) return true;
            if (unlock) {
                if (LevelOrder2* order = LevelOrder2::instance()) {
                    auto it = order->locksByID.find(lockName_);
                    if (it != order->locksByID.end() && it->second->areaKey == *unlock) return true;
                }
            }
            return vis->lockDrawn(lockName_);
        }
        // A lock stroke that names a line follows that line's state, not the lock's.
        if (levelLineName_.empty()) return vis->lockDrawn(lockName_);
        return vis->lineToBeDraw(levelLineName_);
    }
    if (!detailDrawingName_.empty()) return vis->detailDrawn(detailDrawingName_);
    // A node together with a line needs the node drawn and the line due to be drawn.
    if (!levelNodeName_.empty() && !levelLineName_.empty()) {
        if (!vis->nodeDrawn(levelNodeName_)) return false;
        return vis->lineToBeDraw(levelLineName_);
    }
    if (!levelNodeName_.empty()) return vis->nodeDrawn(levelNodeName_);
    if (!levelLineName_.empty()) return vis->lineToBeDraw(levelLineName_);
    return false;
}
