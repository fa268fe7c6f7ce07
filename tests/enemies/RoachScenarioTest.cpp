// Roaches in small worlds: a walking roach falls, settles, walks along the outline and turns at a
// wall; a rolling roach drops and rolls and never walks; a roach made with a ghost time falls
// through metal first; a jump order makes a walking roach jump; two identical runs give the same
// state.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "EnemyTestSupport.h"
#include "enemies/EnemyBehaviours.h"
#include "enemies/FlyingEnemyBase.h"
#include "enemies/SMWalkingRoach.h"

namespace {

using namespace enemytest;
using R = SMWalkingRoach;

class RoachScenario : public EnemyWorld {
protected:
    // A floor whose top is y = 0 from x = -300 to 300 with a wall on it from x = 100 to 140, 100 high.
    void spawnFloorWithWall() {
        spawnMetal({Box{-300, -40, 300, 0}, Box{100, 0, 140, 100}},
                   {cpv(-300, -40), cpv(-300, 0), cpv(100, 0), cpv(100, 100), cpv(140, 100), cpv(140, 0), cpv(300, 0),
                    cpv(300, -40)},
                   "floor");
    }
    // States the roach went through, each once per change.
    std::vector<int32_t> statesWhile(SMWalkingRoach* r, int n) {
        std::vector<int32_t> states;
        for (int i = 0; i < n; ++i) {
            ticks(1);
            if (states.empty() || states.back() != r->currentState()) states.push_back(r->currentState());
        }
        return states;
    }
};

TEST_F(RoachScenario, AWalkingRoachSettlesWalksRightAndTurnsAtTheWall) {
    spawnFloorWithWall();
    // Dropped with a small push to the right: it lands moving right and so walks clockwise (to the right).
    auto roach = spawn(SMWalkingRoach::initAt(cpv(-100, 40), cpv(4, 0), -1));
    const int landed = ticksUntil(600, [&] { return roach->currentState() == R::kWalking; });
    ASSERT_GT(landed, 0) << "falls, comes to rest and walks";
    EXPECT_TRUE(roach->goingClockwise());
    EXPECT_NEAR(roach->pos().y, 10, 0.5) << "10 from the surface";
    const double startX = roach->pos().x;
    ticks(60);
    EXPECT_NEAR(roach->pos().x - startX, 50 * 60 * GameRunner::timeStep(), 1.0) << "50 points per second";
    EXPECT_NEAR(roach->pos().y, 10, 0.5);

    // At the wall it turns round (state 4) and walks back to the left.
    const int turned = ticksUntil(600, [&] { return roach->currentState() == R::kTurning; });
    ASSERT_GT(turned, 0);
    EXPECT_NEAR(roach->pos().x, 90, 1.0) << "stops 10 before the wall";
    EXPECT_FALSE(roach->goingClockwise());
    ASSERT_GT(ticksUntil(60, [&] { return roach->currentState() == R::kWalking; }), 0);
    ticks(60);
    EXPECT_LT(roach->pos().x, 85) << "walking left again";
    EXPECT_NEAR(roach->pos().y, 10, 0.5);
    EXPECT_EQ(roach->state(), 0);
}

TEST_F(RoachScenario, ARoachThatFellStraightDownWalksClockwiseAndOneMovingLeftCounterClockwise) {
    spawnMetal({Box{-300, -40, 300, 0}}, {cpv(-300, -40), cpv(-300, 0), cpv(300, 0), cpv(300, -40)}, "floor");
    auto straight = spawn(SMWalkingRoach::initAt(cpv(-100, 40)));
    auto left = spawn(SMWalkingRoach::initAt(cpv(100, 40), cpv(-4, 0), -1));
    ASSERT_GT(ticksUntil(600, [&] {
                  return straight->currentState() == R::kWalking && left->currentState() == R::kWalking;
              }),
              0);
    EXPECT_TRUE(straight->goingClockwise());
    EXPECT_FALSE(left->goingClockwise());
}

TEST_F(RoachScenario, ARollingRoachDropsAndRollsAndNeverWalks) {
    // Dropped with a push to the right, it lands and rolls on along the floor.
    spawnMetal({Box{-300, -40, 300, 0}}, {cpv(-300, -40), cpv(-300, 0), cpv(300, 0), cpv(300, -40)}, "floor");
    auto rolling = spawn(SMRollingRoach::initAt(cpv(0, 40), cpv(30, 0), -1));
    const std::vector<int32_t> states = statesWhile(rolling, 400);
    EXPECT_EQ(states, std::vector<int32_t>{R::kFalling}) << "state 1 for good";
    EXPECT_GT(rolling->pos().x, 100) << "rolled on";
    EXPECT_NEAR(rolling->pos().y, 10, 1.0) << "resting on the floor";
    EXPECT_NE(cpBodyGetAngle(rolling->body()), 0) << "a ball that rolled";
    EXPECT_EQ(cpShapeGetFriction(rolling->shape()), 0.9f);
}

TEST_F(RoachScenario, WithAGhostTimeARoachFallsThroughMetalFirst) {
    // A shelf whose top is y = 150 above the floor (roaches die below y = -10).
    spawnMetal({Box{-300, 110, 300, 150}}, {cpv(-300, 110), cpv(-300, 150), cpv(300, 150), cpv(300, 110)}, "shelf");
    spawnMetal({Box{-300, -40, 300, 0}}, {cpv(-300, -40), cpv(-300, 0), cpv(300, 0), cpv(300, -40)}, "floor");
    auto ghost = spawn(SMWalkingRoach::initAt(cpv(0, 190), cpvzero, 1.0f));
    ticks(1);
    EXPECT_EQ(ghost->currentState(), R::kGhostFalling);
    ASSERT_GT(ticksUntil(200, [&] { return ghost->currentState() == R::kFalling; }), 0);
    EXPECT_LT(ghost->pos().y, 100) << "went through the shelf";
    ASSERT_GT(ticksUntil(600, [&] { return ghost->currentState() == R::kWalking; }), 0);
    EXPECT_NEAR(ghost->pos().y, 10, 0.5) << "walks on the floor";
}

TEST_F(RoachScenario, TwoRoachesMeetingHeadOnBothTurnRound) {
    spawnMetal({Box{-300, -40, 300, 0}}, {cpv(-300, -40), cpv(-300, 0), cpv(300, 0), cpv(300, -40)}, "floor");
    auto a = spawn(SMWalkingRoach::initAt(cpv(-60, 40), cpv(4, 0), -1));
    auto b = spawn(SMWalkingRoach::initAt(cpv(60, 40), cpv(-4, 0), -1));
    ASSERT_GT(ticksUntil(600, [&] { return a->currentState() == R::kWalking && b->currentState() == R::kWalking; }),
              0);
    ASSERT_TRUE(a->goingClockwise());
    ASSERT_FALSE(b->goingClockwise());
    ASSERT_GT(ticksUntil(600, [&] { return a->currentState() == R::kTurning || b->currentState() == R::kTurning; }),
              0);
    ASSERT_GT(ticksUntil(60, [&] { return a->currentState() == R::kWalking && b->currentState() == R::kWalking; }),
              0);
    EXPECT_FALSE(a->goingClockwise());
    EXPECT_TRUE(b->goingClockwise());
    EXPECT_LT(a->pos().x, b->pos().x) << "they did not pass each other";
}

TEST_F(RoachScenario, TwoIdenticalRunsGiveTheSameState) {
    auto run = [this] {
        TearDown();
        SetUp();
        spawnFloorWithWall();
        std::vector<SMWalkingRoach*> roaches;
        for (int i = 0; i < 4; ++i)
            roaches.push_back(spawn(SMWalkingRoach::initAt(cpv(-200 + 60 * i, 50 + 10 * i), cpv(4 - 2.5 * i, 0), -1)));
        spawn(SMRollingRoach::initAt(cpv(200, 80), cpv(-50, 0), -1));
        StateHash h;
        for (int t = 0; t < 600; ++t) {
            ticks(1);
            for (const auto& c : world->constructs()) {
                if (!dynamic_cast<StateMachineEnemy*>(c.get())) continue;
                mixBody(h, c->body());
                h.mix(static_cast<StateMachineEnemy*>(c.get())->currentState());
            }
        }
        return h.value();
    };
    const uint64_t first = run();
    EXPECT_EQ(first, run());
}

// A marker that tells the roaches touching it to jump; it hangs where it is put.
class JumpOrder : public FlyingEnemyBase {
public:
    static RefPtr<JumpOrder> at(cpVect p) {
        auto o = makeRef<JumpOrder>();
        o->initAt(p, kShapeCollisionType, 0, 10);
        return o;
    }
    std::optional<int32_t> subType() override { return Enemy::kScriptLocationSubType; }
    bool isEatable() override { return false; }
    bool affectedByGravity() override { return false; }
    std::string command() override { return "jump"; }
};

TEST_F(RoachScenario, AJumpOrderOnTheWayMakesAWalkingRoachJumpForwardsAndFallAgain) {
    spawnMetal({Box{-300, -40, 300, 0}}, {cpv(-300, -40), cpv(-300, 0), cpv(300, 0), cpv(300, -40)}, "floor");
    auto order = spawn(JumpOrder::at(cpv(-20, 25)));
    auto roach = spawn(SMWalkingRoach::initAt(cpv(-150, 40), cpv(4, 0), -1));
    ASSERT_GT(ticksUntil(600, [&] { return roach->currentState() == R::kWalking; }), 0);
    ASSERT_GT(ticksUntil(600, [&] { return roach->currentState() == R::kJumping; }), 0);
    // The circles (radius 10) meet 15 apart in height: about 13 to the side of the order.
    EXPECT_NEAR(roach->pos().x, -20 - std::sqrt(20.0 * 20 - 15 * 15), 2) << "where it met the order";
    ticks(1);
    EXPECT_EQ(roach->currentState(), R::kFalling) << "the jump ends at once";
    double top = 0;
    for (int i = 0; i < 90; ++i) {
        ticks(1);
        top = std::max(top, roach->pos().y);
    }
    EXPECT_GT(top, 40) << "it jumped";
    EXPECT_GT(roach->pos().x, 0) << "forwards, over the order";
    EXPECT_EQ(roach->currentState(), R::kFalling);
    EXPECT_EQ(order->state(), 0) << "the order stays";
}

}  // namespace
