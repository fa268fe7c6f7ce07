/*
 * Holds the shared setup, tick and contact sorting of the flying enemies. Construction runs
 * initAt, then the single-shape initWithBody, then the list form, which hands the body and shapes
 * to takeBodyAndShapes and runs postInit. Each tick runs the base tick, asks the kind for a
 * velocity when no path drives it, places the sprite, and puts the enemy into state 2 once it is
 * below y 0. handleCollisionWith uses the other shape's collision type to choose the creature,
 * metal or other handler, and each kind can override these.
 */
#include "enemies/FlyingEnemyBase.h"

#include <cmath>

#include "core/GameRunner.h"
#include "creature/Zent2.h"
#include "physics/CollisionHandler.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsShape.h"

namespace {
// These are the collision types of the creature's body and of metal, which handleCollisionWith
// compares against.
constexpr cpCollisionType kZentBodyType = 703;
constexpr cpCollisionType kMetalType = 25;
}  // namespace

void FlyingEnemyBase::initWithBody(cpBody* body, const std::vector<cpShape*>& shapes, cpCollisionType collisionType,
                                   uint64_t collisionGroup) {
    takeBodyAndShapes(*this, body, shapes, collisionType, collisionGroup);
    shape_ = nullptr;
    postInit();
}

void FlyingEnemyBase::initWithBody(cpBody* body, cpShape* shape, cpCollisionType collisionType,
                                   uint64_t collisionGroup) {
    initWithBody(body, std::vector<cpShape*>{shape}, collisionType, collisionGroup);
    // This must follow the list call, because that call clears shape_.
    shape_ = shape;
}

void FlyingEnemyBase::initAt(cpVect at, cpCollisionType collisionType, uint64_t collisionGroup, float radius) {
    const double r = radius;
    // The moment r²/2 is that of a solid disc of mass 1; for example, radius 7.5 gives 28.125.
    cpBody* body = PhysicsBody::newBody(1, r * r / 2);
    setBodyOwner(body, this);
    cpBodySetPosition(body, at);
    cpShape* shape = GameRunner::circleShapeLogging("FlyingEnemyBase", body, radius, cpvzero);
    initWithBody(body, shape, collisionType, collisionGroup);
}

uint64_t FlyingEnemyBase::collisionType() {
    const auto s = subType();
    // With no kind number the answer is 0; a negative number wraps through uint32_t, so -1 gives
    // 4294967295.
    return s ? static_cast<uint64_t>(static_cast<uint32_t>(*s)) : 0;
}

float FlyingEnemyBase::spriteRotation() {
    cpBody* b = body();
    return b ? static_cast<float>(cpBodyGetAngle(b) * 180 / M_PI) : 0.0f;
}

void FlyingEnemyBase::tick(float dt, GameRunner* world, bool parentStationary) {
    PhysConstructBase::tick(dt, world, parentStationary);
    // While a path exists it moves the enemy, so the kind's velocity is skipped.
    if (!path()) updateVelocity(dt);
    setSpriteTo(sprite_, cpvadd(spritePosition(), spriteOffset()), spriteRotation());
    if (cpBody* b = body(); b && cpBodyGetPosition(b).y < 0) setState(2);
}

bool FlyingEnemyBase::onCollidedWithGround(cpShape*, cpVect, cpVect, float) {
    setState(2);
    // The enemy dies on metal; kinds that survive metal override this.
    return false;
}

bool FlyingEnemyBase::handleCollisionWithOther(cpShape*, cpVect, cpVect, float) { return false; }

void FlyingEnemyBase::handleCOllisionWithZent(Zent2* zent, cpVect) {
    // The creature takes damageOnCollision, which is 10 unless a kind changes it.
    if (zent) zent->takeDamage(damageOnCollision(), false, pos(), kDeathByEnemy);
    if (dieOnCollisionWithZent()) setState(2);
}

bool FlyingEnemyBase::handleCollisionWith(cpShape* other, cpVect point, cpVect normal, float depth) {
    // A null shape counts as type 0 and goes to the default handler.
    switch (other ? cpShapeGetCollisionType(other) : 0) {
        case kZentBodyType:
            // dynamic_cast gives null when the owner is not a Zent2, and the handler checks for
            // that.
            handleCOllisionWithZent(dynamic_cast<Zent2*>(shapeOwner(other)), normal);
            return false;
        case kMetalType:
            return onCollidedWithGround(other, point, normal, depth);
        default:
            return handleCollisionWithOther(other, point, normal, depth);
    }
}
