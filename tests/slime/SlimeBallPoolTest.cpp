// The level's pool of slime balls: the lists a ball moves through, reuse without growth, despawning.
#include <set>

#include "SlimeBallTestWorld.h"

namespace slimetest {
namespace {

using SlimeBallPool = SlimeWorld;

TEST_F(SlimeBallPool, BallsAreMadeUpFrontAndNamedFromZero) {
    ASSERT_EQ(cache->freeSlimes().size(), 300u);
    EXPECT_EQ(SlimeCache::instance(), cache.get());
    EXPECT_EQ(cache->freeSlimes().front()->uniqueName(), "SLIMEBALL_0");
    EXPECT_EQ(cache->freeSlimes().back()->uniqueName(), "SLIMEBALL_299");
    SlimeBall* b = cache->freeSlimes().front();
    EXPECT_EQ(cpShapeGetCollisionType(b->shape()), SlimeBall::kCollisionType);
    EXPECT_EQ(PhysicsShape::layers(b->shape()), 48u);
    EXPECT_DOUBLE_EQ(cpBodyGetMass(b->body()), 100);
    EXPECT_DOUBLE_EQ(cpBodyGetMoment(b->body()), 5000);
    EXPECT_EQ(b->collisionType(), 104u);
    EXPECT_FALSE(cpBodyGetSpace(b->body()));
}

TEST_F(SlimeBallPool, SpawnTakesOnlyTheBallItIsGivenAndAddsItAtTheSafePoint) {
    SlimeBall* ball = cache->initBallAt(cpv(5, 6));
    ASSERT_TRUE(ball);
    EXPECT_EQ(ball, cache->freeSlimes().back().get());  // still free until spawned
    EXPECT_EQ(ball->position().x, 5);

    // A ball that is not free (here: the same one, once spawned) is refused instead of taking another.
    world->setDelayedCommandsLock(true);
    cache->spawnBall(ball);
    cache->spawnBall(ball);
    cache->spawnBall(nullptr);
    EXPECT_EQ(cache->freeSlimes().size(), 299u);
    EXPECT_EQ(cache->toBeAddedSlimes().size(), 1u);
    EXPECT_FALSE(cpBodyGetSpace(ball->body()));
    world->setDelayedCommandsLock(false);
    world->flushDelayedCommands();
    ASSERT_EQ(cache->activeSlimes().size(), 1u);
    EXPECT_EQ(cache->activeSlimes()[0].get(), ball);
    EXPECT_TRUE(cpBodyGetSpace(ball->body()));
    EXPECT_TRUE(cache->toBeAddedSlimes().empty());

    // A ball that was handed out but is not the last free one any more still leaves the right list.
    SlimeBall* first = cache->initBallAt(cpv(0, 0));
    SlimeBall* second = cache->freeSlimes()[cache->freeSlimes().size() - 2].get();
    cache->spawnBall(second);
    cache->spawnBall(first);
    EXPECT_EQ(ballsInPool(), 300u);
    std::set<SlimeBall*> seen;
    for (const auto* list : {&cache->freeSlimes(), &cache->activeSlimes(), &cache->toBeAddedSlimes()})
        for (const auto& b : *list) EXPECT_TRUE(seen.insert(b.get()).second) << b->uniqueName() << " in two lists";
}

TEST_F(SlimeBallPool, FullPoolFiresNothingAndTheLastFreedBallIsReusedFirst) {
    for (int i = 0; i < 300; ++i) cache->spawnBall(cache->initBallAt(cpv(i * 30.0, 0)));
    EXPECT_TRUE(cache->freeSlimes().empty());
    EXPECT_EQ(cache->initBallAt(cpv(0, 0)), nullptr);
    ASSERT_EQ(cache->activeSlimes().size(), 300u);

    SlimeBall* dying = cache->activeSlimes()[123].get();
    dying->setIsAlive(false);
    ticks(1);
    EXPECT_EQ(cache->activeSlimes().size(), 299u);
    EXPECT_FALSE(cpBodyGetSpace(dying->body()));
    EXPECT_EQ(cache->initBallAt(cpv(1, 1)), dying);
    EXPECT_TRUE(dying->isAlive());
}

TEST_F(SlimeBallPool, BallsFallByTheirOwnGravity) {
    SlimeBall* ball = cache->initBallAt(cpv(0, 100));
    cache->spawnBall(ball);
    ticks(60);
    // One second of gravity 300 (the first tick only places the ball).
    EXPECT_NEAR(cpBodyGetVelocity(ball->body()).y, -300 * 59 * dt(), 1e-3);
    EXPECT_DOUBLE_EQ(PhysicsBody::angularVelocityLimit(ball->body()), 0);
    EXPECT_NEAR(ball->sprite()->position().y, ball->position().y, 1e-3);
}

// A long run of a shooter onto a despawn area: the same 300 balls go round and round.
TEST_F(SlimeBallPool, LongShooterRunReusesThePoolWithoutGrowth) {
    despawnBox(-100, -400, 100, -300);
    SlimeShooter::Config c;
    c.slimeDelay = 0.02f;
    c.nSlimes = 10;
    c.waveDelay = 0.05f;
    c.shootSpeed = 200;
    c.collisions = true;
    shooter(c, cpv(0, 0));
    std::set<SlimeBall*> original;
    for (const auto& b : cache->freeSlimes()) original.insert(b.get());
    std::set<SlimeBall*> used;
    size_t maxActive = 0;
    for (int t = 0; t < 60 * 60; ++t) {
        ticks(1);
        ASSERT_EQ(ballsInPool(), 300u) << "tick " << t;
        for (const auto& b : cache->activeSlimes()) used.insert(b.get());
        maxActive = std::max(maxActive, cache->activeSlimes().size());
        ASSERT_LE(cache->freeSlimes().capacity(), 300u);
    }
    for (SlimeBall* b : used) EXPECT_TRUE(original.count(b));
    // About 40 balls a second for a minute, never more than a few dozen in the air at once.
    EXPECT_GT(maxActive, 10u);
    EXPECT_LT(maxActive, 150u);
    EXPECT_GT(SimulationTimer::instance()->nTicks(), 0);
}

TEST_F(SlimeBallPool, DespawnedBallLeavesInTheTickOfItsContactWithItsSprings) {
    despawnBox(-50, -60, 50, -40);
    SlimeBall* a = cache->initBallAt(cpv(0, -35));
    PhysicsBody::setVelocity(a->body(), cpv(0, -600));
    cache->spawnBall(a);
    SlimeBall* b = cache->initBallAt(cpv(0, 0));
    cache->spawnBall(b);
    cpConstraint* spring = cpDampedSpringNew(a->body(), b->body(), cpvzero, cpvzero, 30, 1, 0);
    a->addConstraint(spring);
    world->physicsSpace()->addConstraint(spring);
    for (int t = 0; t < 10 && a->isAlive(); ++t) {
        ticks(1);
        if (!a->isAlive()) {
            EXPECT_FALSE(cpBodyGetSpace(a->body())) << "removed in the same tick";
        }
    }
    EXPECT_FALSE(a->isAlive());
    EXPECT_TRUE(a->constraints().empty());
    EXPECT_EQ(cache->activeSlimes().size(), 1u);
    EXPECT_TRUE(cpBodyGetSpace(b->body()));
}

// A ball on the far end of another ball's spring leaves the space: the spring goes out of the space
// with it, so the reused ball is not yanked back.
TEST_F(SlimeBallPool, SpringsEndingOnARemovedBallLeaveTheSpace) {
    SlimeBall* a = cache->initBallAt(cpv(0, 0));
    cache->spawnBall(a);
    SlimeBall* b = cache->initBallAt(cpv(20, 0));
    cache->spawnBall(b);
    cpConstraint* spring = cpDampedSpringNew(a->body(), b->body(), cpvzero, cpvzero, 30, 1000, 0);
    a->addConstraint(spring);
    world->physicsSpace()->addConstraint(spring);
    b->setIsAlive(false);
    ticks(1);
    EXPECT_FALSE(world->physicsSpace()->containsConstraint(spring));
    EXPECT_EQ(a->constraints().size(), 1u);  // a still owns it and frees it later
    SlimeBall* again = cache->initBallAt(cpv(5000, 0));
    ASSERT_EQ(again, b);
    cache->spawnBall(again);
    ticks(5);
    EXPECT_NEAR(b->position().x, 5000, 1);
}

TEST(SlimeBallSound, ImpactGainByImpulseAndDistance) {
    struct Case {
        float j, d, gain;
    };
    const Case cases[] = {
        {20000, 0, -1},  {20001, 500, -1}, {80000, 100, 1},   {80000, 50, 1},
        {80000, 300, 0.5f}, {50000, 0, 0.5f}, {200000, 0, 1}, {50000, 300, 0.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "j " << c.j << " d " << c.d);
        const float g = SlimeBall::impactGain(c.j, c.d);
        if (c.gain < 0) EXPECT_LT(g, 0);
        else EXPECT_NEAR(g, c.gain, 1e-6);
    }
}

}  // namespace
}  // namespace slimetest
