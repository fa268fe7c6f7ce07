#pragma once
// A plain polyline that answers the point and direction at a distance along it, wrapping past its
// end to its start. It reads the caller's points without keeping a copy: they must outlive it.
#include <chipmunk/chipmunk.h>

#include <cstdint>

#include "physics/PosAndRot.h"
#include "platform/Ref.h"

class SimplePath : public Ref {
public:
    SimplePath(const cpVect* points, int32_t nPoints);
    static RefPtr<SimplePath> initWithPoints(const cpVect* points, int32_t nPoints);

    // The point at that distance and the direction of its segment; at a segment boundary, the end of
    // the earlier segment. Distances past the end wrap around the total length (an exact multiple of
    // it is the end of the last segment), negative ones count from the end; a path of no length
    // answers its first point.
    PosAndRot pointWithDistance(float distance) const;

    const cpVect* points() const { return points_; }
    int32_t nPoints() const { return nPoints_; }
    float length() const { return length_; }

private:
    const cpVect* points_;
    int32_t nPoints_;
    float length_ = 0;
};
