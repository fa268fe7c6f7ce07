/*
 * Checks polyline and curve helpers against small hand-built inputs with exact expected numbers.
 * LineIterator splits point lists into parts with directions and normals, measures length, finds
 * where a segment first meets a circle, places points a fixed straight-line distance apart and
 * evaluates cubic Béziers. MockEdge and BezierPoint each hold one edge or one curve point, and the
 * two interpolators map x to y through data points. Degenerate input, such as empty, single or
 * repeated points, NaN, or a zero or negative step, must still give finite values and end.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "level/LineIterator.h"
#include "level/ZLPolynomialInterpolator.h"

namespace {

void expectNear(cpVect a, cpVect b, double eps = 1e-5) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
}

TEST(LineGeometry, PartsAndNormals) {
    // A segment heading along +x has the normal (0, 1), its direction turned a quarter
    // counterclockwise; with no neighbours, both end normals equal it.
    auto one = LineIterator::lineParts({cpv(0, 0), cpv(10, 0)});
    ASSERT_EQ(one.size(), 1u);
    expectNear(one[0].normal, cpv(0, 1));
    expectNear(one[0].startNormal, one[0].normal);
    expectNear(one[0].endNormal, one[0].normal);

    // The second segment heads (0, 1) with the normal (-1, 0); the corner normal both parts share
    // is the normalised mean of (0, 1) and (-1, 0), which is (-1, 1)/√2.
    auto corner = LineIterator::lineParts({cpv(0, 0), cpv(10, 0), cpv(10, 10)});
    ASSERT_EQ(corner.size(), 2u);
    expectNear(corner[0].endNormal, corner[1].startNormal);
    expectNear(corner[0].endNormal, cpv(-M_SQRT1_2, M_SQRT1_2));
    expectNear(corner[1].dir, cpv(0, 1));

    // A zero-length segment has no direction: its normals are zero, never NaN.
    for (const LinePartData& p : LineIterator::lineParts({cpv(0, 0), cpv(0, 0), cpv(5, 0)})) {
        EXPECT_TRUE(std::isfinite(p.normal.x) && std::isfinite(p.normal.y));
        EXPECT_TRUE(std::isfinite(p.startNormal.x) && std::isfinite(p.endNormal.y));
    }
    EXPECT_TRUE(LineIterator::lineParts({}).empty());
    EXPECT_TRUE(LineIterator::lineParts({cpv(1, 1)}).empty());
    // The 5 from (0, 0) to (3, 4) plus the 6 up to (3, 10).
    EXPECT_FLOAT_EQ(LineIterator::lengthOf({cpv(0, 0), cpv(3, 4), cpv(3, 10)}), 11.0f);
    EXPECT_EQ(LineIterator::lengthOf({cpv(5, 5)}), 0.0f);
    EXPECT_EQ(LineIterator::lengthOf({}), 0.0f);

    MockEdge e = MockEdge::initFrom(cpv(1, 1), cpv(4, 5));
    expectNear(e.dir, cpv(3, 4));
    expectNear(e.nDir, cpv(0.6, 0.8));
    MockEdge zero = MockEdge::initFrom(cpv(1, 1), cpv(1, 1));
    EXPECT_TRUE(std::isfinite(zero.nDir.x) && std::isfinite(zero.nDir.y));

    // The offsets are the outer points minus the middle one: (0, 1) − (2, 2) = (-2, -1) and (5, 2)
    // − (2, 2) = (3, 0).
    BezierPoint b = BezierPoint::fromTriple(cpv(0, 1), cpv(2, 2), cpv(5, 2));
    expectNear(b.cp1Offset, cpv(-2, -1));
    expectNear(b.cp2Offset, cpv(3, 0));
}

TEST(LineGeometry, CircleAgainstSegment) {
    struct Case {
        cpVect c;
        float r;
        cpVect a, b;
        float t;
    };
    // Each case expects the fraction t along a→b of the first crossing with the circle, or -1.
    // From the centre to (10, 0), the crossing at x = 5 gives t = 0.5; from -10 to 10, the nearer
    // crossing at -5 gives 5/20 = 0.25; from 0 to 2, the crossing would be at t = 2.5, past the
    // end.
    const Case cases[] = {
        {cpv(0, 0), 5, cpv(0, 0), cpv(10, 0), 0.5f},
        {cpv(0, 0), 5, cpv(5.005, 0), cpv(1, 0), 0.0f},   // start on the circle, even running inside
        {cpv(0, 0), 5, cpv(1, 0), cpv(5, 0), 1.0f},       // end on the circle
        {cpv(0, 0), 5, cpv(1, 1), cpv(1, 1), -1.0f},      // zero length, not on the circle
        {cpv(0, 0), 5, cpv(6, 6), cpv(7, 7), -1.0f},      // both crossings behind
        {cpv(0, 0), 5, cpv(-10, 0), cpv(10, 0), 0.25f},   // the nearer of two crossings
        {cpv(0, 0), 5, cpv(0, 0), cpv(2, 0), -1.0f},      // crossing beyond the end
        {cpv(0, 0), 1, cpv(0, 5), cpv(10, 5), -1.0f},     // misses
    };
    for (const auto& c : cases)
        EXPECT_NEAR(LineIterator::intersectionMinDistanceOfCircleFrom(c.c, c.r, c.a, c.b), c.t, 1e-5)
            << c.a.x << "," << c.a.y << " -> " << c.b.x << "," << c.b.y;
}

TEST(LineGeometry, FixedLengthSections) {
    // The points are 3 apart: 0, 3, 6 and 9, then a fifth at 12, beyond the end point at 10.
    auto s = LineIterator::sectionsOfLine({cpv(0, 0), cpv(10, 0)}, 3);
    ASSERT_EQ(s.size(), 5u);
    for (size_t i = 0; i < s.size(); ++i) expectNear(s[i], cpv(3.0 * i, 0), 1e-4);

    // Around a corner the sections are straight-line distances apart.
    auto bent = LineIterator::sectionsOfLine({cpv(0, 0), cpv(4, 0), cpv(4, 10)}, 5);
    ASSERT_GE(bent.size(), 3u);
    for (size_t i = 1; i < bent.size(); ++i) EXPECT_NEAR(cpvdist(bent[i - 1], bent[i]), 5.0, 1e-3);

    // Sections that land exactly on a corner or on the last point go on from there.
    const std::vector<cpVect> onPoints[] = {{cpv(0, 0), cpv(20, 0)}, {cpv(0, 0), cpv(10, 0), cpv(10, 10)}};
    const std::vector<cpVect> expected[] = {{cpv(0, 0), cpv(5, 0), cpv(10, 0), cpv(15, 0), cpv(20, 0)},
                                            {cpv(0, 0), cpv(5, 0), cpv(10, 0), cpv(10, 5), cpv(10, 10)}};
    for (size_t c = 0; c < 2; ++c) {
        auto exact = LineIterator::sectionsOfLine(onPoints[c], 5);
        ASSERT_EQ(exact.size(), expected[c].size()) << "case " << c;
        for (size_t i = 0; i < exact.size(); ++i) expectNear(exact[i], expected[c][i], 1e-4);
    }

    EXPECT_EQ(LineIterator::sectionsOfLine({cpv(2, 2)}, 3).size(), 1u);
    EXPECT_TRUE(LineIterator::sectionsOfLine({}, 3).empty());
    // Repeated points, a tiny or a bad length: the operation still ends.
    auto repeated = LineIterator::sectionsOfLine({cpv(0, 0), cpv(0, 0), cpv(5, 0), cpv(5, 0), cpv(9, 0)}, 2);
    EXPECT_GE(repeated.size(), 5u);
    // A step of 0, of NaN or below 0 yields only the start point.
    EXPECT_EQ(LineIterator::sectionsOfLine({cpv(0, 0), cpv(10, 0)}, 0).size(), 1u);
    EXPECT_EQ(LineIterator::sectionsOfLine({cpv(0, 0), cpv(10, 0)}, NAN).size(), 1u);
    EXPECT_EQ(LineIterator::sectionsOfLine({cpv(0, 0), cpv(10, 0)}, -2).size(), 1u);
    // Sections shorter than the 0.01 tolerance cannot leave their start point; the search ends.
    EXPECT_EQ(LineIterator::sectionsOfLine({cpv(0, 0), cpv(0.02, 0)}, 0.005f).size(), 1u);
}

TEST(LineGeometry, CubicBezier) {
    // The endpoints come first, then the control points. At t = 0.5 the weights are 1/8, 3/8, 3/8
    // and 1/8, so x = 3.75 + 1.25 = 5 and y = 3.75 + 3.75 = 7.5.
    cpVect p0 = cpv(0, 0), p3 = cpv(10, 0), p1 = cpv(0, 10), p2 = cpv(10, 10);
    expectNear(LineIterator::bezierFrom(p0, p3, p1, p2, 0), p0);
    expectNear(LineIterator::bezierFrom(p0, p3, p1, p2, 1), p3);
    expectNear(LineIterator::bezierFrom(p0, p3, p1, p2, 0.5f), cpv(5, 7.5));
}

TEST(Curves, StraightLineInterpolator) {
    // The points are sorted by x and joined by straight lines, so 0.25 gives 0.2 + 0.25 × 0.6 =
    // 0.35; outside [0, 1], at 1.2 and at -0.1, the value is 0.
    auto curve = ZLStraightCurveInterpolator::initWithDataPoints({cpv(1, 0.8), cpv(0, 0.2)});
    struct Case {
        double x;
        float y;
    };
    for (const Case& c : {Case{0.5, 0.5f}, Case{0, 0.2f}, Case{1, 0.8f}, Case{1.2, 0.0f}, Case{-0.1, 0.0f}, Case{0.25, 0.35f}})
        EXPECT_NEAR(curve->functionValueAt(c.x), c.y, 1e-6) << c.x;

    // x values 0.000005 apart count as one; after sorting, the lower point (0.3, 0.1) stays and
    // (0.300005, 0.9) is dropped.
    auto dup = ZLStraightCurveInterpolator::initWithDataPoints({cpv(0.300005, 0.9), cpv(0.3, 0.1), cpv(0.7, 0.5)});
    ASSERT_EQ(dup->dataPoints().size(), 2u);
    EXPECT_EQ(dup->dataPoints()[0].y, 0.1);

    // Each coordinate is clamped into [0, 1] on its own, so (-0.5, 2) becomes (0, 1), not the
    // line's value at x = 0.
    auto held = ZLStraightCurveInterpolator::initWithDataPoints({cpv(-0.5, 2), cpv(1.5, 0.4)});
    expectNear(held->dataPoints()[0], cpv(0, 1));
    expectNear(held->dataPoints()[1], cpv(1, 0.4));

    auto empty = ZLStraightCurveInterpolator::initWithDataPoints({});
    EXPECT_EQ(empty->functionValueAt(0.5), 0.0f);
    auto nan = ZLStraightCurveInterpolator::initWithDataPoints({cpv(NAN, 0.5), cpv(0.5, NAN)});
    EXPECT_TRUE(std::isfinite(nan->functionValueAt(0.5)));
    EXPECT_TRUE(ZLPolynomialInterpolator::curveWith({cpv(0, 0)}));
}

TEST(Curves, PolynomialInterpolator) {
    // The three points lie on y = x², so 1.5 gives 2.25. dataXAt(2) is 2 because the points are
    // kept sorted by x, an index past the end reads 0, and there is one basis polynomial per
    // point.
    auto p = ZLPolynomialInterpolator::initWithDataPoints({cpv(2, 4), cpv(0, 0), cpv(1, 1)});
    EXPECT_NEAR(p->functionValueAt(1.5), 2.25f, 1e-6);
    EXPECT_EQ(p->dataXAt(2), 2.0);
    EXPECT_EQ(p->dataXAt(7), 0.0);
    EXPECT_EQ(p->basisPolynomials().size(), 3u);
    EXPECT_EQ(ZLPolynomialInterpolator::initWithDataPoints({})->functionValueAt(3), 0.0f);
}

}  // namespace
