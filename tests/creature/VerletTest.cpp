// The position-based rope kit: mass points, constraints, the simple rope and the convex hull.
#include <gtest/gtest.h>

#include <cmath>

#include "creature/Polygonize.h"
#include "creature/SimpleVerletRope.h"
#include "creature/VerletConstraint.h"
#include "creature/VerletMassPoint.h"
#include "physics/PhysicsBody.h"

namespace {

// Compares the two coordinates separately with the same tolerance, so a failure names the axis
// that is off.
void expectNear(cpVect got, cpVect want, double eps = 1e-5) {
    EXPECT_NEAR(got.x, want.x, eps);
    EXPECT_NEAR(got.y, want.y, eps);
}

}  // namespace

TEST(VerletMassPoint, ForceMovesThePointOnceAndLeavesNoSpeed) {
    RefPtr<VerletMassPoint> p = VerletMassPoint::initWithMass(1, cpv(2, 3));
    p->applyForce(cpv(0, 4));
    p->applyForce(cpv(0, 6));
    // Both forces are applied in one tick as their sum (0, 10); with mass 1 and a step of 0.1 this
    // moves the point exactly one unit, from (2, 3) to (2, 4).
    p->tick(0.1f);
    expectNear(p->pos(), cpv(2, 4));
    // The tick also sets the previous position to the new one, so the step leaves no implied
    // velocity, and the force-free tick below keeps the point at (2, 4).
    expectNear(p->prevPos(), p->pos());
    // The tick empties the accumulator, so a force never carries over into the next step.
    EXPECT_EQ(p->accumulatedForce(), cpvzero);
    p->tick(0.1f);
    expectNear(p->pos(), cpv(2, 4));

    // Massless and static points do not move under force.
    RefPtr<VerletMassPoint> light = VerletMassPoint::initWithMass(0, cpv(0, 0));
    RefPtr<VerletStaticMassPoint> fixed = VerletStaticMassPoint::initWithAt(cpv(5, 5));
    // The static point is cast to the base type because the braced list needs one element type;
    // both kinds are then driven only through the base interface.
    for (VerletMassPoint* q : {light.get(), static_cast<VerletMassPoint*>(fixed.get())}) {
        const cpVect before = q->pos();
        q->applyForce(cpv(100, 0));
        q->tick(1);
        EXPECT_EQ(q->pos(), before);
    }
    // A static point reports mass 0, the same value the constraint weights below treat as
    // immovable.
    EXPECT_EQ(fixed->mass(), 0);
}

TEST(VerletMassPoint, FollowersAndBodyWrappersStandWhereTheyAreBound) {
    RefPtr<VerletMassPoint> leader = VerletMassPoint::initWithMass(1, cpv(1, 1));
    RefPtr<VerletMassPointFollowingStaticMP> follower = VerletMassPointFollowingStaticMP::initWithFollowed(leader.get());
    leader->setPos(cpv(7, -2));
    // The follower reads its leader when asked, so a move made after binding is seen without any
    // tick.
    EXPECT_EQ(follower->pos(), cpv(7, -2));
    EXPECT_EQ(follower->findPos(), cpv(7, -2));

    cpBody* body = PhysicsBody::newBody(1, 1);
    cpBodySetPosition(body, cpv(10, 20));
    cpBodySetAngle(body, M_PI / 2);
    RefPtr<VerletBodyWrapper> centre = VerletBodyWrapper::initWithBody(body);
    // Position and mass set on the wrapper do not stick, even after a tick: it keeps reporting the
    // body's position (10, 20), mass 0 and a zero previous position.
    centre->setPos(cpv(0, 0));
    centre->setMass(5);
    centre->tick(1);
    EXPECT_EQ(centre->pos(), cpv(10, 20));
    EXPECT_EQ(centre->mass(), 0);
    EXPECT_EQ(centre->prevPos(), cpvzero);

    RefPtr<OffsettedVerletBodyWrapper> rim = OffsettedVerletBodyWrapper::initWithBody(body, cpv(3, 0));
    // The offset (3, 0) is turned by the body's angle of 90 degrees to (0, 3) and added to (10,
    // 20); the previous position reports the same point.
    expectNear(rim->pos(), cpv(10, 23));
    expectNear(rim->prevPos(), cpv(10, 23));
    // Without rotation the offset is added as it is: (10 + 3, 20).
    rim->setAffectedByRotation(false);
    expectNear(rim->pos(), cpv(13, 20));
    PhysicsBody::freeBody(body);
}

TEST(VerletMassPoint, NormalOfARingPoint) {
    // A counter-clockwise square (y up): the corner at (10, 0) between (0, 0) and (10, 10) faces out,
    // whatever the winding flag says.
    RefPtr<VerletMassPoint> a = VerletMassPoint::initWithMass(1, cpv(0, 0));
    RefPtr<VerletMassPoint> b = VerletMassPoint::initWithMass(1, cpv(10, 0));
    RefPtr<VerletMassPoint> c = VerletMassPoint::initWithMass(1, cpv(10, 10));
    // h is 1/√2, so (h, -h) is the unit vector pointing down and right, away from the inside of
    // the square.
    const double h = std::sqrt(0.5);
    // At a convex corner both winding flags must give the same outward normal.
    for (bool clockwise : {false, true}) {
        b->recordNeighbours(a.get(), c.get(), clockwise);
        expectNear(b->normal(), cpv(h, -h));
    }
    // A spike folding back on itself: the winding flag chooses the side.
    RefPtr<VerletMassPoint> back = VerletMassPoint::initWithMass(1, cpv(1, 1));
    b->recordNeighbours(a.get(), back.get(), false);
    expectNear(b->normal(), cpv(-h, h));
    b->recordNeighbours(a.get(), back.get(), true);
    expectNear(b->normal(), cpv(h, -h));
}

TEST(VerletConstraint, WeightsFollowTheMasses) {
    struct Case {
        float m1, m2, ws, we;
    } cases[] = {{1, 3, 0.75f, 0.25f}, {2, 0, 1, 0}, {0, 2, 0, 1}, {0, 0, 0, 0}};
    // Each case gives the two masses and the share of a correction each point takes: masses 1 and
    // 3 give 0.75 to the lighter start and 0.25 to the end; a mass of 0 takes nothing, so {2, 0}
    // puts it all on the start and {0, 0} moves neither.
    for (const Case& c : cases) {
        RefPtr<VerletMassPoint> p = VerletMassPoint::initWithMass(c.m1, cpvzero);
        RefPtr<VerletMassPoint> q = VerletMassPoint::initWithMass(c.m2, cpvzero);
        // Seeded with -1 so that a call leaving either weight unset fails the check.
        float ws = -1, we = -1;
        VerletConstraint::weightsOf(p.get(), q.get(), ws, we);
        EXPECT_FLOAT_EQ(ws, c.ws) << c.m1 << " " << c.m2;
        EXPECT_FLOAT_EQ(we, c.we) << c.m1 << " " << c.m2;
    }
}

TEST(VerletConstraint, LengthPushesAndPullsOnlyAsAsked) {
    struct Case {
        const char* what;
        double startX;
        bool push, pull;
        double want1, want2;
    } cases[] = {
        {"too long, pulls", 20, false, true, 5, 15},
        {"too long, only pushes", 20, true, false, 0, 20},
        {"too short, pushes", 6, true, false, -2, 8},
        {"too short, only pulls", 6, false, true, 0, 6},
    };
    // Rest length 10 and equal masses, so each end takes half the error: at 20 apart each moves 5
    // inward (0 to 5, 20 to 15); at 6 apart each moves 2 outward (0 to -2, 6 to 8). A push-only
    // constraint ignores a stretched pair and a pull-only one ignores a compressed pair.
    for (const Case& c : cases) {
        RefPtr<VerletMassPoint> a = VerletMassPoint::initWithMass(1, cpv(0, 0));
        RefPtr<VerletMassPoint> b = VerletMassPoint::initWithMass(1, cpv(c.startX, 0));
        auto k = VerletLengthConstraint::initWithStartPoint(a.get(), b.get(), 10, c.push, c.pull);
        k->tick(0.1f);
        EXPECT_NEAR(a->pos().x, c.want1, 1e-5) << c.what;
        EXPECT_NEAR(b->pos().x, c.want2, 1e-5) << c.what;
    }

    // A static start point stays; the mass point takes the whole correction, times the stiffness.
    RefPtr<VerletStaticMassPoint> anchor = VerletStaticMassPoint::initWithAt(cpv(0, 0));
    // The anchor's mass of 0 gives it weight 0, so the bob takes the whole error of 30 - 10 = 20
    // whatever its own mass of 2; stiffness 0.5 halves that, and the bob moves 10, to (0, 20).
    RefPtr<VerletMassPoint> bob = VerletMassPoint::initWithMass(2, cpv(0, 30));
    auto rod = VerletLengthConstraint::initWithStartPoint(anchor.get(), bob.get(), 10, true, true);
    rod->setStiffness(0.5f);
    rod->tick(0.1f);
    EXPECT_EQ(anchor->pos(), cpv(0, 0));
    expectNear(bob->pos(), cpv(0, 20));

    // Disabled, nothing moves.
    rod->setEnabled(false);
    // The tick of a disabled constraint moves nothing.
    rod->tick(0.1f);
    expectNear(bob->pos(), cpv(0, 20));

    // Coincident points with push on are pushed apart along x.
    RefPtr<VerletMassPoint> p = VerletMassPoint::initWithMass(1, cpv(3, 3));
    RefPtr<VerletMassPoint> q = VerletMassPoint::initWithMass(1, cpv(3, 3));
    // Coincident points have no direction between them, so the push goes along x; from (3, 3) each
    // point moves 2, ending at (1, 3) and (5, 3).
    VerletLengthConstraint::initWithStartPoint(p.get(), q.get(), 5, true, false)->tick(0.1f);
    expectNear(p->pos(), cpv(1, 3));
    expectNear(q->pos(), cpv(5, 3));
}

TEST(VerletConstraint, DirectedLengthFlipsACrossedSegmentBack) {
    RefPtr<VerletStaticMassPoint> start = VerletStaticMassPoint::initWithAt(cpv(0, 0));
    RefPtr<VerletMassPoint> end = VerletMassPoint::initWithMass(1, cpv(10, 0));
    RefPtr<VerletStaticMassPoint> control = VerletStaticMassPoint::initWithAt(cpv(5, -5));
    // Start (0, 0), end (10, 0), rest length 10 and push on; the control point (5, -5) fixes the
    // side that clockwise() records.
    auto k = VerletDirectedLengthConstraint::initWithStartPoint(start.get(), end.get(), 10, true, control.get());
    EXPECT_TRUE(k->doPush());
    const bool side = k->clockwise();
    // Same side: an ordinary length constraint.
    end->setPos(cpv(12, 0));
    // Still on the recorded side, the end at 12 is pulled back to the rest length, and the static
    // start takes none of the correction.
    k->tick(0.1f);
    expectNear(end->pos(), cpv(10, 0));
    // Crossed over the line through the control point: put back at the rest length on the other side,
    // even when disabled.
    k->setEnabled(false);
    end->setPos(cpv(-4, -3));
    ASSERT_NE(k->currentlyClockwise(), side);
    // Once crossed, the end is put on the opposite ray at the rest length: its direction from the
    // start, (-4, -3)/5, is reversed and scaled by 10, giving (8, 6). This runs even though the
    // constraint is disabled.
    k->tick(0.1f);
    expectNear(end->pos(), cpv(8, 6));
    // The recorded side does not change to the crossed one; the flip restores it.
    EXPECT_EQ(k->clockwise(), side);
    EXPECT_EQ(start->pos(), cpv(0, 0));
}

TEST(VerletConstraint, AngleTurnsAboutTheCentreOfMass) {
    RefPtr<VerletMassPoint> a = VerletMassPoint::initWithMass(1, cpv(0, 0));
    RefPtr<VerletMassPoint> b = VerletMassPoint::initWithMass(1, cpv(0, 10));
    auto k = VerletAngleConstraint::initWithStartPoint(a.get(), b.get(), 0);
    // Target angle 0 lays the segment along +x; equal masses turn it about the midpoint (0, 5), so
    // (0, 0) and (0, 10) go to (-5, 5) and (5, 5) and the length stays 10.
    k->tick(0.1f);
    expectNear(a->pos(), cpv(-5, 5), 1e-4);
    expectNear(b->pos(), cpv(5, 5), 1e-4);

    // With a static start the end swings about it.
    RefPtr<VerletStaticMassPoint> pin = VerletStaticMassPoint::initWithAt(cpv(0, 0));
    RefPtr<VerletMassPoint> tip = VerletMassPoint::initWithMass(1, cpv(0, -10));
    auto half = VerletAngleConstraint::initWithStartPoint(pin.get(), tip.get(), 0);
    half->setStiffness(0.5f);
    // The tip starts at -90 degrees about the static pin; stiffness 0.5 turns it halfway, to -45
    // degrees, so it ends at 10·(cos -45°, sin -45°) = (√50, -√50).
    half->tick(0.1f);
    const double h = std::sqrt(50.0);
    expectNear(tip->pos(), cpv(h, -h), 1e-4);
    EXPECT_EQ(pin->pos(), cpv(0, 0));
}

TEST(SimpleVerletRope, EvenlySpacedPointsAndConstraints) {
    RefPtr<VerletStaticMassPoint> start = VerletStaticMassPoint::initWithAt(cpv(0, 0));
    for (bool total : {false, true}) {
        // Two inner points split the span from (0, 0) to (30, 0) into three links of 10, which
        // gives four points starting with the given start point itself; the new points get mass 1.
        RefPtr<SimpleVerletRope> rope = SimpleVerletRope::initFrom(start.get(), cpv(30, 0), 2, total);
        const auto& pts = rope->massPoints();
        ASSERT_EQ(pts.size(), 4u);
        EXPECT_EQ(pts[0].get(), start.get());
        for (int i = 0; i < 4; ++i) expectNear(pts[size_t(i)]->pos(), cpv(10.0 * i, 0));
        for (size_t i = 1; i < 4; ++i) EXPECT_EQ(pts[i]->mass(), 1);
        // The neighbour links come first, in order, and the optional total-length tether is
        // appended last.
        ASSERT_EQ(rope->constraints().size(), total ? 4u : 3u);
        for (size_t i = 0; i < 3; ++i) {
            auto* c = dynamic_cast<VerletLengthConstraint*>(rope->constraints()[i].get());
            ASSERT_TRUE(c);
            EXPECT_EQ(c->mp1(), pts[i].get());
            EXPECT_EQ(c->mp2(), pts[i + 1].get());
            EXPECT_FLOAT_EQ(c->restLength(), 10);
            EXPECT_TRUE(c->doPush() && c->doPull());
        }
        if (total) {
            auto* c = dynamic_cast<VerletLengthConstraint*>(rope->constraints()[3].get());
            ASSERT_TRUE(c);
            // The tether joins the start to the last point with rest length 15 and pull only, so
            // it limits how far the end can get but never pushes it.
            EXPECT_EQ(c->mp1(), start.get());
            EXPECT_EQ(c->mp2(), pts[3].get());
            EXPECT_FLOAT_EQ(c->restLength(), 15);
            EXPECT_FALSE(c->doPush());
            EXPECT_TRUE(c->doPull());
        }
    }
    // A negative count gives the start point alone.
    EXPECT_EQ(SimpleVerletRope::initFrom(start.get(), cpv(30, 0), -1, true)->massPoints().size(), 1u);
}

TEST(SimpleVerletRope, HangingRopeSettlesBelowItsAnchor) {
    RefPtr<VerletStaticMassPoint> start = VerletStaticMassPoint::initWithAt(cpv(0, 0));
    // Three inner points give five points 10 apart, 40 in all; the static start ignores the
    // applied gravity.
    RefPtr<SimpleVerletRope> rope = SimpleVerletRope::initFrom(start.get(), cpv(40, 0), 3, false);
    for (int step = 0; step < 400; ++step) {
        for (auto& p : rope->massPoints()) p->applyForce(cpv(0, -10));
        rope->tick(0.1f, 10);
    }
    const cpVect tip = rope->massPoints().back()->pos();
    // After 400 steps the rope hangs straight down, with the tip near x 0 and between 35 and 41
    // below the anchor: a rope of 40 stretched by at most 1.
    EXPECT_NEAR(tip.x, 0, 0.5);
    EXPECT_LT(tip.y, -35);
    EXPECT_GT(tip.y, -41);
}

TEST(Polygonize, HullOfASquareAndItsCentre) {
    auto pt = [](double x, double y) { return RefPtr<VerletMassPoint>(VerletMassPoint::initWithMass(1, cpv(x, y))); };
    // The last entry repeats the corner (10, 0) as a separate object, and (5, 5) lies inside the
    // square.
    Polygonize::Points pts = {pt(0, 0), pt(10, 0), pt(10, 10), pt(0, 10), pt(5, 5), pt(10, 0)};
    auto hull = Polygonize::polygonize(pts);
    ASSERT_TRUE(hull);
    ASSERT_EQ(hull->size(), 4u);
    // The hull starts at the first input point and, as the string shows, runs (0, 0), (0, 10),
    // (10, 10), (10, 0); each point is printed with six decimals and followed by ", ".
    EXPECT_EQ((*hull)[0].get(), pts[0].get());
    for (const auto& p : *hull) EXPECT_NE(p.get(), pts[4].get());
    for (const auto& p : *hull) EXPECT_NE(p.get(), pts[5].get());  // the duplicate corner is left out
    EXPECT_EQ(Polygonize::pointsToString(*hull),
              "(0.000000, 0.000000), (0.000000, 10.000000), (10.000000, 10.000000), (10.000000, 0.000000), ");

    // With fewer than three distinct positions the result is an empty list, not null, whether or
    // not a position repeats.
    EXPECT_TRUE(Polygonize::polygonize({pt(0, 0), pt(1, 1)})->empty());
    EXPECT_TRUE(Polygonize::polygonize({pt(0, 0), pt(1, 1), pt(1, 1)})->empty());
    // Collinear points end the walk.
    auto line = Polygonize::polygonize({pt(0, 0), pt(1, 0), pt(2, 0)});
    ASSERT_TRUE(line);
    // The check covers only that the walk stops with at most three points, not which points they
    // are.
    EXPECT_LE(line->size(), 3u);
}

TEST(Polygonize, OnLeft) {
    struct Case {
        cpVect a, b;
        bool want;
    } cases[] = {
        {cpv(1, 0), cpv(0, 0), true},   {cpv(0, 0), cpv(1, 0), false}, {cpv(0, 1), cpv(1, 0), true},
        {cpv(1, 0), cpv(0, 1), false},  {cpv(2, 0), cpv(1, 0), true},  {cpv(1, 0), cpv(2, 0), false},
        {cpv(-2, 0), cpv(1, 0), false},
    };
    // The table expects true when turning from a to b is clockwise, as from (0, 1) to (1, 0), and
    // false the other way. For vectors on one line it expects true only when a points the same way
    // as b and is longer, and true for a nonzero a against the zero vector.
    for (const Case& c : cases)
        EXPECT_EQ(Polygonize::onLeft(c.a, c.b), c.want) << c.a.x << "," << c.a.y << " / " << c.b.x << "," << c.b.y;
}
