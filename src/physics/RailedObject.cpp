/*
 * Moves a wheel's body along a straight rail by hand each tick and lets others push it through
 * applyImpulse. rollSpeed_ is the state they share. handleMove adds gravity, damps it, stops it at
 * the rail ends and turns it into position, angle and speeds. applyImpulse changes it by the
 * turning part of a push.
 */
#include "physics/RailedObject.h"

#include <algorithm>
#include <cmath>

#include "physics/Chain2.h"
#include "physics/PhysicsBody.h"
#include "platform/Log.h"

namespace {
cpBody* bodyAt(cpVect position) {
    cpBody* body = PhysicsBody::newStaticBody();
    PhysicsBody::setPosition(body, position);
    return body;
}
}  // namespace

RailedObject::RailedObject(cpVect position, const std::vector<cpVect>& pathPoints, float mass, float radius,
                           float damping, float gravity, float maxAV)
    : SimpleConstruct(kCollisionType, bodyAt(position), {}, nullptr) {
    if (!(radius > 0)) {
        zlog::warn("RailedObject: wheel radius {} is not positive; using 1", radius);
        radius = 1;
    }
    if (!(mass > 0)) {
        zlog::warn("RailedObject: rail mass {} is not positive; using 1", mass);
        mass = 1;
    }
    // maxV_ is a surface speed: radius 2 and maxAV 3 give 6, which updateSpeed turns back into an
    // angular limit of 3.
    maxV_ = radius * maxAV;
    setAlwaysActive(true);
    setAffectedByGravity(false);
    if (pathPoints.size() >= 2) {
        startP_ = pathPoints[0];
        endP_ = pathPoints[1];
    } else {
        zlog::warn("RailedObject: a rail needs two path points, it has {}; the wheel stands still", pathPoints.size());
        startP_ = endP_ = pathPoints.empty() ? position : pathPoints[0];
    }
    railMass_ = mass;
    const double length = cpvdist(startP_, endP_);
    railDir_ = length > 0 ? cpvmult(cpvsub(endP_, startP_), 1.0 / length) : cpvzero;
    gearRadius_ = radius;
    rollSpeed_ = 0;
    damping_ = damping;
    // The angular pull of gravity grows with the rail's vertical share railDir_.y and falls with
    // mass times radius. A level rail, or one of no length, gets 0.
    gravityAw_ = static_cast<float>(std::fabs(gravity) * railDir_.y / (railMass_ * gearRadius_));
}

void RailedObject::updateSpeed(float w) {
    const float top = std::fabs(maxV_ / gearRadius_);
    rollSpeed_ = std::clamp(w, -top, top);
}

void RailedObject::handleMove(float dt) {
    setDirty(true);
    cpBody* b = body();
    if (!b || !(dt > 0)) return;
    updateSpeed(rollSpeed_ + gravityAw_ * dt);
    rollSpeed_ = damping_ * rollSpeed_;
    const cpVect p = cpBodyGetPosition(b);
    const double a = cpvdot(cpvsub(p, startP_), railDir_);
    const double bEnd = cpvdot(cpvsub(p, endP_), railDir_);
    // A wheel already past the end it rolls towards is stopped. Here a is the distance along the
    // rail from startP_, and bEnd the distance from endP_.
    if ((a < 0 && rollSpeed_ > 0) || (bEnd > 0 && rollSpeed_ < 0)) rollSpeed_ = 0;
    double w = std::fabs(rollSpeed_) * gearRadius_ * dt;
    // End stop: the last step before the end the wheel rolls towards ends on it, at the speed that
    // covers exactly that distance (so the wheel never passes an end).
    const double B = std::max(0.0, rollSpeed_ > 0 ? a : -bEnd);
    // With rollSpeed 2, radius 1 and dt 0.5 the wheel would roll 1. If startP_ is 0.4 away, it
    // rolls 0.4 and rollSpeed becomes 0.8.
    if (rollSpeed_ != 0 && B <= w) {
        w = B;
        rollSpeed_ = static_cast<float>(std::copysign(B / (gearRadius_ * dt), rollSpeed_));
    }
    // The velocity is the step's displacement over dt, so the body and the construct report the
    // same speed.
    const cpVect displacement = cpvmult(railDir_, rollSpeed_ > 0 ? -w : w);
    const cpVect v = cpvmult(displacement, 1.0 / dt);
    PhysicsBody::setPosition(b, cpvadd(p, displacement));
    PhysicsBody::setVelocity(b, v);
    PhysicsBody::setAngle(b, cpBodyGetAngle(b) + static_cast<double>(rollSpeed_) * dt);
    PhysicsBody::setAngularVelocity(b, rollSpeed_);
    setVelocity(v);
    setAngularVelocity(rollSpeed_);
}

cpVect RailedObject::applyImpulse(cpVect J, cpVect A, bool multByRadius, float maxDV) {
    cpBody* b = body();
    if (!b) return cpvzero;
    // Only the part of J square to r turns the wheel: T is that part and m its moment. With r =
    // (2, 0) and J = (0, 3), m is 6 and T is (0, 3), so dv is 3 over the rail mass.
    const cpVect r = cpvsub(A, cpBodyGetPosition(b));
    const double r2 = cpvlengthsq(r);
    if (!(r2 > 0)) return cpvzero;  // a push at the axle turns nothing
    const double k = std::sqrt(r2) / gearRadius_;
    const double m = r.x * J.y - r.y * J.x;
    const cpVect T = cpvmult(cpv(-r.y, r.x), m / r2);
    double dv = (m >= 0 ? 1.0 : -1.0) * cpvlength(T) / railMass_;
    if (multByRadius) dv *= k;
    if (!(std::fabs(dv) > 0)) return cpvzero;
    const float old = rollSpeed_;
    updateSpeed(rollSpeed_ + Chain2::limitDV(static_cast<float>(dv), static_cast<float>(maxDV / k)) / gearRadius_);
    const double len = cpvlength(T);
    const cpVect unit = len > 0 ? cpvmult(T, 1.0 / len) : cpvzero;
    // The answer points along T. Its size is the surface speed the wheel lost: the old rollSpeed
    // minus the new, times the radius.
    return cpvmult(unit, static_cast<double>(old - rollSpeed_) * gearRadius_);
}
