/*
 * Implements the constraint ticks. The base tick checks that the constraint is enabled and that
 * both weak points still exist, derives mass weights, and hands them to tickCallback. The length,
 * directed and angle subclasses each move the points by those weights.
 */
#include "creature/VerletConstraint.h"

#include <cmath>

#include "physics/ChipmunkHelper.h"

RefPtr<VerletConstraint> VerletConstraint::initWithStartPoint(VerletMassPoint* mp1, VerletMassPoint* mp2) {
    auto c = makeRef<VerletConstraint>();
    c->setPoints(mp1, mp2);
    return c;
}

void VerletConstraint::setPoints(VerletMassPoint* mp1, VerletMassPoint* mp2) {
    mp1_ = mp1;
    mp2_ = mp2;
    enabled_ = true;
}

void VerletConstraint::weightsOf(VerletMassPoint* mp1, VerletMassPoint* mp2, float& ws, float& we) {
    // A missing point counts as mass 0. Example: m1 = 1 and m2 = 3 give ws = 0.75 and we = 0.25,
    // so the lighter start moves three times as far. When only one point has mass, that point
    // takes the whole correction (weight 1). With no mass on either side, neither point moves.
    const float m1 = mp1 ? mp1->mass() : 0, m2 = mp2 ? mp2->mass() : 0;
    ws = we = 0;
    if (m1 > 0 && m2 > 0) {
        ws = m2 / (m1 + m2);
        we = m1 / (m1 + m2);
    } else if (m1 > 0) {
        ws = 1;
    } else if (m2 > 0) {
        we = 1;
    }
}

void VerletConstraint::tick(float dt) {
    // Skips disabled constraints and points whose weak references have lapsed.
    if (!enabled_ || !mp1() || !mp2()) return;
    float ws, we;
    weightsOf(mp1(), mp2(), ws, we);
    tickCallback(dt, ws, we);
}

void VerletConstraint::tickCallback(float, float, float) {}

RefPtr<VerletLengthConstraint> VerletLengthConstraint::initWithStartPoint(VerletMassPoint* mp1, VerletMassPoint* mp2,
                                                                          float restLength, bool doPush, bool doPull) {
    auto c = makeRef<VerletLengthConstraint>();
    c->setPoints(mp1, mp2);
    c->restLength_ = restLength;
    c->doPush_ = doPush;
    c->doPull_ = doPull;
    c->stiffness_ = 1;
    return c;
}

void VerletLengthConstraint::tickCallback(float, float ws, float we) {
    VerletMassPoint *a = mp1(), *b = mp2();
    if (!a || !b) return;
    const cpVect p1 = a->pos(), p2 = b->pos();
    cpVect d = cpvsub(p2, p1);
    float m = float(cpvlength(d));
    // Coincident points are treated as length 1 along +x, which avoids dividing by zero.
    if (m == 0) {
        // Coincident points are pushed apart along x.
        m = 1;
        d = cpv(1, 0);
    }
    const float r = restLength_;
    // Only shortness is corrected when pushing, and only excess when pulling; at exactly the rest
    // length nothing moves.
    if (!((r > m && doPush_) || (r < m && doPull_))) return;
    // Example: p1 = (0,0), p2 = (2,0), r = 3 with equal weights gives c = (1,0), so a moves to
    // (-0.5,0) and b to (2.5,0), exactly 3 apart.
    const cpVect c = cpvmult(d, double(r - m) / double(m));
    a->setPos(cpvsub(p1, cpvmult(c, stiffness_ * ws)));
    b->setPos(cpvadd(p2, cpvmult(c, stiffness_ * we)));
}

RefPtr<VerletDirectedLengthConstraint> VerletDirectedLengthConstraint::initWithStartPoint(
    VerletMassPoint* mp1, VerletMassPoint* mp2, float restLength, bool doPull, VerletMassPoint* controlPoint) {
    auto c = makeRef<VerletDirectedLengthConstraint>();
    c->setPoints(mp1, mp2);
    c->restLength_ = restLength;
    c->doPush_ = true;
    c->doPull_ = doPull;
    c->stiffness_ = 1;
    c->controlPoint_ = controlPoint;
    // Whatever winding exists at creation is the one the constraint defends afterwards.
    c->clockwise_ = c->currentlyClockwise();
    return c;
}

bool VerletDirectedLengthConstraint::currentlyClockwise() {
    VerletMassPoint *p1 = mp1(), *p2 = mp2(), *ctl = controlPoint_.get();
    // Without all three points, the stored winding is returned, so tick sees no crossing.
    if (!p1 || !p2 || !ctl) return clockwise_;
    const cpVect c = ctl->pos();
    const cpVect a = cpvsub(p1->pos(), c), b = cpvsub(p2->pos(), c);
    return float(a.x) * float(b.y) - float(a.y) * float(b.x) < 0;
}

void VerletDirectedLengthConstraint::tick(float dt) {
    // Only the unchanged-winding path goes through the base tick and its enabled check.
    if (currentlyClockwise() == clockwise_) {
        VerletConstraint::tick(dt);
        return;
    }
    VerletMassPoint *a = mp1(), *b = mp2();
    if (!a || !b) return;
    const cpVect p1 = a->pos(), p2 = b->pos();
    const cpVect d = cpvsub(p2, p1);
    const float len = float(cpvlength(d));
    if (len == 0) return;  // crossed exactly onto the start point: no direction to flip along
    const float r = restLength_;
    // Moves the points to the rest length pointing the opposite way. Example: p1 = (0,0), p2 =
    // (2,0), r = 3, equal weights give c = (-5,0), so a goes to (2.5,0) and b to (-0.5,0): b - a =
    // (-3,0).
    const cpVect c = cpvmult(d, double((-r - len) / len));
    float ws, we;
    weightsOf(a, b, ws, we);
    a->setPos(cpvsub(p1, cpvmult(c, ws * stiffness_)));
    b->setPos(cpvadd(p2, cpvmult(c, we * stiffness_)));
}

RefPtr<VerletAngleConstraint> VerletAngleConstraint::initWithStartPoint(VerletMassPoint* mp1, VerletMassPoint* mp2,
                                                                        float restAngle) {
    auto c = makeRef<VerletAngleConstraint>();
    c->setPoints(mp1, mp2);
    // The rest angle is kept as a unit direction vector.
    c->restAngle_ = cpv(std::cos(restAngle), std::sin(restAngle));
    c->stiffness_ = 1;
    return c;
}

void VerletAngleConstraint::tickCallback(float, float ws, float) {
    VerletMassPoint *a = mp1(), *b = mp2();
    if (!a || !b) return;
    const cpVect p1 = a->pos(), p2 = b->pos();
    const cpVect d = cpvsub(p2, p1);
    if (cpvlength(d) <= 0.001) return;
    const float phi = -ChipmunkHelper::angleFrom(restAngle_, d) * stiffness_;
    // With ws = m2/(m1+m2), the pivot is the centre of mass. If only the start has mass, ws = 1
    // and the pivot is the massless end, so the end stays put.
    const cpVect pivot = cpvadd(p1, cpvmult(d, ws));
    const cpVect rot = cpvforangle(phi);
    for (VerletMassPoint* p : {a, b}) {
        const cpVect q = p == a ? p1 : p2;
        // A point already at the pivot is left alone.
        if (cpvdistsq(q, pivot) > 0.0001) p->setPos(cpvadd(pivot, cpvrotate(cpvsub(q, pivot), rot)));
    }
}
