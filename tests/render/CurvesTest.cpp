// Bezier evaluation, the coefficient table and constant-width strips.
#include <gtest/gtest.h>

#include "VectorPoints.h"
#include "render/GLHelper.h"

using rendertest::points;

TEST(Curves, FactorialsAndBinomials) {
    EXPECT_EQ(GLHelper::factorial(0), 1);
    EXPECT_EQ(GLHelper::factorial(1), 1);
    EXPECT_EQ(GLHelper::factorial(-3), 1);
    EXPECT_EQ(GLHelper::factorial(5), 120);
    EXPECT_EQ(GLHelper::factorial(20), 2432902008176640000LL);
    EXPECT_EQ(GLHelper::binomialCoefficient(4, 2), 6);
    EXPECT_EQ(GLHelper::binomialCoefficient(20, 10), 184756);
    EXPECT_EQ(GLHelper::binomialCoefficient(3, 5), 0);
    EXPECT_EQ(GLHelper::binomialCoefficient(3, -1), 0);
    // Past 20! the factorials no longer fit, the coefficients still come out exact.
    EXPECT_EQ(GLHelper::binomialCoefficient(30, 15), 155117520);
    EXPECT_EQ(GLHelper::binomialCoefficient(60, 30), 118264581564861424LL);

    // Every table row is the binomial row of its point count, and rows past the table continue it.
    for (int n = 1; n <= 20; ++n) {
        const float* row = GLHelper::binomialCoefficientsForNPoints(n);
        ASSERT_NE(row, nullptr) << n;
        for (int k = 0; k < n; ++k) EXPECT_EQ(row[k], float(GLHelper::binomialCoefficient(n - 1, k))) << n << "," << k;
    }
    const float* row15 = GLHelper::binomialCoefficientsForNPoints(15);
    EXPECT_EQ(row15[7], 3432);
    EXPECT_EQ(GLHelper::binomialCoefficientsForNPoints(0), nullptr);
}

TEST(Curves, BezierAtEndsAndMiddle) {
    auto ctrl = points({{0, 0}, {1, 2}, {2, 0}});
    const cpVect mid = GLHelper::bezierAt(0.5f, ctrl);
    EXPECT_DOUBLE_EQ(mid.x, 1);
    EXPECT_DOUBLE_EQ(mid.y, 1);
    const cpVect start = GLHelper::bezierAt(0, ctrl), end = GLHelper::bezierAt(1, ctrl);
    EXPECT_DOUBLE_EQ(start.x, 0);
    EXPECT_DOUBLE_EQ(end.x, 2);
    EXPECT_DOUBLE_EQ(end.y, 0);
    const cpVect none = GLHelper::bezierAt(0.3f, {});
    EXPECT_EQ(none.x, 0);
    EXPECT_EQ(none.y, 0);

    // A curve of many control points on a line stays on that line (coefficients sum to one).
    std::vector<RefPtr<VectorWrapper>> line;
    for (int i = 0; i < 30; ++i) line.push_back(VectorWrapper::wrap(cpv(i, 2 * i)));
    const cpVect p = GLHelper::bezierAt(0.25f, line);
    EXPECT_NEAR(p.y, 2 * p.x, 1e-6);
    EXPECT_NEAR(p.x, 29 * 0.25, 1e-4);
}

TEST(Curves, SampledCurveMatchesPointEvaluation) {
    const cpVect ctrl[] = {{0, 0}, {10, 30}, {20, -10}, {40, 0}};
    auto wrapped = points({ctrl[0], ctrl[1], ctrl[2], ctrl[3]});
    cpVect out[5];
    GLHelper::bezierPointsFrom(ctrl, 4, out, 5);
    for (int j = 0; j < 5; ++j) {
        const cpVect e = GLHelper::bezierAt(j * 0.25f, wrapped);
        EXPECT_NEAR(out[j].x, e.x, 1e-4) << j;
        EXPECT_NEAR(out[j].y, e.y, 1e-4) << j;
    }
    EXPECT_DOUBLE_EQ(out[4].x, 40);

    // One sample is the first control point; none writes nothing; no control points give zeros.
    cpVect single[1] = {cpv(99, 99)};
    GLHelper::bezierPointsFrom(ctrl, 4, single, 1);
    EXPECT_EQ(single[0].x, 0);
    EXPECT_EQ(single[0].y, 0);
    cpVect untouched[1] = {cpv(7, 7)};
    GLHelper::bezierPointsFrom(ctrl, 4, untouched, 0);
    EXPECT_EQ(untouched[0].x, 7);
    cpVect zeros[3] = {cpv(1, 1), cpv(1, 1), cpv(1, 1)};
    GLHelper::bezierPointsFrom(nullptr, 0, zeros, 3);
    for (auto& z : zeros) EXPECT_EQ(z.x + z.y, 0);

    // The object-array forms give the same points.
    std::vector<RefPtr<VectorWrapper>> objs;
    GLHelper::bezierPointsFrom(wrapped, 5, objs);
    ASSERT_EQ(objs.size(), 5u);
    for (int j = 0; j < 5; ++j) EXPECT_DOUBLE_EQ(objs[size_t(j)]->v().x, out[j].x);
}

TEST(Curves, SmoothStripHasConstantWidthAlongTheCurve) {
    auto rd = SimpleRenderData::simpleRenderDataWithNPoints(6, {1, 1, 1, 1});
    GLHelper::setSmoothCoordinates(points({{0, 0}, {10, 0}}), rd.get(), 3, 2);
    const float expected[6][2] = {{0, 1}, {0, -1}, {5, 1}, {5, -1}, {10, 1}, {10, -1}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(rd->verts()[i].x, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(rd->verts()[i].y, expected[i][1]) << i;
    }

    // On a bent curve each left/right pair is w apart; coinciding samples use the (w/2, 0) offset.
    auto bent = SimpleRenderData::simpleRenderDataWithNPoints(20, {1, 1, 1, 1});
    GLHelper::setSmoothCoordinates(points({{0, 0}, {50, 80}, {100, 0}}), bent.get(), 10, 6);
    for (int k = 0; k < 10; ++k) {
        const ccVertex2F a = bent->verts()[2 * k], b = bent->verts()[2 * k + 1];
        EXPECT_NEAR(std::hypot(a.x - b.x, a.y - b.y), 6, 1e-4) << k;
    }
    auto still = SimpleRenderData::simpleRenderDataWithNPoints(4, {1, 1, 1, 1});
    GLHelper::setSmoothCoordinates(points({{3, 3}, {3, 3}}), still.get(), 2, 4);
    EXPECT_FLOAT_EQ(still->verts()[0].x, 5);
    EXPECT_FLOAT_EQ(still->verts()[1].x, 1);

    // Too little room in the render data: nothing is written past it (or at all).
    auto small = SimpleRenderData::simpleRenderDataWithNPoints(4, {1, 1, 1, 1});
    GLHelper::setSmoothCoordinates(points({{0, 0}, {10, 0}}), small.get(), 3, 2);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(small->verts()[i].x + small->verts()[i].y, 0);
    // Fewer than two samples do nothing.
    GLHelper::setSmoothCoordinates(points({{0, 0}, {10, 0}}), small.get(), 1, 2);
    EXPECT_EQ(small->verts()[0].y, 0);
}
