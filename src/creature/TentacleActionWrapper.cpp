/*
 * Drives one leg's hold on a bunny part through timed actions. setConnectedTo starts a hold, and
 * tick counts the action timer down, eases the leg model from the grab distance back toward its
 * rest length, and runs the current action. In hold it switches to eat for edible parts, or, with
 * auto-eating on, drops the part when the hold clock runs out. Eating adds a slide joint between
 * the creature body and the part and shrinks it with the timer until the part is exploded as
 * eaten. Ripping pushes the part and the body apart. onGrabbedExploded removes the joint, the grip
 * and the organizer's record together.
 */
#include "creature/TentacleActionWrapper.h"

#include "core/GameRunner.h"
#include "core/SelectorCommand.h"
#include "creature/EatTentacleOrganizer.h"
#include "creature/InertiaTentacleRepresentation.h"
#include "creature/Tentacle4.h"
#include "creature/TentacleExploBunnyConnection.h"
#include "creature/Zent2.h"
#include "bunnies/MultiSpriteConstruct.h"
#include "physics/PhysicsSpace.h"

namespace {

// Null for a null leg or for a leg whose representation is not the inertia model; callers then
// skip the length change.
InertiaTentacleRepresentation* modelOf(Tentacle4* leg) {
    return leg ? dynamic_cast<InertiaTentacleRepresentation*>(leg->representation()) : nullptr;
}

// True only when the world, its space and the body all exist and the space holds the body, so the
// eat joint is only made between bodies of the current space.
bool inWorldSpace(GameRunner* world, cpBody* body) {
    return world && world->physicsSpace() && body && world->physicsSpace()->containsBody(body);
}

}  // namespace

RefPtr<TentacleActionWrapper> TentacleActionWrapper::wrap(Tentacle4* tentacle, EatTentacleOrganizer* parent) {
    auto w = makeRef<TentacleActionWrapper>();
    w->tentacle_ = tentacle;
    w->parentETO_ = parent;
    return w;
}

// The joint leaves the space only if the current world's space holds it, and it is freed only once
// it belongs to no space.
TentacleActionWrapper::~TentacleActionWrapper() {
    if (!joint_) return;
    GameRunner* world = GameRunner::instance();
    if (world && world->physicsSpace() && world->physicsSpace()->containsConstraint(joint_))
        GameRunner::removeConstraintLogging(world->physicsSpace(), joint_);
    if (!cpConstraintGetSpace(joint_)) cpConstraintFree(joint_);
}

MultiSpriteConstruct* TentacleActionWrapper::grabbed() const { return grabbed_.get(); }

void TentacleActionWrapper::setConnectedTo(MultiSpriteConstruct* part) {
    grabbed_ = part;
    if (part) part->setGrabbingTentacle(this);
    currentAction_ = kActionHold;
    holdTimer_ = kHoldTime;
    if (part && part->body() && tentacle_)
        grabStartDistance_ = static_cast<float>(cpvdist(tentacle_->tentacleStartPosition(), cpBodyGetPosition(part->body())));
    grabShorteningTimer_ = kGrabShorteningTime;
}

void TentacleActionWrapper::setCurrentAction(int32_t action) {
    currentAction_ = action;
    if (action == kActionEat) {
        actionTimer_ = kEatTime;
        // With a world, the joint is made later through runWhenSafe; without one, it is made at
        // once.
        if (GameRunner* world = GameRunner::instance())
            world->runWhenSafe(SelectorCommand::selectorCommandWithDelegate(this, &TentacleActionWrapper::createEatConstraint));
        else
            createEatConstraint();
    } else if (action == kActionRip) {
        actionTimer_ = kRipTime;
    } else if (action == kActionTwo) {
        actionTimer_ = kActionTwoTime;
    }
}

void TentacleActionWrapper::createEatConstraint() {
    GameRunner* world = GameRunner::instance();
    Zent2* zent = tentacle_ ? tentacle_->zent() : nullptr;
    MultiSpriteConstruct* part = grabbed_.get();
    cpBody* zb = zent ? zent->body() : nullptr;
    cpBody* pb = part ? part->body() : nullptr;
    // If either body is missing from the space, joint_ and eatStartDistance_ stay as they were,
    // and tick then only runs the timer.
    if (!inWorldSpace(world, zb) || !inWorldSpace(world, pb)) return;
    // A second eat order replaces the joint of the first rather than leaving it in the space.
    removeEatConstraint();
    const float distance = static_cast<float>(cpvdist(cpBodyGetPosition(zb), cpBodyGetPosition(pb)));
    // Min 0 and max the present gap. tick then lowers the max as 2·timer·distance: at timer 0.5 it
    // is the full gap, and at 0.25 it is half.
    joint_ = cpSlideJointNew(zb, pb, cpvzero, cpvzero, 0, distance);
    cpConstraintSetUserData(joint_, this);
    GameRunner::addConstraintLogging(world->physicsSpace(), joint_);
    eatStartDistance_ = distance;
}

void TentacleActionWrapper::removeEatConstraint() {
    if (!joint_) return;
    GameRunner* world = GameRunner::instance();
    if (world && world->physicsSpace() && world->physicsSpace()->containsConstraint(joint_))
        GameRunner::removeConstraintLogging(world->physicsSpace(), joint_);
    // A joint still held by a space that is not the current world's is left to that space.
    if (!cpConstraintGetSpace(joint_)) cpConstraintFree(joint_);
    joint_ = nullptr;
}

void TentacleActionWrapper::removeJoint() {
    if (GameRunner* world = GameRunner::instance())
        world->runWhenSafe(SelectorCommand::selectorCommandWithDelegate(this, &TentacleActionWrapper::removeEatConstraint));
    else
        removeEatConstraint();
}

void TentacleActionWrapper::disconnect() {
    if (InertiaTentacleRepresentation* model = modelOf(tentacle_.get())) model->setLength(tentacle_->restLength());
    if (MultiSpriteConstruct* part = grabbed_.get()) part->setGrabbingTentacle(nullptr);
    grabbed_ = nullptr;
    currentAction_ = kActionDisconnected;
}

void TentacleActionWrapper::onGrabbedExploded() {
    if (!grabbed_.get()) return;
    // Keeps this wrapper alive while onWrapperFreed may drop the organizer's reference to it, so
    // the steps after that call still run on a live object.
    RefPtr<TentacleActionWrapper> keep(this);
    removeJoint();
    disconnect();
    if (parentETO_) parentETO_->onWrapperFreed(this);
    if (tentacle_)
        if (auto* c = dynamic_cast<TentacleExploBunnyConnection*>(tentacle_->bunnyConnection())) c->letGo();
}

void TentacleActionWrapper::tick(float dt) {
    if (actionTimer_ > 0) actionTimer_ = std::max(0.0f, actionTimer_ - dt);
    if (tentacle_) {
        const float rest = tentacle_->restLength();
        // Example: with rest 40 and start 100, the length is 40+2·0.5·60=100 at timer 0.5 and 70
        // at 0.25. Once the timer is at or below 0, the model keeps its last length.
        if (rest < grabStartDistance_) {
            grabShorteningTimer_ -= dt;
            if (grabShorteningTimer_ > 0)
                if (InertiaTentacleRepresentation* model = modelOf(tentacle_.get()))
                    model->setLength(rest + 2 * grabShorteningTimer_ * (grabStartDistance_ - rest));
        }
    }
    MultiSpriteConstruct* part = grabbed_.get();
    switch (currentAction_) {
        case kActionEat:
            if (!part) break;
            // Once the eat timer reaches 0, the part is exploded as eaten on each tick while it
            // still exists.
            if (actionTimer_ <= 0) {
                part->explodeAt(part->pos(), 0, cpvzero, MultiSpriteConstruct::kDeathByEaten);
            } else if (joint_) {
                cpSlideJointSetMax(joint_, 2 * static_cast<double>(actionTimer_) * eatStartDistance_);
            }
            break;
        case kActionRip: {
            if (!part || !part->body()) break;
            // g rises from 0 to 1 over kRipTime, so at timer 0.05 the part gets half of
            // currentForce_. The body gets the opposite force.
            const double g = 1 - actionTimer_ / kRipTime;
            const cpVect f = cpvmult(currentForce_, g);
            cpBodyApplyForceAtWorldPoint(part->body(), f, cpBodyGetPosition(part->body()));
            Zent2* zent = tentacle_ ? tentacle_->zent() : nullptr;
            if (cpBody* zb = zent ? zent->body() : nullptr) cpBodyApplyForceAtWorldPoint(zb, cpvneg(f), cpBodyGetPosition(zb));
            break;
        }
        case kActionHold:
            if (!part) break;
            // An edible part turns the hold into eat on the first tick. Otherwise the hold clock
            // starts at 0.5 and the part is tossed once the clock drops below 0.
            if (EatTentacleOrganizer::edible(part->parentGroup())) {
                setCurrentAction(kActionEat);
            } else if (parentETO_ && parentETO_->autoEatingEnabled()) {
                holdTimer_ -= dt;
                if (holdTimer_ < 0) tossGrabbed();
            }
            break;
        default: break;
    }
}
