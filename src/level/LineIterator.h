#pragma once
// Geometry of level lines (drawn lines, fill lines, map lines, ropes): free-standing edges,
// polyline segments with their normals, smooth-line points, and the polyline operations.
#include <chipmunk/chipmunk.h>

#include <vector>

// A straight edge that is not part of a polygon.
class MockEdge {
public:
    static MockEdge initFrom(cpVect start, cpVect end);
    cpVect startPosition() const { return start_; }
    cpVect endPosition() const { return end_; }
    // end - start, and its unit direction ((0, 0) for a zero-length edge).
    cpVect dir;
    cpVect nDir;
    // Set by whoever links edges into a chain.
    MockEdge* prevEdge = nullptr;
    MockEdge* nextEdge = nullptr;

private:
    cpVect start_ = cpvzero;
    cpVect end_ = cpvzero;
};

// One segment of a polyline.
struct LinePartData {
    cpVect startP = cpvzero;
    cpVect endP = cpvzero;
    cpVect dir = cpvzero;     // unit direction
    cpVect normal = cpvzero;  // unit left normal (-dir.y, dir.x)
    cpVect startNormal = cpvzero;  // averaged with the previous segment's normal
    cpVect endNormal = cpvzero;    // averaged with the next segment's normal
};

// One point of a smooth line with its two control points relative to it.
struct BezierPoint {
    cpVect p = cpvzero;
    cpVect cp1Offset = cpvzero;
    cpVect cp2Offset = cpvzero;
    // From a "bezier_data" triple: first control point, point, second control point.
    static BezierPoint fromTriple(cpVect cp1, cpVect point, cpVect cp2) {
        return {point, cpvsub(cp1, point), cpvsub(cp2, point)};
    }
};

class LineIterator {
public:
    // Sum of the segment lengths in single precision; 0 for fewer than two points.
    static float lengthOf(const std::vector<cpVect>& points);
    // One part per segment; empty for fewer than two points.
    static std::vector<LinePartData> lineParts(const std::vector<cpVect>& points);
    // The smallest t in [0, 1] with |a + t(b - a) - c| = r, or -1.
    static float intersectionMinDistanceOfCircleFrom(cpVect center, float radius, cpVect segmentFrom, cpVect segmentTo);
    // Points along the polyline that are `sectionLength` apart in straight-line distance,
    // starting with the first point; the last section may reach past the end along the last
    // segment. A section length that is not positive and finite gives the first point only.
    static std::vector<cpVect> sectionsOfLine(const std::vector<cpVect>& points, float sectionLength);
    // The cubic Bezier point s^3 P0 + 3 s^2 t P1 + 3 s t^2 P2 + t^3 P3 with s = 1 - t.
    static cpVect bezierFrom(cpVect start, cpVect end, cpVect startControlPoint, cpVect endControlPoint, float relPos);
};
