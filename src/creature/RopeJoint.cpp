/*
 * Builds a constraint class record by copying the library's slide-joint record and swapping in two
 * solver steps. make creates a normal slide joint and points it at that record, and isRopeJoint
 * checks for that pointer. The accessors read and write the slide-joint fields directly. The
 * impulse step uses a chain-aware formula when body B's owner is a construct on a chain with a
 * usable direction. Otherwise it falls back to the library's step.
 */
#include "creature/RopeJoint.h"

#include <cmath>

#include "core/GameRunner.h"
#include "physics/ChipmunkPrivate.h"
#include "physics/CollisionHandler.h"
#include "physics/FreeSurface.h"
#include "physics/PhysConstruct.h"

namespace RopeJoint {
namespace {

// The library's own slide-joint class record, read once from a joint it makes.
const cpConstraintClass* libraryClass() {
    // Built once through a temporary joint that is freed right away. Only the class pointer is
    // kept, and that record is shared by every library slide joint.
    static const cpConstraintClass* klass = [] {
        cpBody* a = cpBodyNew(1, 1);
        cpBody* b = cpBodyNew(1, 1);
        cpConstraint* j = cpSlideJointNew(a, b, cpvzero, cpvzero, 10, 20);
        const cpConstraintClass* k = j->klass;
        cpConstraintFree(j);
        cpBodyFree(a);
        cpBodyFree(b);
        return k;
    }();
    return klass;
}

const cpConstraintClass* ropeClass() {
    // The copy keeps every other entry of the library record, for example the impulse query.
    static const cpConstraintClass klass = [] {
        cpConstraintClass k = *libraryClass();
        k.preStep = ropeJointPreStep;
        k.applyImpulse = ropeJointApplyImpulse;
        return k;
    }();
    return &klass;
}

// These casts hold because make always creates the joint with cpSlideJointNew.
cpSlideJoint* slide(cpConstraint* j) { return reinterpret_cast<cpSlideJoint*>(j); }
const cpSlideJoint* slide(const cpConstraint* j) { return reinterpret_cast<const cpSlideJoint*>(j); }

// Velocity of the body point at offset r: v + perp(r)·w.
cpVect velocityAt(const cpBody* body, cpVect r) { return cpvadd(body->v, cpvmult(cpvperp(r), body->w)); }

// Applies equal and opposite impulses: A receives −j and B receives +j, each scaled by its inverse
// mass and inverse inertia.
void applyImpulses(cpBody* a, cpBody* b, cpVect r1, cpVect r2, cpVect j) {
    a->v = cpvadd(a->v, cpvmult(j, -a->m_inv));
    a->w += a->i_inv * cpvcross(r1, cpvneg(j));
    b->v = cpvadd(b->v, cpvmult(j, b->m_inv));
    b->w += b->i_inv * cpvcross(r2, j);
}

}  // namespace

cpConstraint* make(cpBody* a, cpBody* b, cpVect anchorA, cpVect anchorB, cpFloat min, cpFloat max) {
    cpConstraint* j = cpSlideJointNew(a, b, anchorA, anchorB, min, max);
    j->klass = ropeClass();
    return j;
}

bool isRopeJoint(const cpConstraint* joint) { return joint && joint->klass == ropeClass(); }
cpFloat min(const cpConstraint* joint) { return slide(joint)->min; }
cpFloat max(const cpConstraint* joint) { return slide(joint)->max; }
cpVect anchorA(const cpConstraint* joint) { return slide(joint)->anchorA; }
cpVect anchorB(const cpConstraint* joint) { return slide(joint)->anchorB; }
cpFloat impulse(const cpConstraint* joint) { return std::fabs(slide(joint)->jnAcc); }

void wakeBodies(cpConstraint* joint) {
    if (!joint) return;
    cpBodyActivate(cpConstraintGetBodyA(joint));
    cpBodyActivate(cpConstraintGetBodyB(joint));
}

void setMax(cpConstraint* joint, cpFloat max) {
    // Wakes the bodies before the change so sleeping bodies react to the new limit.
    wakeBodies(joint);
    slide(joint)->max = max;
}

void setAnchorB(cpConstraint* joint, cpVect anchor) {
    wakeBodies(joint);
    slide(joint)->anchorB = anchor;
}

void ropeJointPreStep(cpConstraint* joint, cpFloat dt) {
    GameRunner::logConstraint(joint);
    libraryClass()->preStep(joint, dt);
}

void ropeJointApplyImpulse(cpConstraint* joint, cpFloat dt) {
    GameRunner::logConstraint(joint);
    cpSlideJoint* s = slide(joint);
    const cpVect n = s->n;
    // With a zero normal there is no direction to push along, so no impulse is applied.
    if (n.x == 0 && n.y == 0) return;
    cpBody* a = joint->a;
    cpBody* b = joint->b;
    auto* construct = dynamic_cast<PhysConstruct*>(bodyOwner(b));
    FreeSurface* chain = construct ? construct->connectedChain() : nullptr;
    cpVect d = cpvzero;
    if (chain) d = construct->chainDirAt(cpBodyLocalToWorld(b, s->anchorB));
    const double dLength = cpvlength(d);
    // Without a chain, or with no chain direction to pull along, the library's own step.
    if (!chain || !(dLength > 0) || !std::isfinite(dLength)) {
        libraryClass()->applyImpulse(joint, dt);
        return;
    }
    const cpVect r1 = s->r1, r2 = s->r2;
    const float m = construct->chainMomentMultiplierAt(cpBodyLocalToWorld(b, s->anchorB));
    const cpVect va = velocityAt(a, r1);
    cpVect vb = velocityAt(b, r2);
    // Unless the construct uses its real speed, B is treated as moving along −d at m times the
    // chain speed.
    if (!construct->useRealSpeed()) vb = cpvmult(d, -static_cast<double>(m * chain->chainSpeed()));
    const double e = s->bias - cpvdot(n, cpvsub(vb, va));
    const double rn = cpvcross(r1, n);
    const float chainMassInv = 1.0f / (m * chain->chainMoment());
    // For a unit n, across and along are the sine and cosine parts of the angle to d. Example: n =
    // (1,0) and d = (0,2) give across 1 and along 0, which is the library's effective mass alone.
    const double across = std::fabs(cpvcross(n, d)) / dLength;
    const double along = std::fabs(cpvdot(n, d)) / dLength;
    // The along-chain part puts the chain's inverse mass in place of body B's, so the chain takes
    // that share of the pull.
    const double jn = across * s->nMass * e + along * e / (chainMassInv + a->m_inv + a->i_inv * rn * rn);

    const double jnMax = joint->maxForce * dt;
    const double jnOld = s->jnAcc;
    // Clamps the accumulated impulse to [−jnMax, 0], so the rope only ever pulls. Example: jnMax
    // 10, old −8 and jn −5 clamp to −10, and only −2 is applied.
    s->jnAcc = cpfclamp(jnOld + jn, -jnMax, 0.0);
    applyImpulses(a, b, r1, r2, cpvmult(n, s->jnAcc - jnOld));
}

}  // namespace RopeJoint
