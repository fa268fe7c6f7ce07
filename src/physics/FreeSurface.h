#pragma once
// A moving surface that can be pushed: a free chain or a rail wheel. Hinged platforms drive it with
// the creature's weight, landings, walking and rope pulls; followers read positions along it.
//
// Each push answers the change of surface velocity it caused, as a vector, (0, 0) when nothing
// changed. A negative maxDV means no bound on the change.
#include <chipmunk/chipmunk.h>

#include <optional>

#include "physics/PosAndRot.h"

class Edge;

class FreeSurface {
public:
    virtual ~FreeSurface() = default;
    // Surface speed, points per second (the sign gives the direction).
    virtual float chainSpeed() = 0;
    // Resistance to pushes.
    virtual float chainMoment() = 0;
    // The impulse J pushes along the edge's direction.
    virtual cpVect applyImpulse(cpVect J, Edge* edge, float maxDV) {
        (void)J, (void)edge, (void)maxDV;
        return cpvzero;
    }
    // The impulse J pushes along the surface's direction at a ring offset.
    virtual cpVect applyImpulse(cpVect J, float offset, float maxDV) {
        (void)J, (void)offset, (void)maxDV;
        return cpvzero;
    }
    // The impulse J at point A turns a gear of the radius round the centre.
    virtual cpVect applyImpulse(cpVect J, cpVect A, cpVect center, float gearRadius, bool multByRadius, float maxDV) {
        (void)J, (void)A, (void)center, (void)gearRadius, (void)multByRadius, (void)maxDV;
        return cpvzero;
    }
    // The impulse J at point A turns the surface's own wheel.
    virtual cpVect applyImpulse(cpVect J, cpVect A, bool multByRadius, float maxDV) {
        (void)J, (void)A, (void)multByRadius, (void)maxDV;
        return cpvzero;
    }
    // Position and rotation at a ring offset; none for surfaces without a ring.
    virtual std::optional<PosAndRot> posAndRotAtOffset(float offset) {
        (void)offset;
        return std::nullopt;
    }
};
