// A leg on its own: grabbing an edge, the rope as two slide joints (lengths, shortening, release and
// removal from the space), a missed throw, explosions, the previous stand and the comparators.
#include <gtest/gtest.h>

#include <cmath>

#include "creature/CreatureTestSupport.h"
#include "creature/RopeJoint.h"
#include "physics/PhysicsSpace.h"

namespace {

// Each test starts with a floor and a creature spawned at (0, 200), and works on one leg and on
// the floor's upward edge.
class TentacleTest : public creaturetest::CreatureWorld {
protected:
    void SetUp() override {
        CreatureWorld::SetUp();
        spawnFloorAndCreature(cpv(0, 200));
        // The leg is the third entry of the creature's tentacle list, taken with get(), so the
        // creature's list keeps holding it.
        leg = zent->allTentacles()[2].get();
        // This looks for the floor edge with normal (0, 1) within 5 of the origin. ASSERT_TRUE
        // stops the test here if no such edge exists, so later tests never compare against a null
        // edge.
        top = floor->findEdgeWithNormal(cpv(0, 1), cpv(0, 0), 5);
        ASSERT_TRUE(top);
    }
    Tentacle4* leg = nullptr;
    Edge* top = nullptr;
};

TEST_F(TentacleTest, GrabbingAnEdgeRecordsTheGripAndLettingGoThePreviousStand) {
    EXPECT_FALSE(leg->prevGrabPosition()) << "no previous stand yet";
    // A point 100 above the floor has no edge near it, so the grab fails and the leg must stay
    // free.
    EXPECT_FALSE(leg->grabBody(floor->body(), cpv(50, 100), cpv(0, 1), false)) << "no edge near that point";
    EXPECT_EQ(leg->tentacleState(), Tentacle4::kStateFree);
    ASSERT_TRUE(leg->grabBody(floor->body(), cpv(50, 0), cpv(0, 1), true));
    EXPECT_EQ(leg->tentacleState(), Tentacle4::kStateStanding);
    EXPECT_TRUE(leg->connected());
    EXPECT_TRUE(leg->slipperyPosition());
    EXPECT_EQ(leg->edge(), top);
    EXPECT_EQ(leg->grabPosition(), cpv(50, 0));
    EXPECT_FLOAT_EQ(leg->edgeOffset(), top->calcOffsetAt(cpv(50, 0)));
    EXPECT_EQ(leg->normal(), cpv(0, 1));
    const cpVect down = leg->directionBelowKnee(cpv(50, 10));
    EXPECT_NEAR(down.y, -1, 1e-12);
    leg->letGo();
    EXPECT_EQ(leg->tentacleState(), Tentacle4::kStateFree);
    EXPECT_FALSE(leg->connected());
    EXPECT_FALSE(leg->edge());
    ASSERT_TRUE(leg->prevGrabPosition());
    // Letting go copies the current grip into the previous stand, so the two offsets match.
    EXPECT_EQ(leg->prevGrabOffset(), leg->grabOffset());
    leg->letGo();  // safe twice
    // With no rope formed, the rope length reads -1.
    EXPECT_EQ(leg->currentRopeLength(), -1);
    // Unlike letGo, letGoToJump also clears the previous stand.
    leg->letGoToJump();
    EXPECT_FALSE(leg->prevGrabPosition());
}

TEST_F(TentacleTest, ARopeIsTwoSlideJointsThatShortenAndLeaveTheSpace) {
    const cpVect grip(40, 0);
    leg->formRopeAt(grip, floor->body(), cpv(0, 1));
    EXPECT_EQ(leg->tentacleState(), Tentacle4::kStateRope);
    cpConstraint* length = leg->ropeLengthConstraint();
    cpConstraint* direction = leg->ropeDirectionConstraint();
    ASSERT_TRUE(length && direction);
    PhysicsSpace* space = world->physicsSpace();
    EXPECT_TRUE(space->containsConstraint(length));
    EXPECT_TRUE(space->containsConstraint(direction));
    EXPECT_TRUE(RopeJoint::isRopeJoint(length));
    EXPECT_EQ(cpConstraintGetBodyA(length), zent->body());
    EXPECT_EQ(cpConstraintGetBodyA(direction), zent->tentacleHolder());
    EXPECT_EQ(cpConstraintGetUserData(length), leg);
    // L is the distance from the grip to the tentacle holder. It is cast to float so it can be
    // compared with EXPECT_FLOAT_EQ.
    const float L = static_cast<float>(cpvlength(cpvsub(grip, cpBodyGetPosition(zent->tentacleHolder()))));
    EXPECT_FLOAT_EQ(static_cast<float>(RopeJoint::max(length)), L);
    // The direction joint is 12 shorter than the length joint, because it is measured from the
    // leg's root.
    EXPECT_NEAR(RopeJoint::max(direction), L - 12, 1e-4) << "the root lies 12 from the centre";
    EXPECT_EQ(RopeJoint::min(length), 0);
    EXPECT_FLOAT_EQ(leg->currentRopeLength(), L);
    EXPECT_EQ(leg->edge(), top);

    // Shortening by 2 each time, never below 0.1; the direction joint follows by the same amount.
    RopeJoint::setMax(length, 2.05);
    // Worked example: the max is set to 2.05, and shortening by 2 would give 0.05. That is clamped
    // to 0.1, so the length drops by 1.95, and the direction joint must drop by the same 1.95.
    const double dirBefore = RopeJoint::max(direction);
    leg->shorten();
    EXPECT_FLOAT_EQ(static_cast<float>(RopeJoint::max(length)), 0.1f);
    EXPECT_NEAR(RopeJoint::max(direction), dirBefore - 1.95, 1e-5);
    EXPECT_FLOAT_EQ(leg->currentRopeLength(), 0.1f);

    // A release switches the joints off at once; the next tick takes them out of the space.
    leg->letGo();
    EXPECT_TRUE(leg->ropeCutted());
    EXPECT_EQ(cpConstraintGetMaxForce(length), 0);
    // After letGo the joints have zero max force but are still in the space; only the following
    // tick removes them and clears the leg's pointers.
    EXPECT_TRUE(space->containsConstraint(length));
    leg->tick(creaturetest::kFrame);
    EXPECT_FALSE(leg->ropeLengthConstraint());
    EXPECT_FALSE(leg->ropeDirectionConstraint());
    EXPECT_FALSE(space->containsConstraint(length));
    EXPECT_FALSE(space->containsConstraint(direction));
}

TEST_F(TentacleTest, TheRopeLeavesTheSpaceWhenTheCreatureLeavesTheWorld) {
    leg->formRopeAt(cpv(-40, 0), floor->body(), cpv(0, 1));
    cpConstraint* length = leg->ropeLengthConstraint();
    PhysicsSpace* space = world->physicsSpace();
    ASSERT_TRUE(space->containsConstraint(length));
    // Removing the creature from the world must free the rope joints. The world tick after it then
    // steps a space that no longer holds them.
    zent->onRemoveInWorld(world.get());
    EXPECT_FALSE(leg->ropeLengthConstraint());
    world->tick(creaturetest::kFrame, false);  // the space steps without the freed joints
}

TEST_F(TentacleTest, AMissedThrowMakesNoJoint) {
    leg->swingRopeAt(cpv(100, 100), false);
    EXPECT_EQ(leg->tentacleState(), Tentacle4::kStateRope);
    // A swing that hits nothing still puts the leg in the rope state with a 0.1 attack timer, but
    // creates no joint.
    EXPECT_FLOAT_EQ(leg->attackTimer(), 0.1f);
    EXPECT_FALSE(leg->ropeLengthConstraint());
    leg->tick(creaturetest::kFrame);
    EXPECT_FALSE(leg->wasRope()) << "no grip to follow";
    leg->letGo();
    EXPECT_TRUE(leg->ropeCutted());
    leg->tick(creaturetest::kFrame);
    // The tick after a release clears the cut flag, and no impulse is recorded.
    EXPECT_FALSE(leg->ropeCutted());
    EXPECT_EQ(leg->lastImpulse(), cpvzero);
}

TEST_F(TentacleTest, ExplosionsCountOncePerTickAndTheThirdRemovesTheLeg) {
    // All three calls come within one tick, so they count once. That single count already rips the
    // leg off but does not yet remove it.
    for (int i = 0; i < 3; ++i) leg->explodeAt(cpv(0, 0), 350, cpvzero, 0);
    EXPECT_EQ(leg->explosionCounter(), 1) << "three in one tick count as one";
    EXPECT_TRUE(leg->rippedOff());
    EXPECT_NE(leg->tentacleState(), Tentacle4::kStateRemoved);
    ticks(1);
    leg->explodeAt(cpv(0, 0), 350, cpvzero, 0);
    ticks(1);
    // One more explosion in each of two later ticks brings the counter to 3, and the leg is
    // removed.
    leg->explodeAt(cpv(0, 0), 350, cpvzero, 0);
    EXPECT_EQ(leg->tentacleState(), Tentacle4::kStateRemoved);
    EXPECT_EQ(leg->explosionCounter(), 3);
    leg->tick(creaturetest::kFrame);  // a removed leg does nothing
    EXPECT_EQ(leg->tentacleState(), Tentacle4::kStateRemoved);
}

TEST(Tentacle4Class, LengthsCurvesNamesColoursAndComparators) {
    struct Case {
        int32_t ndx;
        bool isLong;
        int32_t points;
    };
    // Indices 0 and 3 are long legs with 15 curve points; indices 1 and 8 are short legs with 11
    // points.
    for (const Case& c : {Case{0, true, 15}, Case{1, false, 11}, Case{3, true, 15}, Case{8, false, 11}}) {
        EXPECT_EQ(Tentacle4::isLong(c.ndx), c.isLong) << c.ndx;
        EXPECT_EQ(Tentacle4::nCurvePoints(c.ndx), c.points) << c.ndx;
    }
    auto a = Tentacle4::initWithZent(nullptr, 0, 2);
    auto b = Tentacle4::initWithZent(nullptr, 1, 5);
    EXPECT_EQ(a->uniqueName(), "TENTACLE_4_2");
    // Clockwise ordering puts a after b (result 1), counter-clockwise puts it before (-1), and a
    // leg compared with itself gives 0.
    EXPECT_EQ(a->compareStartPosCW(b.get()), 1);
    EXPECT_EQ(a->compareStartPosCCW(b.get()), -1);
    EXPECT_EQ(a->compareStartPosCW(a.get()), 0);
    EXPECT_EQ(Tentacle4::dbgColorFor(3), (Tentacle4::Color{1, 0, 1, 1}));
    // Index 3 gets (1, 0, 1, 1), and index 9 gets mid grey.
    EXPECT_EQ(Tentacle4::dbgColorFor(9), (Tentacle4::Color{0.5f, 0.5f, 0.5f, 1}));
    EXPECT_EQ(a->tentacleState(), Tentacle4::kStateFree);
    EXPECT_TRUE(a->drawFlipper());
}

}  // namespace
