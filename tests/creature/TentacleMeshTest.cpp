// The tentacle ribbon: its layout (vertex roles, colours, triangles) on a straight curve, where the
// cap starts with and without drawing from the creature, the widths of long and short tentacles in
// each state, collapsed directions, and the outline variant.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "creature/TentacleMesh.h"
#include "render/VBORenderData.h"

namespace {

// Curve points along the x axis, 10 apart.
std::vector<cpVect> straightCurve(int n) {
    std::vector<cpVect> q;
    for (int i = 0; i < n; ++i) q.push_back(cpv(10.0 * i, 0));
    return q;
}

double triangleArea(const ccVertex2F& a, const ccVertex2F& b, const ccVertex2F& c) {
    return 0.5 * std::fabs(double(b.x - a.x) * (c.y - a.y) - double(c.x - a.x) * (b.y - a.y));
}

void fill(VBORenderDataVertIndicesColors* rd, const std::vector<cpVect>& q, int ndx, int state, bool edge,
          bool fromZent = false, cpVect zentPos = cpvzero) {
    TentacleMesh::updateRenderDataNormal(rd, q.data(), int(q.size()), 3, fromZent, ndx, zentPos, state, edge, nullptr);
}

TEST(TentacleMesh, StraightRibbonLayout) {
    const int n = 11;
    auto rd = TentacleMesh::createTentacleRenderDataNormal(n);
    ASSERT_TRUE(rd);
    ASSERT_EQ(rd->nVerts(), 44);
    ASSERT_EQ(rd->nIndices(), 192);
    const auto q = straightCurve(n);
    fill(rd.get(), q, 1, 2, false);
    const ccVertex2F* v = rd->verts();

    // Caps and side points of the first curve point.
    struct Expect {
        int vertex;
        float x, y, alpha;
    } expected[] = {
        {0, -2, 0, 0},      {1, -1, 0, 1},      {2, 0, 2.15f, 0},  {3, 0, 1.15f, 1},  {4, 0, -1.15f, 1},
        {5, 0, -2.15f, 0},  {6, 10, 2.15f, 0},  {7, 10, 1.15f, 1}, {8, 10, -1.15f, 1}, {9, 10, -2.15f, 0},
        {38, 90, 2.15f, 0}, {41, 90, -2.15f, 0}, {42, 100, 0, 1},  {43, 101, 0, 0},
    };
    for (const Expect& e : expected) {
        EXPECT_NEAR(v[e.vertex].x, e.x, 1e-5) << "vertex " << e.vertex;
        EXPECT_NEAR(v[e.vertex].y, e.y, 1e-5) << "vertex " << e.vertex;
        EXPECT_FLOAT_EQ(rd->colors()[e.vertex].a, e.alpha) << "vertex " << e.vertex;
        EXPECT_FLOAT_EQ(rd->colors()[e.vertex].r + rd->colors()[e.vertex].g + rd->colors()[e.vertex].b, 0);
    }
    // The triangles tile the ribbon without overlap: their areas add up to the outline's area
    // (a 90 long band 4.3 wide, a root cap 2 deep and a tip cap 11 deep).
    double sum = 0;
    for (int t = 0; t < rd->nIndices(); t += 3) {
        const uint16_t* i = rd->indices() + t;
        ASSERT_LT(i[0], 44);
        ASSERT_LT(i[1], 44);
        ASSERT_LT(i[2], 44);
        sum += triangleArea(v[i[0]], v[i[1]], v[i[2]]);
    }
    EXPECT_NEAR(sum, 90 * 4.3 + 2 * 4.3 / 2 + 11 * 4.3 / 2, 1e-3);
}

TEST(TentacleMesh, RootCapStartsAtTheCreatureWhenDrawnFromIt) {
    auto rd = TentacleMesh::createTentacleRenderDataNormal(11);
    const auto q = straightCurve(11);
    fill(rd.get(), q, 1, 2, false, true, cpv(-12, 0));
    EXPECT_NEAR(rd->verts()[1].x, -12, 1e-6);
    EXPECT_NEAR(rd->verts()[0].x, -13, 1e-6);
    EXPECT_NEAR(rd->verts()[0].y, 0, 1e-6);
}

TEST(TentacleMesh, HalfWidthsOfLongAndShortTentacles) {
    struct Case {
        const char* what;
        int ndx, state;
        bool edge;
        std::vector<float> factors;  // curve points 9 to 13
    } cases[] = {
        {"long, free", 0, 2, false, {1, 1, 2, 3, 1.5f}},
        {"long, formed rope", 6, 0, true, {1, 1, 1.5f, 5, 1.5f}},
        {"long, swing without an edge", 0, 0, false, {1, 1, 2, 3, 1.5f}},
        {"tentacle 3 standing", 3, 3, true, {1.8f, 2, 2.5f, 2, 1.5f}},
        {"tentacle 6 standing", 6, 3, true, {1, 1, 2, 3, 1.5f}},
    };
    for (const Case& c : cases) {
        auto rd = TentacleMesh::createTentacleRenderDataNormal(15);
        ASSERT_EQ(rd->nVerts(), 60) << c.what;
        ASSERT_EQ(rd->nIndices(), 264) << c.what;
        fill(rd.get(), straightCurve(15), c.ndx, c.state, c.edge);
        for (int i = 1; i <= 13; ++i) {
            const float f = i >= 9 ? c.factors[size_t(i - 9)] : 1.0f;
            EXPECT_NEAR(rd->verts()[4 * i + 3].y, 1.15f * f, 1e-5) << c.what << ", point " << i;
            EXPECT_NEAR(rd->verts()[4 * i + 2].y, 1.15f * f + 1, 1e-5) << c.what << ", point " << i;
            EXPECT_NEAR(rd->verts()[4 * i + 5].y, -(1.15f * f + 1), 1e-5) << c.what << ", point " << i;
        }
    }
    // Short tentacles are 1.15 wide everywhere, whatever their state.
    for (int state : {0, 2, 3}) {
        auto rd = TentacleMesh::createTentacleRenderDataNormal(11);
        fill(rd.get(), straightCurve(11), 4, state, true);
        for (int i = 1; i <= 9; ++i) EXPECT_NEAR(rd->verts()[4 * i + 3].y, 1.15f, 1e-5) << "state " << state;
    }
}

TEST(TentacleMesh, CollapsedDirectionsPutVerticesOnTheirPoint) {
    auto rd = TentacleMesh::createTentacleRenderDataNormal(4);
    // Point 1's neighbours coincide; points 2 and 3 coincide; the creature sits on the first point.
    const std::vector<cpVect> q = {cpv(0, 0), cpv(10, 0), cpv(0, 0), cpv(0, 0)};
    fill(rd.get(), q, 1, 2, false, true, cpv(0, 0));
    const ccVertex2F* v = rd->verts();
    for (int k = 0; k < rd->nVerts(); ++k) {
        ASSERT_TRUE(std::isfinite(v[k].x) && std::isfinite(v[k].y)) << "vertex " << k;
    }
    for (int k = 6; k <= 9; ++k) {
        EXPECT_FLOAT_EQ(v[k].x, 10) << "vertex " << k;
        EXPECT_FLOAT_EQ(v[k].y, 0) << "vertex " << k;
    }
    EXPECT_FLOAT_EQ(v[0].x, 0);  // cap on the creature
    EXPECT_FLOAT_EQ(v[15].x, 0);  // no direction past the tip
}

TEST(TentacleMesh, OutlineGoesUpTheLeftSideAndBackDownTheRight) {
    auto rd = TentacleMesh::createTentacleRenderDataOutline(5);
    ASSERT_EQ(rd->nVerts(), 10);
    ASSERT_EQ(rd->nIndices(), 10);
    const std::vector<uint16_t> order = {0, 1, 3, 5, 7, 9, 8, 6, 4, 2};
    EXPECT_EQ(std::vector<uint16_t>(rd->indices(), rd->indices() + 10), order);
    for (int k = 0; k < 10; ++k) EXPECT_FLOAT_EQ(rd->colors()[k].a, 1);
    const auto q = straightCurve(5);
    TentacleMesh::updateRenderDataOutline(rd.get(), q.data(), 5, 3, true, 1, cpv(-10, 0), 2, false, nullptr);
    EXPECT_NEAR(rd->verts()[0].x, -7, 1e-6);
    EXPECT_NEAR(rd->verts()[3].y, 2, 1e-6);
    EXPECT_NEAR(rd->verts()[4].y, -2, 1e-6);
    EXPECT_NEAR(rd->verts()[9].x, 40, 1e-6);
}

TEST(TentacleMesh, TooSmallMeshIsLeftAlone) {
    auto rd = TentacleMesh::createTentacleRenderDataNormal(4);
    const auto q = straightCurve(11);
    fill(rd.get(), q, 1, 2, false);  // more points than the mesh has room for
    for (int k = 0; k < rd->nVerts(); ++k) EXPECT_EQ(rd->verts()[k].x, 0);
}

}  // namespace
