// Leaving a surface: a jump releases every leg, clears the ground, gives the body its jump velocity, lets
// the ground add or take velocity, clamps the speed, sets the pause before the legs may grab again and
// predicts the new flight. The same release without a push serves walking off an edge and ground that
// was moved at once.
#include <algorithm>
#include <cmath>

#include "core/GameRunner.h"
#include "creature/TentacleRepresentation.h"
#include "creature/Zent2.h"
#include "creature/ZentSingleEye.h"
#include "creature/ZentTrajectory.h"
#include "physics/PhysicsBody.h"
#include "platform/Log.h"

namespace {

// The normal part of the velocity relative to the ground after a jump.
constexpr float kJumpSpeed = 180;
constexpr float kMaxSpeedAfterJump = 600;
// Grabbing needs a negative timer: none in the normal mode, 0.1 s in mini mode.
constexpr float kGrabPause = -1;
constexpr float kMiniGrabPause = 0.1f;

bool finite(cpVect v) { return std::isfinite(v.x) && std::isfinite(v.y); }

}  // namespace

void Zent2::jump(cpVect direction, bool forceJump, bool allowDoubleJump) {
    jump(direction, forceJump, allowDoubleJump, kJumpSpeed);
}

void Zent2::jump(cpVect direction, bool forceJump, bool allowDoubleJump, float jumpSpeed) {
    if (isDying_) return;
    stopped_ = false;
    const cpVect d = forceJump ? direction : meanSurfaceNormal_;
    const float speed = static_cast<float>(cpvlengthsq(direction)) < 0.001f ? 0.0f : jumpSpeed;
    handleJump(d, forceJump, allowDoubleJump, speed);
}

cpVect Zent2::calcAbsoluteVelocityAfterJump() {
    const cpVect n = cpvlengthsq(meanSurfaceNormal_) < 0.9 ? cpv(0, 1) : meanSurfaceNormal_;
    const cpVect v = body_ ? cpBodyGetVelocity(body_) : cpvzero;
    return cpvsub(cpvadd(v, cpvmult(n, kJumpSpeed)), cpvmult(n, cpvdot(relativeV(), n) / cpvlengthsq(n)));
}

void Zent2::onConnectedWarped() { handleJump(cpvzero, false, false, 0); }

void Zent2::handleJump(cpVect direction, bool forceJump, bool allowDoubleJump, float speed) {
    (void)allowDoubleJump;
    if (currentState_ > kStateEating || !body_) return;
    if (!connectedTentacles_.empty()) pushOutFromGround();
    hasPrevRopePos_ = false;
    // The ground and the stand point before anything is released.
    RefPtr<PhysConstruct> ground(currentGround_.get());
    const cpVect standPoint = groundPos();
    const bool roped = !ropeTentacles_.empty();
    // A roped jump gives no push.
    if (roped) speed = 0;
    if (!forceJump) releaseNinjaRopes();

    for (const auto& leg : connectedTentacles_) {
        // A leg left standing in the free list would keep its grip: with a rope held it still lets go.
        if (roped) leg->letGo();
        if (std::find(freeTentacles_.begin(), freeTentacles_.end(), leg) == freeTentacles_.end())
            freeTentacles_.push_back(leg);
    }
    connectedTentacles_.clear();
    if (!roped)
        for (const auto& leg : freeTentacles_) leg->letGoToJump();
    if (stabilitySpring_) {
        cpDampedSpringSetStiffness(stabilitySpring_, 0);
        cpDampedSpringSetDamping(stabilitySpring_, 0);
    }
    currentGround_ = nullptr;
    currentSurface_ = nullptr;
    reset();
    if (!roped) delayedGrabs_.clear();

    const cpVect before = cpBodyGetVelocity(body_);
    cpVect delta = cpvzero;
    if (static_cast<float>(cpvlengthsq(direction)) > 0.0001f && speed > 0 && finite(direction)) {
        const cpVect v = forceJump ? cpvmult(cpvnormalize(direction), speed) : calcAbsoluteVelocityAfterJump();
        if (finite(v)) {
            delta = cpvsub(v, before);
            PhysicsBody::setVelocity(body_, v);
            for (const auto& leg : freeTentacles_)
                if (TentacleRepresentation* rep = leg->representation()) rep->onZentJumps(v);
        }
    }
    // The ground's share: it may add velocity, or take the push back when it would take more than it.
    cpVect extra = ground ? ground->onZentDisconnectedAt(this, standPoint, delta) : cpvzero;
    if (!finite(extra)) extra = cpvzero;
    if (static_cast<float>(cpvdot(delta, extra)) > 0) extra = cpvneg(extra);
    if (cpvlengthsq(extra) > cpvlengthsq(delta))
        PhysicsBody::setVelocity(body_, cpvsub(cpBodyGetVelocity(body_), delta));
    else
        PhysicsBody::setVelocity(body_, cpvadd(cpBodyGetVelocity(body_), extra));
    const cpVect v = cpBodyGetVelocity(body_);
    if (static_cast<float>(cpvlength(v)) > kMaxSpeedAfterJump)
        PhysicsBody::setVelocity(body_, cpvmult(cpvnormalize(v), kMaxSpeedAfterJump));

    if (!roped) jumpTimer_ = miniZentMode_ ? kMiniGrabPause : kGrabPause;
    if (trajectory_) {
        const float dt = GameRunner::timeStep();
        trajectory_->calcTrajectoryFrom(pos(), cpBodyGetVelocity(body_), dt, 10 * dt, jumpTimer_, 1.0f);
    }
    if (!roped && eyes_) eyes_->onJump();
    playGroup(roped ? "ZENT_TENTACLE_RELEASE" : "ZENT_JUMP");
}
