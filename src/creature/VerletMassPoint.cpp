/*
 * Implements the rope kit's points. A free mass point turns its accumulated force into a position
 * step each tick and keeps no velocity. Its normal comes from the previous and next neighbours
 * recorded for it. The static, following and body-wrapper variants get their position from a
 * stored value, another point or a physics body.
 */
#include "creature/VerletMassPoint.h"

RefPtr<VerletMassPoint> VerletMassPoint::initWithMass(float mass, cpVect at) {
    auto p = makeRef<VerletMassPoint>();
    p->mass_ = mass;
    p->pos_ = at;
    p->prevPos_ = at;
    return p;
}

void VerletMassPoint::tick(float dt) {
    const cpVect f = accumulatedForce_;
    const float m = mass();
    // The step is force × dt / mass. Example: f = (10,0), m = 2, dt = 0.1 gives 0.5 along x.
    // Near-zero masses and tiny forces are skipped.
    if (m > 0.0001f && cpvlengthsq(f) > 0.0001) setPos(cpvadd(pos(), cpvmult(f, dt / double(m))));
    // The inertia step carries no motion over: the previous position catches up.
    setPrevPos(pos());
    // Forces last one tick, so they must be applied again before every tick.
    accumulatedForce_ = cpvzero;
}

void VerletMassPoint::applyForce(cpVect force) { accumulatedForce_ = cpvadd(accumulatedForce_, force); }

void VerletMassPoint::recordNeighbours(VerletMassPoint* previous, VerletMassPoint* next, bool clocwiseOrder) {
    previousMP_ = previous;
    nextMP_ = next;
    isClocwise_ = clocwiseOrder;
}

cpVect VerletMassPoint::normal() {
    const cpVect here = pos();
    VerletMassPoint* prev = previousMP_.get();
    VerletMassPoint* next = nextMP_.get();
    // A missing neighbour counts as standing on this point.
    const cpVect a = cpvsub(here, prev ? prev->pos() : here);
    const cpVect b = cpvsub(next ? next->pos() : here, here);
    // Sums the two edge vectors and turns the sum a quarter to the left.
    const cpVect n = cpvnormalize(cpv(-(a.y + b.y), a.x + b.x));
    const float side = float(b.y) * float(n.x) - float(b.x) * float(n.y);
    // Example: neighbours (0,0) and (2,0) around (1,0) give n = (0,1) and side = -1, so (0,-1) is
    // returned. Only a positive side with counter-clockwise order keeps n.
    return side > 0 && !isClocwise_ ? n : cpvneg(n);
}

RefPtr<VerletStaticMassPoint> VerletStaticMassPoint::initWithAt(cpVect at) {
    auto p = makeRef<VerletStaticMassPoint>();
    p->pos_ = at;
    p->prevPos_ = at;
    return p;
}

RefPtr<VerletMassPointFollowingStaticMP> VerletMassPointFollowingStaticMP::initWithFollowed(VerletMassPoint* followed) {
    auto p = makeRef<VerletMassPointFollowingStaticMP>();
    p->followed_ = followed;
    if (followed) p->pos_ = p->prevPos_ = followed->pos();
    return p;
}

cpVect VerletMassPointFollowingStaticMP::findPos() {
    VerletMassPoint* f = followed_.get();
    // Once the followed point is gone, the fallback is the position copied at creation.
    return f ? f->findPos() : pos_;
}

cpVect VerletMassPointFollowingStaticMP::pos() {
    VerletMassPoint* f = followed_.get();
    return f ? f->pos() : pos_;
}

cpVect VerletMassPointFollowingStaticMP::normal() {
    VerletMassPoint* f = followed_.get();
    return f ? f->normal() : VerletStaticMassPoint::normal();
}

RefPtr<VerletBodyWrapper> VerletBodyWrapper::initWithBody(cpBody* body) {
    auto p = makeRef<VerletBodyWrapper>();
    p->body_ = body;
    return p;
}

// Only syncs prevPos, so the body's motion never turns into Verlet inertia.
void VerletBodyWrapper::tick(float) { setPrevPos(pos()); }

cpVect VerletBodyWrapper::pos() { return body_ ? cpBodyGetPosition(body_) : cpvzero; }

RefPtr<OffsettedVerletBodyWrapper> OffsettedVerletBodyWrapper::initWithBody(cpBody* body, cpVect offset) {
    auto p = makeRef<OffsettedVerletBodyWrapper>();
    p->body_ = body;
    p->offset_ = offset;
    return p;
}

cpVect OffsettedVerletBodyWrapper::pos() {
    if (!body_) return offset_;
    const cpVect centre = cpBodyGetPosition(body_);
    // With no body, the offset is returned as an absolute position. The offset is turned with the
    // body only when affectedByRotation_ is set.
    return cpvadd(centre, affectedByRotation_ ? cpvrotate(offset_, cpBodyGetRotation(body_)) : offset_);
}
