// The ragdoll bunny: how its limbs are laid out and joined, how it hangs and springs back towards its
// rest directions, how it leaves the space, and that two runs of it give the same bodies.
#include <gtest/gtest.h>

#include <cmath>

#include "RagdollTestWorld.h"
#include "bunnies/BoxLimb.h"
#include "bunnies/DeformedLimbRenderer.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsShape.h"
#include "physics/CollisionHandler.h"

namespace {

using namespace ragdolltest;

TEST_F(RagdollWorld, LimbsAreLaidOutFromTheirParentsAndJoinedAtTheirNearEnds) {
    const cpVect at = cpv(100, 200);
    makeBunny(at);
    ASSERT_EQ(bunny->limbs().size(), 13u);
    EXPECT_EQ(bunny->rootLimb(), limb("root"));

    struct Case {
        const char* name;
        const char* parent;
        cpVect centre;  // relative to the root
        double angle;
    } cases[] = {
        {"leftThigh", "root", cpv(-13.5, -16.5), -M_PI / 2},
        {"leftLeg", "leftThigh", cpv(-13.5, -31.5), -M_PI / 2},
        {"rightThigh", "root", cpv(13.5, -16.5), -M_PI / 2},
        {"rightLeg", "rightThigh", cpv(13.5, -31.5), -M_PI / 2},
        // The hands hang slightly: rest direction (-1, -0.1), not normalised, times half the length.
        {"leftHand", "root", cpv(-20, -0.5), std::atan2(-0.1, -1)},
        {"rightHand", "root", cpv(20, -0.5), std::atan2(-0.1, 1)},
        {"leftEar1", "root", cpv(-11.5, 16), M_PI / 2},
        {"leftEar2", "leftEar1", cpv(-11.5, 26), M_PI / 2},
        {"leftEar3", "leftEar2", cpv(-11.5, 36), M_PI / 2},
        {"rightEar3", "rightEar2", cpv(11.5, 36), M_PI / 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StiffLimb* l = stiff(c.name);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->parentLimb(), limb(c.parent));
        EXPECT_EQ(l->parentRD(), bunny.get());
        EXPECT_NEAR(cpBodyGetPosition(l->body()).x, at.x + c.centre.x, 1e-9);
        EXPECT_NEAR(cpBodyGetPosition(l->body()).y, at.y + c.centre.y, 1e-9);
        EXPECT_NEAR(cpBodyGetAngle(l->body()), c.angle, 1e-6);
        // The joint's two anchors meet at the limb's near end (the hands' rest direction is longer
        // than a unit, so their centre sits a little further out than half their length).
        cpConstraint* pin = l->pinJoint();
        const cpVect onParent = cpBodyLocalToWorld(cpConstraintGetBodyA(pin), cpPivotJointGetAnchorA(pin));
        const cpVect onLimb = cpBodyLocalToWorld(cpConstraintGetBodyB(pin), cpPivotJointGetAnchorB(pin));
        EXPECT_NEAR(cpvdist(onParent, onLimb), 0, std::string(c.name).find("Hand") != std::string::npos ? 0.03 : 1e-9);
        EXPECT_NEAR(cpvdist(onLimb, l->startPos()), 0, 1e-9);
        // Built at rest: the spring pulls nowhere.
        EXPECT_NEAR(offRest(c.name), 0, 1e-6);
        EXPECT_TRUE(world->physicsSpace()->containsConstraint(l->angleJoint()));
    }
    // The thigh's pin on the root is at (-13.5, -9) in the root's frame.
    EXPECT_EQ(cpPivotJointGetAnchorA(stiff("leftThigh")->pinJoint()), cpv(-13.5, -9));

    // The root is the children's parent, in the order they were made; chains hang from their first limb.
    std::vector<std::string> rootChildren;
    for (const auto& c : limb("root")->children()) rootChildren.push_back(c->limbName());
    EXPECT_EQ(rootChildren, (std::vector<std::string>{"leftThigh", "rightThigh", "leftHand", "rightHand", "leftEar1",
                                                      "rightEar1"}));
    EXPECT_EQ(limb("leftEar3")->findLimbRoot(), limb("leftEar1"));
    EXPECT_EQ(limb("rightLeg")->findLimbRoot(), limb("rightThigh"));
    EXPECT_EQ(limb("root")->findLimbRoot(), limb("root"));
}

TEST_F(RagdollWorld, ShapesAndBodiesCarryTheLimbsSettings) {
    makeBunny(cpv(0, 0));
    for (const char* name : kLimbNames) {
        SCOPED_TRACE(name);
        RagdollLimb* l = limb(name);
        ASSERT_NE(l, nullptr);
        cpShape* s = l->shape();
        EXPECT_EQ(cpShapeGetCollisionType(s), std::string(name) == "root" ? 811u : 812u);
        EXPECT_EQ(PhysicsShape::group(s), 1001u);
        EXPECT_EQ(PhysicsShape::layers(s), 40u);
        EXPECT_FLOAT_EQ(float(cpShapeGetFriction(s)), 10);
        EXPECT_FLOAT_EQ(float(cpShapeGetElasticity(s)), 0.2f);
        EXPECT_EQ(shapeOwner(s), dynamic_cast<Ref*>(l));
        EXPECT_EQ(bodyOwner(l->body()), dynamic_cast<Ref*>(l));
        EXPECT_EQ(PhysicsBody::velocityLimit(l->body()), 600);
        EXPECT_EQ(PhysicsBody::angularVelocityLimit(l->body()), 100);
        EXPECT_TRUE(world->physicsSpace()->containsBody(l->body()));
        EXPECT_TRUE(world->physicsSpace()->containsShape(s));
        // Hazards find the limb as something that can be hurt.
        EXPECT_NE(dynamic_cast<RagdollActor*>(shapeOwner(s)), nullptr);
    }
    EXPECT_FLOAT_EQ(cpBodyGetMass(limb("root")->body()), 10);
    EXPECT_FLOAT_EQ(dynamic_cast<RagdollActor*>(limb("root"))->approximateCubeRadius(), 5);
    EXPECT_FLOAT_EQ(dynamic_cast<RagdollActor*>(limb("leftLeg"))->approximateCubeRadius(), 3);
    // Seven strips: the body, two legs, two hands, two ears; each set on its chain's first limb.
    ASSERT_EQ(bunny->renderers().size(), 7u);
    EXPECT_EQ(limb("root")->renderer(), bunny->renderers()[0].get());
    EXPECT_EQ(limb("leftThigh")->renderer(), bunny->renderers()[1].get());
    EXPECT_EQ(limb("leftLeg")->renderer(), nullptr);
    EXPECT_EQ(bunny->renderers()[5]->limbParts().size(), 3u);
    EXPECT_FLOAT_EQ(bunny->renderers()[1]->totalWidth(), 30);  // two limbs 15 long
    EXPECT_EQ(bunny->renderers()[0]->limbWidth(), 30);
    EXPECT_EQ(bunny->renderers()[6]->limbWidth(), 5);
}

TEST_F(RagdollWorld, HangingBunnySpringsBackTowardsItsRestDirections) {
    makeBunny(cpv(0, 0));
    hangRoot();
    ticks(120);
    // Hanging still, every limb is within a few hundredths of a radian of rest. The hands sag under
    // their own weight by what their spring allows: 2 x 300 x 5 x cos(atan 0.1) / 100000 radians.
    for (const char* name : kLimbNames) {
        if (std::string(name) == "root") continue;
        SCOPED_TRACE(name);
        EXPECT_LT(std::abs(offRest(name)), 0.031);
    }
    const double sag = 2 * 300 * 5 * std::cos(std::atan(0.1)) / 100000;
    EXPECT_NEAR(std::abs(offRest("leftHand")), sag, 0.002);
    EXPECT_NEAR(std::abs(offRest("rightHand")), sag, 0.002);
    EXPECT_LT(offRest("leftHand") * offRest("rightHand"), 0);  // mirror images
    EXPECT_LT(std::abs(offRest("leftThigh")), 1e-3);

    // Fling the right leg out of rest: it swings back through rest and settles there.
    PhysicsBody::setAngularVelocity(limb("rightLeg")->body(), -60);
    ticks(2);
    const double flung = std::abs(offRest("rightLeg"));
    EXPECT_GT(flung, 0.5);
    bool crossedRest = false;
    const double firstSign = offRest("rightLeg") > 0 ? 1 : -1;
    double late = 0;
    for (int i = 0; i < 180; ++i) {
        ticks(1);
        const double off = offRest("rightLeg");
        if (off * firstSign < 0) crossedRest = true;
        if (i >= 90) late = std::max(late, std::abs(off));
    }
    EXPECT_TRUE(crossedRest);
    EXPECT_LT(late, 0.1 * flung);
    EXPECT_LT(std::abs(offRest("rightLeg")), 0.02);
    for (const char* name : kLimbNames) {
        cpBody* b = limb(name)->body();
        ASSERT_TRUE(std::isfinite(cpBodyGetPosition(b).x) && std::isfinite(cpBodyGetAngle(b))) << name;
    }
    // The chain still hangs together: each joint holds its limb's near end on its parent.
    for (const char* name : {"rightThigh", "rightLeg", "leftEar3"}) {
        cpConstraint* pin = stiff(name)->pinJoint();
        EXPECT_LT(cpvdist(cpBodyLocalToWorld(cpConstraintGetBodyA(pin), cpPivotJointGetAnchorA(pin)),
                          stiff(name)->startPos()),
                  0.1)
            << name;
    }
}

TEST_F(RagdollWorld, RemovingTheBunnyTakesEveryLimbAndJointOutOfTheSpace) {
    makeBunny(cpv(0, 0));
    ticks(3);
    PhysicsSpace* space = world->physicsSpace();
    bunny->onRemoveInWorld(world.get());
    for (const char* name : kLimbNames) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(space->containsBody(limb(name)->body()));
        EXPECT_FALSE(space->containsShape(limb(name)->shape()));
        if (StiffLimb* l = stiff(name)) {
            EXPECT_FALSE(space->containsConstraint(l->pinJoint()));
            EXPECT_FALSE(space->containsConstraint(l->angleJoint()));
        }
    }
    // Taking it out again is harmless.
    bunny->onRemoveInWorld(world.get());
}

TEST_F(RagdollWorld, ABunnyLetGoWhileInTheSpaceLeavesTheSpaceFirst) {
    RefPtr<RagdollBunny> b = RagdollBunny::initAt(cpv(0, 0));
    // Nothing else keeps the limbs: the strips go with the bunny when they are out of a layer.
    for (const auto& r : b->renderers()) r->removeFromParent();
    b.reset();
    int bodies = 0;
    cpSpaceEachBody(world->space(), [](cpBody*, void* n) { ++*static_cast<int*>(n); }, &bodies);
    EXPECT_EQ(bodies, 0);
    ticks(2);  // a step over what is left must not touch freed bodies or joints
}

TEST(RagdollDeterminism, TwoRunsGiveTheSameBodies) {
    auto run = [] {
        EventSystem::initializeEventSystem();
        SimulationTimer::initializeLevel();
        RandomHelper::initializeLevel();
        StateHash h;
        {
            auto world = makeRef<GameRunner>();
            RefPtr<RagdollBunny> bunny = RagdollBunny::initAt(cpv(10, 40));
            world->addTickable(bunny);
            PhysicsBody::setAngularVelocity(bunny->rootLimb()->body(), 3);
            for (int i = 0; i < 100; ++i) world->tick(kFrame, false);
            bunny->findLimbForName("leftLeg")->behaviour()->explodeAt(cpv(-20, -20), 200, cpv(0, 50), 0);
            for (int i = 0; i < 100; ++i) world->tick(kFrame, false);
            for (const char* name : kLimbNames) h.mix(bunny->findLimbForName(name)->body());
            bunny->onRemoveInWorld(world.get());
        }
        EventSystem::teardown();
        return h.value();
    };
    EXPECT_EQ(run(), run());
}

}  // namespace
