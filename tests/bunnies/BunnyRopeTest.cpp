// Bunny ropes. The drawn Verlet chain: its points, weights, rest lengths and strip layout, each kind
// of constraint relaxation, a slack rope sagging towards 90 % of its spacing while its ends follow,
// and paths too short to draw. The physical rope in a small world: a free end hanging from its fixed
// point, a rope to a part that is swapped onto its stand-in body when the part is eaten, and the
// tightening sound that the feast switches off.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "BunnyRopeTestSupport.h"
#include "audio/ZetSoundSource.h"
#include "core/EventSystem.h"
#include "core/GameRunner.h"
#include "creature/CreatureTestSupport.h"
#include "bunnies/BVerletRope.h"
#include "bunnies/BunnyRope.h"
#include "bunnies/MultiSpriteConstruct.h"
#include "physics/PhysConstructBase.h"
#include "physics/PhysicsSpace.h"

namespace {

using creaturetest::kFrame;

bool finite(cpVect v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// ---------------------------------------------------------------- the Verlet chain

TEST(BVerletRopeTest, PointsWeightsRestLengthsAndStripFollowThePath) {
    auto rope = BVerletRope::initWithPathPoints({cpv(0, 0), cpv(20, 0)}, 5);
    ASSERT_EQ(rope->nMassPoints(), 5);
    ASSERT_EQ(rope->nConstraints(), 4);
    const auto& p = rope->massPoints();
    for (int k = 0; k < 5; ++k) {
        EXPECT_NEAR(p[size_t(k)].position.x, 5.0 * k, 1e-4);
        EXPECT_EQ(p[size_t(k)].position.y, 0);
        EXPECT_EQ(p[size_t(k)].previousPosition, p[size_t(k)].position);
        EXPECT_FLOAT_EQ(p[size_t(k)].weight, (k == 0 || k == 4) ? -1.0f : 2.0f) << "10 / n inside, pinned ends";
    }
    for (const auto& c : rope->constraints()) {
        EXPECT_EQ(c.second, c.first + 1);
        EXPECT_FLOAT_EQ(c.restLength, 4.5f);
    }
    EXPECT_FLOAT_EQ(rope->calcLength(), 20);
    EXPECT_EQ(rope->startPos(), cpv(0, 0));
    EXPECT_EQ(rope->endPos(), cpv(20, 0));
    EXPECT_EQ(rope->width(), 3);

    // Two vertices per point, 1.5 either side along (dy, -dx) / |d|, textured every 64 units.
    SimpleRenderDataWithTexCoords* rd = rope->srd();
    ASSERT_TRUE(rd);
    ASSERT_EQ(rd->nVerts(), 10);
    for (int k = 0; k < 5; ++k) {
        EXPECT_FLOAT_EQ(rd->verts()[2 * k].x, 5.0f * k);
        EXPECT_FLOAT_EQ(rd->verts()[2 * k].y, -1.5f);
        EXPECT_FLOAT_EQ(rd->verts()[2 * k + 1].y, 1.5f);
        const float u = k * 5.0f / 64;
        EXPECT_FLOAT_EQ(rd->texCoords()[2 * k].u, u);
        EXPECT_FLOAT_EQ(rd->texCoords()[2 * k].v, 0);
        EXPECT_FLOAT_EQ(rd->texCoords()[2 * k + 1].u, u);
        EXPECT_FLOAT_EQ(rd->texCoords()[2 * k + 1].v, -0.109375f);
        EXPECT_EQ(rd->colors()[2 * k].a, 1);
    }
}

TEST(BVerletRopeTest, EachConstraintMovesOnlyItsFreePoints) {
    // Points at x = 0, 5, 10, 15: pinned-free, free-free, free-pinned, all with rest length 4.5.
    auto rope = BVerletRope::initWithPathPoints({cpv(0, 0), cpv(15, 0)}, 5);
    ASSERT_EQ(rope->nMassPoints(), 4);
    const auto& p = rope->massPoints();
    const auto& c = rope->constraints();
    rope->satisfyConstraint(c[0]);
    EXPECT_DOUBLE_EQ(p[0].position.x, 0) << "pinned";
    EXPECT_NEAR(p[1].position.x, 4.5, 1e-6) << "the free point takes the whole correction";
    rope->satisfyConstraint(c[1]);
    EXPECT_NEAR(p[1].position.x, 5.0, 1e-6) << "two free points share it";
    EXPECT_NEAR(p[2].position.x, 9.5, 1e-6);
    rope->satisfyConstraint(c[2]);
    EXPECT_NEAR(p[2].position.x, 10.5, 1e-6);
    EXPECT_DOUBLE_EQ(p[3].position.x, 15);

    auto pinned = BVerletRope::initWithPathPoints({cpv(0, 0), cpv(5, 0)}, 5);
    ASSERT_EQ(pinned->nConstraints(), 1);
    pinned->satisfyConstraint(pinned->constraints()[0]);
    EXPECT_EQ(pinned->endPos(), cpv(5, 0)) << "two pinned points never move";
}

TEST(BVerletRopeTest, InnerPointsKeepTheirMotionAndFallWhileTheEndsJump) {
    auto rope = BVerletRope::initWithPathPoints({cpv(0, 0), cpv(10, 0)}, 5);
    rope->updateMassPoints(0.5f, cpv(1, 2), cpv(11, 2));
    const auto& p = rope->massPoints();
    EXPECT_EQ(p[0].position, cpv(1, 2));
    EXPECT_EQ(p[0].previousPosition, cpv(0, 0));
    EXPECT_EQ(p[2].position, cpv(11, 2));
    EXPECT_EQ(p[1].position, cpv(5, -5)) << "falls 10 x dt";
    rope->updateMassPoints(0.5f, cpv(1, 2), cpv(11, 2));
    EXPECT_EQ(p[1].position, cpv(5, -15)) << "keeps its last displacement and falls again";
}

TEST(BVerletRopeTest, ASlackRopeSagsTowardsNinetyPercentOfItsSpacingWithItsEndsOnTheJointsEnds) {
    auto rope = BVerletRope::initWithPathPoints({cpv(0, 0), cpv(100, 0)}, 5);
    const cpVect a = cpv(10, 0), b = cpv(60, 0);  // ends brought closer: the rope hangs
    for (int i = 0; i < 600; ++i) {
        rope->tick(kFrame, a, b);
        ASSERT_EQ(rope->startPos(), a);
        ASSERT_EQ(rope->endPos(), b);
    }
    EXPECT_EQ(rope->currentStart(), a);
    EXPECT_EQ(rope->currentEnd(), b);
    const auto& p = rope->massPoints();
    EXPECT_LT(p[10].position.y, -20) << "the middle hangs well below the ends";
    for (const auto& c : rope->constraints()) {
        const double d = cpvdist(p[size_t(c.first)].position, p[size_t(c.second)].position);
        EXPECT_NEAR(d, 4.5, 0.2) << "relaxed to 90 % of the 5 apart";
    }
    SimpleRenderDataWithTexCoords* rd = rope->srd();
    for (int k = 0; k < rope->nMassPoints(); ++k) {
        const ccVertex2F l = rd->verts()[2 * k], r = rd->verts()[2 * k + 1];
        EXPECT_NEAR(std::hypot(l.x - r.x, l.y - r.y), 3, 1e-3) << "the strip is 3 wide at point " << k;
    }
}

TEST(BVerletRopeTest, PathsTooShortToDrawGiveADefinedRopeThatDrawsNothing) {
    struct Case {
        const char* name;
        std::vector<cpVect> path;
        int points;
    } cases[] = {
        {"no points", {}, 0},
        {"one point", {cpv(3, 4)}, 1},
        {"two equal points", {cpv(3, 4), cpv(3, 4)}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto rope = BVerletRope::initWithPathPoints(c.path, 5);
        EXPECT_EQ(rope->nMassPoints(), c.points);
        EXPECT_EQ(rope->nConstraints(), 0);
        EXPECT_EQ(rope->calcLength(), 0);
        ASSERT_TRUE(rope->srd());
        EXPECT_EQ(rope->srd()->nVerts(), 0) << "nothing to draw";
        for (int i = 0; i < 3; ++i) rope->tick(kFrame, cpv(1, 1), cpv(2, 2));
        EXPECT_TRUE(finite(rope->startPos()));
        EXPECT_TRUE(finite(rope->endPos()));
        EXPECT_EQ(rope->endPos(), cpv(2, 2)) << "the last tick's end";
    }
}

// ---------------------------------------------------------------- the rope in a world

// A sound source that counts what it is asked to play.
class CountingSource : public ZetSoundSource {
public:
    void playOnceFromGroup(const std::string& name) override { plays.push_back(name); }
    std::vector<std::string> plays;
};

class BunnyRopeWorld : public ::testing::Test {
protected:
    void SetUp() override {
        creaturetest::startLevelSystems();
        PhysConstructBase::initializeLevel();
        world = makeRef<GameRunner>();
    }
    void TearDown() override {
        world.reset();
        EventSystem::teardown();
    }
    void ticks(int n) {
        for (int i = 0; i < n; ++i) world->tick(kFrame, false);
    }
    // A main rope over the path, fixed at its first point, with a free end.
    RefPtr<BunnyRope> mainRope(const std::vector<cpVect>& path) {
        auto rope = BunnyRope::initWithPathPoints(path, 5);
        rope->attachToFixedPoint(path.front());
        rope->initOtherEndAsFree();
        return rope;
    }
    // The distance from the rope's start to its end, and whether the drawn rope ends there too.
    static void expectEndsFollowed(BunnyRope* rope) {
        EXPECT_EQ(rope->verletRope()->startPos(), rope->startPos());
        EXPECT_EQ(rope->verletRope()->endPos(), rope->endPos());
    }

    RefPtr<GameRunner> world;
};

TEST_F(BunnyRopeWorld, AFreeEndHangsBelowItsFixedPointAtMostTheRopesLengthAway) {
    // A 60 long path bent to the side: the end swings down under the fixed point.
    auto rope = mainRope({cpv(0, 100), cpv(30, 100), cpv(30, 70)});
    EXPECT_NEAR(rope->length(), 60, 0.5);
    EXPECT_EQ(rope->initialEnd(), cpv(30, 70));
    cpBody* end = rope->ropeEndBody();
    ASSERT_TRUE(end);
    EXPECT_TRUE(rope->ownEndBody());
    EXPECT_EQ(cpBodyGetMass(end), 10);
    EXPECT_EQ(cpBodyGetMoment(end), 5);
    EXPECT_EQ(cpBodyGetForce(end), cpv(0, -3000)) << "300 times its mass, down";
    EXPECT_EQ(cpBodyGetPosition(end), rope->verletRope()->endPos());
    EXPECT_EQ(cpBodyGetUserData(end), rope.get());
    EXPECT_EQ(rope->startBody(), cpSpaceGetStaticBody(world->space()));

    world->addTickable(rope);
    EXPECT_TRUE(rope->inSpace());
    EXPECT_TRUE(world->physicsSpace()->containsConstraint(rope->slideJoint()));
    EXPECT_TRUE(world->physicsSpace()->containsBody(end));
    // Slowed by 0.2 % per tick, its swings die down until it hangs straight below the fixed point.
    double firstSwing = 0, lastSwing = 0;
    for (int i = 0; i < 3000; ++i) {
        ticks(1);
        ASSERT_LE(cpvdist(cpBodyGetPosition(end), cpv(0, 100)), rope->length() + 1.0) << "tick " << i;
        expectEndsFollowed(rope.get());
        const double x = std::fabs(cpBodyGetPosition(end).x);
        if (i < 300) firstSwing = std::max(firstSwing, x);
        if (i >= 2700) lastSwing = std::max(lastSwing, x);
    }
    EXPECT_GT(firstSwing, 25);
    EXPECT_LT(lastSwing, 5);
    EXPECT_NEAR(cpBodyGetPosition(end).y, 100 - rope->length(), 1.0);
}

TEST_F(BunnyRopeWorld, ALegRopeWhosePartIsEatenHangsOnFromItsStandIn) {
    auto main = mainRope({cpv(0, 200), cpv(0, 150)});
    // A part of mass 2 to the side of the main rope's end, shot sideways; its leg rope is 40 long.
    RefPtr<MultiSpriteConstruct> part = ropetest::makePart(cpv(40, 150), 2);
    world->spawnPhysConstruct(part.get());
    auto leg = BunnyRope::initFrom(main->initialEnd(), cpv(40, 150), 5);
    leg->attachToRope(main.get());
    leg->attachOtherEndTo(part.get());
    EXPECT_EQ(leg->startBody(), main->ropeEndBody());
    EXPECT_EQ(leg->objectAttachedAtEnd(), part.get());
    EXPECT_EQ(leg->ropeEndBody(), part->body());
    ASSERT_TRUE(leg->finalEndBody());
    EXPECT_EQ(cpBodyGetMass(leg->finalEndBody()), 2);
    EXPECT_EQ(cpBodyGetForce(leg->finalEndBody()), cpv(0, -600));
    world->addTickable(main);
    world->addTickable(leg);
    EXPECT_TRUE(world->physicsSpace()->containsBody(leg->finalEndBody()));
    EXPECT_FALSE(world->physicsSpace()->containsConstraint(leg->finalRopeConstraint())) << "not until the swap";

    cpBodySetVelocity(part->body(), cpv(0, 200));
    ticks(30);
    EXPECT_EQ(cpBodyGetPosition(leg->finalEndBody()), leg->endPos()) << "the stand-in rides on the part";
    expectEndsFollowed(leg.get());

    // Eaten: the world takes the part out at the start of the next tick; the rope notices then and
    // swaps one tick later, the stand-in keeping the part's last velocity.
    part->setState(2);
    ticks(1);
    EXPECT_TRUE(leg->cutted());
    EXPECT_FALSE(leg->ropeSwapped());
    const cpVect partVelocity = cpBodyGetVelocity(part->body());
    const cpVect standInAt = cpBodyGetPosition(leg->finalEndBody());
    ticks(1);
    EXPECT_TRUE(leg->ropeSwapped());
    EXPECT_FALSE(world->physicsSpace()->containsConstraint(leg->slideJoint()));
    EXPECT_TRUE(world->physicsSpace()->containsConstraint(leg->finalRopeConstraint()));
    // One step under the stand-in's pull, then slowed by 0.5 %.
    const cpVect v = cpBodyGetVelocity(leg->finalEndBody());
    EXPECT_NEAR(v.x, partVelocity.x * 0.995, 1.0);
    EXPECT_NEAR(cpvdist(cpBodyGetPosition(leg->finalEndBody()), standInAt), cpvlength(partVelocity) * GameRunner::timeStep(), 1.0)
        << "it stayed where it was and moved on from there";
    for (int i = 0; i < 600; ++i) {
        ticks(1);
        ASSERT_LE(cpvdist(leg->endPos(), leg->startPos()), leg->length() + 1.0) << "still hanging at tick " << i;
        ASSERT_TRUE(finite(leg->endPos()));
        expectEndsFollowed(leg.get());
    }
    EXPECT_EQ(leg->endPos(), cpBodyGetPosition(leg->finalEndBody()));
    EXPECT_LT(leg->endPos().y, leg->startPos().y) << "hangs below its start";
    EXPECT_GT(leg->renderData()->nVerts(), 0) << "still drawn";
}

TEST_F(BunnyRopeWorld, TheTighteningSoundPlaysOnAHardPullUntilTheFeastStarts) {
    for (bool feast : {false, true}) {
        SCOPED_TRACE(feast ? "after the feast started" : "before the feast");
        // The path goes up 200 and back: the free end starts at the fixed point and falls 400
        // before the rope snaps taut.
        auto rope = mainRope({cpv(0, 0), cpv(0, 200), cpv(1, 0)});
        rope->setSoundsEnabled(true);
        auto counter = makeRef<CountingSource>();
        rope->setSoundSource(counter.get());
        world->addTickable(rope);
        if (feast) EventSystem::fire("FEAST_STARTED");
        EXPECT_EQ(rope->soundsEnabled(), !feast);
        double strongest = 0;
        for (int i = 0; i < 240; ++i) {
            ticks(1);
            strongest = std::max(strongest, cpConstraintGetImpulse(rope->slideJoint()));
        }
        ASSERT_GT(strongest, BunnyRope::kTightenImpulse) << "the snap pulls hard enough";
        if (feast) {
            EXPECT_TRUE(counter->plays.empty());
        } else {
            ASSERT_FALSE(counter->plays.empty());
            EXPECT_EQ(counter->plays.front(), "BUNNY_ROPE_TIGHTEN");
            EXPECT_EQ(counter->sourceMasterGain(), 1);
        }
    }
}

TEST_F(BunnyRopeWorld, LooseEndsAreLoggedAndLeaveNoJoint) {
    // A leg rope whose start rope has no end yet, and one attached to no part.
    auto unfinished = BunnyRope::initWithPathPoints({cpv(0, 0), cpv(0, 10)}, 5);
    auto leg = BunnyRope::initFrom(cpv(0, 0), cpv(10, 0), 5);
    leg->attachToRope(unfinished.get());
    EXPECT_FALSE(leg->ropeStartInited());
    leg->attachOtherEndTo(nullptr);
    EXPECT_FALSE(leg->ropeEndInited());
    EXPECT_FALSE(leg->slideJoint());
    // A rope made on a single point has no length; fixed and freed, it hangs as a point.
    auto point = mainRope({cpv(5, 5)});
    EXPECT_EQ(point->length(), 0);
    world->addTickable(leg);
    world->addTickable(point);
    ticks(60);
    EXPECT_TRUE(finite(point->endPos()));
    EXPECT_NEAR(cpvdist(point->endPos(), cpv(5, 5)), 0, 0.5);
    EXPECT_EQ(point->renderData()->nVerts(), 0);
}

}  // namespace
