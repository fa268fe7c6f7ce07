/*
 * Turns one-finger touches into tap, hold and three-finger commands against the creature and keeps
 * the run's record of them. onTouchBegan taps at once while the creature is airborne or a hint
 * screen waits. Otherwise tick turns a touch into a hold once isTap no longer holds, and
 * handleTouchEnd taps or closes the hold. Each command runs first and then goes through record,
 * which ends the record for good at its limits. Hint gestures share the same creature commands,
 * and hintCommanding_ tells them apart from the player's.
 */
#include "input/TapOnlyControls.h"

#include <algorithm>
#include <cmath>

#include "app/Defaults.h"
#include "core/EventSystem.h"
#include "core/GameRunner.h"
#include "core/QueryResult.h"
#include "core/SimulationTimer.h"
#include "creature/Zent2.h"
#include "input/ControlFeedback.h"
#include "input/HoldRepresentation.h"
#include "input/TapGestureCommand.h"
#include "input/ThreeFingerActions.h"
#include "input/ThreeFingerGestureCommand.h"
#include "level/StepPosition.h"
#include "level/SurfaceOutline.h"
#include "physics/ChipmunkHelper.h"
#include "physics/MetalArea.h"
#include "platform/Log.h"
#include "scene/GameSimulationLayer.h"
#include "scene/ReplaySettings.h"
#include "ui/FadeController.h"

// Clears the current touch and the record and arms the first-tick setup again.
bool TapOnlyControls::init() {
    if (!GestureControllerBase::init()) return false;
    currentTouch_ = nullptr;
    inited_ = false;
    recordedGestures_.clear();
    recordedLocations_ = 0;
    recordingEnded_ = false;
    return true;
}

// ---- the record ----

void TapOnlyControls::record(GestureCommand* c) {
    if (recordingEnded_ || !c) return;
    const auto* hold = dynamic_cast<const HoldGestureCommand*>(c);
    const size_t locations = hold ? hold->locations().size() : 0;
    // Comparing with the room left avoids adding to the count. With a limit of 10 and 8 stored, a
    // hold of 3 locations ends the record and is not appended. Only holds carry locations.
    if (recordedGestures_.size() >= maxRecordedCommands_ || locations > maxRecordedLocations_ - recordedLocations_) {
        endRecording();
        return;
    }
    recordedGestures_.emplace_back(c);
    recordedLocations_ += locations;
}

void TapOnlyControls::endRecording() {
    if (recordingEnded_) return;
    recordingEnded_ = true;
    zlog::warn("the recording of this run ends at step {}, with {} commands and {} hold locations, as much as a "
               "replay keeps; the run goes on unrecorded",
               now(), recordedGestures_.size(), recordedLocations_);
}

// ---- helpers ----

Zent2* TapOnlyControls::zent() {
    GameRunner* world = GameRunner::instance();
    return world ? world->theZent() : nullptr;
}

int32_t TapOnlyControls::gameState() {
    GameSimulationLayer* layer = GameSimulationLayer::instance();
    return layer ? layer->gameState() : GameSimulationLayer::kStatePlaying;
}

int64_t TapOnlyControls::now() {
    SimulationTimer* timer = SimulationTimer::instance();
    return timer ? timer->timeStamp() : 0;
}

float TapOnlyControls::runTime() {
    SimulationTimer* timer = SimulationTimer::instance();
    return timer ? timer->runTime() : 0.0f;
}

cpVect TapOnlyControls::worldPointOf(CCPoint screen) {
    CCPoint w = Defaults::offsettedPosition(screen);
    return cpv(w.x, w.y);
}

cpVect TapOnlyControls::screenPointOf(cpVect world) {
    GameRunner* runner = GameRunner::instance();
    CCPoint offset = runner ? runner->worldOffset() : CCPoint();
    return cpv(world.x + offset.x, world.y + offset.y);
}

namespace {
// A leg stands on a surface or the rope holds: taps jump and wait for the touch end.
bool standsOrHangs(Zent2* z) { return !z->connectedTentacles().empty() || !z->ropeTentacles().empty(); }
}  // namespace

// ---- touches ----

void TapOnlyControls::onTouchBegan(TouchData* d) {
    // While control is taken away the corners show; a touch makes them flash.
    if (FadeController* fade = FadeController::instance())
        if (Vignettes* corners = fade->vignettes()) corners->onTap();
    if (gameState() == GameSimulationLayer::kStateEndMenu) return;
    if (currentTouchData().size() < 3) {
        Zent2* z = zent();
        // A touch begun while the creature is dying is neither current nor processed;
        // preHandleTouchEnd uses that to restart the level from the failure overlay.
        if (z && z->isDying()) return;
        // The newest touch becomes the current one and replaces any earlier one.
        currentTouch_ = d;
        // A hint screen waits for the player: the touch is its tap at once, as the world stands
        // still meanwhile (held on, it walks once the level runs).
        if ((!z || standsOrHangs(z)) && !waitingForTap()) return;  // judged at its end or by the tick
        // With the creature airborne, or a hint screen waiting, the tap runs at touch down. It is
        // marked processed so that its end does not tap again.
        RefPtr<TapGestureCommand> tap = TapGestureCommand::initWithTimeStamp(now(), worldPointOf(d->latestPosition()));
        tap->executeWithParent(this);
        record(tap.get());
        d->setHasBeenProcessed(true);
    } else {
        // Three fingers: none of them taps when lifted.
        for (const auto& data : currentTouchData()) data->setHasBeenProcessed(true);
        // Every finger is marked processed so none taps when lifted; the action takes the place
        // calcTFL gives for the fingers that are down.
        onThreeFingers(calcTFL(currentTouchData()).get());
    }
}

void TapOnlyControls::threeFingerCommandAt(TouchInput* at) {
    if (!takesTouchAt(at) || gameState() == GameSimulationLayer::kStateEndMenu) return;
    // Keeps this controller alive until the method returns, whatever the action does to other
    // references.
    RefPtr<TapOnlyControls> keep(this);
    // Before its first touch a tutorial level is played as any level: three fingers (the right
    // button, Escape) act at once, and the level goes on without the brush tutorial.
    setTutorialMode(false);
    for (const auto& data : currentTouchData()) data->setHasBeenProcessed(true);
    onThreeFingers(ThreeFingerActions::locationAt(at->touchLocation()).get());
}

void TapOnlyControls::runThreeFingerCommand(ThreeFingerLocationWrapper* w) {
    if (!w) return;
    CCPoint centre = w->iconPos();
    RefPtr<ThreeFingerGestureCommand> c = ThreeFingerGestureCommand::initWithTimeStamp(now(), cpv(centre.x, centre.y));
    c->executeWithParent(this);
    record(c.get());
}

void TapOnlyControls::handleTouchMove(TouchData* d, CCPoint from, CCPoint to) {
    (void)from, (void)to;
    killZentIfTouched(d);
}

bool TapOnlyControls::preHandleTouchEnd(TouchData* d) {
    if (gameState() == GameSimulationLayer::kStateEndMenu) return false;
    Zent2* z = zent();
    // The ordinary end runs unless the creature is dying and the touch is unprocessed. Because
    // tick marks touches processed at death, that case is a touch begun during dying.
    if (!z || !z->isDying() || d->hasBeenProcessed()) {
        handleTouchEnd();
        if (ControlVisualizer* v = ControlVisualizer::instance()) v->onTouchEnded();
    } else if (gameState() == GameSimulationLayer::kStateFailedOverlay) {
        // A fresh touch once the failure overlay is up restarts the level.
        GameSimulationLayer::restartLevelShowingStartMenu(false, false, ReplaySettings::replaySettingsForGame().get());
    }
    return false;
}

void TapOnlyControls::handleTouchEnd() {
    if (gameState() == GameSimulationLayer::kStateEndMenu) return;
    if (currentTouch_) {
        // A touch already processed (tapped at touch down, by three fingers or at death), or one
        // for which isTap fails, does not tap.
        if (!currentTouch_->hasBeenProcessed() && isTap(currentTouch_.get())) {
            RefPtr<TapGestureCommand> tap =
                TapGestureCommand::initWithTimeStamp(now(), worldPointOf(currentTouch_->latestPosition()));
            tap->executeWithParent(this);
            record(tap.get());
        }
        currentTouch_ = nullptr;
    }
    // Runs whether or not a touch was current.
    closeOpenHold();
}

void TapOnlyControls::closeOpenHold() {
    if (!openHoldCommand_) return;
    // The member is cleared before the hold is ended and recorded, so the next touch that outlasts
    // isTap starts a new hold.
    RefPtr<HoldGestureCommand> hold = std::move(openHoldCommand_);
    openHoldCommand_ = nullptr;
    hold->recordStopTime(runTime());
    hold->onEnd();
    record(hold.get());
}

// A cancelled touch never taps, but an open hold still ends and goes into the record.
void TapOnlyControls::onTouchCancelled() {
    closeOpenHold();
    currentTouch_ = nullptr;
    if (ControlVisualizer* v = ControlVisualizer::instance()) v->onTouchEnded();
    disableEmitters();
}

void TapOnlyControls::disableEmitters() {
    if (particleEmitter_) particleEmitter_->setEmittingEnabled(false);
}

void TapOnlyControls::initializeStatics() { ThreeFingerActions::initializeStatics(); }

void TapOnlyControls::onLevelStarted() { ThreeFingerActions::onLevelStarted(); }

// ---- tick ----

void TapOnlyControls::tick(float dt, bool paused) {
    (void)dt, (void)paused;
    if (!inited_) onFirstTimeStep();
    disableEmitters();
    Zent2* z = zent();
    // Once, at the first tick the creature is dying, every touch that is down is marked processed
    // so none taps when lifted.
    if (!deathRecorded_ && z && z->isDying()) {
        deathRecorded_ = true;
        for (const auto& data : currentTouchData()) data->setHasBeenProcessed(true);
    }
    // Nothing more to do without a touch, or while it still counts as a tap.
    if (!currentTouch_ || isTap(currentTouch_.get())) return;
    if (touchLimiter() && touchLimiter()->limitedTouch(currentTouch_.get())) {
        // A touch the limiter refuses is cancelled before any hold starts or moves.
        cancelTouch(currentTouch_->touch());
        return;
    }
    // The hold begins at the first tick where isTap fails, stamped with the step and the
    // simulation seconds.
    if (!openHoldCommand_) openHoldCommand_ = HoldGestureCommand::initWithTimeStamp(now(), runTime());
    // When the open hold fills the room left, a copy of it so far goes in and the record ends;
    // record then ignores the open hold when it closes. With a limit of 100 and 90 stored, a hold
    // reaching 10 locations fits exactly, since 10 is not above the room of 10.
    if (!recordingEnded_ && openHoldCommand_->locations().size() >= maxRecordedLocations_ - recordedLocations_) {
        // The record is full: it ends with this hold as far as it went; the finger goes on steering.
        const HoldGestureCommand& open = *openHoldCommand_;
        if (!open.locations().empty())
            record(HoldGestureCommand::initWithTimeStamp(open.timeStamp(), open.startTime(), runTime(), open.locations()).get());
        endRecording();
    }
    // The finger's newest world position is added before the hold acts, on every tick.
    openHoldCommand_->notifyMovement(worldPointOf(currentTouch_->latestPosition()));
    openHoldCommand_->executeWithParent(this);
}

void TapOnlyControls::onFirstTimeStep() {
    inited_ = true;
    particleEmitter_ = HoldRepresentation::node();
    GameRunner* world = GameRunner::instance();
    if (!world) return;
    // A copy: the markers leave the world's list once they are dead.
    std::vector<RefPtr<PhysConstruct>> markers = world->constructsOfType(kTouchMarkerTag);
    for (const auto& marker : markers) {
        // Opening ropes call the rope throw directly, so they neither count as a player gesture
        // nor show tap feedback.
        commandZentToNinjaRopeTowards(marker->pos());
        marker->setState(2);
    }
}

// ---- commands ----

void TapOnlyControls::notePlayerGesture() {
    if (hintCommanding_) return;
    playerHasActed_ = true;
    endHintHold();
}

bool TapOnlyControls::commandZentOnHintTapAt(cpVect p) {
    if (playerHasActed_) return false;
    hintCommanding_ = true;
    // Setting hintCommanding_ around the call keeps this tap from marking the player as acted and
    // from ending a hint screen.
    const bool acted = commandZentOnTapAt(p);
    hintCommanding_ = false;
    // The tap's picture ends with it, as a replayed tap's does.
    if (ControlVisualizer* v = ControlVisualizer::instance()) v->onTouchEnded();
    return acted;
}

void TapOnlyControls::commandZentOnHintHoldAt(cpVect p) {
    if (playerHasActed_) return;
    // Marked active so that a later player gesture or endHintHold lets it go.
    hintHoldActive_ = true;
    hintCommanding_ = true;
    commandZentOnHoldAt(p);
    hintCommanding_ = false;
}

void TapOnlyControls::endHintHold() {
    if (!hintHoldActive_) return;
    hintHoldActive_ = false;
    if (ControlVisualizer* v = ControlVisualizer::instance()) v->onTouchEnded();
    HoldGestureCommand::releaseFeedback();
}

bool TapOnlyControls::commandZentOnTapAt(cpVect p) {
    notePlayerGesture();
    if (!hintCommanding_ && waitingForTap()) {
        // The player's tap (live or replayed at the same step) ends the hint screen and is spent on
        // it: the screen comes ahead of the place where its lesson is needed.
        EventSystem::fire(kHintScreenDoneEvent);
        // The creature does not move for this tap.
        return false;
    }
    Zent2* z = zent();
    // With no creature, or an eating one, nothing happens and the answer is false.
    if (!z || z->currentState() == Zent2::kStateEating) return false;
    const int32_t behaviour = z->currentBehaviourState();
    const CCPoint s = ControlFeedback::screenPoint(p);
    ControlVisualizer* feedback = ControlVisualizer::instance();
    if (standsOrHangs(z)) {
        // With jumping locked nothing moves, yet the tap still answers true.
        if (jumpUnlocked()) {
            if (feedback) feedback->onJumpAt(s, behaviour);
            z->jump(cpv(1, 0));
        }
        return true;
    }
    const bool roped = commandZentToNinjaRopeTowards(p);
    if ((feedback = ControlVisualizer::instance())) {
        if (roped)
            feedback->onGrabAt(s, behaviour);
        else
            feedback->onFailedGrabAt(s, behaviour);
    }
    return roped;
}

void TapOnlyControls::commandZentOnHoldAt(cpVect p) {
    notePlayerGesture();
    Zent2* z = zent();
    if (!z || z->currentState() == Zent2::kStateEating) return;
    if (particleEmitter_) particleEmitter_->updatePos(p);
    const int32_t behaviour = z->currentBehaviourState();
    const CCPoint s = ControlFeedback::screenPoint(p);
    ControlVisualizer* feedback = ControlVisualizer::instance();
    // Without a rope the hold walks, which needs a leg on a surface and walking unlocked;
    // otherwise only a failed pull shows.
    if (z->ropeTentacles().empty()) {
        if (!z->connectedTentacles().empty() && walkUnlocked()) {
            z->grabAt(p);
            const bool braking = z->isBraking();
            if ((feedback = ControlVisualizer::instance())) {
                if (braking)
                    feedback->onBrakeAt(s, behaviour);
                else
                    feedback->onWalkAt(s, behaviour);
            }
            if (AutoAimReceiver* aim = AutoAimReceiver::instance()) aim->onWalkTouchAt(p, braking);
        } else if (feedback) {
            feedback->onFailedPullAt(s, behaviour);
        }
        return;
    }
    // With a rope the hold pulls it in, but only once shortening is unlocked; while locked nothing
    // shows.
    if (!ninjaRopeShortenUnlocked()) return;
    if (feedback) feedback->onPullAt(s, behaviour);
    if (AutoAimReceiver* aim = AutoAimReceiver::instance()) aim->onPullAt(p);
    z->shorten();
}

RefPtr<StepPosition> TapOnlyControls::findClosestOf(std::vector<RefPtr<EdgeClosenessResult>>& list, cpVect from,
                                                    cpVect towards) {
    if (list.empty()) return nullptr;
    // stable_sort keeps tied candidates in their input order, so the earlier one wins; the
    // caller's list stays sorted.
    std::stable_sort(list.begin(), list.end(), [](const RefPtr<EdgeClosenessResult>& a,
                                                  const RefPtr<EdgeClosenessResult>& b) {
        return a->compare(b.get()) == -1;
    });
    const EdgeClosenessResult* best = list.front().get();
    return StepPosition::positionAt(best->edge(), best->closestPointInGlobalCoordsFrom(from, towards));
}

bool TapOnlyControls::commandZentToNinjaRopeTowards(cpVect p) {
    // A locked rope fails silently, with no failure feedback and no call on the creature.
    if (!ninjaRopeUnlocked()) return false;
    Zent2* z = zent();
    GameRunner* world = GameRunner::instance();
    if (!z || !world) return false;
    const cpVect zp = z->pos();
    // Metal areas within 200 world points of the creature; each adds its edges that lie in the
    // direction from the creature towards the tap.
    RefPtr<QueryResult> areas =
        world->findEntitiesWithRadius(kRopeSearchRadius, zp, GameRunner::kQuerySide, kMetalAreaTag, true);
    std::vector<RefPtr<EdgeClosenessResult>> candidates;
    if (areas) {
        for (MetalArea* area : areas->resultAs<MetalArea>()) {
            auto found = area->findEdgesWithDirectionFrom(zp, p, kRopeSearchRadius);
            candidates.insert(candidates.end(), found.begin(), found.end());
        }
    }
    RefPtr<StepPosition> best = findClosestOf(candidates, zp, p);
    if (best) {
        const cpVect q = best->stepPosition();
        // Only the best candidate is tried. The rope attaches when the angle between the tap
        // direction and the rope point's direction, both seen from the creature, is at most 45
        // degrees. A tap straight right with the point 30 degrees up attaches; at 60 degrees it
        // fails.
        if (std::fabs(ChipmunkHelper::angleFrom(cpvsub(p, zp), cpvsub(q, zp))) <= kRopeAngle) {
            z->ninjaRopeAt(q, best->edge());
            if (AutoAimReceiver* aim = AutoAimReceiver::instance()) aim->onRopeSucceededTowards(p, q);
            return true;
        }
    }
    // With no candidate, or too wide an angle, the aim receiver and the creature are both told of
    // a failed throw towards the tap.
    if (AutoAimReceiver* aim = AutoAimReceiver::instance()) aim->onRopeFailedTowards(p);
    z->failNinjaRopeTowards(p);
    return false;
}
