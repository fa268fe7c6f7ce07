// The flying enemy base: kind number and shapes, the tick (sprite on the body, death below the zero
// line, velocity only from updateVelocity), and its contacts with the creature, metal and other
// enemies; and the creature's hit killing enemies of both bases.
#include <gtest/gtest.h>

#include "EnemyTestSupport.h"
#include "enemies/FlyingEnemyBase.h"
#include "enemies/SMWalkingRoach.h"
#include "framework/CCSprite.h"

namespace {

using namespace enemytest;

// A test enemy on FlyingEnemyBase that sets its velocity only in updateVelocity, from v, and
// counts each contact handed to handleCollisionWithOther.
class Flyer : public FlyingEnemyBase {
public:
    // The last argument to initAt is the radius: with mass 1, a disc of radius 12 has the moment
    // 12 * 12 / 2 = 72, which the first test checks.
    static RefPtr<Flyer> make(cpVect at, uint64_t group, cpVect v = cpvzero) {
        auto f = makeRef<Flyer>();
        f->v = v;
        f->initAt(at, kShapeCollisionType, group, 12);
        return f;
    }
    // The world files the construct under this kind, so collisionType() answers 57 while the shape
    // keeps its own enemy type.
    std::optional<int32_t> subType() override { return 57; }
    bool isEatable() override { return false; }
    void updateVelocity(float) override {
        // Does nothing while the enemy has no body.
        if (body()) cpBodySetVelocity(body(), v);
    }
    // Counts before handing on to the base, so the group test sees whether the physics reached
    // this handler at all.
    bool handleCollisionWithOther(cpShape* other, cpVect p, cpVect n, float d) override {
        ++othersMet;
        return FlyingEnemyBase::handleCollisionWithOther(other, p, n, d);
    }
    cpVect v = cpvzero;
    int othersMet = 0;
};

class FlyingEnemy : public EnemyWorld {};

TEST_F(FlyingEnemy, IsFiledUnderItsKindWhileItsShapeIsAnEnemyShape) {
    auto f = Flyer::make(cpv(10, 100), 905);
    EXPECT_EQ(f->collisionType(), 57u);
    ASSERT_NE(f->shape(), nullptr);
    EXPECT_EQ(f->shapes().size(), 1u);
    // The shape's type (800) differs from the construct's kind (57).
    EXPECT_EQ(cpShapeGetCollisionType(f->shape()), 800u);
    EXPECT_EQ(cpShapeGetFilter(f->shape()).group, 905u);
    EXPECT_EQ(shapeOwner(f->shape()), f.get());
    EXPECT_EQ(bodyOwner(f->body()), f.get());
    EXPECT_DOUBLE_EQ(cpBodyGetMass(f->body()), 1);
    EXPECT_DOUBLE_EQ(cpBodyGetMoment(f->body()), 72) << "a solid disc: radius squared over two";
    EXPECT_EQ(f->hitpointsGainedOnEat(), 10);
    EXPECT_FALSE(f->canBeKilledWithRolling());
    world->spawnPhysConstruct(f.get());
    ticks(1);
    ASSERT_EQ(world->constructsOfType(57).size(), 1u);
    EXPECT_EQ(world->constructsOfType(57)[0].get(), f.get());
}

TEST_F(FlyingEnemy, TheTickPlacesTheSpriteKeepsOnlyItsOwnVelocityAndKillsBelowZero) {
    auto still = spawn(Flyer::make(cpv(0, 100), 905));
    auto moving = spawn(Flyer::make(cpv(100, 100), 905, cpv(0, -60)));
    auto sprite = CCSprite::node();
    moving->setSprite(sprite.get());
    moving->addSprite(sprite.get());
    // This velocity is set from outside, not by updateVelocity, so the tick is expected to drop
    // it.
    PhysicsBody::setVelocity(still->body(), cpv(40, 0));
    ticks(1);
    EXPECT_EQ(cpBodyGetVelocity(still->body()).x, 0) << "the base tick clears a path-less enemy's velocity";
    EXPECT_EQ(cpBodyGetVelocity(moving->body()).y, -60);
    EXPECT_NEAR(sprite->positionInPixels().y, cpBodyGetPosition(moving->body()).y, 1e-3);
    // ticksUntil answers -1 if state 2 never comes within 200 ticks, so the assertion stops the
    // test before a stale position is read.
    const int t = ticksUntil(200, [&] { return moving->state() == 2; });
    ASSERT_GT(t, 0);
    EXPECT_LT(cpBodyGetPosition(moving->body()).y, 0) << "dies at the tick it ends below the zero line";
    EXPECT_EQ(still->state(), 0);
    // Death only marks the enemy with state 2; the world removes it at the following tick.
    ticks(1);
    EXPECT_FALSE(inWorld(moving));
}

TEST_F(FlyingEnemy, TouchingTheCreatureHurtsItAndTheEnemyDiesPassingThrough) {
    // The flyer starts 300 below the creature and rises toward it at 400 a second.
    spawnCreature(cpv(0, 400));
    auto f = spawn(Flyer::make(cpv(0, 100), 905, cpv(0, 400)));
    const int t = ticksUntil(120, [&] { return f->state() == 2; });
    ASSERT_GT(t, 0);
    EXPECT_TRUE(zent->isDying()) << "damage 10 from an enemy kills like any enemy damage";
    EXPECT_EQ(zent->deathCause(), Enemy::kDeathByEnemy);
    EXPECT_EQ(cpBodyGetVelocity(f->body()).y, 400) << "the contact was not resolved";
}

TEST_F(FlyingEnemy, MetalKillsItAndIsPassedThrough) {
    // The floor's top edge lies on the zero line, so a death above y = 0 must come from the metal.
    spawnMetal({Box{-300, -40, 300, 0}}, {cpv(-300, -40), cpv(-300, 0), cpv(300, 0), cpv(300, -40)}, "floor");
    auto f = spawn(Flyer::make(cpv(0, 40), 905, cpv(0, -300)));
    const int t = ticksUntil(60, [&] { return f->state() == 2; });
    ASSERT_GT(t, 0);
    EXPECT_GT(cpBodyGetPosition(f->body()).y, 0) << "killed by the metal, not by the zero line";
    EXPECT_EQ(cpBodyGetVelocity(f->body()).y, -300);
}

// a and b share group 905 and lie 5 apart with radius 12, so they overlap. c and d use group 0,
// which in Chipmunk means no group, so their shapes collide.
TEST_F(FlyingEnemy, EnemiesOfOneGroupOverlapWithoutContact) {
    auto a = spawn(Flyer::make(cpv(0, 100), 905));
    auto b = spawn(Flyer::make(cpv(5, 100), 905));
    auto c = spawn(Flyer::make(cpv(300, 100), 0));
    auto d = spawn(Flyer::make(cpv(305, 100), 0));
    ticks(3);
    EXPECT_EQ(a->othersMet + b->othersMet, 0);
    EXPECT_GT(c->othersMet, 0) << "without a group they meet";
    EXPECT_GT(d->othersMet, 0);
}

TEST_F(FlyingEnemy, TheCreaturesHitKillsEnemiesOfBothBasesWithBlood) {
    spawnCreature(cpv(0, 300));
    auto f = spawn(Flyer::make(cpv(-100, 100), 905));
    auto roach = spawn(SMWalkingRoach::initAt(cpv(100, 100)));
    ticks(1);
    const size_t bloodBefore = world->layerBehindZent()->children().size();
    // Both are called through Enemy*, so each base's own onHitBy answers the same call.
    for (Enemy* e : {static_cast<Enemy*>(f), static_cast<Enemy*>(roach)}) e->onHitBy(zent.get(), false);
    EXPECT_EQ(f->state(), 2);
    EXPECT_EQ(roach->state(), 2);
    EXPECT_TRUE(roach->canBeKilledWithRolling());
    ticks(1);
    EXPECT_FALSE(inWorld(f));
    EXPECT_FALSE(inWorld(roach));
    EXPECT_EQ(world->layerBehindZent()->children().size(), bloodBefore + 2) << "each death leaves blood";
    // Once removed, the roach's sprite no longer has a parent node.
    EXPECT_EQ(roach->sprite()->parent(), nullptr);
}

}  // namespace
