/*
 * Checks the static geometry helpers against hand-worked cases. They cover signed angles between
 * vectors, the displacement from a point to a segment or its line, segment and line intersection,
 * mirroring, linear interpolation past its end points, parsing a vector from text, and resampling
 * a polyline by arc length. Each test feeds fixed inputs and compares the result with values that
 * follow from plane geometry, using tolerances where floating arithmetic rounds.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "physics/ChipmunkHelper.h"

// The sign follows the turn from a to b, so (1,0) to (0,1) is plus a quarter turn. The opposite
// direction comes out as minus pi, not plus pi. The short vector (0.01, 0.01) gives 0 rather than
// an angle, and parallel vectors give 0 whatever their lengths.
TEST(ChipmunkHelper, AngleFromIsSignedAndZeroForTinyVectors) {
    struct Case {
        cpVect a, b;
        float expected;
    } cases[] = {
        {cpv(1, 0), cpv(0, 1), static_cast<float>(M_PI / 2)},
        {cpv(0, 1), cpv(1, 0), static_cast<float>(-M_PI / 2)},
        {cpv(1, 0), cpv(-1, 0), static_cast<float>(-M_PI)},
        {cpv(0.01, 0.01), cpv(1, 0), 0.0f},
        {cpv(2, 0), cpv(5, 0), 0.0f},
    };
    // The 1e-6 tolerance covers the expected values, which are pi multiples rounded to float.
    for (const auto& c : cases) EXPECT_NEAR(ChipmunkHelper::angleFrom(c.a, c.b), c.expected, 1e-6);
}

// With the segment from (0,0) to (10,0): (-3,4) lies before the start, so it is measured from the
// start. (12,-1) lies past the end, so 12 - 10 gives (2,-1). (5,3) projects onto (5,0), which
// leaves (0,3).
TEST(ChipmunkHelper, DisplacementsToLinesAndSegments) {
    // Beyond either end of the segment: the vector from that end.
    cpVect d = ChipmunkHelper::shortestDisplacementTo(cpv(-3, 4), cpv(0, 0), cpv(10, 0));
    EXPECT_EQ(d.x, -3);
    EXPECT_EQ(d.y, 4);
    d = ChipmunkHelper::shortestDisplacementTo(cpv(12, -1), cpv(0, 0), cpv(10, 0));
    EXPECT_EQ(d.x, 2);
    EXPECT_EQ(d.y, -1);
    // Beside it: the perpendicular part.
    d = ChipmunkHelper::shortestDisplacementTo(cpv(5, 3), cpv(0, 0), cpv(10, 0));
    EXPECT_NEAR(d.x, 0, 1e-12);
    EXPECT_NEAR(d.y, 3, 1e-12);
    // Here the point (20,2) is past the segment's end, yet only the perpendicular (0,2) comes
    // back, so this helper measures against the unbounded line.
    d = ChipmunkHelper::normalDisplacementOf(cpv(20, 2), cpv(0, 0), cpv(10, 0));
    EXPECT_NEAR(d.x, 0, 1e-12);
    EXPECT_NEAR(d.y, 2, 1e-12);
}

TEST(ChipmunkHelper, SegmentIntersection) {
    // The two diagonals of the square from (0,0) to (10,10) cross at its centre, (5,5).
    auto p = ChipmunkHelper::intersectionPointL1Start(cpv(0, 0), cpv(10, 10), cpv(0, 10), cpv(10, 0));
    ASSERT_TRUE(p);
    EXPECT_NEAR(p->x, 5, 1e-5);
    EXPECT_NEAR(p->y, 5, 1e-5);
    // Meeting exactly at an end point counts.
    p = ChipmunkHelper::intersectionPointL1Start(cpv(0, 0), cpv(10, 0), cpv(10, 0), cpv(10, 5));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->x, 10);
    // Parallel (also overlapping) and apart: none.
    EXPECT_FALSE(ChipmunkHelper::intersectionPointL1Start(cpv(0, 0), cpv(10, 0), cpv(5, 0), cpv(15, 0)));
    EXPECT_FALSE(ChipmunkHelper::intersectionPointL1Start(cpv(0, 0), cpv(10, 0), cpv(0, 1), cpv(10, 1)));
    // The vertical segment at x = 5 crosses the line y = 0 there, but that lies beyond the first
    // segment's end at x = 1.
    EXPECT_FALSE(ChipmunkHelper::intersectionPointL1Start(cpv(0, 0), cpv(1, 0), cpv(5, -1), cpv(5, 1)));
    // These lines are unbounded, so the crossing at x = 5 is found far from the given points. In
    // the last call below, the direction pair (1,0) and (2,0) is parallel, so no point is
    // returned.
    auto q = ChipmunkHelper::intersectionPointOfLinesP1(cpv(0, 0), cpv(5, -1), cpv(1, 0), cpv(0, 1));
    ASSERT_TRUE(q);
    EXPECT_NEAR(q->x, 5, 1e-9);
    EXPECT_FALSE(ChipmunkHelper::intersectionPointOfLinesP1(cpv(0, 0), cpv(0, 1), cpv(1, 0), cpv(2, 0)));
}

TEST(ChipmunkHelper, MirrorInterpolateAndParse) {
    // Mirroring (1,1) across the axis (1,0) keeps the x part and negates the y part.
    cpVect m = ChipmunkHelper::mirrorVect(cpv(1, 1), cpv(1, 0));
    EXPECT_NEAR(m.x, 1, 1e-12);
    EXPECT_NEAR(m.y, -1, 1e-12);
    EXPECT_FLOAT_EQ(ChipmunkHelper::interpolateFrom(2.0f, 4.0f, 2.0f), 6.0f);  // 2b - a, not clamped
    // With 0 at 1 and 10 at 3, the midpoint 2 maps halfway, to 5.
    EXPECT_FLOAT_EQ(ChipmunkHelper::interpolateFrom(0.0f, 10.0f, 1.0f, 3.0f, 2.0f), 5.0f);
    cpVect v = ChipmunkHelper::vectorForString("(12.5, -3)");
    EXPECT_EQ(v.x, 12.5);
    EXPECT_EQ(v.y, -3);
    // Text that does not parse yields the zero vector rather than an error.
    v = ChipmunkHelper::vectorForString("garbage");
    EXPECT_EQ(v.x, 0);
    EXPECT_EQ(v.y, 0);
}

// The polyline is 20 long, so five output points fall every 5 along it. The corner at (10,0) lands
// exactly on the third point.
TEST(ChipmunkHelper, ResamplesCurveByArcLength) {
    cpVect in[] = {cpv(0, 0), cpv(10, 0), cpv(10, 10)};
    cpVect out[5];
    ChipmunkHelper::changePrecisionOfCurve(in, 3, out, 5);
    cpVect expected[] = {cpv(0, 0), cpv(5, 0), cpv(10, 0), cpv(10, 5), cpv(10, 10)};
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(out[i].x, expected[i].x, 1e-9) << i;
        EXPECT_NEAR(out[i].y, expected[i].y, 1e-9) << i;
    }
}
