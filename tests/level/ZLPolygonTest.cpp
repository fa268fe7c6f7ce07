/*
 * Tests polygon construction and geometry. The factories rewind outlines clockwise and drop
 * near-duplicate and collinear vertices. rawRing adds points one by one with no repair, so
 * validation, the edge ring and decomposition can be given awkward outlines. area reports twice
 * the enclosed area, so a 10 by 10 square gives 200. Decomposition is checked to produce convex
 * clockwise pieces whose areas sum to the whole, and to finish even on outlines without ears.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "level/ZLPolygon.h"

namespace {
// Flattens the points into interleaved x, y floats and goes through polygonFromVerts, so repair
// and rewinding apply.
RefPtr<ZLPolygon> fromPoints(std::vector<cpVect> pts) {
    std::vector<float> xy;
    for (auto p : pts) {
        xy.push_back(static_cast<float>(p.x));
        xy.push_back(static_cast<float>(p.y));
    }
    return ZLPolygon::polygonFromVerts(xy.data(), static_cast<int>(pts.size()), nullptr);
}

// A raw ring, with no repair and no winding change.
RefPtr<ZLPolygon> rawRing(std::vector<cpVect> pts) {
    RefPtr<ZLPolygon> p = makeRef<ZLPolygon>();
    for (auto v : pts) p->addPoint(v);
    return p;
}

// Requiring three points rejects collapsed pieces that could pass the convexity and winding tests
// trivially.
bool strictlyConvexClockwise(ZLPolygon& p) { return p.isClockwise() && p.isConvex() && p.pointCount() >= 3; }
}  // namespace

TEST(ZLPolygon, FactoriesWindClockwiseAndArea) {
    auto sq = fromPoints({{0, 0}, {10, 0}, {10, 10}, {0, 10}});  // counter-clockwise input
    EXPECT_TRUE(sq->isClockwise());
    EXPECT_DOUBLE_EQ(sq->area(), 200.0);  // twice the area

    auto circle = ZLPolygon::polygonWithRadius(5, 8);
    EXPECT_EQ(circle->pointCount(), 8u);
    EXPECT_TRUE(circle->isClockwise());
    EXPECT_TRUE(circle->isConvex());
    // Zero segments yields an empty polygon.
    EXPECT_EQ(ZLPolygon::polygonWithRadius(5, 0)->pointCount(), 0u);

    // The -1 x component of the last argument mirrors the square, which would reverse its winding.
    // The result still being clockwise with the same area shows it is rewound.
    auto mirrored = ZLPolygon::repositionPolygon(sq.get(), cpv(100, 0), 0, cpv(-1, 1));
    EXPECT_TRUE(mirrored->isClockwise());
    EXPECT_DOUBLE_EQ(mirrored->area(), 200.0);
}

// Vertices 0.00005 apart merge while 0.0002 apart stay, and a vertex exactly on a side goes while
// one 0.001 off the line stays. A collinear vertex at the end of the ring is removed but one at
// the start is kept. A closing copy of the first point is dropped, and three collinear points
// collapse to one.
TEST(ZLPolygon, RepairRemovesDuplicatesAndStraightCorners) {
    struct Case {
        const char* what;
        std::vector<cpVect> in;
        size_t expectedCount;
    } cases[] = {
        {"near-duplicate second/third", {{0, 0}, {0, 10}, {0.00005, 10}, {10, 10}, {10, 0}}, 4},
        {"vertices 0.0002 apart stay", {{0, 0}, {0, 10}, {0.0002, 10.5}, {10, 10}, {10, 0}}, 5},
        {"vertex in middle of a side", {{0, 0}, {0, 5}, {0, 10}, {10, 10}, {10, 0}}, 4},
        {"almost straight side stays", {{0, 0}, {0.001, 5}, {0, 10}, {10, 10}, {10, 0}}, 5},
        {"last in line is removed", {{0, 10}, {10, 10}, {10, 0}, {0, 0}, {0, 5}}, 4},
        {"first in line stays", {{0, 5}, {0, 10}, {10, 10}, {10, 0}, {0, 0}}, 5},
        {"repeated first at the end", {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}}, 4},
        {"three points on a line", {{0, 0}, {5, 0}, {10, 0}}, 1},
    };
    for (const auto& c : cases) {
        auto p = fromPoints(c.in);
        EXPECT_EQ(p->pointCount(), c.expectedCount) << c.what;
    }
}

// One point gives no edges. Two points give two edges that point to each other as next. isSame
// matches the reversed segment, while sameEndpointsWith does not.
TEST(ZLPolygon, EdgeRingShapes) {
    auto one = rawRing({{1, 1}});
    EXPECT_TRUE(one->edges().empty());
    auto two = rawRing({{0, 0}, {1, 0}});
    const auto& e = two->edges();
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0]->nextEdge, e[1]);
    EXPECT_EQ(e[1]->nextEdge, e[0]);
    EXPECT_TRUE(e[0]->isSame(e[1]));
    EXPECT_FALSE(e[0]->sameEndpointsWith(e[1]));
}

TEST(ZLPolygon, ValidationAndUnintersect) {
    // A bow-tie whose sides cross at (5, 5).
    auto eight = rawRing({{0, 0}, {10, 10}, {10, 0}, {0, 10}});
    EXPECT_EQ(eight->validatePolygon(), std::vector<std::string>{"Polygon interesects with itself"});

    // The vertex (5, 5) appears twice, where the outline touches itself.
    auto degenerate = rawRing({{0, 0}, {0, 10}, {5, 5}, {10, 10}, {10, 0}, {5, 5}});
    // Touching at a vertex only: not a crossing, but two equal vertices.
    auto errors = degenerate->validatePolygon();
    ASSERT_EQ(errors.size(), 1u);

    auto square = fromPoints({{0, 0}, {0, 10}, {10, 10}, {10, 0}});
    EXPECT_TRUE(square->validatePolygon().empty());
    // An error set by hand replaces the computed result until clearErrors.
    square->setError("bad outline");
    EXPECT_EQ(square->validatePolygon(), std::vector<std::string>{"bad outline"});
    square->clearErrors();
    EXPECT_TRUE(square->validatePolygon().empty());

    // unintersect returns a new polygon that gains the crossing point (5, 5). For an outline with
    // no crossing it returns the same object.
    auto fixed = eight->unintersect();
    EXPECT_NE(fixed.get(), eight.get());
    bool hasCrossing = false;
    for (auto v : fixed->ringPositions())
        if (std::fabs(v.x - 5) < 1e-4 && std::fabs(v.y - 5) < 1e-4) hasCrossing = true;
    EXPECT_TRUE(hasCrossing);
    EXPECT_EQ(square->unintersect().get(), square.get());
}

TEST(ZLPolygon, OffsetGrowsClockwiseRingAndContainment) {
    auto sq = fromPoints({{0, 0}, {0, 10}, {10, 10}, {10, 0}});
    // Areas are compared by magnitude, so the check does not depend on the sign that winding
    // gives.
    auto grown = sq->offset(1);
    EXPECT_GT(std::fabs(grown->area()), std::fabs(sq->area()));
    EXPECT_TRUE(sq->convexContainsPoint(cpv(5, 5)));
    EXPECT_FALSE(sq->convexContainsPoint(cpv(15, 5)));
}

TEST(ZLPolygon, JoinAndPointLookup) {
    // The two triangles share the diagonal from (0, 10) to (10, 0) and run it in opposite
    // directions, so joining them yields the convex square.
    auto a = fromPoints({{0, 0}, {0, 10}, {10, 0}});
    auto b = fromPoints({{0, 10}, {10, 10}, {10, 0}});
    ZLEdge* common = a->findCommonEdgeWith(b.get());
    ASSERT_NE(common, nullptr);
    auto joined = a->joinWith(b.get(), common);
    ASSERT_TRUE(joined);
    EXPECT_EQ(joined->pointCount(), 4u);
    EXPECT_TRUE(joined->isConvex());
    // The same triangle runs the shared edge the same way: no join.
    auto same = fromPoints({{0, 0}, {0, 10}, {10, 0}});
    ZLEdge* e = a->findCommonEdgeWith(same.get());
    ASSERT_NE(e, nullptr);
    EXPECT_FALSE(a->joinWith(same.get(), e));

    // pointAt finds a vertex 0.00005 away but not one 0.001 away.
    EXPECT_NE(a->pointAt(cpv(0.00005, 10)), nullptr);
    EXPECT_EQ(a->pointAt(cpv(0.001, 10)), nullptr);
}

TEST(ZLPolygon, DecompositionGivesConvexClockwisePiecesCoveringTheArea) {
    struct Case {
        const char* what;
        std::vector<cpVect> outline;
    } cases[] = {
        {"square", {{0, 0}, {0, 10}, {10, 10}, {10, 0}}},
        {"square with straight corner", {{0, 0}, {0, 5}, {0, 10}, {10, 10}, {10, 0}}},
        {"L shape", {{0, 0}, {0, 30}, {10, 30}, {10, 10}, {20, 10}, {20, 0}}},
        {"L shape with a vertex on the first diagonal", {{0, 0}, {0, 20}, {10, 20}, {10, 10}, {20, 10}, {20, 0}}},
        {"L shape counter-clockwise", {{0, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 20}, {0, 20}}},
        {"first vertex on a straight side", {{0, 10}, {0, 20}, {10, 20}, {10, 10}, {20, 10}, {20, 0}, {0, 0}}},
        {"comb", {{0, 0}, {0, 10}, {2, 10}, {2, 3}, {4, 3}, {4, 10}, {6, 10}, {6, 3}, {8, 3}, {8, 10}, {10, 10}, {10, 0}}},
        {"star", {{0, 10}, {3, 3}, {10, 0}, {3, -3}, {0, -10}, {-3, -3}, {-10, 0}, {-3, 3}}},
    };
    // The piece areas must add up to the outline's area within 1e-3, so pieces neither overlap nor
    // leave gaps beyond rounding.
    for (const auto& c : cases) {
        auto p = fromPoints(c.outline);
        auto pieces = p->convexPolygons();
        ASSERT_FALSE(pieces.empty()) << c.what;
        double sum = 0;
        for (auto& piece : pieces) {
            EXPECT_TRUE(strictlyConvexClockwise(*piece)) << c.what;
            sum += piece->area();
        }
        EXPECT_NEAR(sum, p->area(), 1e-3) << c.what;
    }
    // A convex outline comes back as one piece.
    auto sq = fromPoints({{0, 0}, {0, 10}, {10, 10}, {10, 0}});
    EXPECT_EQ(sq->convexPolygons().size(), 1u);
    // Three points on a line: no piece.
    EXPECT_TRUE(rawRing({{0, 0}, {5, 0}, {10, 0}})->convexPolygons().empty());
}

// The real check is that the call returns: an outline without ears must not loop forever.
TEST(ZLPolygon, DecompositionEndsOnOutlinesWithoutEars) {
    // Self-intersecting outlines may have no ear at all; the decomposition must still end and only
    // hand out convex clockwise pieces.
    std::vector<std::vector<cpVect>> outlines = {
        {{0, 0}, {10, 10}, {10, 0}, {0, 10}, {5, -5}},
        {{0, 0}, {10, 0}, {0, 10}, {10, 10}, {0, 0}, {5, 20}},
        {{0, 0}, {1, 1}, {0, 0}, {1, 1}, {2, 0}},
    };
    for (const auto& o : outlines) {
        auto pieces = rawRing(o)->convexPolygons();
        for (auto& piece : pieces) EXPECT_TRUE(strictlyConvexClockwise(*piece));
    }
}

// Fan triangulation of a square gives 2 triangles of 3 vertices each, hence 6. Each triangle
// starts at the last ring vertex: (ring[3], ring[0], ring[1]) and then (ring[3], ring[1],
// ring[2]).
TEST(ZLPolygon, FanTriangulation) {
    auto sq = fromPoints({{0, 0}, {0, 10}, {10, 10}, {10, 0}});
    auto tris = ZLPolygon::trianglesAsVectorWrappers({sq});
    ASSERT_EQ(tris.size(), 6u);
    auto ring = sq->ringPositions();
    EXPECT_EQ(tris[0].x, ring[3].x);
    EXPECT_EQ(tris[1].x, ring[0].x);
    EXPECT_EQ(tris[2].y, ring[1].y);
    EXPECT_EQ(tris[3].x, ring[3].x);
    EXPECT_EQ(tris[4].y, ring[1].y);
    EXPECT_EQ(tris[5].x, ring[2].x);
    EXPECT_EQ(sq->pointCount(), 4u);  // input untouched
}
