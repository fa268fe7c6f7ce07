// A stiff limb's spring turns it back the short way from any angle; a limb with nothing to hang from
// and a connection to a limb that does not exist are logged and harmless; slime and areas swap a
// limb's gravity controller and give the old one back.
#include <gtest/gtest.h>

#include <cmath>

#include "RagdollTestWorld.h"
#include "effects/SlimeCollisionsHandler.h"
#include "bunnies/BoxLimb.h"
#include "bunnies/LimbGroup.h"
#include "bunnies/TentacleBunnyConnection.h"
#include "physics/PhysicsBody.h"

namespace {

using namespace ragdolltest;

cpVect rotation(double angle) { return cpvforangle(angle); }

TEST(LimbSpring, TorqueTurnsTheLimbTheShortWayBackToRest) {
    const float k = 1000;
    struct Case {
        const char* name;
        double parentAngle, limbAngle;
        float restAngle;  // as the spring stores it: minus the angle from parent to rest direction
        float torque;     // expected
    } cases[] = {
        {"at rest", 0, -M_PI / 2, float(M_PI / 2), 0},
        {"a little past rest", 0, -M_PI / 2 - 0.1, float(M_PI / 2), 0.1f * k},
        {"a little short of rest", 0, -M_PI / 2 + 0.1, float(M_PI / 2), -0.1f * k},
        // Turned 3/2 pi from rest one way is pi/2 from it the other way.
        {"three quarter turn on", 0, -M_PI / 2 + 1.5 * M_PI, float(M_PI / 2), float(M_PI / 2) * k},
        {"three quarter turn back", 0, -M_PI / 2 - 1.5 * M_PI, float(M_PI / 2), -float(M_PI / 2) * k},
        // Whole turns of either body do not count.
        {"parent spun four turns", 8 * M_PI, -M_PI / 2, float(M_PI / 2), 0},
        {"limb spun three turns", 0, -M_PI / 2 - 6 * M_PI + 0.2, float(M_PI / 2), -0.2f * k},
        {"rotated parent", 1.0, 1.0 - M_PI / 2, float(M_PI / 2), 0},
        // The far end of the range: half a turn less a rest angle of minus half a turn is no turn.
        {"half turn against rest of minus half turn", 0, M_PI, -float(M_PI), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const float t = StiffLimb::springTorqueFor(rotation(c.parentAngle), rotation(c.limbAngle), c.restAngle, k);
        EXPECT_NEAR(t, c.torque, 2e-3 * k);
        EXPECT_LE(std::abs(t), float(M_PI) * k * 1.0001f);
    }
    // Zero rotation vectors read as no angle, never NaN.
    EXPECT_EQ(StiffLimb::springTorqueFor(cpvzero, cpv(1, 0), 0, k), 0);
}

TEST_F(RagdollWorld, TheSpringFunctionReadsTheBodiesNotTheLibrarysAngle) {
    makeBunny(cpv(0, 0));
    StiffLimb* thigh = stiff("leftThigh");
    cpConstraint* spring = thigh->angleJoint();
    ASSERT_NE(spring, nullptr);
    EXPECT_NEAR(cpDampedRotarySpringGetRestAngle(spring), M_PI / 2, 1e-6);
    EXPECT_EQ(cpDampedRotarySpringGetStiffness(spring), 100000);
    EXPECT_EQ(cpDampedRotarySpringGetDamping(spring), 1000);
    // Turn the thigh 3/2 pi on from rest (and a whole extra turn): pulled back by pi/2 x stiffness.
    PhysicsBody::setAngle(thigh->body(), -M_PI / 2 + 1.5 * M_PI + 2 * M_PI);
    const double torque = StiffLimb::springTorque(spring, 12345.0);
    EXPECT_NEAR(std::abs(torque), M_PI / 2 * 100000, 5);
    EXPECT_GT(torque, 0);
}

TEST_F(RagdollWorld, ALimbWithNothingToHangFromStandsAloneWithoutJoints) {
    RefPtr<StiffLimb> l = StiffLimb::initWithName("stray", 2, 10, 5, nullptr, cpv(7, 8), cpv(0, -1), 6000,
                                                  world->physicsSpace());
    ASSERT_TRUE(l);
    EXPECT_EQ(l->pinJoint(), nullptr);
    EXPECT_EQ(l->angleJoint(), nullptr);
    EXPECT_EQ(l->parentLimb(), nullptr);
    EXPECT_EQ(cpBodyGetPosition(l->body()), cpv(7, 3));
    // Cutting it and blowing it up do nothing harmful.
    l->behaviour()->cutFromParent();
    l->explodeAt(cpv(0, 0), 100, cpvzero, 0);
    ticks(1);
    EXPECT_TRUE(std::isfinite(cpBodyGetVelocity(l->body()).x));
    l->removeFromSpace(world->physicsSpace());
}

TEST_F(RagdollWorld, AConnectionToAMissingLimbHoldsNothing) {
    makeBunny(cpv(0, 0));
    RefPtr<TentacleBunnyConnection> c = TentacleBunnyConnection::initWithTentacle(nullptr, bunny.get(), "tail");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->limb(), nullptr);
    EXPECT_EQ(c->joint(), nullptr);
    c->tick(kFrame);
    EXPECT_FALSE(c->limbCutted());
    c->onRemoveInWorld(world.get());
    // A limb that exists takes the connection even without a tentacle tip to pin.
    auto held = TentacleBunnyConnection::initWithTentacle(nullptr, bunny.get(), "leftEar2");
    EXPECT_EQ(held->limb(), limb("leftEar2"));
    ASSERT_EQ(limb("leftEar2")->connections().size(), 1u);
    EXPECT_EQ(limb("leftEar2")->connections()[0].get(), held.get());
}

TEST_F(RagdollWorld, SlimeAndAreasSwapTheGravityControllerAndGiveTheOldOneBack) {
    makeBunny(cpv(0, 0));
    auto* hand = dynamic_cast<RagdollLimbBase*>(limb("leftHand"));
    GravityController* normal = hand->gravityController();
    ASSERT_NE(normal, nullptr);
    EXPECT_FALSE(hand->isInsideSlime());
    hand->setInsideSlime(true, cpv(0, 1), 4);
    EXPECT_TRUE(hand->isInsideSlime());
    EXPECT_EQ(hand->slimeDepth(), 4);
    EXPECT_EQ(hand->gravityController(), SlimeCollisionsHandler::instance());
    // Told again while inside: the controller to return to is kept.
    hand->setInsideSlime(true, cpv(0, 1), 6);
    EXPECT_EQ(hand->slimeDepth(), 6);
    hand->setInsideSlime(false, cpvzero, 0);
    EXPECT_EQ(hand->gravityController(), normal);
    EXPECT_FALSE(hand->isInsideSlime());
    // Told it left while it was not in slime: nothing changes.
    hand->setInsideSlime(false, cpvzero, 0);
    EXPECT_EQ(hand->gravityController(), normal);
    EXPECT_FLOAT_EQ(hand->radiusOfCircle(), 2.5f);

    // The controller pulls 300 x mass downwards each tick, with the force cleared first.
    PhysicsBody::applyForce(hand->body(), cpv(50, 0), cpvzero);
    hand->tick(kFrame);
    EXPECT_EQ(cpBodyGetForce(hand->body()), cpv(0, -300.0 * 2));
}

TEST_F(RagdollWorld, ALimbGroupPullsItsPartsWithItsOwnController) {
    makeBunny(cpv(0, 0));
    RefPtr<LimbGroup> g = LimbGroup::initWithParent(bunny.get(), 7);
    g->addLimbPart(limb("leftEar1"));
    g->addLimbPart(limb("root"));
    g->addLimbPart(nullptr);
    EXPECT_EQ(g->approximateCubeRadius(), 7);
    EXPECT_EQ(g->parent(), bunny.get());
    PhysicsBody::applyForce(limb("root")->body(), cpv(5, 5), cpvzero);
    g->tick(kFrame);
    EXPECT_EQ(cpBodyGetForce(limb("root")->body()), cpv(0, -300.0 * 10));
    EXPECT_EQ(cpBodyGetForce(limb("leftEar1")->body()), cpv(0, -300.0 * 2));
    GravityController* first = g->gravityController();
    auto other = makeRef<DefaultGracvityController>();
    g->setGravityController(other.get());
    EXPECT_EQ(g->previousGravityController(), first);
    g->takeDamage(10, false, cpvzero, 0);  // the bunny dies: its sounds stop
}

}  // namespace
