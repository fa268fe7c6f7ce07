// The flying shredder: it flies on its launch velocity, spinning, kills the creature it meets and
// lives on, passes through metal during its ghost time and dies at its first metal or spike contact
// after it.
#include <gtest/gtest.h>

#include "EnemyTestSupport.h"
#include "enemies/SMFlyingShredder.h"
#include "enemies/SMWalkingRoach.h"
#include "physics/SpikeArea.h"

namespace {

using namespace enemytest;

class ShredderScenario : public EnemyWorld {};

TEST_F(ShredderScenario, FliesStraightWithoutGravitySpinningAndKillsTheCreature) {
    spawnMetal({Box{-300, -40, 300, 0}}, {cpv(-300, -40), cpv(-300, 0), cpv(300, 0), cpv(300, -40)}, "floor");
    spawnCreature(cpv(100, 30));
    ticks(30);
    const double y = zent->pos().y;
    auto s = spawn(SMFlyingShredder::initAt(cpv(-200, y), cpv(200, 0), -1, false));
    EXPECT_EQ(s->collisionType(), 56u);
    EXPECT_EQ(cpShapeGetFilter(s->shape()).group, 905u);
    EXPECT_NEAR(cpBodyGetAngularVelocity(s->body()), 2 * M_PI, 1e-12);
    const int t = ticksUntil(200, [&] { return zent->isDying(); });
    ASSERT_GT(t, 0) << "reaches the creature";
    EXPECT_EQ(zent->deathCause(), Enemy::kDeathByEnemy);
    EXPECT_NEAR(s->pos().y, y, 1e-9) << "a straight flight along its launch velocity";
    EXPECT_EQ(cpBodyGetVelocity(s->body()).x, 200) << "passed through the creature";
    ticks(2);
    EXPECT_EQ(s->state(), 0) << "the creature does not stop it";
    EXPECT_EQ(s->sprite()->file(), "small_shredder.png");
}

TEST_F(ShredderScenario, DiesAtItsFirstMetalContactAfterTheGhostTime) {
    // A shelf above the floor; the ghost time covers the shelf.
    spawnMetal({Box{-300, 110, 300, 150}}, {cpv(-300, 110), cpv(-300, 150), cpv(300, 150), cpv(300, 110)}, "shelf");
    spawnMetal({Box{-300, -40, 300, 0}}, {cpv(-300, -40), cpv(-300, 0), cpv(300, 0), cpv(300, -40)}, "floor");
    auto s = spawn(SMFlyingShredder::initAt(cpv(0, 200), cpv(0, -200), 0.8f, false));
    const int t = ticksUntil(300, [&] { return s->state() == 2; });
    ASSERT_GT(t, 0);
    EXPECT_LT(s->pos().y, 40) << "flew through the shelf";
    EXPECT_GT(s->pos().y, 0) << "died at the floor";
}

TEST_F(ShredderScenario, SpikesKillAShredderButNotARoach) {
    // A spike area on the floor: a roach falls onto it and lives; a shredder flying into it dies.
    spawnMetal({Box{-300, -40, 300, 0}}, {cpv(-300, -40), cpv(-300, 0), cpv(300, 0), cpv(300, -40)}, "floor");
    cpBody* body = PhysicsBody::newStaticBody();
    const cpVect quad[] = {cpv(-300, 0), cpv(-300, 20), cpv(300, 20), cpv(300, 0)};
    auto spikes = makeRef<SpikeArea>(SpikeArea::kCollisionType, body,
                                     std::vector<cpShape*>{PhysicsShape::newPolygon(body, quad, 4, cpvzero)}, nullptr);
    world->spawnPhysConstruct(spikes.get());
    auto roach = spawn(SMWalkingRoach::initAt(cpv(-100, 60)));
    auto shredder = spawn(SMFlyingShredder::initAt(cpv(100, 60), cpv(0, -150), -1, false));
    ASSERT_GT(ticksUntil(120, [&] { return shredder->state() == 2; }), 0);
    EXPECT_GT(shredder->pos().y, 10) << "at the spikes, above the metal";
    ticks(120);
    EXPECT_EQ(roach->state(), 0);
}

}  // namespace
