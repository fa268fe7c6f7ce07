// Cutting limbs off a ragdoll bunny: the cut limb leaves its joints, bleeds at both ends (once, however
// often it is cut) and falls; an explosion on a leg throws it and cuts the whole leg off at the thigh;
// a wound at the centre of its body bleeds without a direction instead of failing; a creature's leg
// pinned to a limb tears the limb's chain off once pulled too far.
#include <gtest/gtest.h>

#include <cmath>

#include "RagdollTestWorld.h"
#include "creature/InertiaTentacleRepresentation.h"
#include "creature/Tentacle4.h"
#include "creature/Zent2.h"
#include "effects/BetterParticleSystem.h"
#include "effects/BloodEmitter.h"
#include "bunnies/BleedingLimbBehaviour.h"
#include "bunnies/BoxLimb.h"
#include "bunnies/TentacleBunnyConnection.h"
#include "physics/PhysicsBody.h"

namespace {

using namespace ragdolltest;

BleedingLimbBehaviour* bleeding(RagdollLimb* l) { return dynamic_cast<BleedingLimbBehaviour*>(l->behaviour()); }

TEST_F(RagdollWorld, ACutLimbBleedsAtBothEndsOnceAndFalls) {
    makeBunny(cpv(0, 0));
    hangRoot();
    ticks(30);
    StiffLimb* hand = stiff("rightHand");
    BleedingLimbBehaviour* b = bleeding(hand);
    ASSERT_NE(b, nullptr);
    EXPECT_FALSE(b->cutted());
    const cpVect attached = hand->startPos();
    const cpVect woundOnRoot = cpBodyWorldToLocal(limb("root")->body(), attached);

    b->cutFromParent();
    b->cutFromParent();
    EXPECT_TRUE(b->cutted());
    EXPECT_FALSE(world->physicsSpace()->containsConstraint(hand->pinJoint()));
    EXPECT_FALSE(world->physicsSpace()->containsConstraint(hand->angleJoint()));
    // One wound at the hand's near end, one on the root where the hand hung.
    ASSERT_NE(b->limbEmitter(), nullptr);
    ASSERT_NE(b->bodyEmitter(), nullptr);
    EXPECT_EQ(b->limbEmitter()->body(), hand->body());
    EXPECT_EQ(b->limbEmitter()->offset(), cpv(-5, 0));
    EXPECT_EQ(b->bodyEmitter()->body(), limb("root")->body());
    EXPECT_NEAR(b->bodyEmitter()->offset().x, woundOnRoot.x, 1e-9);
    EXPECT_NEAR(b->bodyEmitter()->offset().y, woundOnRoot.y, 1e-9);
    EXPECT_NEAR(woundOnRoot.x, 15, 0.5);  // about the hand's pin at (15, 0)
    EXPECT_NEAR(woundOnRoot.y, 0, 0.5);
    EXPECT_EQ(b->limbEmitter()->settings(), "blood_spill_small.plist");
    // Cutting again made no second pair: the first pair is still the one kept.
    BloodEmitter* first = b->limbEmitter();
    b->cutFromParent();
    EXPECT_EQ(b->limbEmitter(), first);

    // The hand falls away under its own gravity while the rest hangs on.
    ticks(40);
    EXPECT_LT(hand->startPos().y, attached.y - 20);
    EXPECT_GT(cpvdist(hand->startPos(), cpBodyLocalToWorld(limb("root")->body(), cpv(15, 0))), 20);
    EXPECT_LT(std::abs(offRest("leftHand")), 0.05);
    // Both wounds are ticked by the world.
    int wounds = 0;
    for (const auto& t : world->tickables())
        if (t.get() == b->limbEmitter() || t.get() == b->bodyEmitter()) ++wounds;
    EXPECT_EQ(wounds, 2);
}

TEST_F(RagdollWorld, AnExplosionOnALegCutsTheWholeLegOffAtTheThigh) {
    makeBunny(cpv(0, 0));
    hangRoot();
    ticks(10);
    RagdollLimb* leg = limb("leftLeg");
    StiffLimb* thigh = stiff("leftThigh");
    const cpVect legAt = cpBodyGetPosition(leg->body());
    // While the world is busy, nothing happens until the space is safe to change.
    world->setDelayedCommandsLock(true);
    dynamic_cast<RagdollActor*>(leg)->explodeAt(cpvadd(legAt, cpv(10, 0)), 300, cpv(0, 40), 3);
    EXPECT_FALSE(bleeding(thigh)->cutted());
    EXPECT_TRUE(world->physicsSpace()->containsConstraint(thigh->pinJoint()));
    world->setDelayedCommandsLock(false);
    world->flushDelayedCommands();
    EXPECT_TRUE(bleeding(thigh)->cutted());
    EXPECT_LT(cpBodyGetVelocity(leg->body()).x, -250);
    EXPECT_FALSE(bleeding(leg)->cutted());
    EXPECT_FALSE(world->physicsSpace()->containsConstraint(thigh->pinJoint()));
    EXPECT_FALSE(world->physicsSpace()->containsConstraint(thigh->angleJoint()));
    // The leg stays on the thigh: the two fall away together, the leg thrown to -x.
    EXPECT_TRUE(world->physicsSpace()->containsConstraint(stiff("leftLeg")->pinJoint()));
    ticks(30);
    EXPECT_LT(cpBodyGetPosition(leg->body()).x, legAt.x - 5);
    cpConstraint* pin = stiff("leftLeg")->pinJoint();
    // Tumbling fast, the joint gives a little, but the leg stays on the thigh's end.
    EXPECT_LT(cpvdist(cpBodyLocalToWorld(thigh->body(), cpPivotJointGetAnchorA(pin)), leg->startPos()), 2);
    EXPECT_GT(cpvdist(thigh->startPos(), cpBodyLocalToWorld(limb("root")->body(), cpv(-13.5, -9))), 10);
    // The root's own behaviour never bleeds: an explosion on it does nothing.
    dynamic_cast<RagdollActor*>(limb("root"))->explodeAt(cpv(0, -5), 300, cpvzero, 3);
    ticks(1);
    EXPECT_FALSE(bleeding(stiff("rightThigh"))->cutted());
}

TEST_F(RagdollWorld, AWoundAtTheCentreOfItsBodyBleedsWithoutDirection) {
    // A limb pinned at the very centre of a box: cutting it opens a wound at offset (0, 0).
    RefPtr<BoxLimb> box = BoxLimb::initWithName("box", cpv(50, 50), 4, 10, 10, world->physicsSpace());
    auto rd = makeRef<Ragdoll>();
    rd->initWithRoot(box.get());
    world->addTickable(rd);
    RefPtr<StiffLimb> stub =
        StiffLimb::initWithName("stub", 1, 8, 2, box.get(), cpvzero, cpv(1, 0), 6000, world->physicsSpace());
    EXPECT_EQ(rd->findLimbForName("stub"), stub.get());
    PhysicsBody::setAngularVelocity(box->body(), 2);
    bleeding(stub.get())->cutFromParent();
    BloodEmitter* wound = bleeding(stub.get())->bodyEmitter();
    ASSERT_NE(wound, nullptr);
    EXPECT_EQ(wound->offset(), cpvzero);
    ticks(5);
    wound->updateEmitter(kFrame);
    ASSERT_NE(wound->particleEmitter(), nullptr);
    EXPECT_TRUE(std::isfinite(wound->particleEmitter()->speed()));
    EXPECT_TRUE(std::isfinite(wound->particleEmitter()->angle()));
    rd->onRemoveInWorld(world.get());
}

TEST_F(RagdollWorld, DamageToAnyLimbMakesTheBunnyDieAndNothingElse) {
    makeBunny(cpv(0, 0));
    for (const char* name : kLimbNames) dynamic_cast<RagdollActor*>(limb(name))->takeDamage(100, true, cpvzero, 1);
    ticks(2);
    for (const char* name : kLimbNames)
        if (StiffLimb* l = stiff(name)) { EXPECT_FALSE(bleeding(l)->cutted()) << name; }
}

}  // namespace

namespace {

using namespace ragdolltest;

TEST_F(RagdollWorld, ACreaturesLegPinnedToALimbTearsItsChainOffWhenPulledAway) {
    RefPtr<Zent2> zent = Zent2::initAt(cpv(0, 0));
    zent->setUniqueName("zent");
    world->spawnPhysConstruct(zent.get());
    makeBunny(cpv(40, 30));
    hangRoot();
    ticks(2);
    Tentacle4* leg = zent->closestFreeTentacle(cpv(40, 30));
    ASSERT_NE(leg, nullptr);
    auto* tentacle = dynamic_cast<InertiaTentacleRepresentation*>(leg->representation());
    ASSERT_NE(tentacle, nullptr);
    RefPtr<TentacleBunnyConnection> c = TentacleBunnyConnection::initWithTentacle(tentacle, bunny.get(), "rightLeg");
    ASSERT_EQ(c->limb(), limb("rightLeg"));
    ASSERT_NE(c->joint(), nullptr);
    EXPECT_TRUE(world->physicsSpace()->containsConstraint(c->joint()));
    EXPECT_EQ(cpBodyGetPosition(tentacle->tipBody()), cpBodyGetPosition(limb("rightLeg")->body()));
    // Near the creature nothing is torn.
    c->tick(kFrame);
    EXPECT_FALSE(c->limbCutted());
    // Pulled more than 95 from where the leg leaves the creature, the leg's chain goes at the thigh.
    PhysicsBody::setPosition(zent->tentacleHolder(), cpv(-200, 30));
    PhysicsBody::setPosition(zent->body(), cpv(-200, 30));
    c->tick(kFrame);
    EXPECT_TRUE(c->limbCutted());
    EXPECT_TRUE(bleeding(limb("rightThigh"))->cutted());
    EXPECT_FALSE(bleeding(limb("rightLeg"))->cutted());
    // The leg stays pinned to the torn limb.
    EXPECT_TRUE(world->physicsSpace()->containsConstraint(c->joint()));
    c->onRemoveInWorld(world.get());
    EXPECT_FALSE(world->physicsSpace()->containsConstraint(c->joint()));
    world->removeConstructFromSpace(zent.get());
}

}  // namespace
