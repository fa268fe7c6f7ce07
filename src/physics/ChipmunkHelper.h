#pragma once
// 2D vector geometry shared by paths, pistons, chains, surfaces, the creature, enemies and effects.
// Where a result is computed in 32-bit floats, that is deliberate: it keeps the numbers the level
// geometry was tuned with.
#include <chipmunk/chipmunk.h>

#include <optional>
#include <string_view>
#include <vector>

class ChipmunkHelper {
public:
    // Every shape attached to the body, in the physics library's order.
    static std::vector<cpShape*> shapesOfBody(cpBody* body);
    // "(x, y)" -> point; parentheses are dropped and the text is split at the first ", ".
    // A text without the separator reads as (x, 0).
    static cpVect vectorForString(std::string_view text);
    // Signed angle in radians from a to b; 0 when either vector is (nearly) zero.
    static float angleFrom(cpVect a, cpVect b);
    // Vector from the nearest point of the infinite line a-b to p (p - a for a zero line).
    static cpVect normalDisplacementOf(cpVect p, cpVect lineStart, cpVect lineEnd);
    // Vector from the nearest point of the segment a-b to p.
    static cpVect shortestDisplacementTo(cpVect p, cpVect segmentFrom, cpVect segmentTo);
    // Resamples a polyline of n points into m points spaced by equal arc lengths; the first and last
    // points are kept.
    static void changePrecisionOfCurve(const cpVect* points, int n, cpVect* result, int m);
    // Crossing point of segments a-b and c-d (ends included), none when parallel or apart.
    static std::optional<cpVect> intersectionPointL1Start(cpVect a, cpVect b, cpVect c, cpVect d);
    // Crossing point of the lines p + t d1 and q + u d2, none when parallel.
    static std::optional<cpVect> intersectionPointOfLinesP1(cpVect p, cpVect q, cpVect d1, cpVect d2);
    // v reflected across the line through the origin along the axis (v for a zero axis).
    static cpVect mirrorVect(cpVect v, cpVect axis);
    // The linear function that is a at c and b at d, evaluated at e (not clamped).
    static float interpolateFrom(float a, float b, float c, float d, float e);
    // a + (b - a) s, not clamped.
    static float interpolateFrom(float a, float b, float s);
};
