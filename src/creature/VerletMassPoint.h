#pragma once
// Points of the position-based rope kit. A mass point moves by the force gathered since its last
// tick (a first-order step: the force moves it directly) and keeps no velocity between ticks.
// Kinds: a static point that never moves, a static point that follows another point, and points
// bound to a physics body (at its centre or at an offset), which constraints never move.
#include <chipmunk/chipmunk.h>

#include "platform/Ref.h"

class VerletMassPoint : public Ref {
public:
    static RefPtr<VerletMassPoint> initWithMass(float mass, cpVect at);

    virtual void tick(float dt);
    virtual void applyForce(cpVect force);
    virtual cpVect findPos() { return pos(); }
    virtual cpVect pos() { return pos_; }
    virtual void setPos(cpVect p) { pos_ = p; }
    virtual cpVect prevPos() { return prevPos_; }
    virtual void setPrevPos(cpVect p) { prevPos_ = p; }
    virtual float mass() { return mass_; }
    virtual void setMass(float m) { mass_ = m; }
    // The outward unit normal at this point of a ring of points, from its two neighbours.
    virtual cpVect normal();
    cpVect v() { return pos(); }

    void recordNeighbours(VerletMassPoint* previous, VerletMassPoint* next, bool clocwiseOrder);

    cpVect accumulatedForce() const { return accumulatedForce_; }
    void setAccumulatedForce(cpVect f) { accumulatedForce_ = f; }
    VerletMassPoint* previousMP() const { return previousMP_.get(); }
    void setPreviousMP(VerletMassPoint* p) { previousMP_ = p; }
    VerletMassPoint* nextMP() const { return nextMP_.get(); }
    void setNextMP(VerletMassPoint* p) { nextMP_ = p; }
    bool isClocwise() const { return isClocwise_; }
    void setIsClocwise(bool c) { isClocwise_ = c; }

protected:
    float mass_ = 0;
    cpVect pos_ = cpvzero;
    cpVect prevPos_ = cpvzero;
    cpVect accumulatedForce_ = cpvzero;
    WeakRef<VerletMassPoint> previousMP_;
    WeakRef<VerletMassPoint> nextMP_;
    bool isClocwise_ = false;
};

// A point of mass 0 that stays where it is put.
class VerletStaticMassPoint : public VerletMassPoint {
public:
    static RefPtr<VerletStaticMassPoint> initWithAt(cpVect at);
    void tick(float) override {}
    void applyForce(cpVect) override {}
};

// A static point that stands wherever the followed point is.
class VerletMassPointFollowingStaticMP : public VerletStaticMassPoint {
public:
    static RefPtr<VerletMassPointFollowingStaticMP> initWithFollowed(VerletMassPoint* followed);
    cpVect findPos() override;
    cpVect pos() override;
    cpVect normal() override;

    VerletMassPoint* followed() const { return followed_.get(); }
    void setFollowed(VerletMassPoint* p) { followed_ = p; }

private:
    WeakRef<VerletMassPoint> followed_;
};

// A point at a physics body's centre. Its mass reads 0 and it cannot be moved or given a mass:
// the body moves it.
class VerletBodyWrapper : public VerletMassPoint {
public:
    static RefPtr<VerletBodyWrapper> initWithBody(cpBody* body);
    void tick(float dt) override;
    cpVect pos() override;
    void setPos(cpVect) override {}
    void setPrevPos(cpVect) override {}
    float mass() override { return 0; }
    void setMass(float) override {}

    cpBody* body() const { return body_; }
    void setBody(cpBody* b) { body_ = b; }

protected:
    cpBody* body_ = nullptr;
};

// A point at an offset from a body's centre, turned with the body unless told otherwise.
class OffsettedVerletBodyWrapper : public VerletBodyWrapper {
public:
    static RefPtr<OffsettedVerletBodyWrapper> initWithBody(cpBody* body, cpVect offset);
    cpVect pos() override;
    cpVect prevPos() override { return pos(); }

    cpVect offset() const { return offset_; }
    void setOffset(cpVect o) { offset_ = o; }
    bool affectedByRotation() const { return affectedByRotation_; }
    void setAffectedByRotation(bool a) { affectedByRotation_ = a; }

private:
    cpVect offset_ = cpvzero;
    bool affectedByRotation_ = true;
};
