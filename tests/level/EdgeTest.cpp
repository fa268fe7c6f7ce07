#include <gtest/gtest.h>

#include <chipmunk/chipmunk.h>

#include <cmath>
#include <vector>

#include "level/Edge.h"
#include "level/StepPosition.h"
#include "level/SurfaceOutlineData.h"
#include "physics/SimpleConstruct.h"

namespace {

constexpr uint64_t kMetal = 25;
constexpr uint64_t kSpikes = 38;

void expectNear(cpVect a, cpVect b, double eps = 1e-4) {
    EXPECT_NEAR(a.x, b.x, eps) << "x";
    EXPECT_NEAR(a.y, b.y, eps) << "y";
}

// A linked loop with offsets through the record code, in level coordinates (no construct).
std::vector<RefPtr<Edge>> loopOf(const std::vector<cpVect>& points, int type = static_cast<int>(kMetal)) {
    auto record = SurfaceOutlineData::initWithPoint(points, type, nullptr);
    return record->createEdgesForConstruct(nullptr);
}

// Offsets [0,20) [20,40) [40,60) [60,70) [70,90) [90,100): the third edge holds [40, 60).
std::vector<cpVect> hundredLoop() { return {cpv(0, 0), cpv(20, 0), cpv(20, 20), cpv(0, 20), cpv(-10, 20), cpv(-10, 0)}; }

TEST(Edge, WorldValuesFollowTheConstructPose) {
    auto construct = makeRef<SimpleConstruct>(72, 1.0f);
    cpBodySetPosition(construct->body(), cpv(100, 50));
    RefPtr<Edge> e = Edge::edgeFrom(cpv(0, 0), cpv(10, 0), cpv(0, 1), kMetal);
    e->setConstruct(construct.get());
    expectNear(e->startPoint(), cpv(100, 50));
    expectNear(e->endPoint(), cpv(110, 50));
    expectNear(e->localEP(), cpv(10, 0));

    cpBodySetAngle(construct->body(), M_PI / 2);
    expectNear(e->endPoint(), cpv(100, 60));
    expectNear(e->dir(), cpv(0, 10));
    expectNear(e->normal(), cpv(-1, 0));
    expectNear(e->relativeNormal(), cpv(0, 1));
    EXPECT_TRUE(e->collidesWithBB(100, 60, 120, 80));  // touching counts
    EXPECT_FALSE(e->collidesWithBB(100.5, 61, 120, 80));

    cpBodySetPosition(construct->body(), cpv(0, 0));
    expectNear(e->startPoint(), cpv(0, 0));
    expectNear(e->endPoint(), cpv(0, 10));
}

TEST(Edge, PointTestsOnAHorizontalEdge) {
    RefPtr<Edge> e = Edge::edgeFrom(cpv(0, 0), cpv(10, 0), cpv(0, 1), kMetal);
    EXPECT_TRUE(e->betweenEndPoints(cpv(15, 3)));  // only the start side is tested
    EXPECT_FALSE(e->betweenEndPoints(cpv(-1, 3)));
    EXPECT_TRUE(e->pointBetweenLimits(cpv(10, 3)));
    EXPECT_FALSE(e->pointBetweenLimits(cpv(10.01, 3)));
    EXPECT_TRUE(e->outsideNormalArea(cpv(0, 5)));
    EXPECT_FALSE(e->outsideNormalArea(cpv(5, 5)));
    expectNear(e->shortestDisplacementTo(cpv(5, 3)), cpv(0, 3));
    expectNear(e->shortestDisplacementTo(cpv(-3, -4)), cpv(-3, -4));
    expectNear(e->shortestDisplacementTo(cpv(13, 4)), cpv(3, 4));
    EXPECT_FLOAT_EQ(e->distanceFrom(cpv(13, 4)), 5.0f);
    EXPECT_TRUE(e->insideCircleAt(cpv(13, 4), 5));
    EXPECT_FALSE(e->insideCircleAt(cpv(13, 4), 4.9f));
    expectNear(e->projectedPositionOnEdge(cpv(25, 7)), cpv(25, 0));
    expectNear(e->intersectionPointsOfLineFrom(cpv(4, 5), cpv(6, 3)), cpv(9, 0));
    expectNear(e->intersectionPointsOfLineFromInLocalCoordinates(cpv(3, -1), cpv(3, 1)), cpv(3, 0));

    // The segment crosses the circle around (5, 0) of radius 2 at x = 3 and x = 7.
    EXPECT_NEAR(e->collisionT1FromCenter(cpv(5, 0), 2), 0.3f, 1e-6);
    EXPECT_NEAR(e->collisionT2FromCenter(cpv(5, 0), 2), 0.7f, 1e-6);
    EXPECT_EQ(e->collisionT1FromCenter(cpv(5, 10), 2), 0.0f);
    EXPECT_EQ(e->collisionT2FromCenter(cpv(5, 10), 2), 0.0f);
}

TEST(Edge, OffsetsAlongTheLoop) {
    auto edges = loopOf(hundredLoop());
    ASSERT_EQ(edges.size(), 6u);
    const float starts[] = {0, 20, 40, 60, 70, 90};
    for (size_t i = 0; i < edges.size(); ++i) {
        EXPECT_FLOAT_EQ(edges[i]->startOffset(), starts[i]) << i;
        EXPECT_FLOAT_EQ(edges[i]->loopLength(), 100.0f);
    }
    Edge* e = edges[2].get();
    EXPECT_FLOAT_EQ(e->calcOffsetAt(cpv(15, 25)), 45.0f);
    EXPECT_FLOAT_EQ(e->calcOffsetAt(cpv(-5, 20)), 65.0f);  // beyond the end: not limited
    EXPECT_FLOAT_EQ(e->calcOffsetAt(cpv(30, 20)), 40.0f);  // before the start
    expectNear(e->posAtOffset(45), cpv(15, 20));

    // An offset equal to an edge's end offset belongs to the next edge, searched from either side.
    for (bool cw : {true, false}) {
        EXPECT_EQ(e->findEdgeWithOffset(20, cw), edges[1].get());
        EXPECT_EQ(e->findEdgeWithOffset(60, cw), edges[3].get());
        EXPECT_EQ(e->findEdgeWithOffset(95, cw), edges[5].get());
        EXPECT_EQ(e->findEdgeWithOffset(0, cw), edges[0].get());
        EXPECT_EQ(e->findEdgeWithOffset(100, cw), nullptr);
        EXPECT_EQ(e->findEdgeWithOffset(NAN, cw), nullptr);
    }
}

TEST(Edge, StepByLoopOffsetWrapsAroundTheLoop) {
    auto edges = loopOf(hundredLoop());
    Edge* e = edges[2].get();
    struct Case {
        float from, length;
        bool clockwise;
        float offset;
        size_t edge;
        cpVect point;
    } cases[] = {
        {50, 70, true, 20, 1, cpv(20, 0)},     // 120 wraps to 20, the start of the second edge
        {50, 70, false, 80, 4, cpv(-10, 10)},  // -20 wraps to 80
        {50, 50, true, 0, 0, cpv(0, 0)},       // exactly the loop length is 0, not 100
        {50, 250, true, 0, 0, cpv(0, 0)},      // 300 - 100 * 3
        {50, 5, true, 55, 2, cpv(5, 20)},
        {50, 0, false, 50, 2, cpv(10, 20)},
        {50, 345, false, 5, 0, cpv(5, 0)},     // -295 + 200 = -95, + 100
    };
    for (const Case& c : cases) {
        auto p = e->findNextStepPositionFrom(c.from, c.length, c.clockwise);
        ASSERT_TRUE(p) << c.from << " " << c.length;
        EXPECT_FLOAT_EQ(p->offsetFromStart(), c.offset) << c.length;
        EXPECT_EQ(p->edge(), edges[c.edge].get()) << c.length;
        expectNear(p->stepPosition(), c.point);
    }
}

TEST(Edge, StepByWalkingFromAPoint) {
    auto edges = loopOf(hundredLoop());
    Edge* first = edges[0].get();  // (0,0) -> (20,0)
    struct Case {
        float length;
        bool clockwise;
        size_t edge;
        cpVect point;
    } cases[] = {
        {5, true, 0, cpv(15, 0)},
        {10, true, 0, cpv(20, 0)},  // ends exactly on the corner: stays (limits are inclusive)
        {15, true, 1, cpv(20, 5)},
        {0, true, 0, cpv(10, 0)},
        {-3, true, 0, cpv(7, 0)},  // a negative length moves back, still on this edge
        {15, false, 5, cpv(-5, 0)},
        {45, true, 2, cpv(5, 20)},  // two corners
        {135, true, 2, cpv(15, 20)},  // more than a whole lap
    };
    for (const Case& c : cases) {
        auto p = first->findNextStepPositionFrom(cpv(10, 0), c.length, c.clockwise);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->edge(), edges[c.edge].get()) << c.length;
        expectNear(p->stepPosition(), c.point, 1e-3);
    }
}

TEST(Edge, WalksEndOnHugeOrBrokenInput) {
    auto edges = loopOf(hundredLoop());
    Edge* first = edges[0].get();
    // Lengths far beyond the loop, or not numbers, still end with a position on the loop.
    for (float length : {1e9f, 3.4e38f, INFINITY, NAN}) {
        auto p = first->findNextStepPositionFrom(cpv(10, 0), length, true);
        ASSERT_TRUE(p) << length;
        EXPECT_NE(p->edge(), nullptr);
    }
    // Whole laps are dropped: 1025 from offset 10 ends where 25 would (offset 35, the second edge).
    auto laps = first->findNextStepPositionFrom(cpv(10, 0), 1025, true);
    EXPECT_EQ(laps->edge(), edges[1].get());
    expectNear(laps->stepPosition(), cpv(20, 15), 1e-3);
    auto back = first->findNextStepPositionFrom(cpv(10, 0), 1025, false);  // offset 10 - 25 = -15 -> 85
    EXPECT_EQ(back->edge(), edges[4].get());
    expectNear(back->stepPosition(), cpv(-10, 5), 1e-3);

    // An open chain: the walk stops at its end.
    edges[3]->setNextEdge(nullptr);
    auto stop = edges[2]->findNextStepPositionFrom(cpv(10, 20), 500, true);
    EXPECT_EQ(stop->edge(), edges[3].get());
    expectNear(stop->stepPosition(), cpv(-10, 20));
    EXPECT_EQ(edges[2]->findEdgeWithOffset(95, true), edges[5].get());  // the other side still links
    edges[2]->setPreviousEdge(nullptr);
    EXPECT_EQ(edges[2]->findEdgeWithOffset(95, true), nullptr);
    EXPECT_EQ(edges[2]->findNextWalkableStepPositionGoingClocwise(false), nullptr);
}

TEST(Edge, StepFansAroundAGrip) {
    // A large square, walked along its bottom edge from (100, 0) to the right.
    auto edges = loopOf({cpv(0, 0), cpv(200, 0), cpv(200, 200), cpv(0, 200)});
    Edge* bottom = edges[0].get();
    auto grip = StepPosition::positionAt(bottom, cpv(100, 0));
    auto fan = bottom->stepPositionsAround(grip.get(), 10, 8);
    ASSERT_EQ(fan.size(), 9u);
    const double xs[] = {60, 70, 84, 88, 100, 112, 116, 130, 140};
    for (size_t i = 0; i < fan.size(); ++i) expectNear(fan[i]->stepPosition(), cpv(xs[i], 0));
    EXPECT_EQ(fan[4].get(), grip.get());

    auto odd = bottom->stepPositionsAround(grip.get(), 10, 3);  // two counter-clockwise, one clockwise
    ASSERT_EQ(odd.size(), 4u);
    expectNear(odd[0]->stepPosition(), cpv(84, 0));
    expectNear(odd[3]->stepPosition(), cpv(112, 0));

    auto ahead = bottom->stepPositionsFrom(grip.get(), 10, 6, true);  // beyond four: no adjustment
    ASSERT_EQ(ahead.size(), 6u);
    expectNear(ahead[0]->stepPosition(), cpv(160, 0));
    expectNear(ahead[1]->stepPosition(), cpv(150, 0));
    EXPECT_TRUE(bottom->stepPositionsFrom(grip.get(), 10, 0, true).empty());
    EXPECT_TRUE(bottom->stepPositionsFrom(nullptr, 10, 3, true).empty());
}

TEST(Edge, WalkingDistanceAndNextWalkableCorner) {
    auto edges = loopOf({cpv(0, 0), cpv(200, 0), cpv(200, 200), cpv(0, 200)});
    auto target = StepPosition::positionAt(edges[2].get(), cpv(150, 200));
    EXPECT_FLOAT_EQ(edges[0]->distanceTo(target.get(), cpv(100, 0), true), 100 + 200 + 50);
    EXPECT_FLOAT_EQ(edges[0]->distanceTo(target.get(), cpv(100, 0), false), 100 + 200 + 150);
    auto same = StepPosition::positionAt(edges[0].get(), cpv(130, 0));
    EXPECT_FLOAT_EQ(edges[0]->distanceTo(same.get(), cpv(100, 0), true), 30);
    // A target on no edge of the loop: the walk ends after one lap.
    auto stranger = StepPosition::positionAt(nullptr, cpv(0, 0));
    EXPECT_GT(edges[0]->distanceTo(stranger.get(), cpv(100, 0), true), 0);

    edges[1]->setType(kSpikes);
    auto next = edges[0]->findNextWalkableStepPositionGoingClocwise(true);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->edge(), edges[2].get());
    expectNear(next->stepPosition(), cpv(200, 200));
    for (auto& e : edges) e->setType(kSpikes);
    EXPECT_EQ(edges[0]->findNextWalkableStepPositionGoingClocwise(true), nullptr);
}

TEST(Edge, ClosestPointInsideACircle) {
    RefPtr<Edge> e = Edge::edgeFrom(cpv(0, 0), cpv(100, 0), cpv(0, 1), kMetal);
    // The nearest point is allowed.
    expectNear(e->closestPointTo(cpv(50, 10), cpv(50, 0), 100), cpv(50, 0));
    // The nearest point is outside: the circle's crossing with the edge nearest to it.
    double cross = std::sqrt(40.0 * 40.0 - 30.0 * 30.0);
    expectNear(e->closestPointTo(cpv(50, 10), cpv(0, 30), 40), cpv(cross, 0), 1e-3);
    // The circle misses the edge's line: the nearer end point.
    expectNear(e->closestPointTo(cpv(90, 10), cpv(50, 80), 10), cpv(100, 0));
    // Centre on the edge's line, the nearest point beyond the circle: the crossing point.
    expectNear(e->closestPointTo(cpv(90, 5), cpv(20, 0), 10), cpv(30, 0), 1e-3);
}

TEST(Edge, NearestStepPositionAmongEdges) {
    RefPtr<Edge> a = Edge::edgeFrom(cpv(0, 0), cpv(100, 0), cpv(0, 1), kMetal);
    RefPtr<Edge> b = Edge::edgeFrom(cpv(0, 10), cpv(100, 10), cpv(0, 1), kMetal);
    RefPtr<Edge> spikes = Edge::edgeFrom(cpv(0, 5), cpv(100, 5), cpv(0, 1), kSpikes);
    EXPECT_EQ(Edge::findEdgeNearestTo(cpv(50, 5), {spikes.get()}, cpv(50, 5), 50), nullptr);
    EXPECT_EQ(Edge::findEdgeNearestTo(cpv(50, 5), {}, cpv(50, 5), 50), nullptr);
    auto tie = Edge::findEdgeNearestTo(cpv(50, 5), {b.get(), spikes.get(), a.get()}, cpv(50, 5), 50);
    ASSERT_TRUE(tie);
    EXPECT_EQ(tie->edge(), b.get());  // equal distance: the first in the list
    auto nearer = Edge::findEdgeNearestTo(cpv(50, 4), {b.get(), a.get()}, cpv(50, 5), 50);
    EXPECT_EQ(nearer->edge(), a.get());
    expectNear(nearer->stepPosition(), cpv(50, 0));
}

TEST(Edge, PositionNearGathersNeighboursAlongTheLoop) {
    auto edges = loopOf({cpv(0, 0), cpv(0, 100), cpv(100, 100), cpv(100, 0)});
    // Near the corner (0, 100): the left and top edges are candidates; the top one is nearer.
    auto p = edges[0]->findPositionNear(cpv(10, 103), 30, cpv(10, 100), 20);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->edge(), edges[1].get());
    expectNear(p->stepPosition(), cpv(10, 100));
    // A missing link ends the search with none.
    edges[3]->setNextEdge(nullptr);
    edges[0]->setPreviousEdge(nullptr);
    EXPECT_EQ(edges[0]->findPositionNear(cpv(1, 1), 1000, cpv(1, 1), 1000), nullptr);
}

TEST(Edge, SectionsOfEqualTypes) {
    auto edges = loopOf({cpv(0, 0), cpv(0, 10), cpv(10, 10), cpv(10, 0)});
    edges[1]->setType(kSpikes);
    edges[2]->setType(kSpikes);
    auto section = edges[1]->createOutlineSection();
    ASSERT_EQ(section->edges().size(), 2u);
    EXPECT_EQ(edges[1]->oulineSection(), section.get());
    EXPECT_EQ(edges[2]->oulineSection(), section.get());
    auto whole = edges[3]->createOutlineSection();  // metal: the third edge, then round to the first
    ASSERT_EQ(whole->edges().size(), 2u);
    EXPECT_EQ(whole->edges()[1].get(), edges[0].get());
}

}  // namespace
