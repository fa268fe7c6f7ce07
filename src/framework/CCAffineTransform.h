/*
 * Represents 2D affine transforms as six doubles and provides functions that build, combine,
 * invert and apply them to points, sizes and rectangles. Composition order matters: Concat applies
 * its first argument first, while Translate, Scale and Rotate put the new operation before the
 * existing transform.
 */
#pragma once
// 2D affine transforms: (x', y') = (a*x + c*y + tx, b*x + d*y + ty).
#include <cmath>

#include "framework/CCGeometry.h"

struct CCAffineTransform {
    double a = 1, b = 0, c = 0, d = 1;
    double tx = 0, ty = 0;
    // Exact floating-point comparison of all six members.
    constexpr bool operator==(const CCAffineTransform& o) const {
        return a == o.a && b == o.b && c == o.c && d == o.d && tx == o.tx && ty == o.ty;
    }
};

constexpr CCAffineTransform CCAffineTransformIdentity{};

constexpr CCAffineTransform CCAffineTransformMake(double a, double b, double c, double d, double tx, double ty) {
    return {a, b, c, d, tx, ty};
}

constexpr CCPoint CCPointApplyAffineTransform(const CCPoint& p, const CCAffineTransform& t) {
    return {t.a * p.x + t.c * p.y + t.tx, t.b * p.x + t.d * p.y + t.ty};
}

constexpr CCSize CCSizeApplyAffineTransform(const CCSize& s, const CCAffineTransform& t) {
    // Translation is ignored, since a size is a difference of two points.
    return {t.a * s.width + t.c * s.height, t.b * s.width + t.d * s.height};
}

// The transform that applies t1 first, then t2.
constexpr CCAffineTransform CCAffineTransformConcat(const CCAffineTransform& t1, const CCAffineTransform& t2) {
    // Example: t1 = {1,0,0,1,10,0} (move 10 right) and t2 = {2,0,0,2,0,0} (double) give
    // {2,0,0,2,20,0}. The point (1,0) goes to (11,0) and then to (22,0), and 2*1+20 = 22.
    return {t1.a * t2.a + t1.b * t2.c,          t1.a * t2.b + t1.b * t2.d,
            t1.c * t2.a + t1.d * t2.c,          t1.c * t2.b + t1.d * t2.d,
            t1.tx * t2.a + t1.ty * t2.c + t2.tx, t1.tx * t2.b + t1.ty * t2.d + t2.ty};
}

// t with a translation applied before it.
constexpr CCAffineTransform CCAffineTransformTranslate(const CCAffineTransform& t, double tx, double ty) {
    // Example: with t = scale 2, translate(3,0) gives tx = 6, because the shift is itself scaled
    // by t.
    return {t.a, t.b, t.c, t.d, t.tx + t.a * tx + t.c * ty, t.ty + t.b * tx + t.d * ty};
}

constexpr CCAffineTransform CCAffineTransformScale(const CCAffineTransform& t, double sx, double sy) {
    // Multiplies the two columns, so the scaling happens before t.
    return {t.a * sx, t.b * sx, t.c * sy, t.d * sy, t.tx, t.ty};
}

// t with a rotation by `angle` radians (counter-clockwise) applied before it.
inline CCAffineTransform CCAffineTransformRotate(const CCAffineTransform& t, double angle) {
    const double s = std::sin(angle), co = std::cos(angle);
    // With the identity and angle pi/2, this gives a=0, b=1, c=-1, d=0, which maps (1,0) to (0,1).
    return {t.a * co + t.c * s, t.b * co + t.d * s, t.c * co - t.a * s, t.d * co - t.b * s, t.tx, t.ty};
}

// The inverse; a singular transform gives the identity.
inline CCAffineTransform CCAffineTransformInvert(const CCAffineTransform& t) {
    const double det = t.a * t.d - t.b * t.c;
    // A caller cannot tell this fallback from an inverse that really is the identity.
    if (det == 0 || !std::isfinite(det)) return CCAffineTransformIdentity;
    const double inv = 1.0 / det;
    // Example: {2,0,0,2,4,0} (x' = 2x + 4) has det 4 and gives {0.5,0,0,0.5,-2,0}, that is x =
    // 0.5x' - 2.
    return {inv * t.d, -inv * t.b, -inv * t.c, inv * t.a, inv * (t.c * t.ty - t.d * t.tx), inv * (t.b * t.tx - t.a * t.ty)};
}

// Axis-aligned bounding box of the transformed rectangle.
inline CCRect CCRectApplyAffineTransform(const CCRect& r, const CCAffineTransform& t) {
    // All four corners are needed, since a rotation or shear can make any of them the extreme one.
    const CCPoint p1 = CCPointApplyAffineTransform({r.minX(), r.minY()}, t);
    const CCPoint p2 = CCPointApplyAffineTransform({r.maxX(), r.minY()}, t);
    const CCPoint p3 = CCPointApplyAffineTransform({r.minX(), r.maxY()}, t);
    const CCPoint p4 = CCPointApplyAffineTransform({r.maxX(), r.maxY()}, t);
    // fmin and fmax return the other argument when one is NaN.
    const double minX = std::fmin(std::fmin(p1.x, p2.x), std::fmin(p3.x, p4.x));
    const double maxX = std::fmax(std::fmax(p1.x, p2.x), std::fmax(p3.x, p4.x));
    const double minY = std::fmin(std::fmin(p1.y, p2.y), std::fmin(p3.y, p4.y));
    const double maxY = std::fmax(std::fmax(p1.y, p2.y), std::fmax(p3.y, p4.y));
    return {minX, minY, maxX - minX, maxY - minY};
}
