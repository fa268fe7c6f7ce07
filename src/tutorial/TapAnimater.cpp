/*
 * Runs the tutorial's tap and hold hints. Each factory sets up the shared animated-tickable state,
 * keeps the point, and puts a finger sprite on the world's front-most layer; the sprite starts
 * invisible. When its animation starts, a tap draws a ring, fades the finger in and out, and sends
 * one tap command to the controls. A hold turns on its ripple, fades the finger in, and on every
 * tick sends a hold command at the current gesture point, keeping the controls' answer in
 * holding_. Ending, finishing or removing a hold stops the ripple, fades the finger out, and ends
 * the hold only if holding_ says one was taken.
 */
#include "tutorial/TapAnimater.h"

#include "core/GameRunner.h"
#include "framework/CCActionInterval.h"
#include "input/Animater.h"
#include "input/TapOnlyControls.h"
#include "physics/PhysConstruct.h"
#include "tutorial/TutorialNodes.h"

namespace {

// With no runner or no front-most layer the node is never added to a parent, so the finger exists
// but is never drawn.
void addToFront(CCNode* n) {
    GameRunner* world = GameRunner::instance();
    if (CCNode* front = world ? world->frontMostLayer() : nullptr) front->addChild(n);
}

// A missing runner counts as paused, so no gesture command reaches the controls when there is no
// world.
bool worldPaused() {
    GameRunner* world = GameRunner::instance();
    return !world || world->isPaused();
}

// Null unless the active gesture controller is the tap-only kind; callers then skip the command
// and only animate.
TapOnlyControls* controls() { return dynamic_cast<TapOnlyControls*>(GestureControllerBase::instance()); }

// Builds one fade per step and runs them in order. For example, {{0.2, 70}, {1.0, 0}} reaches
// opacity 70 in 0.2 s, then fades to 0 over one second.
void fade(CCSprite* s, std::initializer_list<std::pair<float, uint8_t>> steps) {
    if (!s) return;
    // The RefPtr vector keeps each fade alive while the sequence is built from the plain pointers
    // in raw.
    std::vector<RefPtr<CCFadeTo>> actions;
    std::vector<CCFiniteTimeAction*> raw;
    for (const auto& [seconds, opacity] : steps) {
        actions.push_back(CCFadeTo::actionWithDuration(seconds, opacity));
        raw.push_back(actions.back().get());
    }
    // A new fade replaces any fade still running, so a hold that ends during its fade-in does not
    // keep getting brighter.
    s->stopAllActions();
    s->runAction(CCSequence::actionsWithArray(raw).get());
}

}  // namespace

// ---- TapAnimater ----

RefPtr<TapAnimater> TapAnimater::initWithAnimDelay(float delay, const OptText& startEvent, const OptText& endEvent,
                                                   const OptText& finalizeEvent, const std::string& identifier,
                                                   const OptText& pathParent, cpVect pos) {
    auto a = makeRef<TapAnimater>();
    // A tap has zero animation length and no pause events.
    a->SimpleAnimatedTickable::initWithAnimDelay(delay, 0, startEvent, endEvent, std::nullopt, std::nullopt, finalizeEvent,
                                                 identifier, pathParent);
    a->pos_ = pos;
    a->finger_ = HoldAnimater::createFingerRepresentation();
    a->finger_->setPosition(CCPoint(pos.x, pos.y));
    addToFront(a->finger_.get());
    return a;
}

// With a path parent this is the parent's current position plus the kept offset, so a moving
// parent carries the gesture with it. Without a parent it is the fixed origin point.
cpVect TapAnimater::gesturePoint() {
    PhysConstruct* parent = pathParent();
    return parent ? cpvadd(parent->pos(), parentOffset()) : originPos();
}

void TapAnimater::onAnimationStarted() {
    const cpVect at = gesturePoint();
    Animater::visualizeTapAt(at, ccColor4F{1, 1, 1, 1});
    // The ring is shown even while paused; only the command to the creature is held back.
    if (!worldPaused())
        if (TapOnlyControls* c = controls()) c->commandZentOnHintTapAt(at);
    if (finger_) {
        // Opacity is set to 0 first, so each start fades in from invisible.
        finger_->setOpacity(0);
        fade(finger_.get(), {{0.2f, 70}, {1.0f, 0}});
    }
}

void TapAnimater::onRemoveInWorld(GameRunner* world) {
    (void)world;
    if (finger_) finger_->removeFromParentAndCleanup(true);
}

// ---- HoldAnimater ----

RefPtr<CCSprite> HoldAnimater::createFingerRepresentation() {
    RefPtr<CCSprite> finger = tutorialnodes::makeImage("finger.png");
    // The anchor sits near the sprite's top-left corner, so that corner lands on the position
    // given.
    finger->setAnchorPoint(CCPoint(0.05, 0.95));
    finger->setOpacity(0);
    finger->setScale(0.5);
    return finger;
}

RefPtr<HoldAnimater> HoldAnimater::initWithAnimDelay(float delay, float animLength, const OptText& startEvent,
                                                     const OptText& endEvent, const OptText& finalizeEvent,
                                                     const std::string& identifier, const OptText& pathParent, cpVect pos) {
    auto a = makeRef<HoldAnimater>();
    a->SimpleAnimatedTickable::initWithAnimDelay(delay, animLength, startEvent, endEvent, std::nullopt, std::nullopt,
                                                 finalizeEvent, identifier, pathParent);
    a->pos_ = pos;
    // The ripple is created at the point but does not emit until the animation starts.
    a->particleEffect_ = HoldRepresentation::node();
    a->particleEffect_->setEmittingEnabled(false);
    a->particleEffect_->updatePos(pos);
    a->finger_ = createFingerRepresentation();
    a->finger_->setPosition(CCPoint(pos.x, pos.y));
    addToFront(a->finger_.get());
    return a;
}

void HoldAnimater::onAnimationStarted() {
    if (particleEffect_) particleEffect_->setEmittingEnabled(true);
    fade(finger_.get(), {{0.3f, 75}});
}

// Each tick sends the hold again at the parent's current point and overwrites holding_ with the
// controls' answer. While the world is paused, holding_ keeps its last value.
void HoldAnimater::onAnimationTick(float dt) {
    (void)dt;
    const cpVect at = gesturePoint();
    if (particleEffect_) particleEffect_->updatePos(at);
    if (!worldPaused())
        if (TapOnlyControls* c = controls()) {
            c->commandZentOnHintHoldAt(at);
            holding_ = c->hintHoldActive();
        }
    // The finger goes with the parent itself; the ripple and the hold keep the offset.
    if (PhysConstruct* parent = pathParent(); parent && finger_) finger_->setPosition(CCPoint(parent->pos().x, parent->pos().y));
}

// After the animation finishes, the ripple keeps following the parent but no more commands are
// sent.
void HoldAnimater::onAnimationTickAfterFinished() {
    if (pathParent() && particleEffect_) particleEffect_->updatePos(gesturePoint());
}

// This can run twice, once when the end is reached and once when the animation finishes. The
// second run restarts the fade-out, and letGo returns early because holding_ is already false.
void HoldAnimater::stopHolding() {
    if (particleEffect_) particleEffect_->setEmittingEnabled(false);
    fade(finger_.get(), {{0.3f, 0}});
    letGo();
}

// The guard makes sure the controls get only one end call for each hold they took.
void HoldAnimater::letGo() {
    if (!holding_) return;
    holding_ = false;
    if (TapOnlyControls* c = controls()) c->endHintHold();
}

// The hold is released before the sprites go; then the base class removes the finger.
void HoldAnimater::onRemoveInWorld(GameRunner* world) {
    letGo();
    if (particleEffect_) particleEffect_->removeFromParentAndCleanup(true);
    TapAnimater::onRemoveInWorld(world);
}
