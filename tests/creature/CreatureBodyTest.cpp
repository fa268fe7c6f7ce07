// The creature as the loader makes it: its bodies, shapes, legs and lists, its behaviour state, the
// events it answers, its damage answers, and settling on a floor.
#include <gtest/gtest.h>

#include <cmath>

#include "creature/CreatureTestSupport.h"
#include "creature/StepSequencer.h"
#include "physics/PhysicsSpace.h"

namespace {

using creaturetest::CreatureWorld;

// Checks the creature as spawned at (0, 100) above the floor, before any tick has run.
TEST_F(CreatureWorld, AFreshCreatureHasItsShapesLegsAndLists) {
    spawnFloorAndCreature(cpv(0, 100));
    cpBody* body = zent->body();
    EXPECT_DOUBLE_EQ(cpBodyGetMass(body), 100);
    EXPECT_DOUBLE_EQ(cpBodyGetMoment(body), cpMomentForCircle(100, 0, 12, cpvzero));
    EXPECT_EQ(PhysicsBody::velocityLimit(body), 600);
    ASSERT_EQ(zent->shapes().size(), 3u);
    struct Expected {
        double radius;
        cpCollisionType type;
        uint32_t layers;
    };
    // One row per shape in the creature's shape order: head circle, then the two outer circles,
    // each with its radius, collision type and layer mask.
    const Expected expected[] = {{12, 703, 33}, {15, 720, 32}, {20, 820, 16}};
    for (size_t i = 0; i < 3; ++i) {
        cpShape* s = zent->shapes()[i];
        SCOPED_TRACE(i);
        EXPECT_DOUBLE_EQ(cpCircleShapeGetRadius(s), expected[i].radius);
        EXPECT_EQ(cpShapeGetCollisionType(s), expected[i].type);
        EXPECT_EQ(PhysicsShape::layers(s), expected[i].layers);
        // Every shape shares the same group, so the creature's own shapes do not collide with each
        // other.
        EXPECT_EQ(PhysicsShape::group(s), 1002u);
        EXPECT_EQ(shapeOwner(s), zent.get());
    }
    EXPECT_EQ(zent->headCollisionShape(), zent->shapes()[0]);
    EXPECT_DOUBLE_EQ(cpShapeGetElasticity(zent->shapes()[0]), 0);

    // The holder and the spring anchor joined the space with the creature.
    ASSERT_TRUE(zent->tentacleHolder());
    // These checks show that spawning added the tentacle holder and the stability spring to the
    // space along with the body.
    EXPECT_TRUE(world->physicsSpace()->containsBody(zent->tentacleHolder()));
    EXPECT_TRUE(world->physicsSpace()->containsConstraint(zent->stabilitySpring()));
    EXPECT_DOUBLE_EQ(cpBodyGetMass(zent->tentacleHolder()), 10);

    // Nine legs in total: indices 0 to 6 are the free ones, and 7 and 8 sit in the always-free
    // list.
    ASSERT_EQ(zent->allTentacles().size(), 9u);
    EXPECT_EQ(zent->freeTentacles().size(), 7u);
    ASSERT_EQ(zent->allwaysFreeTentacles().size(), 2u);
    EXPECT_EQ(zent->allwaysFreeTentacles()[0]->ndx(), 7);
    EXPECT_EQ(zent->allwaysFreeTentacles()[1]->ndx(), 8);
    EXPECT_TRUE(zent->connectedTentacles().empty());
    for (int i = 0; i < 9; ++i) {
        Tentacle4* leg = zent->allTentacles()[static_cast<size_t>(i)].get();
        SCOPED_TRACE(i);
        EXPECT_EQ(leg->ndx(), i);
        EXPECT_EQ(leg->tentacleState(), Tentacle4::kStateFree);
        EXPECT_EQ(leg->currentRopeLength(), -1) << "every leg let go at creation";
        // The legs form a ring: leg 0 has previous 8 and next 1, and leg 8 has next 0.
        EXPECT_EQ(leg->previousTentacle()->ndx(), (i + 8) % 9);
        EXPECT_EQ(leg->nextTentacle()->ndx(), (i + 1) % 9);
        // Legs 0 and 6 are the only ones that cannot connect to ground.
        EXPECT_EQ(leg->ableToConnectToGround(), i != 0 && i != 6);
        // Every third leg (0, 3, 6) has rest length 80; the others have 50.
        EXPECT_EQ(leg->restLength(), i % 3 == 0 ? 80.0f : 50.0f);
        // Legs are spaced 40 degrees apart on a radius of 12; for example, leg 2 at 80 degrees
        // starts at about (2.08, 11.82).
        const float angle = static_cast<float>(2 * M_PI / 9) * static_cast<float>(i);
        EXPECT_NEAR(leg->startOffset().x, 12 * std::cos(angle), 1e-5);
        EXPECT_NEAR(leg->startOffset().y, 12 * std::sin(angle), 1e-5);
    }
    // Behaviour state 4 is the airborne state reported before any leg has grabbed.
    EXPECT_EQ(zent->currentBehaviourState(), 4) << "in the air";
}

TEST_F(CreatureWorld, BehaviourStatesFollowTheirOrder) {
    spawnFloorAndCreature(cpv(0, 300));
    EXPECT_EQ(zent->currentBehaviourStateAccurate(), 4);
    // Stand it on the floor by hand so that only the speed decides.
    Edge* top = floor->findEdgeWithNormal(cpv(0, 1), cpv(0, 0), 5);
    ASSERT_TRUE(top);
    // One grabbing leg is enough to leave state 4, so only the speed and flag settings below
    // decide the state.
    zent->grabWithTentacle(zent->freeTentacles()[0].get(), top, cpv(0, 0), floor->body());
    struct Case {
        float speed;
        bool braking, stopped;
        int32_t accurate, reported;
    };
    // Accurate state rises with speed (0 gives 0, 100 gives 1, 187 gives 2, 187.5 gives 3), and a
    // speed of -300 also gives 3. The reported state folds 0 to 3 into 1. Braking or stopped gives
    // 5 in both views.
    const Case cases[] = {
        {0, false, false, 0, 1},      {100, false, false, 1, 1}, {187, false, false, 2, 1},
        {187.5f, false, false, 3, 1}, {-300, false, false, 3, 1}, {50, true, false, 5, 5},
        {50, false, true, 5, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        zent->setTargetRelativeSpeed(c.speed);
        zent->setIsBraking(c.braking);
        zent->setStopped(c.stopped);
        EXPECT_EQ(zent->currentBehaviourStateAccurate(), c.accurate);
        EXPECT_EQ(zent->currentBehaviourState(), c.reported);
    }
}

TEST_F(CreatureWorld, EventsSetTheVelocityAndPassToTheWitherer) {
    spawnFloorAndCreature(cpv(0, 300));
    // The payload string is parsed as a vector and written straight into the body's velocity.
    EventSystem::fire("ZENT_VELOCITY", nullptr, EventPayload("{100, 0}"));
    EXPECT_EQ(cpBodyGetVelocity(zent->body()), cpv(100, 0));
    EventSystem::fire("ZENT_START_PAIN");
    EXPECT_FALSE(zent->witherer()) << "pain before any teleport does nothing";
    EventSystem::fire("TELEPORT", nullptr, EventPayload("{10, 20}"));
    EXPECT_TRUE(zent->witherer());
    EventSystem::fire("ZENT_FORCED_MARCH", nullptr, EventPayload("{500, 300}"));
    EXPECT_TRUE(zent->forcedMarchEnabled());
    EXPECT_EQ(zent->forcedMarchTarget(), cpv(500, 300));
    // An event the creature does not handle leaves the earlier velocity unchanged.
    EventSystem::fire("SOMETHING_ELSE", nullptr, EventPayload("{1, 1}"));
    EXPECT_EQ(cpBodyGetVelocity(zent->body()), cpv(100, 0));
}

TEST_F(CreatureWorld, AnyDamageKillsOnceAndKeepsTheFirstCause) {
    spawnFloorAndCreature(cpv(0, 300));
    EXPECT_EQ(zent->approximateCubeRadius(), 9.0f);
    EXPECT_EQ(zent->radiusOfCircle(), 6.0f);
    // Zero damage is enough to start dying, and it records (5, 5) with cause 3.
    zent->takeDamage(0, false, cpv(5, 5), 3);
    EXPECT_TRUE(zent->isDying());
    EXPECT_EQ(zent->deathPos(), cpv(5, 5));
    EXPECT_EQ(zent->deathCause(), 3);
    // A later hit does not overwrite the first death position or cause.
    zent->takeDamage(100, false, cpv(9, 9), 4);
    EXPECT_EQ(zent->deathPos(), cpv(5, 5));
    EXPECT_EQ(zent->deathCause(), 3);
    // The switch to the dead, ragdoll state happens on the next tick, not at the moment of damage.
    ticks(1);
    EXPECT_EQ(zent->currentState(), Zent2::kStateDead);
    EXPECT_TRUE(zent->isRagdoll());
    EXPECT_EQ(zent->currentTentacleHolder(), zent->body()) << "a ragdoll's legs hang from the body";
}

TEST_F(CreatureWorld, SlimeNextToMetalLeavesTheCreatureAlive) {
    // At y = 5 the creature starts right against the floor's metal.
    spawnFloorAndCreature(cpv(0, 5));
    GravityController* before = zent->gravityController();
    zent->setInsideSlime(true, cpv(0, 1), 3);
    EXPECT_FALSE(zent->isDying());
    EXPECT_EQ(zent->gravityController(), before);
}

TEST_F(CreatureWorld, WhileDyingTheContinuousSoundsStayAsTheyAre) {
    spawnFloorAndCreature(cpv(0, 300));
    zent->setIsPulling(true);
    zent->updateSoundSource();
    EXPECT_TRUE(zent->soundGroupPlaying("CONTINUOUS_ZENT_PULL"));
    // Damage during the physics step: the death sequence waits until after the step.
    world->setDelayedCommandsLock(true);
    zent->takeDamage(1, false, cpvzero, 0);
    world->setDelayedCommandsLock(false);
    zent->setIsPulling(false);
    zent->updateSoundSource();
    // Stopping pulling while dying does not stop the continuous pull sound.
    EXPECT_TRUE(zent->soundGroupPlaying("CONTINUOUS_ZENT_PULL"));
}

TEST_F(CreatureWorld, FallsOntoTheFloorAndStandsOnSevenLegs) {
    spawnFloorAndCreature(cpv(20, 80));
    // 240 frames is enough time to fall, grab and come to rest.
    ticks(240);
    ASSERT_EQ(zent->connectedTentacles().size(), 7u) << "legs 0 to 6 stand, 7 and 8 stay free";
    for (const auto& leg : zent->connectedTentacles()) {
        SCOPED_TRACE(leg->ndx());
        EXPECT_LE(leg->ndx(), 6);
        EXPECT_EQ(leg->tentacleState(), Tentacle4::kStateStanding);
        ASSERT_TRUE(leg->edge());
        EXPECT_EQ(leg->edge()->normal(), cpv(0, 1));
        EXPECT_NEAR(leg->grabPosition().y, 0, 1e-6) << "the grip lies on the floor's top";
        EXPECT_NEAR(leg->grabPosition().x, zent->pos().x, 60);
    }
    for (const auto& leg : zent->allwaysFreeTentacles()) EXPECT_FALSE(leg->connected());
    // The body rests over the grips at the stand height, still.
    EXPECT_NEAR(zent->pos().y, 30, 3);
    EXPECT_LT(cpvlength(cpBodyGetVelocity(zent->body())), 5);
    EXPECT_EQ(zent->targetSurfaceNormal(), cpv(0, 1));
    EXPECT_NE(zent->currentBehaviourState(), 4);
    EXPECT_TRUE(zent->previousCenterEdge());
}

TEST_F(CreatureWorld, LeavingTheWorldTakesEveryBodyShapeAndJointOut) {
    spawnFloorAndCreature(cpv(0, 60));
    ticks(120);
    PhysicsSpace* space = world->physicsSpace();
    // The holder is read before removal, because the checks need it afterwards.
    cpBody* holder = zent->tentacleHolder();
    zent->onRemoveInWorld(world.get());
    EXPECT_FALSE(space->containsBody(zent->body()));
    EXPECT_FALSE(space->containsBody(holder));
    EXPECT_FALSE(space->containsConstraint(zent->stabilitySpring()));
    EXPECT_TRUE(zent->shapes().empty());
}

TEST(BareCreature, TicksAsAPlainConstruct) {
    // The surfaces' tests make creatures with the plain constructor: nothing of the real creature runs.
    EventSystem::initializeEventSystem();
    {
        // The inner block releases the world and the creature before the event system is torn
        // down.
        auto world = makeRef<GameRunner>();
        auto zent = makeRef<Zent2>();
        cpBody* b = PhysicsBody::newBody(1, 1);
        // Only a bare body is given; no shapes, legs or holder are created.
        zent->setBody(b);
        world->spawnPhysConstruct(zent.get());
        world->tick(creaturetest::kFrame, false);
        EXPECT_TRUE(zent->connectedTentacles().empty());
        // After one frame the body is still at rest, since nothing applies gravity to it.
        EXPECT_EQ(cpBodyGetVelocity(b), cpvzero) << "no gravity of its own";
    }
    EventSystem::teardown();
}

}  // namespace
