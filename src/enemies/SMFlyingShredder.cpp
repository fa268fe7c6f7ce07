/*
 * Builds a spinning blade enemy and its state machine. With a positive ghost time it starts in the
 * ghost fall, which passes into the ordinary fall on the time-over signal; otherwise the start
 * signal leads straight into the ordinary fall. Each state gets a drop behaviour that carries the
 * stored gravity flag. A metal or spike signal kills the blade whatever its state.
 */
#include "enemies/SMFlyingShredder.h"

#include <cmath>

#include "core/GameRunner.h"
#include "enemies/EnemyBehaviours.h"
#include "enemies/SpriteAnimationWrapper.h"
#include "physics/PhysicsBody.h"

namespace {
using S = StateMachineBehaviourBase;
constexpr int32_t kFalling = 1, kGhostFalling = 2;
}  // namespace

RefPtr<SMFlyingShredder> SMFlyingShredder::initAt(cpVect at, cpVect initialV, float ghostTime, bool dropWithGravity) {
    auto s = makeRef<SMFlyingShredder>();
    cpBody* body = PhysicsBody::newBody(1, 1);
    cpBodySetPosition(body, at);
    cpBodySetVelocity(body, initialV);
    // 2π radians a second, so the blade makes one full turn each second from the moment it is
    // made.
    cpBodySetAngularVelocity(body, 2 * M_PI);
    cpShape* shape = GameRunner::circleShapeLogging("SMFlyingShredder", body, kRadius, cpvzero);
    s->initWithBody(body, shape, kShapeCollisionType, kGroup);
    // Both fields are read by behaviourForState when the start signal is handled, so they must be
    // set before postInit.
    s->ghostTime_ = ghostTime;
    s->dropWithGravity_ = dropWithGravity;
    // A ghost time of 0 or the default -1 skips the ghost fall.
    if (ghostTime > 0) {
        s->registerStateChangeFromAnyState(kGhostFalling, S::kSignalStart);
        s->registerStateChange(kGhostFalling, kFalling, S::kSignalTimeOver);
    } else {
        s->registerStateChangeFromAnyState(kFalling, S::kSignalStart);
    }
    s->postInit();
    return s;
}

RefPtr<Behaviour> SMFlyingShredder::behaviourForState(int32_t state) {
    if (state == kFalling) return DropWithPhysics::initWithStopTime(0, dropWithGravity_);
    if (state == kGhostFalling) return DropWithoutCollidingToWalls::initWithStopTime(0, ghostTime_, dropWithGravity_);
    // Any other state has no behaviour.
    return nullptr;
}

RefPtr<SpriteAnimationWrapper> SMFlyingShredder::animationForState(int32_t) {
    return SpriteAnimationWrapper::initWithFile(kPicture);
}

void SMFlyingShredder::onSignalCallback(int32_t signal) {
    // This runs for every signal in every state, before any transition.
    if (signal == S::kSignalMetal || signal == S::kSignalSpikes) die();
}
