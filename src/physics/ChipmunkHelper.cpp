/*
 * Stateless 2D geometry helpers over the physics library's vectors: reading a point from text,
 * signed angles, offsets from a line or segment, polyline resampling, intersections, reflection
 * and linear interpolation. Several steps cast to float before comparing or dividing, so results
 * follow single-precision rounding.
 */
#include "physics/ChipmunkHelper.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

std::vector<cpShape*> ChipmunkHelper::shapesOfBody(cpBody* body) {
    std::vector<cpShape*> shapes;
    if (!body) return shapes;
    // The callback appends each shape to the vector passed through the data pointer.
    cpBodyEachShape(
        body, [](cpBody*, cpShape* shape, void* data) { static_cast<std::vector<cpShape*>*>(data)->push_back(shape); },
        &shapes);
    return shapes;
}

namespace {
float leadingFloat(const std::string& s) {
    const char* begin = s.c_str();
    char* end = nullptr;
    float v = std::strtof(begin, &end);
    // Text with no leading number, or one that parses to infinity or NaN, reads as 0.
    if (end == begin || !std::isfinite(v)) return 0.0f;
    return v;
}
}  // namespace

cpVect ChipmunkHelper::vectorForString(std::string_view text) {
    std::string s;
    s.reserve(text.size());
    for (char c : text)
        if (c != '(' && c != ')') s += c;
    // "(3, 4)" becomes "3, 4", splits at index 1 and gives (3, 4). "3,4" has no ", " separator and
    // reads as (3, 0), because parsing stops at the comma.
    auto sep = s.find(", ");
    if (sep == std::string::npos) return cpv(leadingFloat(s), 0);
    return cpv(leadingFloat(s.substr(0, sep)), leadingFloat(s.substr(sep + 2)));
}

float ChipmunkHelper::angleFrom(cpVect a, cpVect b) {
    const double limit = static_cast<double>(0.001f);
    // A squared length under 0.001, meaning a length below about 0.03, counts as zero.
    if (cpvlengthsq(a) < limit || cpvlengthsq(b) < limit) return 0.0f;
    cpVect na = cpvnormalize(a), nb = cpvnormalize(b);
    float cosine = static_cast<float>(cpvdot(na, nb));
    cosine = std::min(cosine, 1.0f);
    cosine = std::max(cosine, -1.0f);
    float angle = std::acos(cosine);
    float cross = static_cast<float>(na.x * nb.y - na.y * nb.x);
    // The sign of the cross product gives the turn direction. From (1, 0) to (0, 1) the cosine is
    // 0 and the cross is 1, so the result is +pi/2.
    return cross > 0 ? angle : -angle;
}

cpVect ChipmunkHelper::normalDisplacementOf(cpVect p, cpVect a, cpVect b) {
    cpVect u = cpvsub(b, a), w = cpvsub(p, a);
    double uu = cpvdot(u, u);
    if (uu == 0) return w;
    return cpvsub(w, cpvmult(u, cpvdot(w, u) / uu));
}

cpVect ChipmunkHelper::shortestDisplacementTo(cpVect p, cpVect a, cpVect b) {
    cpVect u = cpvsub(b, a);
    // Past either end, the nearest point is that end. Between the ends, the result is w's
    // component along the segment's normal, where k is cross(u, w) over |u|^2.
    if (static_cast<float>(cpvdot(cpvsub(p, a), u)) <= 0) return cpvsub(p, a);
    if (static_cast<float>(cpvdot(cpvsub(p, b), u)) >= 0) return cpvsub(p, b);
    cpVect w = cpvsub(p, a);
    double k = (w.y * u.x - w.x * u.y) / cpvdot(u, u);
    return cpv(-u.y * k, u.x * k);
}

void ChipmunkHelper::changePrecisionOfCurve(const cpVect* points, int n, cpVect* result, int m) {
    if (!points || !result || n <= 0 || m <= 0) return;
    result[0] = points[0];
    if (m == 1) return;
    result[m - 1] = points[n - 1];
    double total = 0;
    for (int i = 1; i < n; ++i) total += cpvdist(points[i - 1], points[i]);
    double step = total / (m - 1);
    int seg = 1;
    double walked = 0;  // arc length at the start of segment seg
    for (int k = 1; k < m - 1; ++k) {
        double target = step * k;
        // Advances seg until it contains the target arc length; walked stays the length before
        // seg. For (0,0),(1,0),(3,0) with m = 4 the step is 1: k = 1 lands on (1,0), and k = 2
        // moves to seg 2 and goes halfway to (2,0).
        while (seg < n - 1 && walked + cpvdist(points[seg - 1], points[seg]) < target) {
            walked += cpvdist(points[seg - 1], points[seg]);
            ++seg;
        }
        // A single input point has no segment to interpolate along, so every inner output repeats
        // it.
        if (n == 1) {
            result[k] = points[0];
            continue;
        }
        double len = cpvdist(points[seg - 1], points[seg]);
        double t = len > 0 ? std::clamp((target - walked) / len, 0.0, 1.0) : 0.0;
        result[k] = cpvlerp(points[seg - 1], points[seg], t);
    }
}

std::optional<cpVect> ChipmunkHelper::intersectionPointL1Start(cpVect a, cpVect b, cpVect c, cpVect d) {
    float ax = static_cast<float>(a.x), ay = static_cast<float>(a.y);
    float cx = static_cast<float>(c.x), cy = static_cast<float>(c.y);
    float rx = static_cast<float>(b.x) - ax, ry = static_cast<float>(b.y) - ay;
    float sx = static_cast<float>(d.x) - cx, sy = static_cast<float>(d.y) - cy;
    float den = rx * sy - ry * sx;
    if (den == 0) return std::nullopt;
    // u is the parameter along c-d and t the parameter along a-b; both must lie in [0, 1] for the
    // segments to meet.
    float u = (rx * (ay - cy) - ry * (ax - cx)) / den;
    if (u > 1 || u < 0) return std::nullopt;
    float t = ((ay - cy) * sx - (ax - cx) * sy) / den;
    if (t < 0 || t > 1) return std::nullopt;
    return cpv(ax + rx * t, ay + ry * t);
}

std::optional<cpVect> ChipmunkHelper::intersectionPointOfLinesP1(cpVect p, cpVect q, cpVect d1, cpVect d2) {
    float den = static_cast<float>(d1.x * d2.y - d1.y * d2.x);
    if (den == 0) return std::nullopt;
    float t = static_cast<float>((q.x - p.x) * d2.y - (q.y - p.y) * d2.x) / den;
    return cpvadd(p, cpvmult(d1, t));
}

cpVect ChipmunkHelper::mirrorVect(cpVect v, cpVect axis) {
    double aa = cpvdot(axis, axis);
    if (aa == 0) return v;
    cpVect j = cpvmult(axis, cpvdot(v, axis) / aa);
    // Twice the projection on the axis minus v: mirroring (1, 2) across (1, 0) gives (1, -2).
    return cpvsub(cpvmult(j, 2), v);
}

float ChipmunkHelper::interpolateFrom(float a, float b, float c, float d, float e) {
    // k is the slope of the line through (c, a) and (d, b).
    float k = (b - a) / (d - c);
    return k * e + (a - k * c);
}

float ChipmunkHelper::interpolateFrom(float a, float b, float s) { return a + (b - a) * s; }
