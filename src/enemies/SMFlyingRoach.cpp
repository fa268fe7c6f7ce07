/*
 * Builds the state-machine flying roach: the same kind of circle body as the flying roach, plus
 * states. The start signal moves it into state 0 from any state. State 0 follows a path, and every
 * state shows the same animation.
 */
#include "enemies/SMFlyingRoach.h"

#include "core/GameRunner.h"
#include "enemies/EnemyBehaviours.h"
#include "enemies/SpriteAnimationWrapper.h"
#include "physics/PhysicsBody.h"

RefPtr<SMFlyingRoach> SMFlyingRoach::initAt(cpVect at) {
    auto roach = makeRef<SMFlyingRoach>();
    cpBody* body = PhysicsBody::newBody(1, 1);
    cpBodySetPosition(body, at);
    cpShape* shape = GameRunner::circleShapeLogging("SMFlyingRoach", body, kRadius, cpvzero);
    roach->initWithBody(body, shape, kShapeCollisionType, 905);
    roach->registerStateChangeFromAnyState(0, StateMachineBehaviourBase::kSignalStart);
    roach->postInit();
    return roach;
}

RefPtr<Behaviour> SMFlyingRoach::behaviourForState(int32_t state) {
    // Each call returns a new FollowPath.
    if (state == 0) return FollowPath::init();
    // Any state other than 0 has no behaviour.
    return nullptr;
}

RefPtr<SpriteAnimationWrapper> SMFlyingRoach::animationForState(int32_t) {
    return SpriteAnimationWrapper::initWithFile("cone_man.png");
}
