#pragma once
// A rope of mass points joined by length constraints, from a given start point to an end position.
#include <chipmunk/chipmunk.h>

#include <vector>

#include "creature/VerletConstraint.h"
#include "creature/VerletMassPoint.h"
#include "platform/Ref.h"

class SimpleVerletRope : public Ref {
public:
    // n joints make n + 1 new points of mass 1 evenly spaced from the start to the end, each held
    // to the one before at its spacing. With the flag, one more constraint pulls the last point
    // towards the start once they are further apart than half the start-to-end distance.
    static RefPtr<SimpleVerletRope> initFrom(VerletMassPoint* start, cpVect end, int nJoints,
                                             bool useTotalLenghConstraint);
    // Ticks the points, then the constraints k times over.
    void tick(float dt, int nIterations);

    const std::vector<RefPtr<VerletMassPoint>>& massPoints() const { return massPoints_; }
    void setMassPoints(std::vector<RefPtr<VerletMassPoint>> p) { massPoints_ = std::move(p); }
    const std::vector<RefPtr<VerletConstraint>>& constraints() const { return constraints_; }
    void setConstraints(std::vector<RefPtr<VerletConstraint>> c) { constraints_ = std::move(c); }

private:
    std::vector<RefPtr<VerletMassPoint>> massPoints_;
    std::vector<RefPtr<VerletConstraint>> constraints_;
};
