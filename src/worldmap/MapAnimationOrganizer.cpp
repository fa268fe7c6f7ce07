/*
 * Runs the world map's opening animation as a phase counter from 0 to kFinishedPhase, driven by
 * its map layer's frame tick. activateBrushesOf sorts every brush stroke into one group per phase
 * with stateForBrush, holds them all waiting, and releases the current phase's group. tick first
 * counts down currentPhaseTimer_, then asks phaseEnded whether the strokes, camera flight or pan
 * of the phase are done, and nextPhase does the phase's side effects on the MapDrawingLayer and
 * DrawnMapControls before advancing and releasing the next group. A lock course starts at phase 0
 * through onLockPressed, and at phase 2 hands over to MapDrawingLayer::onLockOpened, which
 * rebuilds the map and replaces this organizer. Reaching the end calls endAnim, which may first
 * run the dark-world opening layer and finish only when that layer calls onOpeningFinished.
 */
#include "worldmap/MapAnimationOrganizer.h"

#include <algorithm>

#include "level/LevelOrder2.h"
#include "worldmap/DWOpeningLayer.h"
#include "worldmap/DrawnMapControls.h"
#include "worldmap/LockButton.h"
#include "worldmap/MapDrawingLayer.h"
#include "worldmap/WorldMapMenuWidget.h"
#include "worldmap/brush/BrushFill.h"
#include "worldmap/brush/BrushLayer.h"

RefPtr<MapAnimationOrganizer> MapAnimationOrganizer::initWithNode(LevelData* node, MapDrawingLayer* parent,
                                                                  DrawnMapControls* controls, float buttonOpenTime,
                                                                  bool instaMode) {
    // With a node the timer is the layer's buttonDelay_, so phase 3 holds while the button's stars
    // animate. Without a node, phase and timer stay 0 until activateBrushesOf sets phase 3.
    RefPtr<MapAnimationOrganizer> a = makeRef<MapAnimationOrganizer>();
    a->currentNode_ = node;
    a->parentMDL_ = parent;
    a->controls_ = controls;
    // Read once here. The dark-world opening runs at most once per organizer, because
    // onOpeningFinished clears this flag.
    a->shouldShowDWOpening_ = parent && parent->dwOpening();
    a->instaMode_ = instaMode;
    if (node) {
        a->currentPhase_ = 3;
        a->currentPhaseTimer_ = buttonOpenTime;
    }
    return a;
}

MapAnimationOrganizer::~MapAnimationOrganizer() {
    if (dwOpeningLayer_) dwOpeningLayer_->removeFromParentAndCleanup(true);
}

// Checks are ordered, and the first match wins. A non-level-specific stroke maps to 5. A lock
// stroke maps to 2 as an eraser, else to 15. A level line maps by its colour in LevelOrder2 (0→7,
// 1→9, 2→12, any other colour → none). A node maps to 7 and a detail drawing to 13. For example, a
// line whose colour is 2 paints in phase 12.
std::optional<int> MapAnimationOrganizer::stateForBrush(const BrushFill* b) {
    if (!b) return std::nullopt;
    if (!b->targetsLevelSpecifics()) return 5;
    if (!b->lockName().empty()) return b->lockEraserMode() ? 2 : 15;
    if (!b->levelLineName().empty()) {
        int color = 0;  // a line the level order does not know counts as a plain one
        if (LevelOrder2* order = LevelOrder2::instance()) {
            auto it = order->linesByID.find(b->levelLineName());
            if (it != order->linesByID.end() && it->second) color = it->second->lineColor;
        }
        switch (color) {
            case 0: return 7;
            case 1: return 9;
            case 2: return 12;
            default: return std::nullopt;
        }
    }
    if (!b->levelNodeName().empty()) return 7;
    if (!b->detailDrawingName().empty()) return 13;
    return std::nullopt;
}

// Resets the phase to 3 and empties every group before refilling, so a second call after a map
// rebuild starts clean. Strokes that get no phase stay waiting, because no phase releases them.
void MapAnimationOrganizer::activateBrushesOf(const std::vector<BrushLayer*>& layers, const std::optional<std::string>&) {
    currentPhase_ = 3;
    allBrushesOfState_.clear();
    for (auto& list : brushesByPhase_) list.clear();
    for (BrushLayer* l : layers) {
        if (!l) continue;
        for (const auto& [file, brushes] : l->brushesByFile())
            for (const RefPtr<BrushFill>& b : brushes) {
                allBrushesOfState_.push_back(b);
                b->setIsWaitingForPhase(true);
                if (std::optional<int> phase = stateForBrush(b.get())) brushesByPhase_[size_t(*phase)].push_back(b);
            }
    }
    activateBrushesToCurrentState();
}

void MapAnimationOrganizer::activateBrushesToCurrentState() {
    // kFinishedPhase equals kPhases, so it has no group and releases nothing.
    if (currentPhase_ < 0 || currentPhase_ >= kPhases) return;
    for (const RefPtr<BrushFill>& b : brushesByPhase_[size_t(currentPhase_)]) {
        b->setIsWaitingForPhase(false);
        b->setPhase(currentPhase_);
    }
}

void MapAnimationOrganizer::initCamera() {
    if (!parentMDL_ || !controls_) return;
    // The first level's node is used only when the map is not opening an area (currentUnlock()
    // empty). If the order or the node is missing, the camera stays where it is.
    if (!currentNode_) {
        // No level to come back to and nothing opening: the map opens on the first level.
        LevelOrder2* order = LevelOrder2::instance();
        if (parentMDL_->currentUnlock() || !order) return;
        auto first = order->nodesByLevelName.find(LevelOrder2::firstLevel());
        if (first != order->nodesByLevelName.end() && first->second) controls_->setCameraPos(first->second->pos);
        return;
    }
    // The path's current position is used rather than its start, because a flight that already
    // moved keeps its place.
    if (MapCameraPath* path = parentMDL_->cameraPathNamed(currentNode_->cameraPathOnBronze))
        controls_->setCameraPos(path->path()->currentPos());
    else
        controls_->setCameraPos(currentNode_->pos);
}

void MapAnimationOrganizer::onLockPressed(const std::string& area, LockButton* lock) {
    currentLockArea_ = area;
    openingLock_ = lock;
    // Timer and phase go to 0, so tick asks phaseEnded at once. Phase 0 then waits for the
    // controls' repan flight.
    if (controls_ && lock) controls_->moveToCameraStart(lock->cameraPathName());
    currentPhaseTimer_ = 0;
    currentPhase_ = 0;
}

void MapAnimationOrganizer::tick(float dt) {
    // Phase 2's nextPhase calls onLockOpened, whose initAnimator replaces the map's reference to
    // this object. The local reference keeps it alive until tick returns.
    RefPtr<MapAnimationOrganizer> keep(this);  // the lock's opening replaces this organizer in the map
    if (dwOpening_) {
        if (RefPtr<DWOpeningLayer> layer = dwOpeningLayer_) layer->tick(dt);
        return;
    }
    // Insta mode ends the animation on the first tick without walking the phases. endAnim may
    // still start the dark-world opening.
    if (instaMode_) {
        currentPhaseTimer_ = 0;
        endAnim();
        instaMode_ = false;
        return;
    }
    // The phase check waits until the tick after the timer reaches 0 or below. For example, 0.5 s
    // at 1/60 s per tick is 30 ticks of countdown, and the check comes on the 31st.
    if (currentPhaseTimer_ > 0) {
        currentPhaseTimer_ -= dt;
        return;
    }
    if (currentPhase_ != kFinishedPhase && phaseEnded()) nextPhase();
}

// Phases 1, 3 and 4 are pure timer holds, ending as soon as the timer runs out. Phase 5 also needs
// the area flight landed or the controls given back. Phase 6 waits for the return flight. Phases 0
// and 14 wait for the repan. Every other phase waits only for the map's brush layers to finish.
bool MapAnimationOrganizer::phaseEnded() const {
    const bool brushesDone = !parentMDL_ || parentMDL_->brushesFinished();
    // A flight ends at its end; with the controls given back it no longer moves and counts as ended.
    auto repanDone = [&] {
        if (!controls_ || !controls_->controlsLocked()) return true;
        MapCameraPath* repan = controls_->repanCameraPath();
        return !repan || repan->endShot();
    };
    switch (currentPhase_) {
        case 0: return repanDone();
        case 1:
        case 3:
        case 4: return true;
        case 5: {
            MapCameraPath* path = controls_ ? controls_->currentCameraPath() : nullptr;
            const bool flown = !path || path->endShot() || !controls_->controlsLocked();
            return brushesDone && flown;
        }
        case 6: return !controls_ || !controls_->returnCameraPath() || !controls_->controlsLocked();
        case 14: return repanDone();
        default: return brushesDone;
    }
}

void MapAnimationOrganizer::nextPhase() {
    int step = 1;
    switch (currentPhase_) {
        case 0:
            // The lock starts animating away and the map enters eraser mode. Phase 1 then holds
            // for kLockAwayTime before phase 2's erasers are judged.
            if (parentMDL_) parentMDL_->onLockOpening(currentLockArea_, openingLock_.get());
            currentPhaseTimer_ = kLockAwayTime;
            break;
        case 2:
            // The map rebuilds for the opened area; its new organizer goes on from phase 3.
            if (parentMDL_) {
                // The lock is held locally because onLockOpened cleans up and drops the map's
                // locks_. The return skips the advance, since this organizer has been replaced.
                RefPtr<LockButton> lock = openingLock_;
                parentMDL_->onLockOpened(currentLockArea_, lock.get());
            }
            return;
        case 3:
            // With no current button nothing needs closing, so phase 4 gets no timer and ends on
            // the next check.
            if (parentMDL_ && parentMDL_->currentButton()) {
                currentPhaseTimer_ = kButtonCloseTime;
                parentMDL_->hideLevelButton();
            }
            break;
        case 5:
            if (controls_ && controls_->currentCameraPath()) controls_->returnCameraToStart();
            else step = 2;  // no flight, no return
            break;
        case 13:
            if (parentMDL_ && parentMDL_->lockCameraEnabled()) {
                // The pan prefers the lock this level leads to, when bronze was won this run.
                // Otherwise it uses the shown openable lock that needs the fewest stars. With
                // neither, phase 14 ends at once.
                LockButton* lock = nextLock();
                if (!lock) lock = openableLock();
                if (lock && controls_) controls_->moveToCameraStart(lock->cameraPathName());
            }
            break;
        default: break;
    }
    // Clamped so that a step of 2 can never pass kFinishedPhase.
    currentPhase_ = std::min(currentPhase_ + step, int(kFinishedPhase));
    activateBrushesToCurrentState();
    if (currentPhase_ == kFinishedPhase) endAnim();
}

void MapAnimationOrganizer::finishLockOpening() {
    // Acts only during phases 0–2 with a pressed lock. Clearing openingLock_ makes a second call
    // do nothing. If phase 0 is still flying, onLockOpening has not run yet, so it runs first and
    // the erasure and lock animation start before the rebuild.
    if (!openingLock_ || currentPhase_ > 2 || !parentMDL_) return;
    RefPtr<MapAnimationOrganizer> keep(this);  // the rebuild replaces this organizer in the map
    RefPtr<LockButton> lock = openingLock_;
    openingLock_ = nullptr;
    if (currentPhase_ == 0) parentMDL_->onLockOpening(currentLockArea_, lock.get());
    currentPhase_ = kFinishedPhase;
    parentMDL_->onLockOpened(currentLockArea_, lock.get());
}

void MapAnimationOrganizer::finishAnimations() {
    // While the opening plays, this returns at once, so it neither ends the animation nor touches
    // the phase.
    if (dwOpening_) return;  // the opening plays to its end; it takes the touches meanwhile
    currentPhaseTimer_ = 0;
    // Ended for good: the phases left would otherwise still run afterwards, close a lens the
    // player has opened and, at their end, hand back a map that a level's fade has locked.
    currentPhase_ = kFinishedPhase;
    endAnim();
    instaMode_ = false;
}

void MapAnimationOrganizer::endAnim() {
    // The first call switches to the dark-world opening and returns. The unlock, menu and map
    // hand-back happen only on the second call, from onOpeningFinished after the flag is cleared.
    if (shouldShowDWOpening_ && !dwOpening_) {
        startDWOpening();
        return;
    }
    if (parentMDL_) parentMDL_->onAnimEnded();
    if (controls_) controls_->unlockControls();
    if (parentMDL_)
        if (WorldMapMenuWidget* menu = parentMDL_->menuWidget()) menu->showMenu();
}

void MapAnimationOrganizer::startDWOpening() {
    dwOpening_ = true;
    // This organizer is the layer's finish callback, and the layer is kept in dwOpeningLayer_
    // until it finishes or the destructor removes it.
    dwOpeningLayer_ = DWOpeningLayer::initWithFinishCallback(this, parentMDL_);
    if (parentMDL_)
        if (WorldMapMenuWidget* menu = parentMDL_->menuWidget()) menu->onDWOpeningStarted();
}

void MapAnimationOrganizer::onOpeningFinished() {
    // The reference keeps this organizer alive while its layer is removed and endAnim runs.
    RefPtr<MapAnimationOrganizer> keep(this);
    shouldShowDWOpening_ = false;
    dwOpening_ = false;
    if (RefPtr<DWOpeningLayer> layer = dwOpeningLayer_) {
        dwOpeningLayer_ = nullptr;
        layer->removeFromParentAndCleanup(true);
    }
    endAnim();
}

LockButton* MapAnimationOrganizer::nextLock() const {
    // Requires a node, a bronze this run and a non-empty leadsToLock. The button is then looked up
    // by the lock record's areaKey, and any missing link yields null.
    if (!currentNode_ || !parentMDL_ || !parentMDL_->bronzeGotThisRun() || currentNode_->leadsToLock.empty()) return nullptr;
    LevelOrder2* order = LevelOrder2::instance();
    if (!order) return nullptr;
    auto it = order->locksByID.find(currentNode_->leadsToLock);
    if (it == order->locksByID.end() || !it->second) return nullptr;
    return parentMDL_->lockButtonForArea(it->second->areaKey);
}

LockButton* MapAnimationOrganizer::openableLock() const {
    LevelOrder2* order = LevelOrder2::instance();
    if (!order || !parentMDL_ || !parentMDL_->initialVisibility()) return nullptr;
    std::vector<std::pair<int, LockButton*>> openable;
    for (const auto& [area, lock] : order->locksByArea) {
        if (!lock) continue;
        MapVisibilityState* vis = parentMDL_->initialVisibility();
        if (!vis->lockVisibleOfArea(area) && !vis->lockDrawnOfArea(area)) continue;
        LockButton* button = parentMDL_->lockButtonForArea(area);
        if (button && button->isOpenable()) openable.push_back({lock->nStarsRequired, button});
    }
    // Sorts by the stars each lock needs, fewest first. stable_sort keeps locksByArea's own order
    // among ties. For example, locks needing 20 and 10 stars give the 10-star one.
    std::stable_sort(openable.begin(), openable.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return openable.empty() ? nullptr : openable.front().second;
}
