#pragma once
// The path of a piston rod: the rod hangs at its rotation centre on a moving tick parent (a wheel)
// while its other end stays on a fixed straight axis. The rod's position is the carried centre (the
// tick parent places it); this path answers the angle that keeps the rod's far end on the axis,
// relative to the angle it had at birth, and the angular speed of that angle.
#include "physics/FixedPointPath.h"

class PhysConstruct;

class PistonPath : public FixedPointPath {
public:
    // The rotation centre, the axis start (null: the tick parent's position at birth) and end.
    PistonPath(cpVect center, RefPtr<VectorWrapper> axisStart, cpVect axisEnd);
    static RefPtr<PistonPath> initWithCenter(cpVect center, RefPtr<VectorWrapper> axisStart, cpVect axisEnd);

    // Sets up the axis and the rod from the construct's tick parent; registers no tuning events.
    void afterInitWithEntity(PhysConstructBase* construct) override;
    // The raw rod angle minus the offset angle.
    float nextRot(float dt, float offsetAngle);
    float nextRot(float dt) override;
    float currentAngle() override { return previousAngle_; }

    cpVect nextPos(float) override { return rotationCenter_; }
    cpVect currentPos() override { return rotationCenter_; }
    void setOffset(cpVect offset, cpVect rotation) override;

    VectorWrapper* axisStartVW() const { return axisStartVW_.get(); }
    cpVect pistonAxisStartPoint() const { return pistonAxisStartPoint_; }
    cpVect pistonEndPoint() const { return pistonEndPoint_; }
    cpVect pistonAxis() const { return pistonAxis_; }
    float pistonLength() const { return pistonLength_; }
    PhysConstruct* parentConstruct() const { return parentConstruct_.get(); }
    cpVect offsetFromParent() const { return offsetFromParent_; }
    float initialAngle() const { return initialAngle_; }
    float previousAngle() const { return previousAngle_; }

private:
    RefPtr<VectorWrapper> axisStartVW_;
    cpVect pistonAxisStartPoint_ = cpvzero;
    cpVect pistonEndPoint_;
    cpVect pistonAxis_ = cpv(1, 0);
    float pistonLength_ = 0;
    WeakRef<PhysConstruct> parentConstruct_;
    cpVect offsetFromParent_ = cpvzero;
    cpVect pistoAxisRefPoint1_ = cpvzero;
    cpVect pistoAxisRefPoint2_ = cpvzero;
    float initialAngle_ = 0;
    float previousAngle_ = 0;
    bool warnedOutOfReach_ = false;
};
