/*
 * Builds a chain of evenly spaced mass points from an existing start point toward an end position.
 * Each tick moves every point once, then relaxes all constraints the given number of times; more
 * passes keep the lengths closer to their targets.
 */
#include "creature/SimpleVerletRope.h"

RefPtr<SimpleVerletRope> SimpleVerletRope::initFrom(VerletMassPoint* start, cpVect end, int nJoints,
                                                    bool useTotalLenghConstraint) {
    auto rope = makeRef<SimpleVerletRope>();
    // A null start gives a rope with no points.
    if (!start) return rope;
    rope->massPoints_.push_back(start);
    if (nJoints < 0) return rope;  // no segments: the rope is its start point
    const cpVect d = cpvsub(end, start->pos());
    const float total = float(cpvlength(d));
    // Example: start (0,0), end (30,0) and 2 joints give step (10,0), so l = 10 and new points at
    // 10, 20 and 30.
    const cpVect step = cpvmult(d, double(1.0f / float(nJoints + 1)));
    const float l = float(cpvlength(step));
    VerletMassPoint* prev = start;
    for (int i = 0; i <= nJoints; ++i) {
        RefPtr<VerletMassPoint> p = VerletMassPoint::initWithMass(1, cpvadd(prev->pos(), step));
        rope->constraints_.push_back(VerletLengthConstraint::initWithStartPoint(prev, p.get(), l, true, true));
        rope->massPoints_.push_back(p);
        prev = p.get();
    }
    if (useTotalLenghConstraint)
        rope->constraints_.push_back(VerletLengthConstraint::initWithStartPoint(start, prev, total * 0.5f, false, true));
    return rope;
}

void SimpleVerletRope::tick(float dt, int nIterations) {
    for (auto& p : massPoints_) p->tick(dt);
    for (int k = 0; k < nIterations; ++k)
        for (auto& c : constraints_) c->tick(dt);
}
