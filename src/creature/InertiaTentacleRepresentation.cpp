/*
 * Simulates one creature leg as a chain of rigid segment bodies joined end to end by zero-length
 * pivot joints and damped rotary springs, plus a rogue anchor body tied to the tip by a damped
 * spring that pulls the tip toward landing spots. buildChain puts the bodies straight into the
 * world's space, while joints enter and leave only through deferred commands issued by setEnabled.
 * Each tick either parks the chain at the creature while it stands (the leg is then drawn from a
 * Bézier curve to the walking tip) or applies gravity, landing pull, wiggle and a stretch limit,
 * with stiffening and twitching once dead. In rope mode most queries forward to ropeRepr_, and
 * ragdolling, tearing off, explosions and removal are all deferred through runWhenSafe.
 */
#include "creature/InertiaTentacleRepresentation.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "core/ConstraintCommands.h"
#include "core/GameRunner.h"
#include "core/SelectorCommand.h"
#include "creature/CurveTentacleRepr.h"
#include "creature/ExplosionDataWrapper.h"
#include "creature/StepSequencer.h"
#include "creature/Tentacle4.h"
#include "creature/TentaclePointCollisionWrapper.h"
#include "creature/Zent2.h"
#include "creature/ZentTrajectory.h"
#include "effects/BloodEmitter.h"
#include "level/Edge.h"
#include "level/StepPosition.h"
#include "physics/ChipmunkHelper.h"
#include "physics/GravityController.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsShape.h"
#include "physics/PhysicsSpace.h"
#include "render/GLHelper.h"
#include "render/VBORenderData.h"

namespace {

constexpr float kPi = 3.14159265358979f;

// A zero or non-finite length gives the zero vector, so callers can test for a squared length of 0
// and pick a fallback direction.
cpVect unitOrZero(cpVect v) {
    const double len = cpvlength(v);
    return len > 0 && std::isfinite(len) ? cpvmult(v, 1.0 / len) : cpvzero;
}

// A null body counts as unrotated, so offsets taken relative to a missing holder stay as they are.
cpVect rotationOf(cpBody* body) { return body ? cpBodyGetRotation(body) : cpv(1, 0); }

// The velocity of a body after an explosion: the radial part of its velocity (away from the centre)
// replaced by the explosion's strength, plus the impulse.
cpVect velocityAfterExplosion(cpVect center, double strength, cpVect bodyPos, cpVect v, cpVect impulse) {
    // For example, centre (0,0), body at (10,0), velocity (3,4), strength 50 and no impulse give
    // radial (1,0), tangential (0,4) and a result of (50,4).
    const cpVect radial = unitOrZero(cpvsub(bodyPos, center));
    const cpVect tangential = cpvsub(v, cpvmult(radial, cpvdot(v, radial)));
    return cpvadd(cpvadd(tangential, cpvmult(radial, strength)), impulse);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Creation and teardown

InertiaTentacleRepresentation::InertiaTentacleRepresentation() = default;

// Builds a default curled shape. The first segment points from the holder's centre toward
// startPos, and each further segment turns by -0.3π from the one before it. Each segment is rest
// length / kSegments long, using a rest length of 50 without a parent, and every velocity starts
// at zero.
RefPtr<InertiaTentacleRepresentation> InertiaTentacleRepresentation::initWithZent(Zent2* zent, cpVect startPos,
                                                                                  Tentacle4* parent) {
    cpBody* holder = parent ? parent->currentTentacleHolder() : nullptr;
    const cpVect h = holder ? cpBodyGetPosition(holder) : cpvzero;
    const float s = (parent ? parent->restLength() : 50.0f) / kSegments;
    cpVect v = cpvmult(unitOrZero(cpvsub(startPos, h)), s);
    // A root on the holder's centre has no outward direction: start along the x axis.
    if (cpvlengthsq(v) == 0) v = cpv(s, 0);
    std::vector<cpVect> ends;
    ends.reserve(kSegments);
    cpVect p = cpvadd(startPos, v);
    ends.push_back(p);
    const cpVect turn = cpvforangle(-0.3 * M_PI);
    for (int k = 1; k < kSegments; ++k) {
        v = cpvrotate(v, turn);
        p = cpvadd(p, v);
        ends.push_back(p);
    }
    return initWithZent(zent, startPos, parent, ends, std::vector<cpVect>(kSegments, cpvzero),
                        std::vector<double>(kSegments, 0.0));
}

RefPtr<InertiaTentacleRepresentation> InertiaTentacleRepresentation::initWithZent(
    Zent2* zent, cpVect startPos, Tentacle4* parent, const std::vector<cpVect>& sectionEndPoints,
    const std::vector<cpVect>& velocities, const std::vector<double>& angleVelocities) {
    auto r = makeRef<InertiaTentacleRepresentation>();
    // All bodies and joints are made in buildChain.
    r->buildChain(zent, startPos, parent, sectionEndPoints, velocities, angleVelocities);
    return r;
}

void InertiaTentacleRepresentation::initMultipliers(Tentacle4* parent) {
    // Long legs get half the mass and 1.4 times the stiffness and damping of the inner springs.
    const bool isLong = parent && parent->isLong();
    massMultiplier_ = isLong ? 0.5f : 1.0f;
    jointMultiplier_ = isLong ? 1.4f : 1.0f;
    wiggleMultiplier_ = 1.0f;
    landingForceMultiplier_ = 1.0f;
}

GameRunner* InertiaTentacleRepresentation::world() const { return GameRunner::instance(); }

cpConstraint* InertiaTentacleRepresentation::newRotarySpring(cpBody* a, cpBody* b, float restAngle, float stiffness,
                                                             float damping) {
    cpConstraint* spring = cpDampedRotarySpringNew(a, b, restAngle, stiffness, damping);
    // The custom torque function wraps the angle error into one turn instead of using the spring's
    // accumulated relative angle.
    cpDampedRotarySpringSetSpringTorqueFunc(spring, &InertiaTentacleRepresentation::wrappedSpringTorque);
    return spring;
}

void InertiaTentacleRepresentation::addJoint(cpConstraint* joint, bool enable) {
    cpBody* a = cpConstraintGetBodyA(joint);
    cpBody* b = cpConstraintGetBodyB(joint);
    // Wakes both bodies when they are in a space, so a sleeping body reacts to the new joint.
    // allJoints_ is the list the destructor frees. enable only queues the activation command.
    if (cpBodyGetSpace(a)) cpBodyActivate(a);
    if (cpBodyGetSpace(b)) cpBodyActivate(b);
    cpConstraintSetUserData(joint, static_cast<Ref*>(this));
    allJoints_.push_back(joint);
    if (enable) setEnabled(joint, true);
}

void InertiaTentacleRepresentation::buildChain(Zent2* zent, cpVect startPos, Tentacle4* parent,
                                               const std::vector<cpVect>& endPoints,
                                               const std::vector<cpVect>& velocities,
                                               const std::vector<double>& angleVelocities) {
    initMultipliers(parent);
    collisionsWithBunnyEnabled_ = true;
    gravityController_ = makeRef<DefaultGracvityController>(0.99f);
    zent_ = zent;
    parent_ = parent;
    // At least one segment is built even when no end points are given. That lone segment then runs
    // along +x.
    nSegments_ = std::max<int>(1, int(endPoints.size()));
    const float restLength = parent ? parent->restLength() : 50.0f;
    sectionLength_ = restLength / kSegments;
    tentacleLength_ = restLength;
    // Both buffers hold nSegments_ + 1 points: the root followed by each segment's outer end.
    sectionEndPoints_.assign(size_t(nSegments_ + 1), cpvzero);
    tmpPositions_.assign(size_t(nSegments_ + 1), cpvzero);
    pointsToKneeBuffer_.assign(4, cpvzero);

    cpBody* holder = parent ? parent->currentTentacleHolder() : nullptr;
    const cpVect holderPos = holder ? cpBodyGetPosition(holder) : cpvzero;
    // The root is stored in the holder's local frame. Without a holder it is startPos itself,
    // since the holder position is zero and the rotation is the identity.
    tentacleRelativeStartPos_ = cpvunrotate(cpvsub(startPos, holderPos), rotationOf(holder));

    const double s = sectionLength_;
    const double mass = massMultiplier_;
    // The moment of inertia of a box s long and 1 wide: mass × (s² + 1) / 12.
    const double moment = mass * (s * s + 1) / 12;
    cpVect c = startPos;
    for (int i = 0; i < nSegments_; ++i) {
        // Missing end points continue the chain along +x.
        const cpVect end = i < int(endPoints.size()) ? endPoints[size_t(i)] : cpvadd(c, cpv(s, 0));
        cpVect w = cpvmult(unitOrZero(cpvsub(end, c)), s);
        if (cpvlengthsq(w) == 0) w = cpv(s, 0);
        cpBody* body = PhysicsBody::newBody(mass, moment);
        setBodyOwner(body, this);
        cpBodySetAngle(body, cpvtoangle(w));
        // Each body sits at the middle of its segment, angled along it, and the next segment
        // starts at this one's outer end.
        cpBodySetPosition(body, cpvadd(c, cpvmult(w, 0.5)));
        cpBodySetAngularVelocity(body, i < int(angleVelocities.size()) ? angleVelocities[size_t(i)] : 0.0);
        cpBodySetVelocity(body, i < int(velocities.size()) ? velocities[size_t(i)] : cpvzero);
        segmentBodies_.push_back(body);
        c = cpvadd(c, w);
    }
    // While this is non-negative, the live tick sets the root spring's stiffness through
    // setSectionAngleStiffness.
    stiffeningTimer_ = 0.3f;

    // The anchor of the tip spring, then every segment, enter the world's space at once; the joints
    // follow through their commands.
    tipToGroundBody_ = PhysicsBody::newRogueBody();
    setBodyOwner(tipToGroundBody_, this);
    // The tip anchor starts at the centre of the last segment.
    cpBodySetPosition(tipToGroundBody_, cpBodyGetPosition(segmentBodies_.back()));
    if (GameRunner* w = world()) {
        GameRunner::addBodyLogging(w->physicsSpace(), tipToGroundBody_);
        for (cpBody* b : segmentBodies_) GameRunner::addBodyLogging(w->physicsSpace(), b);
    }

    // The joints that hold the segments end to end keep two anchor points together: pin joints of
    // length zero, made as pivot joints (the physics library's stable form of that constraint).
    const cpVect inner = cpv(s / 2, 0), outer = cpv(-s / 2, 0);
    for (int i = 0; i < nSegments_; ++i) {
        cpBody* seg = segmentBodies_[size_t(i)];
        cpConstraint* pin;
        cpConstraint* rot;
        if (i == 0) {
            // The root joins the holder's local root point to the inner end of segment 0. Without
            // a holder both joints link segment 0 to itself and are left disabled.
            pin = cpPivotJointNew2(holder ? holder : seg, seg, tentacleRelativeStartPos_, outer);
            firstSectionRestAngle_ = -static_cast<float>(cpvtoangle(tentacleRelativeStartPos_));
            // The root spring starts with stiffness and damping 0, so it exerts no torque until
            // setSectionAngleStiffness gives it values.
            rot = newRotarySpring(holder ? holder : seg, seg, firstSectionRestAngle_, 0, 0);
            startPinJoint_ = pin;
            startRotJoint_ = rot;
        } else {
            cpBody* prev = segmentBodies_[size_t(i - 1)];
            pin = cpPivotJointNew2(prev, seg, inner, outer);
            // Inner springs rest at angle 0, which is a straight chain, until applyPhysicsWiggle
            // moves their rest angles.
            rot = newRotarySpring(prev, seg, 0, kSegmentStiffness * jointMultiplier_, kSegmentDamping * jointMultiplier_);
        }
        // A tentacle without a holder has no root joints.
        const bool rooted = i > 0 || holder;
        addJoint(pin, rooted);
        lengthConstraints_.push_back(pin);
        addJoint(rot, rooted);
        angleConstraints_.push_back(rot);
    }

    // The tip spring has zero rest length and starts with zero stiffness and damping, disabled.
    // applyLanding and onEatingStarted enable and tune it.
    tipToGroundConstraint_ = cpDampedSpringNew(tipToGroundBody_, segmentBodies_.back(), cpvzero, cpvzero, 0, 0, 0);
    addJoint(tipToGroundConstraint_, false);

    // 11 curve points are used when there is no parent.
    nSoftCurvePoints_ = parent ? parent->nCurvePoints() : 11;
    softCurvePoints_.assign(size_t(nSoftCurvePoints_), cpvzero);
    renderData_ = Tentacle4::createTentacleRenderData(nSoftCurvePoints_);

    const int ndx = parent ? parent->ndx() : 0;
    // (r - 0.5) × 2 × 0.5 reduces to r - 0.5, so waveSpeed_ is safeRandom's value for the leg's
    // index plus 0.5.
    waveSpeed_ = (GameRunner::safeRandom(float(ndx)) - 0.5f) * 2 * 0.5f + 1;
    // Index k starts its wiggle at phase (k + 1)·2π/9, so indices 0 to 8 are spread evenly over
    // one cycle.
    wigglePhase_ = float(ndx + 1) * 2 * kPi / 9;

    ropeRepr_ = CurveTentacleRepr::initWithParent(this);
    // setLength sets the inner pins' anchors, and the end points are filled so the first drawing
    // has a shape.
    setLength(restLength);
    updatePhysSectionEndPoints();
}

InertiaTentacleRepresentation::~InertiaTentacleRepresentation() {
    // Everything leaves the world's space before it is freed, whether or not the world removed it.
    // The chain only ever enters the current world's space: anything still marked as in another space
    // was left in a world that has gone (its space freed with it), and is freed without touching it.
    GameRunner* w = world();
    // Only objects in the current world's space are removed before freeing. Everything else is
    // freed without touching a space.
    PhysicsSpace* live = w ? w->physicsSpace() : nullptr;
    cpSpace* liveSpace = live ? live->space() : nullptr;
    for (cpShape* s : collisionShapes_) {
        if (liveSpace && cpShapeGetSpace(s) == liveSpace) GameRunner::removeShapeLogging(live, s);
        cpShapeFree(s);
    }
    for (cpConstraint* j : allJoints_) {
        if (liveSpace && cpConstraintGetSpace(j) == liveSpace) GameRunner::removeConstraintLogging(live, j);
        cpConstraintFree(j);
    }
    auto freeBody = [&](cpBody* b) {
        if (!b) return;
        if (liveSpace && cpBodyGetSpace(b) == liveSpace) GameRunner::removeBodyLogging(live, b);
        if (cpBodyGetSpace(b)) {
            // Marked as in a space that is gone: the adapter would keep it, but nothing can reach it.
            cpBodyFree(b);
            return;
        }
        // A body that is in no space is freed through PhysicsBody::freeBody.
        PhysicsBody::freeBody(b);
    };
    for (cpBody* b : segmentBodies_) freeBody(b);
    freeBody(tipToGroundBody_);
}

// ---------------------------------------------------------------------------------------------
// Joints

void InertiaTentacleRepresentation::setEnabled(cpConstraint* joint, bool enabled) {
    // Membership in a space is what enabled means here. The command runs later, so the joint's
    // state can lag until it does, and without a world nothing happens.
    if (!joint) return;
    // Already where it should be: no command needed (the common case of every step).
    if ((cpConstraintGetSpace(joint) != nullptr) == enabled) return;
    if (GameRunner* w = world()) w->runWhenSafe(ActivateConstraintCommand::setActivated(joint, enabled));
}

void InertiaTentacleRepresentation::disableAndFree(cpConstraint* joint) {
    if (!joint) return;
    auto command = RemoveAndFreeConstraintCommand::remove(joint);
    // Without a world the removal and freeing run immediately.
    if (GameRunner* w = world()) w->runWhenSafe(command);
    else command->execute();
}

void InertiaTentacleRepresentation::removeConstraint(cpConstraint* joint, cpSpace* space) {
    GameRunner* w = world();
    if (!joint || !w || !w->physicsSpace()) return;
    // Removes the joint only when it is in the given space and the world's PhysicsSpace lists it
    // as well.
    if (cpConstraintGetSpace(joint) == space && w->physicsSpace()->containsConstraint(joint))
        GameRunner::removeConstraintLogging(w->physicsSpace(), joint);
}

void InertiaTentacleRepresentation::setSectionAngleStiffness(float strength, int index) {
    (void)strength;
    // An index outside the angle springs does nothing. Otherwise the spring gets the segment
    // stiffness and damping scaled by jointMultiplier_.
    if (index < 0 || index >= int(angleConstraints_.size())) return;
    cpConstraint* spring = angleConstraints_[size_t(index)];
    cpDampedRotarySpringSetStiffness(spring, kSegmentStiffness * jointMultiplier_);
    cpDampedRotarySpringSetDamping(spring, kSegmentDamping * jointMultiplier_);
}

cpFloat InertiaTentacleRepresentation::wrappedSpringTorque(cpConstraint* spring, cpFloat relativeAngle) {
    (void)relativeAngle;
    cpBody* a = cpConstraintGetBodyA(spring);
    cpBody* b = cpConstraintGetBodyB(spring);
    // The angle comes from the two bodies' current rotations, so it lies within one turn whatever
    // the bodies' accumulated angles are.
    const float theta = -ChipmunkHelper::angleFrom(cpBodyGetRotation(a), cpBodyGetRotation(b));
    float d = theta - static_cast<float>(cpDampedRotarySpringGetRestAngle(spring));
    const float twoPi = 2 * kPi;
    // For example, a rest angle of 0 and a measured angle of 4 give d = 4. This is above π,
    // trunc(4/2π) is 0, so d becomes 4 − 2π ≈ −2.28 and the torque is −2.28 × stiffness.
    if (d > kPi || d < -kPi) {
        if (d >= 0)
            d -= twoPi * (std::trunc(d / twoPi) + 1);
        else
            d += twoPi * (1 - std::trunc(d / twoPi));
    }
    return d * cpDampedRotarySpringGetStiffness(spring);
}

void InertiaTentacleRepresentation::setLength(float length) {
    sectionLength_ = length / kSegments;
    tentacleLength_ = length;
    const double s = sectionLength_;
    // Index 0 is skipped, since the root pin's anchor lies on the holder. For example, a length of
    // 100 over 5 segments gives 20 per segment and anchors at ±10.
    for (size_t i = 1; i < lengthConstraints_.size(); ++i) {
        cpConstraint* pin = lengthConstraints_[i];
        cpPivotJointSetAnchorA(pin, cpv(s / 2, 0));
        cpPivotJointSetAnchorB(pin, cpv(-s / 2, 0));
    }
}

// ---------------------------------------------------------------------------------------------
// The world step

bool InertiaTentacleRepresentation::ropeMode() {
    return parent_ && parent_->tentacleState() == Tentacle4::kStateRope;
}

// The creature counts as standing while any of its legs is connected.
bool InertiaTentacleRepresentation::zentStanding() { return zent_ && !zent_->connectedTentacles().empty(); }

void InertiaTentacleRepresentation::clearSegmentForces() {
    for (cpBody* b : segmentBodies_) PhysicsBody::resetForces(b);
}

// Always returns false. A missing parent or a removed leg skips the step entirely.
bool InertiaTentacleRepresentation::tick(double dtD) {
    const float dt = static_cast<float>(dtD);
    if (!parent_ || parent_->tentacleState() == Tentacle4::kStateRemoved) return false;
    if (ropeMode() && ropeRepr_) ropeRepr_->tick(dt);
    wigglePhase_ += waveSpeed_ * dt;

    cpBody* zentBody = zent_ ? zent_->body() : nullptr;
    const cpVect zentVel = zentBody ? cpBodyGetVelocity(zentBody) : cpvzero;
    if (zentStanding()) {
        if (parent_->connected()) updateCurrentWalkTipPosition(dt);
        // Parked at the creature: drawn from the standing curve, not from the chain.
        const cpVect zentPos = zentBody ? cpBodyGetPosition(zentBody) : cpvzero;
        for (cpBody* b : segmentBodies_) {
            PhysicsBody::resetForces(b);
            PhysicsBody::setPosition(b, zentPos);
            PhysicsBody::setVelocity(b, zentVel);
            cpBodySetAngularVelocity(b, 0);
        }
        return false;
    }

    // The anchor moves with the creature, so the tip spring pulls relative to the creature's
    // motion.
    cpBodySetVelocity(tipToGroundBody_, zentVel);
    clearSegmentForces();
    const cpVect c = parent_->tentacleStartPosition();
    if (!rippedOf_) {
        // A chain in the air never stretches beyond twice its length.
        const double s = parent_->restLength() / kSegments;
        for (int i = 0; i < nSegments_; ++i) {
            cpBody* b = segmentBodies_[size_t(i)];
            // Segment i's centre rests (i + 0.5)·s from the root, and the cap is twice that. With
            // s = 10, segment 2 rests 25 away and is pulled back from beyond 50. Once the leg is
            // ripped off there is no cap.
            const double maxDist = (2 * i + 1) * s;
            const cpVect d = cpvsub(cpBodyGetPosition(b), c);
            const double dist = cpvlength(d);
            if (dist > maxDist) PhysicsBody::setPosition(b, cpvadd(c, cpvmult(d, maxDist / dist)));
        }
    }

    // A dead leg has no gravity, landing or damping here. Its springs are reset while the
    // stiffening timer lasts (7 s after ragdollify), and it wiggles only while the twitch timer is
    // positive.
    const bool dead = (zent_ && zent_->currentState() == Zent2::kStateDead) || parent_->rippedOff();
    if (dead) {
        stiffeningTimer_ -= dt;
        if (stiffeningTimer_ >= 0)
            for (int i = 0; i < int(angleConstraints_.size()); ++i) setSectionAngleStiffness(stiffeningTimer_ / 7, i);
        twitchTimer_ -= dt;
        // When the twitch timer runs out it is drawn again from safeRandom, seeded by the leg's
        // index with bounds 0 and 0.5.
        if (twitchTimer_ < 0) twitchTimer_ = GameRunner::safeRandom(float(parent_->ndx()), 0, 0.5f);
        if (twitchTimer_ > 0) applyPhysicsWiggle();
    } else {
        stiffeningTimer_ -= dt;
        // The live step touches only the root spring, while the 0.3 s timer from buildChain lasts.
        if (stiffeningTimer_ >= 0) setSectionAngleStiffness((0.3f - stiffeningTimer_) / 0.3f, 0);
        const cpVect g = gravityDir();
        float f = zeroGravityMode_ ? 0.0f : 1.0f;
        // The gravity factor starts at 1, or 0 in zero-gravity mode, and applyLanding returns the
        // factor used while landing.
        f = applyLanding(f);
        // Eating legs get neither gravity nor the 0.99 velocity damping. A ragdoll creature's legs
        // get gravity without the damping.
        if (!parent_->eatingTentacle()) {
            const bool ragdoll = zent_ && zent_->isRagdoll();
            const cpVect force = cpvmult(g, f * massMultiplier_ * kGravity);
            for (cpBody* b : segmentBodies_) {
                if (!ragdoll) PhysicsBody::setVelocity(b, cpvmult(cpBodyGetVelocity(b), 0.99));
                PhysicsBody::applyForce(b, force, cpvzero);
            }
        }
        applyPhysicsWiggle();
    }
    for (auto& proxy : pointCollisionWrappers_) {
        // Each ragdoll proxy's gravity controller gets damping 1 before it ticks.
        if (GravityController* gc = proxy->gravityController()) gc->setDamping(1);
        proxy->tick(dt);
    }
    return false;
}

// The landing pull runs only with a landing edge, less than 1 s of trajectory left and no ragdoll.
// Otherwise the tip spring is switched off (an eating leg keeps it) and the latch resets.
float InertiaTentacleRepresentation::applyLanding(float f) {
    ZentTrajectory* trajectory = zent_ ? zent_->trajectory() : nullptr;
    StepPosition* landing = zent_ ? zent_->landingPosition() : nullptr;
    Edge* edge = landing ? landing->edge() : nullptr;
    GameRunner* w = world();
    const float t = trajectory ? trajectory->timeLeft(w ? w->time() : 0.0f) : 1.0f;
    if (!edge || !(t < 1) || zent_->isRagdoll()) {
        if (!parent_->eatingTentacle()) setEnabled(tipToGroundConstraint_, false);
        landingStarted_ = false;
        return f;
    }
    setEnabled(tipToGroundConstraint_, true);
    // The tip aims 12 into the surface, spread sideways by twice its root's sideways offset.
    const cpVect n = edge->normal();
    const cpVect tau = cpv(-n.y, n.x);
    cpBody* holder = parent_->currentTentacleHolder();
    const cpVect r = cpvrotate(tentacleRelativeStartPos_, rotationOf(holder));
    const double nn = cpvlengthsq(n);
    // For example, with a unit normal and a root offset of 5 along the tangent, the target lies 12
    // into the surface and 10 along the tangent.
    const cpVect target = cpvadd(cpvsub(landing->stepPosition(), cpvmult(n, 12)),
                                 cpvmult(tau, nn > 0 ? 2 * cpvdot(r, tau) / nn : 0.0));
    // Stiffness grows as landing nears: with 0.25 s left and a multiplier of 1, k = 750.
    const float k = static_cast<float>((1 - t) * landingForceMultiplier_ * 1000);
    const cpVect tip = tipPosition();
    const cpVect d = cpvsub(target, tip);
    cpVect u = cpvzero;
    float damping;
    // Within 1 of the target, or once started, the anchor stops and damping equals k.
    // landingStarted_ stays latched until onLetGo or until landing no longer applies. Farther
    // away, damping is 0.2·k (150 in the example).
    if (cpvlength(d) < 1 || landingStarted_) {
        landingStarted_ = true;
        cpBodySetVelocity(tipToGroundBody_, cpvzero);
        damping = k;
    } else {
        u = cpvnormalize(d);
        damping = 0.2f * k;
    }
    for (int i = 0; i < int(angleConstraints_.size()); ++i) setSectionAngleStiffness(1, i);
    cpBody* zentBody = zent_->body();
    const float speed = zentBody ? static_cast<float>(cpvlength(cpBodyGetVelocity(zentBody))) : 0.0f;
    // The anchor leads the tip toward the target by (1 − t) times the creature's speed capped at
    // 100. With t = 0.25 and speed 80 that is 60.
    const float lead = (1 - t) * std::min(speed, 100.0f);
    PhysicsBody::setPosition(tipToGroundBody_, cpvadd(tip, cpvmult(u, lead)));
    cpDampedSpringSetStiffness(tipToGroundConstraint_, k);
    cpDampedSpringSetDamping(tipToGroundConstraint_, damping);
    // The returned factor scales gravity from 1 up to 2: with t = 0.25 it is 1.75.
    return (1 - t) + 1;
}

cpVect InertiaTentacleRepresentation::gravityDir() {
    // An eating tentacle would point towards the ground it eats from (the feast's ground contact comes
    // with the feast); the step gives eating tentacles no gravity, so down serves every caller.
    return cpv(0, -1);
}

// The rest angle of spring k is a × wiggleMultiplier_ × e × sin(freq × e − phase), with e =
// k/(nSegments_ − 1) running from 0 to 1 along the chain, so the wave grows toward the tip. The
// root spring is untouched. An eating leg uses amplitude 3 and a full wave, others 2 and a half
// wave. For example, with 5 segments, k = 2 and no eating, the rest angle is sin(π/2 − phase).
void InertiaTentacleRepresentation::applyPhysicsWiggle() {
    const bool eating = parent_ && parent_->eatingTentacle();
    const float a = eating ? 3.0f : 2.0f;
    const float freq = eating ? 2 * kPi : kPi;
    const int n = int(angleConstraints_.size());
    for (int k = 1; k < n; ++k) {
        const float e = float(k) / float(nSegments_ - 1);
        const float rest = a * wiggleMultiplier_ * e * std::sin(freq * e - wigglePhase_);
        cpConstraint* spring = angleConstraints_[size_t(k)];
        cpDampedRotarySpringSetRestAngle(spring, rest);
    }
}

void InertiaTentacleRepresentation::updateCurrentWalkTipPosition(float dt) {
    if (!parent_) return;
    cpBody* body = parent_->grabbedBody();
    // With no walk in progress, no previous stand or no grabbed body, the tip sits at the grab
    // position with the leg's normal.
    if (walkTimer_ < 0 || !parent_->prevStandPos() || !body) {
        walkNormal_ = parent_->normal();
        walkPos_ = parent_->grabPosition();
        return;
    }
    StepSequencer* seq = zent_ ? zent_->stepSequencer() : nullptr;
    const float stepTime = seq ? seq->stepTime() : 0.0f;
    // p runs from 0 to 1 as walkTimer_ counts down from the step time, and it stays at 1 without a
    // step time.
    const float p = stepTime > 0 ? std::max(1 - walkTimer_ / stepTime, 0.0f) : 1.0f;
    const cpVect b = parent_->prevGrabOffset();
    const cpVect c = parent_->grabOffset();
    const cpVect g = parent_->prevStandNormal();
    const cpVect h = parent_->edge() ? parent_->edge()->relativeNormal() : g;
    const cpVect n = cpvadd(cpvmult(g, p), cpvmult(h, 1 - p));
    // The tip arcs from the previous grab offset to the new one in the grabbed body's frame,
    // lifted along the blended normal by a quarter of the step length times sin(pπ). A 40-long
    // step is lifted 10 at its midpoint.
    const float lift = static_cast<float>(cpvdist(c, b)) * std::sin(p * kPi) * 0.25f;
    const cpVect q = cpvadd(cpvadd(b, cpvmult(cpvsub(c, b), p)), cpvmult(n, lift));
    const cpVect rot = cpBodyGetRotation(body);
    walkPos_ = cpvadd(cpBodyGetPosition(body), cpvrotate(q, rot));
    walkNormal_ = cpvrotate(n, rot);
    const float relSpeed = zent_ ? static_cast<float>(cpvlength(zent_->relativeV())) : 0.0f;
    // The timer runs faster with the creature's relative speed: at speed 80 it runs twice as fast,
    // and below 40 it runs at the normal rate.
    walkTimer_ -= std::max(relSpeed / 40, 1.0f) * dt;
}

// ---------------------------------------------------------------------------------------------
// Shape and drawing

void InertiaTentacleRepresentation::updatePhysSectionEndPoints() {
    if (segmentBodies_.empty()) return;
    // Point 0 is the inner end of segment 0, and point i + 1 is segment i's outer end, taken from
    // its angle.
    sectionEndPoints_[0] = startPointOfSection(0);
    const float half = sectionLength_ / 2;
    for (int i = 0; i < nSegments_; ++i) {
        cpBody* b = segmentBodies_[size_t(i)];
        const float a = static_cast<float>(cpBodyGetAngle(b));
        sectionEndPoints_[size_t(i + 1)] = cpvadd(cpBodyGetPosition(b), cpv(std::cos(a) * half, std::sin(a) * half));
    }
}

void InertiaTentacleRepresentation::updateCurvePoints() {
    if (parent_ && parent_->connected()) {
        cpBody* zentBody = zent_ ? zent_->body() : nullptr;
        const cpVect bpos = zentBody ? cpBodyGetPosition(zentBody) : cpvzero;
        cpVect n = zent_ ? zent_->meanSurfaceNormal() : cpv(0, 1);
        // A mean normal shorter than about 0.95 counts as unreliable, and the target normal is
        // used instead.
        if (cpvlengthsq(n) < 0.9 && zent_) n = zent_->targetSurfaceNormal();
        // The leg's rest offset, turned with the surface; the curve bows out to the side that offset
        // lies on.
        const cpVect rest = parent_->standOffset();
        // The stand offset is rotated by treating n as a rotation, that is, a complex
        // multiplication.
        const cpVect o = cpv(rest.x * n.x - rest.y * n.y, rest.x * n.y + rest.y * n.x);
        const cpVect p0 = cpvadd(bpos, o);
        // The curve bows toward the side of n that the offset lies on, by 40 times the side-step
        // factor. The control point is the midpoint between that bowed point and the walking tip.
        const cpVect side = cpvcross(n, o) < 0 ? cpv(n.y, -n.x) : cpv(-n.y, n.x);
        const cpVect p1 = cpvmult(cpvadd(cpvadd(p0, cpvmult(side, 40 * sideStepMultiplier())), walkPos_), 0.5);
        const cpVect control[3] = {p0, p1, walkPos_};
        GLHelper::bezierPointsFrom(control, 3, softCurvePoints_.data(), nSoftCurvePoints_);
        return;
    }
    updatePhysSectionEndPoints();
    // The root and the outer ends of the first five segments as control points.
    GLHelper::bezierPointsFrom(sectionEndPoints_.data(), nSegments_, softCurvePoints_.data(), nSoftCurvePoints_);
}

// Rope mode draws only the rope. Otherwise the parent builds the mesh from the curve, with the
// final flag false once the leg is ripped off.
void InertiaTentacleRepresentation::updateRenderData() {
    if (ropeMode()) {
        if (ropeRepr_) ropeRepr_->updateRenderData();
        return;
    }
    updateCurvePoints();
    if (parent_)
        parent_->updateRenderData(renderData_.get(), softCurvePoints_.data(), nSoftCurvePoints_, kKneeIndex,
                                  !parent_->rippedOff());
}

cpVect InertiaTentacleRepresentation::lastSectionTipPos() {
    if (segmentBodies_.empty()) return cpvzero;
    cpBody* b = segmentBodies_.back();
    const float a = static_cast<float>(cpBodyGetAngle(b));
    const float half = sectionLength_ / 2;
    // The outer end of the last segment.
    return cpvadd(cpBodyGetPosition(b), cpv(std::cos(a) * half, std::sin(a) * half));
}

cpVect InertiaTentacleRepresentation::startPointOfSection(int index) {
    if (index < 0 || index >= int(segmentBodies_.size())) return cpvzero;
    cpBody* b = segmentBodies_[size_t(index)];
    return cpvsub(cpBodyGetPosition(b), cpvmult(cpBodyGetRotation(b), sectionLength_ / 2));
}

cpVect InertiaTentacleRepresentation::endPointOfSection(int index) {
    if (index < 0 || index >= int(segmentBodies_.size())) return cpvzero;
    cpBody* b = segmentBodies_[size_t(index)];
    return cpvadd(cpBodyGetPosition(b), cpvmult(cpBodyGetRotation(b), sectionLength_ / 2));
}

cpVect InertiaTentacleRepresentation::tipPosition() {
    if (ropeMode() && ropeRepr_) return ropeRepr_->tipPosition();
    return lastSectionTipPos();
}

cpVect InertiaTentacleRepresentation::kneePosition() {
    if (ropeMode() && ropeRepr_) return ropeRepr_->kneePosition();
    // Soft curve point 3 counts as the knee, and there is none with 3 or fewer points.
    return softCurvePoints_.size() > 3 ? softCurvePoints_[3] : cpvzero;
}

cpVect InertiaTentacleRepresentation::directionBelowKnee(cpVect point) {
    if (ropeMode() && ropeRepr_) return ropeRepr_->directionBelowKnee(point);
    // While connected this is the vector from curve point 3 to point 4, not normalized. Otherwise
    // it is segment 3's direction. Outside rope mode the argument is not used.
    if (parent_ && parent_->connected()) return cpvsub(softCurvePoints_[4], softCurvePoints_[3]);
    return segmentBodies_.size() > 3 ? unitOrZero(cpBodyGetRotation(segmentBodies_[3])) : cpvzero;
}

const cpVect* InertiaTentacleRepresentation::pointsToKnee() {
    if (ropeMode() && ropeRepr_) return ropeRepr_->pointsToKnee();
    return softCurvePoints_.data();
}

int InertiaTentacleRepresentation::nPointsToKnee() {
    if (ropeMode() && ropeRepr_) return ropeRepr_->nPointsToKnee();
    // Curve points 0 to 3 lead to the knee.
    return 4;
}

cpVect InertiaTentacleRepresentation::restDir() {
    if (ropeMode() && ropeRepr_) return ropeRepr_->restDir();
    cpBody* holder = parent_ ? parent_->currentTentacleHolder() : nullptr;
    // The root offset turned with the holder, as a unit vector.
    return unitOrZero(cpvrotate(tentacleRelativeStartPos_, rotationOf(holder)));
}

cpVect InertiaTentacleRepresentation::dir() {
    return segmentBodies_.empty() ? cpvzero : cpBodyGetRotation(segmentBodies_[0]);
}

float InertiaTentacleRepresentation::flipperBodyRoundnessStrength() {
    if (ropeMode() && ropeRepr_) return ropeRepr_->flipperBodyRoundnessStrength();
    return parent_ && parent_->connected() ? 10.0f : 3.0f;
}

float InertiaTentacleRepresentation::flipperTentacleRoundnessStrength() {
    if (ropeMode() && ropeRepr_) return ropeRepr_->flipperTentacleRoundnessStrength();
    return parent_ && parent_->connected() ? 1.0f : 0.0f;
}

float InertiaTentacleRepresentation::flipperBodyAngle() {
    if (ropeMode() && ropeRepr_) return ropeRepr_->flipperBodyAngle();
    return parent_ && parent_->connected() ? 5.0f : 0.62831855f;
}

cpVect InertiaTentacleRepresentation::tentacleStartPosition() {
    if (ropeMode() && ropeRepr_) return ropeRepr_->tentacleStartPosition();
    if (parent_ && parent_->connected()) {
        cpBody* zentBody = zent_ ? zent_->body() : nullptr;
        const cpVect c = zentBody ? cpBodyGetPosition(zentBody) : cpvzero;
        // A connected leg starts 12 out from the creature's centre, toward the knee point of its
        // curve.
        return cpvadd(c, cpvmult(unitOrZero(cpvsub(softCurvePoints_[3], c)), 12));
    }
    return parent_ ? parent_->tentacleStartPosition() : cpvzero;
}

VBORenderDataVertIndicesColors* InertiaTentacleRepresentation::renderData() {
    if (ropeMode() && ropeRepr_) return ropeRepr_->renderData();
    return renderData_.get();
}

void InertiaTentacleRepresentation::setRenderData(VBORenderDataVertIndicesColors* rd) { renderData_ = rd; }

bool InertiaTentacleRepresentation::isVisible() {
    if (!parent_ || parent_->tentacleState() == Tentacle4::kStateRemoved) return false;
    // While the creature stands, only connected legs are drawn, since the others are parked at its
    // centre.
    if (!zentStanding()) return true;
    return parent_->connected();
}

float InertiaTentacleRepresentation::sideStepMultiplier() {
    const int c = zent_ ? zent_->steppingTentaclesCount() : 7;
    const float h = float(c - 1) / 2;
    // 0 for the middle stepping leg and 1 at either end. With 7 legs, h = 3: index 0 gives 1,
    // index 3 gives 0 and index 5 gives 0.67. With one leg or none the result is 0.
    return h > 0 ? std::fabs(float(stepNdx_) - h) / h : 0.0f;
}

float InertiaTentacleRepresentation::forwardStepMultiplier() {
    const int c = zent_ ? zent_->steppingTentaclesCount() : 7;
    const float x = c > 1 ? float(stepNdx_) / float(c - 1) : 0.0f;
    // Maps the step index onto −1 to 1, reversed when the creature is not going clockwise. With 7
    // legs, index 6 gives 1 clockwise and −1 otherwise.
    return zent_ && zent_->goingClockwise() ? 2 * (x - 0.5f) : 2 * (0.5f - x);
}

// ---------------------------------------------------------------------------------------------
// Hand-overs between regimes

void InertiaTentacleRepresentation::onGrabAt(cpVect point, cpVect surfaceNormal) {
    (void)point, (void)surfaceNormal;
    // A walk interpolation starts only when there is a previous stand. Otherwise walkTimer_ keeps
    // its value.
    if (parent_ && parent_->prevStandPos()) {
        StepSequencer* seq = zent_ ? zent_->stepSequencer() : nullptr;
        walkTimer_ = seq ? seq->stepTime() : 0.0f;
    }
    setEnabled(tipToGroundConstraint_, false);
    clearSegmentForces();
}

void InertiaTentacleRepresentation::onLetGo() {
    landingStarted_ = false;
    setEnabled(tipToGroundConstraint_, false);
    clearSegmentForces();
}

// Needs nSegments_ + 1 points. Each segment is centred between consecutive points and moves with
// the creature's velocity, and a zero-length step keeps the body's angle.
void InertiaTentacleRepresentation::layChainAlong(const cpVect* points) {
    cpBody* zentBody = zent_ ? zent_->body() : nullptr;
    const cpVect v = zentBody ? cpBodyGetVelocity(zentBody) : cpvzero;
    for (int i = 0; i < nSegments_; ++i) {
        cpBody* b = segmentBodies_[size_t(i)];
        const cpVect a = points[i], c = points[i + 1];
        PhysicsBody::setPosition(b, cpvlerp(a, c, 0.5));
        const cpVect d = cpvsub(c, a);
        if (cpvlengthsq(d) > 0) cpBodySetAngle(b, static_cast<float>(cpvtoangle(d)));
        PhysicsBody::setVelocity(b, v);
    }
}

void InertiaTentacleRepresentation::onWalkEnded() {
    onLetGo();
    // The chain takes over the drawn standing shape.
    GLHelper::bezierPointsFrom(softCurvePoints_.data(), nSoftCurvePoints_, tmpPositions_.data(), nSegments_ + 1);
    layChainAlong(tmpPositions_.data());
}

void InertiaTentacleRepresentation::onWalkEnded3() {
    onLetGo();
    // The standing curve is resampled into nSegments_ + 1 points by changePrecisionOfCurve instead
    // of a Bézier fit.
    ChipmunkHelper::changePrecisionOfCurve(softCurvePoints_.data(), nSoftCurvePoints_, tmpPositions_.data(),
                                           nSegments_ + 1);
    layChainAlong(tmpPositions_.data());
}

void InertiaTentacleRepresentation::onNinjaRopeEnded() {
    const cpVect c = parent_ ? parent_->tentacleStartPosition() : cpvzero;
    const cpVect q = ropeRepr_ ? ropeRepr_->tipPosition() : c;
    cpVect u = unitOrZero(cpvsub(q, c));
    // A drawn tip on the root gives no direction: lay the chain along the x axis.
    if (cpvlengthsq(u) == 0) u = cpv(1, 0);
    // Segments are laid in a straight line from the root to the rope's tip. Root (0,0), tip
    // (100,0) and 5 segments give centres at x = 10, 30, 50, 70 and 90.
    const float l = static_cast<float>(cpvdist(q, c)) / float(nSegments_);
    const double angle = static_cast<float>(cpvtoangle(u));
    for (int i = 0; i < nSegments_; ++i) {
        cpBody* b = segmentBodies_[size_t(i)];
        PhysicsBody::setPosition(b, cpvadd(c, cpvmult(u, l * (i + 0.5))));
        cpBodySetAngle(b, angle);
    }
    updateRenderData();
    if (ropeRepr_) ropeRepr_->onLetGo();
}

void InertiaTentacleRepresentation::onRopeFormedAt(cpVect point, cpVect surfaceNormal, bool succeeded) {
    if (ropeRepr_) ropeRepr_->onRopeFormedAt(point, surfaceNormal, succeeded);
}

void InertiaTentacleRepresentation::onRopeLengthChanged() {
    if (ropeRepr_) ropeRepr_->onRopeLengthChanged();
}

void InertiaTentacleRepresentation::updateGrabPosition(cpVect point, cpVect normal) {
    if (ropeRepr_) ropeRepr_->updateGrabPosition(point, normal);
    // The tip anchor moves to the grab point as well.
    PhysicsBody::setPosition(tipToGroundBody_, point);
}

void InertiaTentacleRepresentation::reAttach(cpBody* body) {
    // Needs both root joints and at least one segment. The new joints copy the anchors, rest
    // angle, stiffness, damping and torque function of the old ones.
    if (!body || !startPinJoint_ || !startRotJoint_) return;
    cpBody* seg0 = segmentBodies_[0];
    cpConstraint* pin = cpPivotJointNew2(body, seg0, cpPivotJointGetAnchorA(startPinJoint_),
                                         cpPivotJointGetAnchorB(startPinJoint_));
    cpConstraint* rot = newRotarySpring(body, seg0, static_cast<float>(cpDampedRotarySpringGetRestAngle(startRotJoint_)),
                                        static_cast<float>(cpDampedRotarySpringGetStiffness(startRotJoint_)),
                                        static_cast<float>(cpDampedRotarySpringGetDamping(startRotJoint_)));
    cpDampedRotarySpringSetSpringTorqueFunc(rot, cpDampedRotarySpringGetSpringTorqueFunc(startRotJoint_));
    cpConstraint* oldPin = startPinJoint_;
    cpConstraint* oldRot = startRotJoint_;
    // The old joints leave the list and are freed by their command once out of the space.
    allJoints_.erase(std::remove_if(allJoints_.begin(), allJoints_.end(),
                                    [&](cpConstraint* j) { return j == oldPin || j == oldRot; }),
                     allJoints_.end());
    disableAndFree(oldPin);
    disableAndFree(oldRot);
    lengthConstraints_[0] = pin;
    angleConstraints_[0] = rot;
    startPinJoint_ = pin;
    startRotJoint_ = rot;
    // The new root joints take slot 0 in both lists and are queued for activation.
    addJoint(pin, true);
    addJoint(rot, true);
}

void InertiaTentacleRepresentation::onEatingStarted(Ref* bunny) {
    // The bunny's grab point belongs to the enemies; until they are built the tip anchor stays where
    // the tip is.
    PhysicsBody::setPosition(tipToGroundBody_, lastSectionTipPos());
    setEnabled(tipToGroundConstraint_, true);
    // A wave speed of 10 makes an eating leg wiggle much faster.
    waveSpeed_ = 10;
    bunny_ = bunny;
}

void InertiaTentacleRepresentation::updateEatingShape(float dt) {
    // Driven by the bunny's eating state, which the enemies will provide.
    (void)dt;
}

void InertiaTentacleRepresentation::onZentRipped() {
    // A gravity controller is made only when none is set.
    if (!gravityController_) gravityController_ = makeRef<DefaultGracvityController>();
}

bool InertiaTentacleRepresentation::nextToNinjaRope() {
    if (!zent_ || zent_->ropeTentacles().empty() || !parent_) return false;
    const int a = zent_->ropeTentacles().front()->ndx();
    const int b = parent_->ndx();
    // Indices 0 and 8 also count as neighbours, so the legs form a ring of nine.
    return std::abs(a - b) == 1 || (a == 0 && b == 8) || (a == 8 && b == 0);
}

// ---------------------------------------------------------------------------------------------
// Ragdoll, tearing, bleeding, explosions, removal

void InertiaTentacleRepresentation::switchToRagdoll() {
    setEnabled(tipToGroundConstraint_, false);
    if (GameRunner* w = world())
        w->runWhenSafe(SelectorCommand::selectorCommandWithDelegate(this, &InertiaTentacleRepresentation::ragdollify));
}

void InertiaTentacleRepresentation::ragdollify() {
    // Runs only once. Setting the stiffening timer to 7 gives the dead step 7 s of spring resets.
    if (ragdolled_) return;
    ragdolled_ = true;
    stiffeningTimer_ = 7;
    GameRunner* w = world();
    cpBody* zentBody = zent_ ? zent_->body() : nullptr;
    cpVect gather = zentBody ? cpBodyGetPosition(zentBody) : cpBodyGetPosition(segmentBodies_[0]);
    bool inMetal = false;
    for (cpBody* b : segmentBodies_) {
        cpShape* shape = GameRunner::boxShapeLogging("TENTACLE", b, sectionLength_, 3);
        cpShapeSetElasticity(shape, 0);
        cpShapeSetFriction(shape, 1);
        // Each segment gets a box as long as the segment and 3 wide, with no bounce and friction
        // 1. A point-collision wrapper then owns the body and its shape, and the shape is recorded
        // for the destructor.
        cpShapeSetFilter(shape, PhysicsShape::filterFor(kRagdollLayers, kRagdollGroup));
        cpShapeSetCollisionType(shape, kRagdollCollisionType);
        auto proxy = TentaclePointCollisionWrapper::initWithBody(b, shape, this);
        pointCollisionWrappers_.push_back(proxy);
        setShapeOwner(shape, proxy.get());
        setBodyOwner(b, proxy.get());
        collisionShapes_.push_back(shape);
        // Segments never start their ragdoll inside metal: the first one in metal and all after it
        // gather at the last free segment (or the creature's centre).
        if (!inMetal && w && w->findMetalAt(cpBodyGetPosition(b))) inMetal = true;
        if (inMetal) {
            PhysicsBody::resetForces(b);
            PhysicsBody::setPosition(b, gather);
            PhysicsBody::setVelocity(b, cpvzero);
            cpBodySetAngularVelocity(b, 0);
            // The shape is brought to the moved body's transform before it enters the space.
            cpShapeUpdate(shape, cpTransformRigid(cpBodyGetPosition(b), cpBodyGetAngle(b)));
        } else {
            gather = cpBodyGetPosition(b);
        }
        if (w) GameRunner::addShapeLogging(w->physicsSpace(), shape);
    }
}

void InertiaTentacleRepresentation::ripOff() {
    if (!gravityController_) gravityController_ = makeRef<DefaultGracvityController>();
    if (!segmentBodies_.empty()) {
        // Blood comes from the inner end of segment 0. The root joints are released later, by the
        // deferred ripOffWhenSafe.
        bloodEmitter_ = BloodEmitter::initWithBody(segmentBodies_[0], cpv(-sectionLength_ / 2, 0),
                                                   "blood_spill_small_2.plist");
        bloodEmitter_->setUseHeartBeat(false);
    }
    if (GameRunner* w = world())
        w->runWhenSafe(
            SelectorCommand::selectorCommandWithDelegate(this, &InertiaTentacleRepresentation::ripOffWhenSafe));
}

void InertiaTentacleRepresentation::ripOffWhenSafe() {
    // Once set, the stretch limit in tick no longer applies.
    rippedOf_ = true;
    setEnabled(startPinJoint_, false);
    setEnabled(startRotJoint_, false);
}

void InertiaTentacleRepresentation::starDrippingBlood() {
    if (segmentBodies_.empty()) return;
    // The emitter runs on its own; it is not kept.
    auto e = BloodEmitter::initWithBody(segmentBodies_.back(), cpv(sectionLength_ / 2, 0), "blood_splash_1.plist");
    e->setUseHeartBeat(true);
    e->setLifeDir(-1);
    e->setLifeTime(e->maxLifeTime());
}

void InertiaTentacleRepresentation::explodeAt(cpVect point, float explosionStrength, cpVect impulse,
                                              int32_t deathCause) {
    // Passed on to the leg only when the creature is both a ragdoll and exploded.
    if (zent_ && zent_->inRagdollState() && zent_->inExplodedState() && parent_)
        parent_->explodeAt(point, explosionStrength, impulse, deathCause);
}

void InertiaTentacleRepresentation::representationExplode(cpVect point, double explosionStrength, cpVect impulse) {
    auto data = ExplosionDataWrapper::initWithPos(point, explosionStrength, impulse);
    // Without a world the explosion is dropped.
    if (GameRunner* w = world())
        w->runWhenSafe(SelectorCommandWithData::selectorCommandWithDelegate(
            this, &InertiaTentacleRepresentation::doExplode, data.get()));
}

void InertiaTentacleRepresentation::doExplode(ExplosionDataWrapper* e) {
    if (!e) return;
    // The leg is torn off first, once, and then every segment gets its velocity after the
    // explosion.
    if (!rippedOf_) ripOff();
    for (cpBody* b : segmentBodies_)
        PhysicsBody::setVelocity(b, velocityAfterExplosion(e->pos(), e->strength(), cpBodyGetPosition(b),
                                                           cpBodyGetVelocity(b), e->impulse()));
}

void InertiaTentacleRepresentation::removeFromSpace() {
    if (GameRunner* w = world())
        w->runWhenSafe(
            SelectorCommand::selectorCommandWithDelegate(this, &InertiaTentacleRepresentation::doRemoveFromWorld));
    else
        doRemoveFromWorld();
}

void InertiaTentacleRepresentation::doRemoveFromWorld() {
    onRemoveInWorld();
    if (bloodEmitter_) bloodEmitter_->stop();
}

void InertiaTentacleRepresentation::onRemoveInWorld() {
    // Runs only once. It takes shapes, joints, the anchor and the segments out of the space but
    // frees nothing, which is left to the destructor.
    if (cleaned_) return;
    cleaned_ = true;
    GameRunner* w = world();
    PhysicsSpace* space = w ? w->physicsSpace() : nullptr;
    if (!space) return;
    for (cpShape* s : collisionShapes_)
        if (space->containsShape(s)) GameRunner::removeShapeLogging(space, s);
    for (cpConstraint* j : allJoints_) removeConstraint(j, w->space());
    if (space->containsBody(tipToGroundBody_)) GameRunner::removeBodyLogging(space, tipToGroundBody_);
    for (cpBody* b : segmentBodies_)
        if (space->containsBody(b)) GameRunner::removeBodyLogging(space, b);
}

void InertiaTentacleRepresentation::freeze() {
    // Only the ragdoll proxies are affected, so this does nothing before ragdollify.
    for (auto& p : pointCollisionWrappers_) p->freeze();
}

void InertiaTentacleRepresentation::unfreeze() {
    for (auto& p : pointCollisionWrappers_) p->unfreeze();
}

void InertiaTentacleRepresentation::kickTentacleStraight() {
    if (pointCollisionWrappers_.empty() || !zent_ || !zent_->body()) return;
    const cpVect c = cpBodyGetPosition(zent_->body());
    const cpVect d = unitOrZero(cpvsub(tipPosition(), c));
    // The last proxy's body is placed 500 from the creature's centre, in the direction of the tip.
    PhysicsBody::setPosition(pointCollisionWrappers_.back()->body(), cpvadd(c, cpvmult(d, 500)));
}

// ---------------------------------------------------------------------------------------------
// Damage, slime and collision answers

void InertiaTentacleRepresentation::setGravityController(GravityController* c) {
    // The new controller is held in a local first, and the current one then becomes the previous
    // one.
    RefPtr<GravityController> next(c);
    previousGravityController_ = gravityController_;
    gravityController_ = std::move(next);
}

void InertiaTentacleRepresentation::setPreviousGravityController(GravityController* c) {
    previousGravityController_ = c;
}

cpVect InertiaTentacleRepresentation::posOfCircle(int tip) {
    if (segmentBodies_.empty()) return cpvzero;
    // A non-zero argument gives the last segment's centre, and zero gives the first segment's
    // centre.
    return cpBodyGetPosition(tip ? segmentBodies_.back() : segmentBodies_[0]);
}

cpVect InertiaTentacleRepresentation::vOfCircle(int tip) {
    if (segmentBodies_.empty()) return cpvzero;
    return cpBodyGetVelocity(tip ? segmentBodies_.back() : segmentBodies_[0]);
}

bool InertiaTentacleRepresentation::handleCollisionWith(cpShape* other, cpVect collisionPoint, cpVect collisionNormal,
                                                        float depth) {
    (void)other, (void)collisionPoint, (void)collisionNormal, (void)depth;
    // The answer depends only on collisionsWithBunnyEnabled_, which buildChain sets to true.
    return collisionsWithBunnyEnabled_;
}

std::string InertiaTentacleRepresentation::uniqueName() const {
    // "ITR_" followed by the leg's index, or 0 without a parent.
    return fmt::format("ITR_{}", parent_ ? parent_->ndx() : 0);
}
