#pragma once
// A path that keeps its construct at one point, the rotation centre, and at most turns it: every
// waypoint query answers that point, with no velocity, no length and nothing to seek. Endless
// rotations, swings and piston rods derive from it and add the turning.
#include "physics/MovePath.h"

class FixedPointPath : public MovePath {
public:
    explicit FixedPointPath(cpVect center) : rotationCenter_(center) {}

    cpVect startPos() override { return rotationCenter_; }
    cpVect positionForIndex(int32_t) override { return rotationCenter_; }
    cpVect positionFromWaypoint(int32_t, float) override { return rotationCenter_; }
    cpVect currentVelocity() override { return cpvzero; }
    float currentSectionRelativePosition() override { return 0; }
    float calculateLength() override { return 0; }
    void setTimeOffsetTo(cpVect) override {}

    cpVect rotationCenter() const { return rotationCenter_; }

protected:
    cpVect rotationCenter_;
};
