/*
 * A stiff limb is a box body of a given length and width, pinned at its near end to the parent
 * body by a pivot and turned toward a rest direction by a damped rotary spring. initWithName
 * builds and places the body and shape, adds the joints to the space, then joins the limb tree and
 * gives the limb a bleeding behaviour. The spring's torque comes from springTorqueFor, which works
 * from rotation vectors. removeFromSpace takes the joints out before the bodies, and the
 * destructor frees the joints before the base frees the body.
 */
#include "bunnies/StiffLimb.h"

#include <cmath>

#include "core/GameRunner.h"
#include "bunnies/BleedingLimbBehaviour.h"
#include "physics/ChipmunkHelper.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsShape.h"
#include "physics/PhysicsSpace.h"
#include "platform/Log.h"

namespace {

// The pointer is cleared either way, so a second call does nothing; a joint still in a space after
// removal is logged and left allocated.
void freeJoint(cpConstraint*& joint) {
    if (!joint) return;
    if (cpSpace* s = cpConstraintGetSpace(joint))
        if (PhysicsSpace* space = PhysicsSpace::fromSpace(s)) space->removeConstraint(joint);
    if (cpConstraintGetSpace(joint)) {
        zlog::error("ragdoll limb: a joint is still in a stepping space as its limb goes; the joint is kept");
    } else {
        cpConstraintFree(joint);
    }
    joint = nullptr;
}

}  // namespace

StiffLimb::~StiffLimb() {
    // This runs before ~RagdollLimbBase, so the joints are gone before the body they link is
    // freed.
    freeJoint(angleJoint_);
    freeJoint(pinJoint_);
}

RefPtr<StiffLimb> StiffLimb::initWithName(const std::string& name, float mass, float length, float width,
                                          RagdollLimb* parent, cpVect relPos, cpVect restDir, float stiffness,
                                          PhysicsSpace* space) {
    auto limb = makeRef<StiffLimb>();
    limb->RagdollLimbBase::initWithName(name);
    limb->length_ = length;

    cpBody* body = PhysicsBody::newBody(mass, cpMomentForBox(mass, length, width));
    limb->setBody(body);
    limb->setBodyDetails(body);
    cpShape* shape = PhysicsShape::newBox(body, length, width);
    limb->setShape(shape);
    limb->setShapeDetails(shape);
    cpShapeSetCollisionType(shape, kCollisionType);

    cpBody* parentBody = parent ? parent->body() : nullptr;
    if (!parentBody)
        zlog::error("ragdoll limb \"{}\": no limb with a body to hang from; it is placed at ({}, {}) on its own", name,
                    relPos.x, relPos.y);
    const cpVect p = parentBody ? cpBodyGetPosition(parentBody) : cpvzero;
    const cpVect r = parentBody ? cpBodyGetRotation(parentBody) : cpv(1, 0);
    // Example: parent at (100, 50) with rotation (1, 0), relPos (15, 0), restDir (0, 1), length 20
    // gives the centre (115, 60); with angle π/2 the near end is (115, 50), exactly the parent
    // anchor.
    PhysicsBody::setPosition(body, cpvadd(cpvadd(p, cpvrotate(relPos, r)), cpvmult(restDir, length / 2.0)));
    PhysicsBody::setAngle(body, std::atan2(restDir.y, restDir.x));
    GameRunner::addBodyLogging(space, body);
    GameRunner::addShapeLogging(space, shape);

    if (parentBody) {
        // Pinned at zero distance: a pivot holds the two anchors together (the physics library's pin
        // joint has no direction to push along while its anchors meet).
        limb->pinJoint_ = cpPivotJointNew2(parentBody, body, relPos, cpv(-length / 2.0, 0));
        GameRunner::addConstraintLogging(space, limb->pinJoint_);
        // With the limb lying along a unit restDir, springTorqueFor gets a = -restAngle, so d = 0
        // and the limb starts with no torque.
        const float restAngle = -ChipmunkHelper::angleFrom(r, restDir);
        limb->angleJoint_ = cpDampedRotarySpringNew(parentBody, body, restAngle, stiffness, kSpringDamping);
        cpDampedRotarySpringSetSpringTorqueFunc(limb->angleJoint_, &StiffLimb::springTorque);
        GameRunner::addConstraintLogging(space, limb->angleJoint_);
    }
    // Joining comes after the joints exist, so the ragdoll is told of a limb already attached in
    // the space.
    if (parent) limb->joinToLimb(parent);
    limb->setBehaviour(BleedingLimbBehaviour::initWithParent(limb.get(), kCubeRadius).get());
    return limb;
}

float StiffLimb::springTorqueFor(cpVect parentRot, cpVect limbRot, float restAngle, float stiffness) {
    const float a = ChipmunkHelper::angleFrom(parentRot, limbRot);
    // Example: d = 4 wraps to 4 - 2π ≈ -2.283; d = 7 first lands at ≈ -5.566, still out of range,
    // and the remainder below brings it to ≈ 0.717.
    float d = -a - restAngle;
    const float turn = 2.0f * float(M_PI);
    if (d > float(M_PI) || d < -float(M_PI)) {
        if (d > 0) d = d - turn * (std::trunc(d / turn) + 1);
        else d = d + turn * (1 - std::trunc(d / turn));
    }
    // Exactly a whole turn lands on the far end of the range again: it is no turn at all.
    if (d > float(M_PI) || d < -float(M_PI)) d = std::remainder(d, turn);
    if (!std::isfinite(d)) return 0;
    // The torque is linear in the wrapped error: stiffness 1000 at d ≈ -2.283 gives about -2283.
    return d * stiffness;
}

cpFloat StiffLimb::springTorque(cpConstraint* spring, cpFloat relativeAngle) {
    (void)relativeAngle;
    // The library's relative angle counts every turn the bodies made; the rotation vectors do not.
    cpBody* a = cpConstraintGetBodyA(spring);
    cpBody* b = cpConstraintGetBodyB(spring);
    // Rest angle and stiffness are read back from the spring each step, so changing them on the
    // spring takes effect.
    return springTorqueFor(cpBodyGetRotation(a), cpBodyGetRotation(b),
                           float(cpDampedRotarySpringGetRestAngle(spring)),
                           float(cpDampedRotarySpringGetStiffness(spring)));
}

cpVect StiffLimb::startPos() const {
    if (!body_) return cpvzero;
    // Example: centre (115, 60), rotation (0, 1), length 20 gives a start of (115, 50) and an end
    // of (115, 70).
    return cpvsub(cpBodyGetPosition(body_), cpvmult(cpBodyGetRotation(body_), length_ / 2.0));
}

cpVect StiffLimb::endPos() const {
    if (!body_) return cpvzero;
    return cpvadd(cpBodyGetPosition(body_), cpvmult(cpBodyGetRotation(body_), length_ / 2.0));
}

RagdollLimb* StiffLimb::findLimbRoot() {
    // The climb continues only through parents that are StiffLimbs; the first limb whose parent is
    // not one, or that has no parent, is the root.
    if (auto* parent = dynamic_cast<StiffLimb*>(parentLimb())) return parent->findLimbRoot();
    return this;
}

void StiffLimb::disconnect(PhysicsSpace* space) {
    // With no space there is nothing to leave; a joint in another space is not touched.
    if (!space) return;
    if (pinJoint_ && space->containsConstraint(pinJoint_)) GameRunner::removeConstraintLogging(space, pinJoint_);
    if (angleJoint_ && space->containsConstraint(angleJoint_)) GameRunner::removeConstraintLogging(space, angleJoint_);
}

void StiffLimb::removeFromSpace(PhysicsSpace* space) {
    // The joints leave first, so the space never holds a joint whose bodies it no longer contains.
    disconnect(space);
    RagdollLimbBase::removeFromSpace(space);
}
