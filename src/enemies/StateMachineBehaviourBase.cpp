/*
 * Gives every behaviour its default contact handling. Each contact hook stores the normal, point,
 * depth and other shape, then sends a signal to the behaver. Subclasses override the callbacks to
 * react in other ways. The callbacks' results become the enemy's contact results: true for metal,
 * false for spikes and other enemies.
 */
#include "enemies/StateMachineBehaviourBase.h"

#include "creature/Zent2.h"
#include "enemies/StateMachineEnemy.h"
#include "physics/CollisionHandler.h"

void StateMachineBehaviourBase::tick(float) {
    if (!behaver_) return;
    // Sends one continues signal per enemy still touching, so two touching enemies queue two
    // signals each tick.
    for (const RefPtr<PhysConstruct>& other : behaver_->touchingEnemies()) collisionWithOtherContinuesCallback(other.get());
}

void StateMachineBehaviourBase::collisionWithOtherContinuesCallback(PhysConstruct*) { signal(kSignalOtherContinues); }

void StateMachineBehaviourBase::collisionWithOtherEndedCallback(PhysConstruct*) { signal(kSignalOtherEnded); }

bool StateMachineBehaviourBase::collisionWithOtherStartedCallback(PhysConstruct*) {
    signal(kSignalOtherStarted);
    return false;
}

bool StateMachineBehaviourBase::collisionWithGroundCallback() {
    signal(kSignalMetal);
    return true;
}

bool StateMachineBehaviourBase::collisionWithSpikesCallback() {
    signal(kSignalSpikes);
    return false;
}

void StateMachineBehaviourBase::collisionWithZentCallback(Zent2* zent) {
    // The creature is told first, with the normal stored just before; then the signal goes out.
    if (zent) zent->handleCollisionWithEnemy(behaver_, currentCollisionNormal_);
    signal(kSignalZent);
}

bool StateMachineBehaviourBase::onCollidedWithGround(cpShape* metal, cpVect at, cpVect normal, float depth) {
    storeContact(metal, at, normal, depth);
    return collisionWithGroundCallback();
}

bool StateMachineBehaviourBase::onCollidedWithSpikes(cpShape* spikes, cpVect at, cpVect normal, float depth) {
    storeContact(spikes, at, normal, depth);
    return collisionWithSpikesCallback();
}

bool StateMachineBehaviourBase::handleCollisionWithOther(cpShape* other, cpVect point, cpVect normal, float depth) {
    storeContact(other, point, normal, depth);
    // An owner that is not a PhysConstruct reaches the callback as null.
    return collisionWithOtherStartedCallback(dynamic_cast<PhysConstruct*>(shapeOwner(other)));
}

void StateMachineBehaviourBase::handleCOllisionWithZent(Zent2* zent, cpVect normal) {
    currentCollisionNormal_ = normal;
    collisionWithZentCallback(zent);
}

void StateMachineBehaviourBase::handleCollisionEndWith(cpShape* other) {
    // The collider is cleared only when it is the shape that stopped touching; the end of some
    // other contact leaves it in place.
    if (other && other == currentColliderShape_) setCurrentColliderShape(nullptr);
    auto* owner = dynamic_cast<PhysConstructBase*>(shapeOwner(other));
    if (!owner || !behaver_) return;
    const auto& touching = behaver_->currentlyCollidedWith();
    // The ended signal goes out only while the behaver still holds a live record of that owner.
    // This is why the enemy erases its record after calling here.
    if (auto it = touching.find(owner->ID()); it != touching.end() && it->second.get())
        collisionWithOtherEndedCallback(owner);
}

cpShape* StateMachineBehaviourBase::currentColliderShape() const {
    // colliderOwner_ is weak, so once the owner is freed the stored shape pointer is no longer
    // returned.
    return colliderOwner_.get() ? currentColliderShape_ : nullptr;
}

void StateMachineBehaviourBase::setCurrentColliderShape(cpShape* shape) {
    currentColliderShape_ = shape;
    // A null shape also clears the owner.
    colliderOwner_ = shape ? shapeOwner(shape) : nullptr;
}

void StateMachineBehaviourBase::signal(int32_t s) {
    // Without a behaver the signal is dropped.
    if (behaver_) behaver_->receiveSignal(s);
}

void StateMachineBehaviourBase::storeContact(cpShape* other, cpVect point, cpVect normal, float depth) {
    currentCollisionNormal_ = normal;
    currentCollisionPoint_ = point;
    currentCollisionDepth_ = depth;
    setCurrentColliderShape(other);
}

cpBody* StateMachineBehaviourBase::behaverBody() const { return behaver_ ? behaver_->body() : nullptr; }
