/*
 * Computes the convex hull of mass points by gift wrapping. polygonize drops null entries and
 * points that sit on top of an earlier one, then starts from the leftmost point. From the current
 * point it keeps taking the remaining point that onLeft ranks furthest to the left, and it stops
 * when the walk comes back to the start. onLeft is the only ordering the walk uses. pointsToString
 * formats the positions of any point list.
 */
#include "creature/Polygonize.h"

#include <algorithm>
#include <cstdio>

namespace {
// Squared length in float precision, so no square root is needed; both the duplicate test and
// onLeft compare these values directly.
float lengthSq(cpVect v) {
    const float x = float(v.x), y = float(v.y);
    return x * x + y * y;
}
}  // namespace

bool Polygonize::onLeft(cpVect a, cpVect b) {
    // The zero checks come before the cross product: a zero b always loses to a, so even when both
    // are zero the result is true.
    if (lengthSq(b) == 0) return true;
    if (lengthSq(a) == 0) return false;
    const float ax = float(a.x), ay = float(a.y), bx = float(b.x), by = float(b.y);
    // Example: a = (0,1) and b = (1,0) give cross = 1·1 − 0·0 = 1, so a counts as left of b.
    const float cross = ay * bx - ax * by;
    if (cross > 0) return true;
    // For collinear vectors, a wins only if it points the same way (dot ≥ 0) and is at least as
    // long as b. For example, a = (2,0) and b = (1,0) give true, while an opposite direction gives
    // false.
    if (cross == 0) return ax * bx + ay * by >= 0 && lengthSq(b) <= lengthSq(a);
    return false;
}

std::optional<Polygonize::Points> Polygonize::polygonize(const Points& points) {
    Points left;
    for (const auto& p : points)
        if (p) left.push_back(p);
    // Removes later points within 0.01 of an earlier one (0.0001 squared), so the earlier point is
    // the one kept.
    if (left.size() != 1) {
        for (size_t i = 0; i < left.size(); ++i) {
            const cpVect pi = left[i]->findPos();
            for (size_t j = i + 1; j < left.size();) {
                if (lengthSq(cpvsub(left[j]->findPos(), pi)) <= 0.0001f)
                    left.erase(left.begin() + ptrdiff_t(j));
                else
                    ++j;
            }
        }
    }
    // This is an empty list, not nullopt, so callers can tell too few points apart from a failed
    // walk.
    if (left.size() < 3) return Points{};

    // The strict < keeps the first of several equally leftmost points.
    VerletMassPoint* start = left[0].get();
    for (const auto& p : left)
        if (p->findPos().x < start->findPos().x) start = p.get();

    Points hull;
    VerletMassPoint* e = start;
    // Each step takes a point out of the remaining ones, so a walk that never comes back to the
    // start on degenerate input still ends.
    const size_t maxSteps = left.size() + 1;
    for (size_t step = 0; step < maxSteps; ++step) {
        hull.push_back(e);
        // The start stays among the candidates so the walk can choose it again and close the hull.
        if (e != start) {
            auto it = std::find_if(left.begin(), left.end(), [e](const auto& p) { return p.get() == e; });
            if (it != left.end()) left.erase(it);
        }
        if (left.empty()) break;
        // The seed candidate may be e itself. That gives onLeft a zero b, which always passes, so
        // the first other point replaces it.
        VerletMassPoint* m = left[0].get();
        const cpVect ep = e->findPos();
        for (const auto& q : left) {
            if (q.get() == e) continue;
            if (onLeft(cpvsub(q->findPos(), ep), cpvsub(m->findPos(), ep))) m = q.get();
        }
        e = m;
        // Returning to the start ends the walk without pushing the start a second time.
        if (e == start) break;
    }
    if (hull.size() < 2) return std::nullopt;
    return hull;
}

std::string Polygonize::pointsToString(const Points& points) {
    std::string out;
    // snprintf cuts off any text longer than the buffer rather than overflowing it.
    char buf[96];
    for (const auto& p : points) {
        if (!p) continue;
        const cpVect v = p->findPos();
        std::snprintf(buf, sizeof buf, "(%f, %f), ", v.x, v.y);
        out += buf;
    }
    return out;
}
