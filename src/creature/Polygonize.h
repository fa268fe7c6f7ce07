#pragma once
// The convex hull of a set of mass points, by gift wrapping from the leftmost point.
#include <chipmunk/chipmunk.h>

#include <optional>
#include <string>
#include <vector>

#include "creature/VerletMassPoint.h"

class Polygonize {
public:
    Polygonize() = delete;
    using Points = std::vector<RefPtr<VerletMassPoint>>;

    // The hull's points from the leftmost (first found on ties). Points within 0.0001 (squared)
    // of an earlier one are left out; fewer than 3 distinct points give an empty list; a walk
    // that gives fewer than 2 points gives none.
    static std::optional<Points> polygonize(const Points& points);
    // Whether a lies to the left of b (seen from their common origin); of two collinear points in
    // the same direction the farther one counts as left. A zero b is always passed, a zero a never.
    static bool onLeft(cpVect a, cpVect b);
    // "(x, y), " for each point, for diagnostics.
    static std::string pointsToString(const Points& points);
};
