// Slippery areas let bodies pass without contact, a hurty area burns the creature while its body
// touches it, and the slime-and-metal filter admits only metal and slime.
#include <gtest/gtest.h>

#include "physics/AreaTestSupport.h"
#include "physics/SlimeAndMetalQIP.h"
#include "physics/SlipperyArea.h"

namespace {

using namespace areatest;

class SlipperyAndHurtyTest : public testsupport::WorldFixture {};

TEST_F(SlipperyAndHurtyTest, BodiesFallThroughASlipperyArea) {
    cpBody* body = bodyAt(cpvzero, 0);
    auto slippery = makeRef<SlipperyArea>(48, body, std::vector<cpShape*>{boxShape(body, cpv(-50, -10), cpv(50, 10))}, nullptr);
    EXPECT_EQ(PhysicsShape::group(slippery->shapes()[0]), 902u);
    EXPECT_FALSE(slippery->affectedByGravity());
    EXPECT_FALSE(slippery->isStatic());
    // The creature's body and a ragdoll limb pass; so does any shape the area is asked about.
    auto zent = makeRef<TestZent>(cpv(-20, 40));
    auto limb = makeRef<Part>(811, cpv(20, 40));
    world->spawnPhysConstruct(slippery.get());
    world->spawnPhysConstruct(zent.get());
    world->spawnPhysConstruct(limb.get());
    for (int i = 0; i < 120; ++i) world->tick(kDt, false);
    EXPECT_LT(cpBodyGetPosition(zent->body()).y, -50);
    EXPECT_LT(cpBodyGetPosition(limb->body()).y, -50);
    auto other = makeRef<Part>(5, cpvzero);
    EXPECT_FALSE(slippery->handleCollisionWith(other->shape(), slippery->shapes()[0], cpvzero, cpv(0, 1), 1));
}

TEST_F(SlipperyAndHurtyTest, AHurtyAreaBurnsTheCreatureWhileItsBodyTouches) {
    cpBody* body = bodyAt(cpv(7, 8), 0);
    auto hurty = makeRef<HurtyArea>(body, std::vector<cpShape*>{boxShape(body, cpv(-10, -10), cpv(10, 10))});
    EXPECT_EQ(hurty->collisionType(), 33u);
    auto zent = makeRef<TestZent>(cpv(0, 0));
    auto part = makeRef<Part>(811, cpv(0, 0));
    world->spawnPhysConstruct(hurty.get());
    cpShape* own = hurty->shapes()[0];
    EXPECT_FALSE(hurty->handleCollisionWith(part->shape(), own, cpvzero, cpv(0, 1), 1));
    EXPECT_EQ(hurty->currentlyBurning(), nullptr);
    EXPECT_FALSE(hurty->handleCollisionWith(zent->shape(), own, cpvzero, cpv(0, 1), 1));
    EXPECT_EQ(hurty->currentlyBurning(), zent.get());
    // One second of simulation: 50 in continuous steps, from the area's position, cause 10.
    const int ticksPerSecond = static_cast<int>(std::lround(1.0 / kDt));
    for (int i = 0; i < ticksPerSecond; ++i) world->tick(kDt, false);
    float total = 0;
    for (const Hurt& h : zent->hurts) {
        EXPECT_EQ(h.cause, 10);
        EXPECT_EQ(h.point.x, 7);
        EXPECT_EQ(h.point.y, 8);
        total += h.amount;
    }
    EXPECT_EQ(static_cast<int>(zent->hurts.size()), ticksPerSecond);
    EXPECT_NEAR(total, 50 * ticksPerSecond * kDt, 1e-3);
    // The creature's sensor around its body leaves: no more burning.
    cpShape* sensor = PhysicsShape::newCircle(zent->body(), 15, cpvzero);
    cpShapeSetCollisionType(sensor, 720);
    setShapeOwner(sensor, zent.get());
    zent->addShape(sensor);
    hurty->handleCollisionEndWith(sensor);
    zent->hurts.clear();
    world->tick(kDt, false);
    EXPECT_TRUE(zent->hurts.empty());
    EXPECT_EQ(hurty->currentlyBurning(), nullptr);
}

TEST(SlimeAndMetalQIP, AdmitsMetalAndSlimeOnly) {
    SlimeAndMetalQIP policy;
    cpBody* body = PhysicsBody::newBody(1, 1);
    cpShape* s = PhysicsShape::newCircle(body, 1, cpvzero);
    for (cpCollisionType t : {25, 104, 817, 703, 720, 820, 810, 38, 48, 0}) {
        cpShapeSetCollisionType(s, t);
        EXPECT_EQ(policy.includeShape(s), t == 25 || t == 104 || t == 817) << t;
    }
    EXPECT_FALSE(policy.includeShape(nullptr));
    PhysicsShape::freeShape(s);
    PhysicsBody::freeBody(body);
}

}  // namespace
