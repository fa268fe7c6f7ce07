/*
 * Tests SurfaceOutline, which takes a ring of edges, numbers them, groups runs of equal type into
 * sections and, on request, builds a chipmunk query space of edge shapes that follows a
 * construct's body. The BoxOutline fixture builds a 100 x 100 box of type 25 on a SimpleConstruct,
 * and make(false) rebuilds it without the query space. The tests cover circle searches, the
 * normal-aligned search and direction aiming with its EdgeClosenessResult, the effect of moving or
 * turning the body, and what edges keep once the outline is released. A final test checks how
 * EdgeClosenessResult ranks candidates.
 */
#include <gtest/gtest.h>

#include <chipmunk/chipmunk.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "level/SurfaceOutline.h"
#include "level/SurfaceOutlineData.h"
#include "physics/SimpleConstruct.h"

namespace {

// Uses a looser tolerance of 1e-3 than the edge tests because world positions here pass through
// the body's rotation.
void expectNear(cpVect a, cpVect b, double eps = 1e-3) {
    EXPECT_NEAR(a.x, b.x, eps) << "x";
    EXPECT_NEAR(a.y, b.y, eps) << "y";
}

// A 100 x 100 box wound clockwise (y up), so every edge's normal points out of the box:
// 0 left (normal -x), 1 top (+y), 2 right (+x), 3 bottom (-y).
class BoxOutline : public testing::Test {
protected:
    void SetUp() override {
        construct = makeRef<SimpleConstruct>(72, 1.0f);
        make(true);
    }
    // queries chooses whether the outline builds its query space; SetUp passes true. The ASSERT
    // here only returns from make, so a failure does not stop the calling test.
    void make(bool queries) {
        auto record = SurfaceOutlineData::initWithPoint({cpv(0, 0), cpv(0, 100), cpv(100, 100), cpv(100, 0)}, 25, nullptr);
        outline = SurfaceOutline::initWithEdges(record->createEdgesForConstruct(construct.get()), {"shapeA"}, "box",
                                                construct.get(), queries);
        ASSERT_EQ(outline->edges().size(), 4u);
    }
    // Takes an index from 0 to 3 into the box's edges, in the winding order described above.
    Edge* edge(int i) { return outline->edges()[static_cast<size_t>(i)].get(); }

    RefPtr<SimpleConstruct> construct;
    RefPtr<SurfaceOutline> outline;
};

TEST_F(BoxOutline, ConstructionIndexesEdgesAndBuildsTheQuerySpace) {
    EXPECT_EQ(outline->ID(), "box");
    EXPECT_EQ(outline->shapeNames(), std::vector<std::string>{"shapeA"});
    EXPECT_EQ(outline->followedConstruct(), construct.get());
    ASSERT_EQ(outline->edgeShapes().size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(edge(i)->indexInSurface(), i);
        EXPECT_EQ(edge(i)->surfaceOutline(), outline.get());
        EXPECT_EQ(cpShapeGetUserData(outline->edgeShapes()[static_cast<size_t>(i)]), edge(i));
        EXPECT_TRUE(outline->edgeOnSurface(edge(i)));
    }
    // An edge made on its own belongs to no outline, so edgeOnSurface rejects it even though its
    // type matches.
    RefPtr<Edge> stranger = Edge::edgeFrom(cpv(0, 0), cpv(1, 0), cpv(0, 1), 25);
    EXPECT_FALSE(outline->edgeOnSurface(stranger.get()));
    // One type all round: one section holding the loop, starting at the last edge.
    ASSERT_EQ(outline->outlineSections().size(), 1u);
    const auto& run = outline->outlineSections()[0]->edges();
    ASSERT_EQ(run.size(), 4u);
    // The single section starts at edge 3 and wraps round to edge 0.
    EXPECT_EQ(run[0].get(), edge(3));
    EXPECT_EQ(run[1].get(), edge(0));
    EXPECT_EQ(outline->outlineSections()[0]->parentOutline(), outline.get());
}

TEST_F(BoxOutline, SectionsFollowRunsOfEqualTypeAroundTheLoop) {
    // The six points give edges 0 and 1 up the left side, 2 and 3 along the top, 4 down the right
    // and 5 along the bottom. This outline has no construct and no query space.
    auto record = SurfaceOutlineData::initWithPoint(
        {cpv(0, 0), cpv(0, 50), cpv(0, 100), cpv(50, 100), cpv(100, 100), cpv(100, 0)}, 25, nullptr);
    auto edges = record->createEdgesForConstruct(nullptr);
    // Types around the loop: metal metal spikes spikes metal metal; the last run wraps to the start.
    edges[2]->setType(38);
    edges[3]->setType(38);
    auto mixed = SurfaceOutline::initWithEdges(edges, {}, "mixed", nullptr, false);
    const auto& sections = mixed->outlineSections();
    ASSERT_EQ(sections.size(), 2u);
    ASSERT_EQ(sections[0]->edges().size(), 2u);
    // The metal run 4, 5, 0, 1 crosses the end of the list, so it is joined into one four-edge
    // section rather than split in two.
    EXPECT_EQ(sections[0]->edges()[0].get(), edges[2].get());
    ASSERT_EQ(sections[1]->edges().size(), 4u);
    EXPECT_EQ(sections[1]->edges()[0].get(), edges[4].get());
    EXPECT_EQ(sections[1]->edges()[3].get(), edges[1].get());
    // Every edge gets a link to its section, whichever run it falls in.
    for (const auto& e : edges) EXPECT_NE(e->oulineSection(), nullptr);
}

TEST_F(BoxOutline, CircleQueriesFindTouchedEdgesAndTheNearestOne) {
    // At (50, 95) a circle of radius 10 reaches only the top edge, which is 5 away. At (50, 50)
    // radius 10 reaches nothing, since each wall is 50 away, while radius 60 reaches all four.
    auto near = outline->findEdgesWithCircleAt2(cpv(50, 95), 10);
    ASSERT_EQ(near.size(), 1u);
    EXPECT_EQ(near[0], edge(1));
    EXPECT_EQ(outline->findEdgesWithCircleAt2(cpv(50, 50), 10).size(), 0u);
    EXPECT_EQ(outline->findEdgesWithCircleAt2(cpv(50, 50), 60).size(), 4u);

    // findEdgesWithCircleAt returns one nearest edge or null. (50, 105) is 5 above the top edge,
    // while (50, 130) is 30 away and out of reach.
    EXPECT_EQ(outline->findEdgesWithCircleAt(cpv(50, 105), 10), edge(1));
    // At (3, 60) the left wall is 3 away and every other wall at least 40, so edge 0 wins.
    EXPECT_EQ(outline->findEdgesWithCircleAt(cpv(3, 60), 50), edge(0));
    EXPECT_EQ(outline->findEdgesWithCircleAt(cpv(50, 130), 10), nullptr);

    // 5 outside the corner (100, 100): both edges are 5 away; the one facing the point more wins.
    EXPECT_EQ(outline->findEdgesWithCircleAt(cpv(103, 104), 10), edge(1));
    EXPECT_EQ(outline->findEdgesWithCircleAt(cpv(104, 103), 10), edge(2));
    Edge* onBisector = outline->findEdgesWithCircleAt(cpv(103.5, 103.5), 10);
    EXPECT_TRUE(onBisector == edge(1) || onBisector == edge(2));
}

TEST_F(BoxOutline, NonNeighboursAtNearlyEqualDistanceTakeTheLaterUnlessFarther) {
    // A thin slab: top and bottom edges 1 apart, the point between them.
    auto record = SurfaceOutlineData::initWithPoint({cpv(0, 0), cpv(0, 1), cpv(100, 1), cpv(100, 0)}, 25, nullptr);
    auto slab = SurfaceOutline::initWithEdges(record->createEdgesForConstruct(nullptr), {}, "slab", nullptr, true);
    Edge* top = slab->edges()[1].get();
    Edge* bottom = slab->edges()[3].get();
    Edge* found = slab->findEdgesWithCircleAt(cpv(50, 0.5), 5);
    EXPECT_TRUE(found == top || found == bottom);  // equal: whichever the query reports last
    // At y = 0.4 the bottom is 0.4 away and the top 0.6, so the bottom wins. At y = 0.6 it is the
    // other way round.
    EXPECT_EQ(slab->findEdgesWithCircleAt(cpv(50, 0.4), 5), bottom);
    EXPECT_EQ(slab->findEdgesWithCircleAt(cpv(50, 0.6), 5), top);
}

TEST_F(BoxOutline, QueriesFollowAMovedAndTurnedConstruct) {
    // After a quarter turn about (1000, 500), local (x, y) lies at world (1000 - y, 500 + x). The
    // local top edge therefore spans x = 900, y from 500 to 600.
    cpBodySetPosition(construct->body(), cpv(1000, 500));
    cpBodySetAngle(construct->body(), M_PI / 2);  // local +y now points to world -x
    // Each edge is cleaned after the body moves and before the queries and normal() read world
    // positions.
    for (const auto& e : outline->edges()) e->assureClean();
    // The local top edge (y = 100) lies at world x = 900 and faces -x.
    EXPECT_EQ(outline->findEdgesWithCircleAt(cpv(895, 550), 10), edge(1));
    expectNear(edge(1)->normal(), cpv(-1, 0));
    // (898, 550) is 2 from that edge, within 5, and the normal matches. The same point with normal
    // (0, 1) finds nothing.
    EXPECT_EQ(outline->findEdgeWithNormal(cpv(-1, 0), cpv(898, 550), 5), edge(1));
    EXPECT_EQ(outline->findEdgeWithNormal(cpv(0, 1), cpv(898, 550), 5), nullptr);

    // updatePosition stores the body's position and its rotation vector, which is (cos, sin) = (0,
    // 1) after a quarter turn.
    outline->updatePosition();
    expectNear(outline->parentOldPos(), cpv(1000, 500));
    expectNear(outline->parentOldRot(), cpv(0, 1));
}

TEST_F(BoxOutline, EdgeWithNormalNeedsAlignmentAndNearness) {
    // A tilt of 3 degrees is rejected and 2 degrees accepted, so the allowed angle lies between
    // the two.
    const double three = 3 * M_PI / 180, two = 2 * M_PI / 180;
    EXPECT_EQ(outline->findEdgeWithNormal(cpv(std::sin(three), std::cos(three)), cpv(50, 102), 5), nullptr);
    EXPECT_EQ(outline->findEdgeWithNormal(cpv(std::sin(two), std::cos(two)), cpv(50, 102), 5), edge(1));
    EXPECT_EQ(outline->findEdgeWithNormal(cpv(0, 1), cpv(50, 110), 5), nullptr);   // too far above
    // (103, 102) is past the end of the top edge but about 3.6 from the corner (100, 100), within
    // the reach of 5.
    EXPECT_EQ(outline->findEdgeWithNormal(cpv(0, 1), cpv(103, 102), 5), edge(1));  // past the end, within reach
    // A normal opposite to the top edge's is never matched, even close by.
    EXPECT_EQ(outline->findEdgeWithNormal(cpv(0, -1), cpv(50, 102), 5), nullptr);
}

TEST_F(BoxOutline, AimingPrefersCrossingsInFront) {
    // From the middle towards the top wall, which lies inside the radius.
    auto hit = outline->findClosestEdgesWithDirectionFrom(cpv(50, 50), cpv(50, 200), 80);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->edge(), edge(1));
    EXPECT_TRUE(hit->isCut());
    EXPECT_FALSE(hit->isBackWards());
    EXPECT_FLOAT_EQ(hit->cutDist(), 2500.0f);
    expectNear(hit->closestPointInGlobalCoordsFrom(cpv(50, 50), cpv(50, 200)), cpv(50, 100));

    // A slanted aim hits the right wall first.
    auto slant = outline->findClosestEdgesWithDirectionFrom(cpv(50, 50), cpv(150, 80), 80);
    ASSERT_TRUE(slant);
    EXPECT_EQ(slant->edge(), edge(2));
    expectNear(slant->closestPointInGlobalCoordsFrom(cpv(50, 50), cpv(150, 80)), cpv(100, 65));
}

TEST_F(BoxOutline, AimingAwayGivesBackwardEndPointResults) {
    // Outside the left wall aiming further left: only the left wall is near, clipped by the circle.
    auto away = outline->findClosestEdgesWithDirectionFrom(cpv(-50, 50), cpv(-200, 50), 60);
    ASSERT_TRUE(away);
    EXPECT_EQ(away->edge(), edge(0));
    EXPECT_FALSE(away->isCut());
    EXPECT_TRUE(away->isBackWards());
    EXPECT_LT(away->dotAngle(), 0);
    EXPECT_TRUE(away->startLimited());
    EXPECT_TRUE(away->endLimited());
    double half = std::sqrt(60.0 * 60.0 - 50.0 * 50.0);
    cpVect aim = away->closestPointInGlobalCoordsFrom(cpv(-50, 50), cpv(-200, 50));
    EXPECT_NEAR(aim.x, 0, 1e-3);
    EXPECT_NEAR(std::fabs(aim.y - 50), half, 1e-2);  // one of the two clipped ends

    // Nothing in reach.
    EXPECT_FALSE(outline->findClosestEdgesWithDirectionFrom(cpv(-500, 50), cpv(-600, 50), 10));
}

TEST_F(BoxOutline, AimingWithoutADirectionUsesTheConstructsXAxis) {
    // When the aim point equals the start point, the direction falls back to the construct's local
    // x axis. Unturned, that is world +x, which crosses the right wall at (100, 50).
    auto same = outline->findClosestEdgesWithDirectionFrom(cpv(50, 50), cpv(50, 50), 80);
    ASSERT_TRUE(same);
    EXPECT_EQ(same->edge(), edge(2));
    EXPECT_TRUE(same->isCut());
    expectNear(same->closestPointInGlobalCoordsFrom(cpv(50, 50), cpv(50, 50)), cpv(100, 50));
    // Turned a quarter: local +x is world +y, so the local right wall is the world top.
    cpBodySetAngle(construct->body(), M_PI / 2);
    auto turned = outline->findClosestEdgesWithDirectionFrom(cpv(-50, 50), cpv(-50, 50), 80);
    ASSERT_TRUE(turned);
    EXPECT_EQ(turned->edge(), edge(2));
    expectNear(turned->edge()->startPoint(), cpv(-100, 100));
    expectNear(turned->closestPointInGlobalCoordsFrom(cpv(-50, 50), cpv(-50, 50)), cpv(-50, 100));
}

TEST_F(BoxOutline, WithoutQueriesSearchesAnswerNothing) {
    // Without a query space there are no edge shapes and every search comes back empty or null.
    // Sections are still built.
    make(false);
    EXPECT_EQ(outline->surfaceSpace(), nullptr);
    EXPECT_TRUE(outline->edgeShapes().empty());
    EXPECT_TRUE(outline->findEdgesWithCircleAt2(cpv(50, 99), 10).empty());
    EXPECT_EQ(outline->findEdgesWithCircleAt(cpv(50, 99), 10), nullptr);
    EXPECT_EQ(outline->findEdgeWithNormal(cpv(0, 1), cpv(50, 99), 10), nullptr);
    EXPECT_FALSE(outline->findClosestEdgesWithDirectionFrom(cpv(50, 50), cpv(50, 200), 80));
    EXPECT_EQ(outline->outlineSections().size(), 1u);
}

TEST_F(BoxOutline, EdgesKeptAfterTheOutlineGoesHaveNoDanglingLinks) {
    RefPtr<Edge> kept = outline->edges()[1];
    // Releasing the outline clears the kept edge's links to its outline, section and neighbours.
    // Stepping along the edge then stays on that edge.
    outline = nullptr;
    EXPECT_EQ(kept->surfaceOutline(), nullptr);
    EXPECT_EQ(kept->oulineSection(), nullptr);
    EXPECT_EQ(kept->nextEdge(), nullptr);
    EXPECT_EQ(kept->previousEdge(), nullptr);
    EXPECT_EQ(kept->findNextStepPositionFrom(cpv(50, 100), 500, true)->edge(), kept.get());
}

TEST_F(BoxOutline, AnEmptyOutlineIsHarmless) {
    // An empty edge list with queries on gives no sections, and searches return null.
    auto empty = SurfaceOutline::initWithEdges({}, {}, "empty", nullptr, true);
    EXPECT_TRUE(empty->outlineSections().empty());
    EXPECT_EQ(empty->findEdgesWithCircleAt(cpv(0, 0), 100), nullptr);
}

// compare returns -1 when this result is the better match and 1 when the other is. Results without
// an edge rank last. Backwards ones, marked by a negative angle or a negative cut distance, rank
// after forward ones. Cuts rank before end points, nearer cuts first, and end points with a larger
// dotAngle first. isCloserMatchThan holds exactly when compare gives -1.
TEST(EdgeClosenessResult, OrderOfResults) {
    RefPtr<Edge> e = Edge::edgeFrom(cpv(0, 0), cpv(1, 0), cpv(0, 1), 25);
    // Makes a result on e, or on no edge, marked either as a cut at dist or as an end-point result
    // at angle with markAngle's flag false.
    auto make = [&](bool withEdge, bool cut, float dist, float angle) {
        auto r = makeRef<EdgeClosenessResult>();
        r->resetWithEdge(withEdge ? e.get() : nullptr);
        if (cut)
            r->markCut(dist);
        else
            r->markAngle(angle, false);
        return r;
    };
    struct Case {
        RefPtr<EdgeClosenessResult> a, b;
        int expected;
        const char* what;
    } cases[] = {
        {make(false, true, 1, 0), make(true, true, 9, 0), 1, "no edge orders after"},
        {make(true, true, 9, 0), make(false, true, 1, 0), -1, "other without edge"},
        {make(true, false, 0, -0.5f), make(true, false, 0, 0.1f), 1, "backwards orders after"},
        {make(true, true, 4, 0), make(true, true, 4, 0), 0, "cut at equal distance"},
        {make(true, true, 4, 0), make(true, true, 9, 0), -1, "nearer cut first"},
        {make(true, true, 400, 0), make(true, false, 0, 0.99f), -1, "a cut beats an end point"},
        {make(true, false, 0, 0.5f), make(true, false, 0, 0.9f), 1, "better aligned end point first"},
        {make(true, false, 0, 0.5f), make(true, false, 0, 0.5f), 0, "equal angles"},
        {make(true, true, 1, 0), make(true, true, -1, 0), -1, "negative cut distance is backwards"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a->compare(c.b.get()), c.expected) << c.what;
        EXPECT_EQ(c.a->isCloserMatchThan(c.b.get()), c.expected == -1) << c.what;
    }
    // Sorting by the order puts the crossing first and the backwards result last.
    std::vector<RefPtr<EdgeClosenessResult>> all = {make(true, false, 0, -0.2f), make(true, false, 0, 0.7f),
                                                    make(true, true, 30, 0), make(true, true, 10, 0)};
    // The sorted order is cut 10, cut 30, angle 0.7, then angle -0.2 as the backwards one.
    std::sort(all.begin(), all.end(), [](const auto& x, const auto& y) { return x->compare(y.get()) < 0; });
    EXPECT_FLOAT_EQ(all[0]->cutDist(), 10);
    EXPECT_FLOAT_EQ(all[2]->dotAngle(), 0.7f);
    EXPECT_TRUE(all[3]->isBackWards());

    auto copy = makeRef<EdgeClosenessResult>();
    auto src = make(true, true, 7, 0);
    src->limitStart(0.25f);
    // replaceWith copies the edge, the cut flag and the start limit, so t1 is 0.25. resetWithEdge
    // clears the flag but leaves the numbers.
    copy->replaceWith(src.get());
    EXPECT_EQ(copy->edge(), e.get());
    EXPECT_TRUE(copy->isCut());
    EXPECT_TRUE(copy->startLimited());
    EXPECT_FLOAT_EQ(copy->t1(), 0.25f);
    copy->resetWithEdge(nullptr);
    EXPECT_FALSE(copy->isCut());
    EXPECT_FLOAT_EQ(copy->cutDist(), 7);  // numbers keep their values
}

}  // namespace
