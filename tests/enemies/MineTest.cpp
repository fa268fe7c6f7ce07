// The mine: its making, its turns off surfaces and the world's edge, its ghost time, its explosion,
// and the explosion velocity every explosion in the game uses.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <vector>

#include "SpawnerTestSupport.h"
#include "core/RandomHelper.h"
#include "creature/RagdollActor.h"
#include "creature/Zent2.h"
#include "enemies/Bouncer.h"
#include "enemies/SpriteAnimationWrapper.h"
#include "physics/CollisionHandler.h"

namespace {

using spawnertest::EnemyWorldTest;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

bool finite(cpVect v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// A body with shapes of given collision types (at offsets) that, like the game's body parts, takes the
// explosion velocity when blown up, and records every explosion.
class Blowable : public PhysConstructBase, public RagdollActor {
public:
    struct Explosion {
        cpVect at;
        float strength;
        cpVect impulse;
        int32_t deathCause;
    };
    Blowable(cpVect at, std::initializer_list<std::pair<cpCollisionType, cpVect>> shapes) : PhysConstructBase(5) {
        cpBody* b = PhysicsBody::newBody(1, 1);
        cpBodySetPosition(b, at);
        setBody(b);
        setBodyOwner(b, this);
        for (const auto& [type, offset] : shapes) {
            cpShape* s = PhysicsShape::newCircle(b, 2, offset);
            cpShapeSetCollisionType(s, type);
            setShapeOwner(s, this);
            addShape(s);
        }
        setAffectedByGravity(false);
        postInit();
    }
    void explodeAt(cpVect point, float strength, cpVect impulse, int32_t deathCause) override {
        explosions.push_back({point, strength, impulse, deathCause});
        cpBodySetVelocity(body(), Bouncer::velocityAfterExplosion(point, strength, pos(), cpBodyGetVelocity(body()), impulse));
    }
    std::vector<Explosion> explosions;
};

TEST(ExplosionVelocity, ReplacesTheApproachAlongTheDirectionAndAddsTheImpulse) {
    struct Case {
        cpVect e, b, v, i;
        double s;
        cpVect expected;
    };
    const Case cases[] = {
        {cpvzero, cpv(0, 10), cpvzero, cpvzero, 350, cpv(0, 350)},          // at rest straight above
        {cpvzero, cpv(10, 0), cpv(-100, 20), cpvzero, 350, cpv(350, 20)},   // the approach speed is lost
        {cpv(5, 5), cpv(5, -5), cpv(3, 100), cpv(1, 2), 10, cpv(4, -8)},    // moving away: replaced too
        {cpv(1, 1), cpv(1, 1), cpv(7, -3), cpv(100, 100), 350, cpv(7, -3)},  // at the point: unchanged, no impulse
    };
    for (const Case& c : cases) {
        const cpVect r = Bouncer::velocityAfterExplosion(c.e, c.s, c.b, c.v, c.i);
        EXPECT_NEAR(r.x, c.expected.x, 1e-9) << c.b.x << "," << c.b.y;
        EXPECT_NEAR(r.y, c.expected.y, 1e-9) << c.b.x << "," << c.b.y;
    }
    EXPECT_EQ(Bouncer::velocityAfterExplosion(cpvzero, 350, cpv(kNaN, 0), cpv(1, 2), cpv(5, 5)), cpv(1, 2));
}

class MineTest : public EnemyWorldTest {};

TEST_F(MineTest, NewMineTravelsSpinsAndIsFiledUnderItsKind) {
    auto mine = Bouncer::initAt(cpv(100, 200), cpv(0.6, 0.8));
    EXPECT_EQ(mine->collisionType(), 57u);
    ASSERT_EQ(mine->shapes().size(), 1u);
    EXPECT_EQ(cpShapeGetCollisionType(mine->shapes()[0]), 800u);
    EXPECT_EQ(cpShapeGetFilter(mine->shapes()[0]).group, 905u);
    EXPECT_DOUBLE_EQ(cpCircleShapeGetRadius(mine->shapes()[0]), 15);
    EXPECT_NEAR(cpBodyGetVelocity(mine->body()).x, 30, 1e-9);
    EXPECT_NEAR(cpBodyGetVelocity(mine->body()).y, 40, 1e-9);
    EXPECT_NE(cpBodyGetAngularVelocity(mine->body()), 0);
    EXPECT_FLOAT_EQ(mine->ghostTimeAfterSpawn(), -1);
    EXPECT_FALSE(mine->dieOnCollision() || mine->dieWhenOutsideScreen() || mine->affectedByGravity());
    EXPECT_EQ(mine->sprite(), static_cast<CCNode*>(mine->animation()));
    EXPECT_TRUE(mine->animation()->isCurrentlyRunning());

    auto still = Bouncer::initAt(cpv(0, 0), cpv(1, 0), true, 80);
    EXPECT_EQ(cpBodyGetVelocity(still->body()), cpvzero);
    EXPECT_FLOAT_EQ(still->speed(), 80);
}

// The spin is part of the simulated world: a mine made at the same step and place spins the same
// whatever plain random numbers (effects, sounds) were drawn before it, and another place spins
// another way.
TEST_F(MineTest, SpinDependsOnTheStepAndPlaceOnly) {
    RandomHelper::initializeLevel();
    const double first = cpBodyGetAngularVelocity(Bouncer::initAt(cpv(100, 200), cpv(1, 0))->body());
    for (int i = 0; i < 37; ++i) RandomHelper::unsafeRandom();
    EXPECT_EQ(cpBodyGetAngularVelocity(Bouncer::initAt(cpv(100, 200), cpv(1, 0))->body()), first);
    std::set<double> spins;
    for (double x : {100.0, 350.0, 1200.0, 2800.0, 4100.0}) {
        const double spin = cpBodyGetAngularVelocity(Bouncer::initAt(cpv(x, 200), cpv(1, 0))->body());
        EXPECT_GE(std::abs(spin), 2) << x;
        EXPECT_LE(std::abs(spin), 4) << x;
        spins.insert(spin);
    }
    EXPECT_GT(spins.size(), 1u) << "every place spins the same";
}

TEST_F(MineTest, PathlessMineComesToRestWithoutNaN) {
    auto mine = Bouncer::initAt(cpv(0, 300), cpv(1, 0));
    world->spawnPhysConstruct(mine.get());
    ticks(3);
    EXPECT_EQ(mine->state(), 0);
    EXPECT_EQ(cpBodyGetVelocity(mine->body()), cpvzero);
    EXPECT_EQ(cpBodyGetAngularVelocity(mine->body()), 0);
    const cpVect rest = mine->pos();
    EXPECT_TRUE(finite(rest));
    ticks(60);
    EXPECT_EQ(mine->pos(), rest);
    // Even a mine sent off with no direction at all.
    auto lost = Bouncer::initAt(cpv(0, 300), cpv(kNaN, kNaN));
    EXPECT_TRUE(finite(cpBodyGetVelocity(lost->body())));
}

TEST_F(MineTest, TurnsOffSurfacesItMovesInto) {
    struct Case {
        const char* what;
        cpVect v, n;
        cpVect expected;
    };
    const Case cases[] = {
        {"head-on into a wall", cpv(50, 0), cpv(1, 0), cpv(-50, 0)},
        {"slanting onto a floor", cpv(30, -40), cpv(0, -1), cpv(30, 40)},
        {"kept at its speed", cpv(3, -4), cpv(0, -1), cpv(30, 40)},
        {"moving away", cpv(-50, 0), cpv(1, 0), cpv(-50, 0)},
        {"sliding along", cpv(0, 50), cpv(1, 0), cpv(0, 50)},
        {"no normal", cpv(50, 0), cpvzero, cpv(50, 0)},
        {"unknown normal", cpv(50, 0), cpv(kNaN, 1), cpv(50, 0)},
    };
    for (const Case& c : cases) {
        auto mine = Bouncer::initAt(cpv(0, 100), cpv(1, 0));
        cpBodySetVelocity(mine->body(), c.v);
        EXPECT_FALSE(mine->onCollidedWithGround(nullptr, cpvzero, c.n, 0)) << c.what;
        EXPECT_NEAR(cpBodyGetVelocity(mine->body()).x, c.expected.x, 1e-9) << c.what;
        EXPECT_NEAR(cpBodyGetVelocity(mine->body()).y, c.expected.y, 1e-9) << c.what;
        EXPECT_EQ(mine->state(), 0) << c.what;
    }
}

TEST_F(MineTest, ContactsByTheOtherShapesKind) {
    // Metal, spikes and their kin turn it; kinds it does not know and other enemies leave it be.
    struct Case {
        cpCollisionType type;
        bool turns;
    };
    for (const Case& c : {Case{25, true}, Case{38, true}, Case{55, true}, Case{67, true}, Case{800, false},
                          Case{51, false}, Case{4242, false}, Case{0, false}}) {
        auto mine = Bouncer::initAt(cpv(0, 100), cpv(1, 0));
        cpBody* other = PhysicsBody::newStaticBody();
        cpShape* s = PhysicsShape::newCircle(other, 5, cpvzero);
        cpShapeSetCollisionType(s, c.type);
        EXPECT_FALSE(mine->handleCollisionWith(s, cpv(15, 100), cpv(1, 0), 1)) << c.type;
        EXPECT_EQ(cpBodyGetVelocity(mine->body()), c.turns ? cpv(-50, 0) : cpv(50, 0)) << c.type;
        EXPECT_EQ(mine->state(), 0) << c.type;
        PhysicsShape::freeShape(s);
        PhysicsBody::freeBody(other);
    }
    EXPECT_FALSE(Bouncer::initAt(cpvzero, cpv(1, 0))->handleCollisionWith(nullptr, cpvzero, cpv(1, 0), 0));
}

TEST_F(MineTest, GhostTimeDeathsAndTheWorldsEdge) {
    // A spawner's mine dies at ground or beyond the edge while its ghost time lasts; afterwards it turns.
    auto ghost = Bouncer::initAt(cpv(990, 500), cpv(1, 0));
    ghost->setDieWhenOutsideScreen(true);
    ghost->setGhostTimeAfterSpawn(0.5);
    world->spawnPhysConstruct(ghost.get());
    ticks(1);
    EXPECT_EQ(ghost->state(), 2) << "its right probe lies beyond x = 1000";

    auto late = Bouncer::initAt(cpv(990, 500), cpv(1, 0));
    late->setDieWhenOutsideScreen(true);
    late->setGhostTimeAfterSpawn(0.01);
    world->spawnPhysConstruct(late.get());
    ticks(2);
    EXPECT_EQ(late->state(), 0);
    cpBodySetVelocity(late->body(), cpv(50, 10));
    EXPECT_TRUE(late->checkCollisionWithWorldBoundaryAt(cpvadd(late->pos(), cpv(15, 0))));
    EXPECT_NEAR(cpBodyGetVelocity(late->body()).x, -50 / std::sqrt(1.04), 1e-6);
    EXPECT_FALSE(late->checkCollisionWithWorldBoundaryAt(late->pos()));

    auto grounded = Bouncer::initAt(cpv(0, 100), cpv(1, 0));
    grounded->setDieOnCollision(true);
    grounded->setGhostTimeAfterSpawn(0.5);
    EXPECT_FALSE(grounded->onCollidedWithGround(nullptr, cpvzero, cpv(1, 0), 0));
    EXPECT_EQ(grounded->state(), 2);
}

TEST_F(MineTest, CreatureTouchExplodesEverythingInReachWithTheExplosionVelocity) {
    auto mine = Bouncer::initAt(cpv(0, 300), cpv(1, 0));
    // Two accepted shapes on one body within 30 (found once per shape), a leg out of reach, an enemy
    // and a metal shape within reach that are not blown.
    auto near = makeRef<Blowable>(cpv(0, 320), std::initializer_list<std::pair<cpCollisionType, cpVect>>{
                                                   {703, cpvzero}, {810, cpv(0, 5)}});
    auto far = makeRef<Blowable>(cpv(-40, 300), std::initializer_list<std::pair<cpCollisionType, cpVect>>{{811, cpvzero}});
    auto other = makeRef<Blowable>(cpv(10, 300), std::initializer_list<std::pair<cpCollisionType, cpVect>>{{800, cpvzero}, {25, cpvzero}});
    for (PhysConstruct* c : {static_cast<PhysConstruct*>(mine.get()), static_cast<PhysConstruct*>(near.get()),
                             static_cast<PhysConstruct*>(far.get()), static_cast<PhysConstruct*>(other.get())})
        world->spawnPhysConstruct(c);

    EXPECT_FALSE(mine->handleCollisionWith(near->shapes()[1], cpv(0, 315), cpv(0, 1), 1));
    ASSERT_EQ(near->explosions.size(), 2u);
    for (const auto& e : near->explosions) {
        EXPECT_EQ(e.at, cpv(0, 300));
        EXPECT_FLOAT_EQ(e.strength, 350);
        EXPECT_EQ(e.impulse, cpvzero);
        EXPECT_EQ(e.deathCause, 5);
    }
    EXPECT_NEAR(cpBodyGetVelocity(near->body()).y, 350, 1e-9);
    EXPECT_TRUE(far->explosions.empty());
    EXPECT_TRUE(other->explosions.empty());
    EXPECT_EQ(mine->state(), 2);

    // A dead mine does not explode again, and the world takes it away at the next step.
    EXPECT_FALSE(mine->handleCollisionWith(near->shapes()[0], cpv(0, 315), cpv(0, 1), 1));
    EXPECT_EQ(near->explosions.size(), 2u);
    ticks(1);
    EXPECT_TRUE(world->constructsOfType(Bouncer::kSubType).empty());
}

TEST_F(MineTest, MineTurnsAtAMetalWallInThePhysicsStep) {
    // The world's contact dispatch hands the wall to the mine, which turns by itself: the physics only
    // moves it (stepped here without the ticks, which would stop a mine that has no path).
    metalBox(100, 0, 140, 600);
    auto mine = Bouncer::initAt(cpv(60, 300), cpv(1, 0), false, 120);
    world->spawnPhysConstruct(mine.get());
    double nearest = 1e9;
    for (int i = 0; i < 60; ++i) {
        world->physicsSpace()->step(EnemyWorldTest::kStep);
        nearest = std::min(nearest, 100 - mine->pos().x);
    }
    EXPECT_NEAR(cpBodyGetVelocity(mine->body()).x, -120, 1e-9);
    EXPECT_NEAR(cpBodyGetVelocity(mine->body()).y, 0, 1e-9);
    EXPECT_LT(mine->pos().x, 60);
    EXPECT_GT(nearest, 0) << "it turned before its centre reached the wall";
    EXPECT_EQ(mine->state(), 0);
}

}  // namespace
