/*
 * Builds the flying roach as a circle body. A touch from the creature goes to the creature's own
 * enemy-collision handler instead of the base's damage.
 */
#include "enemies/FlyingRoach.h"

#include "core/GameRunner.h"
#include "creature/Zent2.h"
#include "physics/PhysicsBody.h"

RefPtr<FlyingRoach> FlyingRoach::initAt(cpVect at) {
    auto roach = makeRef<FlyingRoach>();
    // This uses moment 1, not the disc moment that the base's initAt computes.
    cpBody* body = PhysicsBody::newBody(1, 1);
    cpBodySetPosition(body, at);
    cpShape* shape = GameRunner::circleShapeLogging("FlyingRoach", body, kRadius, cpvzero);
    roach->initWithBody(body, shape, kShapeCollisionType, 905);
    return roach;
}

void FlyingRoach::handleCOllisionWithZent(Zent2* zent, cpVect normal) {
    if (zent) zent->handleCollisionWithEnemy(this, normal);
}
