// The enemy kinds no level makes: coin, fairies, flying roaches, script location, worm, the
// surface-walking enemy and the enemy layer, one behaviour each.
#include <gtest/gtest.h>

#include <cmath>

#include "../creature/CreatureTestSupport.h"
#include "goals/Coin.h"
#include "enemies/EnemyBase2.h"
#include "enemies/EnemyLayer.h"
#include "enemies/Fairy.h"
#include "enemies/FlyingRoach.h"
#include "enemies/SMFlyingRoach.h"
#include "enemies/SMWalkingRoach.h"
#include "enemies/SMWorm.h"
#include "enemies/ScriptLocation.h"
#include "enemies/SpriteAnimationWrapper.h"
#include "physics/CollisionHandler.h"

namespace {

using creaturetest::Box;
using creaturetest::kFrame;

class FurtherKindsTest : public creaturetest::CreatureWorld {
protected:
    // A shape of the collision type on a body of its own, freed with the test.
    cpShape* shapeOfType(cpCollisionType type, Ref* owner = nullptr) {
        cpBody* b = PhysicsBody::newStaticBody();
        cpShape* s = PhysicsShape::newCircle(b, 5, cpvzero);
        cpShapeSetCollisionType(s, type);
        if (owner) setShapeOwner(s, owner);
        loose_.push_back({b, s});
        return s;
    }
    void TearDown() override {
        for (auto& [b, s] : loose_) PhysicsShape::freeShape(s), PhysicsBody::freeBody(b);
        CreatureWorld::TearDown();
    }
    static cpShape* creatureBodyShape(Zent2* zent) {
        for (cpShape* s : zent->shapes())
            if (cpShapeGetCollisionType(s) == 703) return s;
        return nullptr;
    }

    std::vector<std::pair<cpBody*, cpShape*>> loose_;
};

TEST_F(FurtherKindsTest, CoinIsCollectedByTheCreatureAndIgnoresMetal) {
    auto coin = Coin::initAt(cpv(10, 200));
    EXPECT_EQ(coin->collisionType(), 49u);
    EXPECT_FALSE(coin->handleCollisionWith(shapeOfType(25), cpv(10, 185), cpv(0, -1), 1));
    EXPECT_EQ(coin->state(), 0);
    ASSERT_EQ(coin->sprites().size(), 1u);
    EXPECT_DOUBLE_EQ(coin->sprites()[0]->scale(), 0.5);
    EXPECT_FALSE(coin->handleCollisionWith(shapeOfType(703), cpv(10, 185), cpv(0, -1), 1));
    EXPECT_EQ(coin->state(), 2);
}

TEST_F(FurtherKindsTest, FlyingRoachHurtsTheCreatureAndSurvivesMetalAndTheTouch) {
    spawnFloorAndCreature(cpv(0, 30));
    ticks(2);
    ASSERT_FALSE(zent->isDying());
    auto roach = FlyingRoach::initAt(zent->pos());
    EXPECT_EQ(roach->collisionType(), 43u);
    EXPECT_FALSE(roach->handleCollisionWith(shapeOfType(25), zent->pos(), cpv(0, -1), 1));
    ASSERT_TRUE(creatureBodyShape(zent.get()));
    EXPECT_FALSE(roach->handleCollisionWith(creatureBodyShape(zent.get()), zent->pos(), cpv(0, -1), 1));
    EXPECT_TRUE(zent->isDying());
    EXPECT_EQ(zent->deathCause(), Zent2::kDeathByEnemy);
    EXPECT_EQ(roach->state(), 0);
    EXPECT_TRUE(roach->canBeKilledWithRolling());
}

TEST_F(FurtherKindsTest, FairiesDriftHoverAndJump) {
    // A fairy that does not stay drifts down at 40 a second and dies on metal.
    auto drifting = Fairy::initAt(cpv(0, 300), false);
    world->spawnPhysConstruct(drifting.get());
    ticks(61);  // sets its velocity at every tick, then moves in the next step
    EXPECT_EQ(cpBodyGetVelocity(drifting->body()), cpv(0, -40));
    EXPECT_NEAR(drifting->pos().y, 300 - 60 * 40 * static_cast<double>(GameRunner::timeStep()), 1e-3);
    EXPECT_NEAR(drifting->pos().x, 0, 1e-9);
    drifting->handleCollisionWith(shapeOfType(25), cpv(0, 250), cpv(0, -1), 1);
    EXPECT_EQ(drifting->state(), 2);

    // A staying fairy is held to its place by a spring, goes at most 50 and lets the physics meet metal.
    auto staying = Fairy::initAt(cpv(100, 300), true);
    ASSERT_EQ(staying->constraints().size(), 1u);
    EXPECT_TRUE(cpConstraintIsDampedSpring(staying->constraints()[0]));
    EXPECT_NEAR(cpvlength(staying->acceleration()), 50, 1e-9);
    EXPECT_DOUBLE_EQ(PhysicsBody::velocityLimit(staying->body()), 50);
    world->spawnPhysConstruct(staying.get());
    ticks(120);
    EXPECT_LT(cpvdist(staying->pos(), cpv(100, 300)), 20);
    EXPECT_TRUE(staying->handleCollisionWith(shapeOfType(25), cpv(100, 290), cpv(0, -1), 1));
    EXPECT_EQ(staying->state(), 0);
    EXPECT_TRUE(staying->castLight() && staying->affectFog() && !staying->castShadow());

    // The jumping fairy gets +100 to the right once its timer of a second runs out.
    auto jumping = FloatJumpingFairy::initAt(cpv(-100, 600));
    EXPECT_TRUE(jumping->affectedByGravity());
    EXPECT_TRUE(jumping->constraints().empty());
    jumping->setJumpTimer(0.5f * kFrame);
    cpBodySetVelocity(jumping->body(), cpv(-20, 0));
    jumping->updateVelocity(kFrame);
    EXPECT_NEAR(cpBodyGetVelocity(jumping->body()).x, 80, 1e-9);
    EXPECT_FLOAT_EQ(jumping->jumpTimer(), 1);
    jumping->updateVelocity(kFrame);
    EXPECT_NEAR(cpBodyGetVelocity(jumping->body()).x, 80, 1e-9);
}

TEST_F(FurtherKindsTest, ScriptLocationMakesAWalkingRoachJump) {
    floor = creaturetest::floorArea();
    world->spawnPhysConstruct(floor.get());
    auto roach = SMWalkingRoach::initAt(cpv(0, 30));
    world->spawnPhysConstruct(roach.get());
    for (int i = 0; i < 300 && roach->currentState() != SMWalkingRoach::kWalking; ++i) ticks(1);
    ASSERT_EQ(roach->currentState(), SMWalkingRoach::kWalking);

    auto location = ScriptLocation::initWithCommand("jump", roach->pos());
    EXPECT_EQ(location->collisionType(), 722u);
    EXPECT_EQ(location->command(), "jump");
    location->handleCollisionWith(shapeOfType(703), roach->pos(), cpv(0, 1), 1);
    EXPECT_EQ(location->state(), 0) << "the creature is not hurt and the location stays";
    roach->handleCollisionWith(location->shapes()[0], roach->pos(), cpv(0, 1), 1);
    ticks(1);
    EXPECT_EQ(roach->currentState(), SMWalkingRoach::kJumping);
}

TEST_F(FurtherKindsTest, FlyingRoachOfTheMachineFollowsItsPath) {
    auto roach = SMFlyingRoach::initAt(cpv(0, 300));
    auto path = MovePath::initWithPoints(MovePath::wrapPoints({cpv(0, 300), cpv(100, 300)}), 50, false);
    roach->setPath(path.get());
    world->spawnPhysConstruct(roach.get());
    ticks(61);
    EXPECT_EQ(roach->currentState(), 0);
    EXPECT_NE(roach->currentBehaviour(), nullptr);
    EXPECT_GT(roach->pos().x, 40);
    EXPECT_LT(roach->pos().x, 60);
    EXPECT_NEAR(roach->pos().y, 300, 1e-6);
}

TEST_F(FurtherKindsTest, WormCrawlsOverTheCornerAndTurnsWithTheSurface) {
    // A box 100 wide and 100 high; the worm starts on its top and walks clockwise to the right side.
    auto box = creaturetest::metalBox(Box{-50, 0, 50, 100}, "box");
    world->spawnPhysConstruct(box.get());
    auto worm = SMWorm::initAt(cpv(0, 110), true);
    world->spawnPhysConstruct(worm.get());
    ticks(2);
    ASSERT_EQ(worm->currentState(), SMWorm::kCrawling);
    ticks(90);  // 75 points to the corner of the lines moved out, then down the side
    EXPECT_NEAR(worm->pos().x, 60, 1e-3);
    EXPECT_LT(worm->pos().y, 100);
    EXPECT_NEAR(std::fmod(cpBodyGetAngle(worm->body()) + 4 * M_PI, 2 * M_PI), 3 * M_PI / 2, 1e-6);
}

TEST_F(FurtherKindsTest, SurfaceWalkerTakesItsEdgeFromAContactAndTurnsAtASteepCorner) {
    auto box = creaturetest::metalBox(Box{-50, 0, 50, 100}, "box");
    world->spawnPhysConstruct(box.get());
    auto walker = EnemyBase2::initWithCollisionType(801, 10, cpv(0, 110));
    walker->setSpeed(50);
    walker->setMaxAngleBetweenSurfaces(0.5f);
    walker->setGoingClockwise(true);
    EXPECT_EQ(walker->collisionType(), 801u);
    EXPECT_FALSE(walker->handleCollisionWith(box->shapes()[0], cpv(0, 100), cpv(0, -1), 0));
    ASSERT_TRUE(walker->currentEdge());
    EXPECT_EQ(walker->currentEdge()->normal(), cpv(0, 1));
    world->spawnPhysConstruct(walker.get());

    double rightmost = 0;
    for (int i = 0; i < 120; ++i) {
        ticks(1);
        rightmost = std::max(rightmost, walker->pos().x);
        ASSERT_NEAR(walker->pos().y, 110, 1e-6);
    }
    // It stops its height before the edge's end, turns there and walks back with the rest of the time.
    EXPECT_LE(rightmost, 40 + 1e-9);
    EXPECT_GT(rightmost, 39);
    EXPECT_FALSE(walker->goingClockwise());
    const double walked = 120 * 50 * static_cast<double>(GameRunner::timeStep());
    EXPECT_NEAR(walker->pos().x, 40 - (walked - 40), 1e-3);

    // The enemy layer lists the world's enemies of kinds 802 and 801.
    auto layer = EnemyLayer::node();
    ASSERT_EQ(layer->enemies().size(), 1u);
    EXPECT_EQ(layer->enemies()[0].get(), walker.get());
    layer->draw();
}

}  // namespace
