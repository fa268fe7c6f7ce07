#include "level/LineIterator.h"

#include <cmath>

namespace {

cpVect unit(cpVect v) {
    double len = cpvlength(v);
    return len > 0 ? cpvmult(v, 1.0 / len) : cpvzero;
}

cpVect leftNormal(cpVect d) { return cpv(-d.y, d.x); }

}  // namespace

MockEdge MockEdge::initFrom(cpVect start, cpVect end) {
    MockEdge e;
    e.start_ = start;
    e.end_ = end;
    e.dir = cpvsub(end, start);
    e.nDir = unit(e.dir);
    return e;
}

float LineIterator::lengthOf(const std::vector<cpVect>& points) {
    float length = 0;
    for (size_t i = 1; i < points.size(); ++i) length += static_cast<float>(cpvdist(points[i - 1], points[i]));
    return length;
}

std::vector<LinePartData> LineIterator::lineParts(const std::vector<cpVect>& points) {
    std::vector<LinePartData> parts;
    if (points.size() < 2) return parts;
    parts.resize(points.size() - 1);
    for (size_t k = 0; k < parts.size(); ++k) {
        LinePartData& p = parts[k];
        p.startP = points[k];
        p.endP = points[k + 1];
        p.dir = unit(cpvsub(p.endP, p.startP));
        p.normal = leftNormal(p.dir);
    }
    for (size_t k = 0; k < parts.size(); ++k) {
        LinePartData& p = parts[k];
        p.startNormal = k == 0 ? p.normal : unit(cpvadd(parts[k - 1].normal, p.normal));
        p.endNormal = k + 1 == parts.size() ? p.normal : unit(cpvadd(p.normal, parts[k + 1].normal));
    }
    return parts;
}

float LineIterator::intersectionMinDistanceOfCircleFrom(cpVect c, float r, cpVect a, cpVect b) {
    if (std::fabs(r - static_cast<float>(cpvdist(c, a))) < 0.01f) return 0;
    if (std::fabs(r - static_cast<float>(cpvdist(c, b))) < 0.01f) return 1;
    cpVect d = cpvsub(b, a);
    float g = static_cast<float>(cpvlengthsq(d));
    if (g == 0) return -1;
    cpVect ac = cpvsub(a, c);
    float h = static_cast<float>(2 * cpvdot(ac, d));
    float k = static_cast<float>(cpvlengthsq(ac) - static_cast<double>(r) * r);
    float disc = h * h - 4 * g * k;
    if (disc < 0) return -1;
    double root = std::sqrt(static_cast<double>(disc));
    float t1 = static_cast<float>((-h - root) / (2.0 * g));
    float t2 = static_cast<float>((-h + root) / (2.0 * g));
    float t;
    if (t1 < 0 && t2 < 0) return -1;
    if (t1 > 0 && t2 > 0) t = std::fmin(t1, t2);
    else t = t1 < 0 ? t2 : t1;
    return t <= 1 ? t : -1;
}

std::vector<cpVect> LineIterator::sectionsOfLine(const std::vector<cpVect>& points, float sectionLength) {
    std::vector<cpVect> result;
    if (points.empty()) return result;
    result.push_back(points[0]);
    if (!(sectionLength > 0) || !std::isfinite(sectionLength)) return result;
    const size_t n = points.size();
    cpVect current = points[0];
    size_t k = 0;
    bool fromCurrent = true;
    // Every pass either appends a point or moves on a segment or clears the flag; the loop ends
    // because a point is appended at most (polyline length / section length + 1) times per
    // segment, and a guard caps pathological inputs.
    size_t guard = 0;
    const size_t maxPoints = 1000000;
    while (k + 1 < n) {
        if (++guard > 4 * maxPoints || result.size() > maxPoints) break;
        cpVect a = fromCurrent ? current : points[k];
        cpVect end = points[k + 1];
        if (static_cast<float>(cpvlengthsq(cpvsub(end, a))) == 0) {
            // Either a zero-length segment of the polyline itself, or the last section ended exactly
            // on the segment's end point: the search goes on along the next segment from there.
            // (Searching this segment again from its start would find the point one section back
            // and go to and fro for ever.)
            ++k;
            continue;
        }
        const bool wasFromCurrent = fromCurrent;
        cpVect segment = cpvsub(end, a);
        float t = intersectionMinDistanceOfCircleFrom(current, sectionLength, a, end);
        if (t < 0) {
            if (k + 2 == n) {
                segment = cpvmult(unit(segment), sectionLength);
                t = intersectionMinDistanceOfCircleFrom(current, sectionLength, a, cpvadd(a, segment));
            }
            ++k;
        }
        // A crossing at the very start of a segment already searched from its start point makes no
        // progress: move on instead of searching it again.
        if (t == 0 && !wasFromCurrent) ++k;
        fromCurrent = false;
        if (t > 0) {
            current = cpvadd(a, cpvmult(segment, t));
            result.push_back(current);
            fromCurrent = true;
        }
    }
    return result;
}

cpVect LineIterator::bezierFrom(cpVect p0, cpVect p3, cpVect p1, cpVect p2, float t) {
    float s = 1 - t;
    double a = static_cast<double>(s) * s * s;
    double b = 3.0 * s * s * t;
    double c = 3.0 * s * t * t;
    double d = static_cast<double>(t) * t * t;
    return cpv(a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y);
}
