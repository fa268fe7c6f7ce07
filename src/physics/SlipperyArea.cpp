/*
 * Gives slippery and hurty areas their collision behaviour: both put their shapes in group 902 and
 * never ask for a physical response. A hurty area keeps a weak reference to the construct whose
 * body touched it, damages that actor on every tick, and drops it when the same owner's body or
 * sensor contact ends.
 */
#include "physics/SlipperyArea.h"

#include "creature/RagdollActor.h"

namespace {

constexpr uint64_t kZentBody = 703;
constexpr uint64_t kZentSensor = 720;
constexpr int32_t kBurnDeathCause = 10;

}  // namespace

// ---- SlipperyArea ----

SlipperyArea::SlipperyArea(uint64_t collisionType, cpBody* body, const std::vector<cpShape*>& shapes, CCNode* sprite)
    : SimpleConstruct(collisionType, body, shapes, sprite) {
    setCollisionGroup(kCollisionGroup);
    setAffectedByGravity(false);
    setIsStatic(false);
}

bool SlipperyArea::handleCollisionWith(cpShape* other, cpVect p, cpVect n, float depth) {
    (void)other, (void)p, (void)n, (void)depth;
    return false;
}

// ---- HurtyArea ----

HurtyArea::HurtyArea(cpBody* body, const std::vector<cpShape*>& shapes)
    : SimpleConstruct(kCollisionType, body, shapes, nullptr) {
    setCollisionGroup(kCollisionGroup);
}

bool HurtyArea::handleCollisionWith(cpShape* other, cpVect p, cpVect n, float depth) {
    (void)p, (void)n, (void)depth;
    // Only the creature's body starts the burning; another creature's body replaces the current
    // target.
    if (cpShapeGetCollisionType(other) == kZentBody)
        currentlyBurning_ = dynamic_cast<PhysConstruct*>(shapeOwner(other));
    return false;
}

void HurtyArea::handleCollisionEndWith(cpShape* other) {
    // The world tells the hurty area when the creature's sensor leaves (the body inside it has left
    // then too), not when the body leaves.
    const uint64_t t = cpShapeGetCollisionType(other);
    // Checking the owner stops one creature's leaving from ending another's burning.
    if ((t == kZentBody || t == kZentSensor) && shapeOwner(other) == currentlyBurning_.get())
        currentlyBurning_ = nullptr;
}

void HurtyArea::tick(float dt, GameRunner* world, bool parentStationary) {
    SimpleConstruct::tick(dt, world, parentStationary);
    // The weak reference turns null once the creature is gone, which stops the damage; with dt
    // 0.02 a tick deals 0.02 × 50 = 1.
    if (auto* actor = dynamic_cast<RagdollActor*>(currentlyBurning_.get()))
        actor->takeDamage(dt * kBurnRate, true, pos(), kBurnDeathCause);
}
