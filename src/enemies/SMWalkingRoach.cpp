/*
 * Builds the walking and rolling roaches. Both share the body from makeBody and the start
 * transitions from registerStart. The walking roach adds a fall, settle, walk cycle with turns and
 * script jumps. The rolling roach registers nothing more, so it stays in the fall it starts in.
 * goingClockwise_ is the single direction flag: signal and end-of-state callbacks set it, and
 * behaviourForState reads it when it builds the jump, turn and walk behaviours.
 */
#include "enemies/SMWalkingRoach.h"

#include <cmath>

#include "core/GameRunner.h"
#include "enemies/EnemyBehaviours.h"
#include "enemies/SpriteAnimationWrapper.h"
#include "physics/PhysicsBody.h"

namespace {
using S = StateMachineBehaviourBase;
}  // namespace

void SMWalkingRoach::makeBody(cpVect at, cpVect initialV, float ghostTime) {
    cpBody* body = PhysicsBody::newBody(1, 1);
    cpBodySetPosition(body, at);
    cpBodySetVelocity(body, initialV);
    cpShape* shape = GameRunner::circleShapeLogging("SMWalkingRoach", body, kRadius, cpvzero);
    // Collision group 0, unlike the roach, shredder and worm, which use group 905.
    initWithBody(body, shape, kShapeCollisionType, 0);
    // Every body starts counter-clockwise until a callback decides otherwise.
    goingClockwise_ = false;
    ghostTime_ = ghostTime;
}

void SMWalkingRoach::registerStart() {
    // makeBody must run first, because this reads the stored ghost time; 0 or the default -1 means
    // no ghost fall.
    if (ghostTime_ > 0) {
        registerStateChangeFromAnyState(kGhostFalling, S::kSignalStart);
        registerStateChange(kGhostFalling, kFalling, S::kSignalTimeOver);
    } else {
        registerStateChangeFromAnyState(kFalling, S::kSignalStart);
    }
}

RefPtr<SMWalkingRoach> SMWalkingRoach::initAt(cpVect at, cpVect initialV, float ghostTime) {
    auto r = makeRef<SMWalkingRoach>();
    r->makeBody(at, initialV, ghostTime);
    r->registerStart();
    // A signal's callback runs before its transition. So on a lost surface or an enemy ahead, turn
    // flips goingClockwise_ while the roach is still walking, and the turning behaviour is then
    // built with the flipped facing. For example, walking clockwise then losing the surface gives
    // a turn facing (-1, 0).
    r->registerStateChange(kFalling, kSettling, S::kSignalCameToRest);
    r->registerStateChange(kSettling, kWalking, S::kSignalTimeOver);
    r->registerStateChange(kWalking, kTurning, S::kSignalSurfaceLost);
    r->registerStateChange(kWalking, kTurning, S::kSignalEnemyAhead);
    r->registerStateChange(kWalking, kJumping, S::kSignalScriptJump);
    r->registerStateChange(kTurning, kWalking, S::kSignalTimeOver);
    r->registerStateChange(kJumping, kFalling, S::kSignalTimeOver);
    r->registerStateChange(kJumping, kFalling, S::kSignalMetal);
    r->registerStateChange(kJumping, kFalling, S::kSignalEnemyAhead);
    // While settling, an enemy ahead causes no transition; it only points the roach away from the
    // other body.
    r->registerCallback(callback("changeDirectionOnCollision", &SMWalkingRoach::changeDirectionOnCollision), kSettling,
                        S::kSignalEnemyAhead);
    r->registerCallback(callback("turn", &SMWalkingRoach::turn), kWalking, S::kSignalSurfaceLost);
    r->registerCallback(callback("turn", &SMWalkingRoach::turn), kWalking, S::kSignalEnemyAhead);
    // End callbacks run after the old behaviour has stopped but before it is replaced, so they can
    // still read the finished fall's velocity and the turn's final direction.
    r->registerStateEndedCallback(callback("determineNewDirection", &SMWalkingRoach::determineNewDirection), kFalling);
    r->registerStateEndedCallback(
        callback("determineNewDirectionAfterTurn", &SMWalkingRoach::determineNewDirectionAfterTurn), kTurning);
    r->postInit();
    return r;
}

RefPtr<SMRollingRoach> SMRollingRoach::initAt(cpVect at, cpVect initialV, float ghostTime) {
    auto r = makeRef<SMRollingRoach>();
    r->makeBody(at, initialV, ghostTime);
    // With no further transitions, any signal after the start finds no target, so the roach stays
    // in its fall behaviour.
    r->registerStart();
    r->postInit();
    return r;
}

void SMWalkingRoach::changeDirectionOnCollision() {
    Behaviour* b = currentBehaviour();
    cpShape* other = b ? b->currentColliderShape() : nullptr;
    cpBody* otherBody = other ? cpShapeGetBody(other) : nullptr;
    // The direction stays unchanged when there is no behaviour, the contact has ended, the
    // collider's owner is gone or the roach has no body.
    if (!otherBody || !body()) return;
    // The roach goes clockwise when it is right of, or level with, the other body. For example, a
    // roach at x 50 and another at x 40 give a difference of 10, which is clockwise.
    goingClockwise_ = clockwiseDirection(cpvsub(cpBodyGetPosition(body()), cpBodyGetPosition(otherBody)));
}

void SMWalkingRoach::determineNewDirectionAfterTurn() {
    // If the current behaviour is not a turn (or is null), the direction is kept.
    if (auto* turn = dynamic_cast<TurnOnCollision*>(currentBehaviour()))
        goingClockwise_ = clockwiseDirection(turn->directionAfterTurn());
}

void SMWalkingRoach::determineNewDirection() {
    // Only a fall behaviour gives a velocity; a ghost-fall end or a null behaviour keeps the
    // direction.
    if (auto* drop = dynamic_cast<DropWithPhysics*>(currentBehaviour()))
        goingClockwise_ = clockwiseDirection(drop->latestNotableVelocity());
}

RefPtr<Behaviour> SMWalkingRoach::behaviourForState(int32_t state) {
    switch (state) {
        case kFalling:
            return DropWithPhysics::initWithStopTime(0.1f);
        case kGhostFalling:
            return DropWithoutCollidingToWalls::initWithStopTime(0.1f, ghostTime_);
        case kJumping:
            // 100 sideways in the walking direction and 200 up.
            return Jump::initWithJumpVelocity(goingClockwise_ ? cpv(100, 200) : cpv(-100, 200));
        case kTurning:
            return TurnOnCollision::initWithFacingAfterTurn(goingClockwise_ ? cpv(1, 0) : cpv(-1, 0), 0.4f);
        case kSettling:
            return Wait::initWithTime(0.1f);
        case kWalking: {
            Edge* edge = nullptr;
            // The edge stays null when no world is running.
            if (GameRunner* world = GameRunner::instance()) edge = world->findNearesEdgeAt(pos(), 20, cpv(0, 1));
            // Compared with the worm, the tilt limit is π/4 (45°) rather than 3π, and the rotation
            // speed is 0 rather than 20.
            return WalkOnSurface::initWithOptimalSurfaceNormal(cpv(0, 1), static_cast<float>(M_PI / 4), edge, 50, 0,
                                                               goingClockwise_, 10);
        }
        default:
            return nullptr;
    }
}

// Every state shows the same picture.
RefPtr<SpriteAnimationWrapper> SMWalkingRoach::animationForState(int32_t) {
    return SpriteAnimationWrapper::initWithFile(kPicture);
}
