#pragma once
// Constraints of the position-based rope kit, each between a start and an end point. A tick moves
// the two points by weights from their masses (the lighter moves more; a point of mass 0 is never
// moved): keep a length (pushing, pulling or both), keep a length on one side of a control point
// (flipping the segment back when the points cross over), or keep a direction.
// Constraints do not keep their points: the owner keeps them alive as long as the constraints.
#include <chipmunk/chipmunk.h>

#include "creature/VerletMassPoint.h"
#include "platform/Ref.h"

class VerletConstraint : public Ref {
public:
    static RefPtr<VerletConstraint> initWithStartPoint(VerletMassPoint* mp1, VerletMassPoint* mp2);

    // When enabled, corrects the points with their weights.
    virtual void tick(float dt);
    // The correction itself; the base does nothing.
    virtual void tickCallback(float dt, float startWeightMultiplier, float endWeightMultiplier);

    // The weights (start, end) with which a constraint moves the two points.
    static void weightsOf(VerletMassPoint* mp1, VerletMassPoint* mp2, float& ws, float& we);

    VerletMassPoint* mp1() const { return mp1_.get(); }
    void setMp1(VerletMassPoint* p) { mp1_ = p; }
    VerletMassPoint* mp2() const { return mp2_.get(); }
    void setMp2(VerletMassPoint* p) { mp2_ = p; }
    bool enabled() const { return enabled_; }
    void setEnabled(bool e) { enabled_ = e; }

protected:
    void setPoints(VerletMassPoint* mp1, VerletMassPoint* mp2);

    WeakRef<VerletMassPoint> mp1_;
    WeakRef<VerletMassPoint> mp2_;
    bool enabled_ = true;
};

class VerletLengthConstraint : public VerletConstraint {
public:
    static RefPtr<VerletLengthConstraint> initWithStartPoint(VerletMassPoint* mp1, VerletMassPoint* mp2,
                                                             float restLength, bool doPush, bool doPull);
    void tickCallback(float dt, float startWeightMultiplier, float endWeightMultiplier) override;

    float restLength() const { return restLength_; }
    void setRestLength(float l) { restLength_ = l; }
    bool doPush() const { return doPush_; }
    void setDoPush(bool p) { doPush_ = p; }
    bool doPull() const { return doPull_; }
    void setDoPull(bool p) { doPull_ = p; }
    float stiffness() const { return stiffness_; }
    void setStiffness(float s) { stiffness_ = s; }

protected:
    float restLength_ = 0;
    bool doPush_ = false;
    bool doPull_ = false;
    float stiffness_ = 1;
};

// A length constraint that also keeps the end point on the side of the control point it started on.
class VerletDirectedLengthConstraint : public VerletLengthConstraint {
public:
    static RefPtr<VerletDirectedLengthConstraint> initWithStartPoint(VerletMassPoint* mp1, VerletMassPoint* mp2,
                                                                     float restLength, bool doPull,
                                                                     VerletMassPoint* controlPoint);
    // As the length constraint while the winding holds; once the points have crossed to the other
    // side of the control point, flips the segment back (enabled or not).
    void tick(float dt) override;
    bool currentlyClockwise();

    VerletMassPoint* controlPoint() const { return controlPoint_.get(); }
    void setControlPoint(VerletMassPoint* p) { controlPoint_ = p; }
    bool clockwise() const { return clockwise_; }
    void setClockwise(bool c) { clockwise_ = c; }

private:
    RefPtr<VerletMassPoint> controlPoint_;
    bool clockwise_ = false;
};

// Turns the segment about the two points' centre of mass towards a rest direction.
class VerletAngleConstraint : public VerletConstraint {
public:
    static RefPtr<VerletAngleConstraint> initWithStartPoint(VerletMassPoint* mp1, VerletMassPoint* mp2,
                                                            float restAngle);
    void tickCallback(float dt, float startWeightMultiplier, float endWeightMultiplier) override;

    cpVect restAngle() const { return restAngle_; }
    void setRestAngle(cpVect a) { restAngle_ = a; }
    float stiffness() const { return stiffness_; }
    void setStiffness(float s) { stiffness_ = s; }

private:
    cpVect restAngle_ = cpv(1, 0);
    float stiffness_ = 1;
};
