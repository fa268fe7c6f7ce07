// The falling, waiting, jumping, turning and path-following behaviours: rest detection, the bounce
// off other enemies, friction and elasticity while falling, the ghost fall, the turn restarted by a
// push from the side the enemy is to face, and a path that carries the body and ends with signal 12.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "EnemyTestSupport.h"
#include "enemies/EnemyBehaviours.h"
#include "physics/MovePath.h"

namespace {

using namespace enemytest;
using S = StateMachineBehaviourBase;

// An enemy whose every state runs the behaviour the test hands it.
class Host : public StateMachineEnemy {
public:
    // Builds a host whose every state runs b, and sends it to state 1 from any state on the start
    // signal.
    static RefPtr<Host> at(cpVect p, RefPtr<Behaviour> b = nullptr) {
        auto h = makeRef<Host>();
        h->next = std::move(b);
        h->initAt(p, kShapeCollisionType, 0, 10);
        h->registerStateChangeFromAnyState(1, S::kSignalStart);
        return h;
    }
    std::optional<int32_t> subType() override { return 97; }
    RefPtr<Behaviour> behaviourForState(int32_t) override { return next; }
    RefPtr<SpriteAnimationWrapper> animationForState(int32_t) override { return nullptr; }
    // Counts how many times signal s was raised, so the tests can check repeats as well as
    // presence.
    int count(int32_t s) const { return static_cast<int>(std::count(signals().begin(), signals().end(), s)); }
    // Runs the behaviour without a world, as the enemy's tick would.
    void run(Behaviour* b) {
        // Attaches and starts the behaviour by hand; with no world, the tests call tick
        // themselves.
        b->setBehaver(this);
        b->start();
    }
    RefPtr<Behaviour> next;
};

TEST(BehaviourTimed, AFallComesToRestAfterItsStopTimeAndANotableSpeedRestartsIt) {
    auto h = Host::at(cpv(0, 0));
    cpShapeSetFriction(h->shape(), 0.3);
    cpShapeSetElasticity(h->shape(), 0.7);
    auto drop = DropWithPhysics::initWithStopTime(0.1f);
    h->run(drop.get());
    // While it runs, the fall replaces the shape's friction and elasticity with its own, and stop
    // puts back the 0.3 and 0.7 set above.
    EXPECT_EQ(cpShapeGetFriction(h->shape()), 0.9f);
    EXPECT_EQ(cpShapeGetElasticity(h->shape()), 0.2f);
    EXPECT_TRUE(drop->affectedByGravity());

    struct Step {
        cpVect v;
        int restSignalsAfter;
    };
    // Speed 5 counts as rest; three quiet steps of 1/20 s run out 0.1 s; speed 6 starts again.
    const Step steps[] = {{cpv(30, -4), 0}, {cpv(3, 4), 0}, {cpv(0, 0), 0}, {cpv(0, 0), 1},
                          {cpv(0, 0), 2},   {cpv(0, 6), 2}, {cpv(0, 0), 2}};
    // The (30, −4) and (3, 4) steps give 0.05 s of quiet, the first (0, 0) step 0.1 s, and the
    // second passes the stop time and signals. A further quiet step signals again, while (0, 6)
    // resets the timer.
    for (const Step& s : steps) {
        cpBodySetVelocity(h->body(), s.v);
        drop->tick(0.05f);
        EXPECT_EQ(h->count(S::kSignalCameToRest), s.restSignalsAfter);
    }
    // The last velocity above the rest limit is kept; here that is the (0, 6) step.
    EXPECT_EQ(drop->latestNotableVelocity().y, 6);
    drop->stop();
    EXPECT_EQ(cpShapeGetFriction(h->shape()), 0.3f);
    EXPECT_EQ(cpShapeGetElasticity(h->shape()), 0.7f);
}

TEST(BehaviourTimed, FallingEnemiesMovingTowardsEachOtherBounceApartAtFiftyToOneHundredFifty) {
    struct Case {
        cpVect v, expected;
    };
    auto other = Host::at(cpv(10, 0));
    // The other enemy sits 10 to the right, so the line between them is the x axis, and only x is
    // clamped and reversed.
    const Case cases[] = {
        {cpv(20, 0), cpv(-50, 0)},     // too slow: scaled up
        {cpv(100, 30), cpv(-100, 30)}, // only the part along the line between them turns
        {cpv(400, 0), cpv(-150, 0)},   // too fast: scaled down
        {cpv(-80, 0), cpv(-80, 0)},    // moving away: unchanged
    };
    for (const Case& c : cases) {
        // Each case gets a fresh host, so neither signals nor velocity carry over between cases.
        auto h = Host::at(cpv(0, 0));
        auto drop = DropWithPhysics::initWithStopTime(0.1f);
        h->run(drop.get());
        cpBodySetVelocity(h->body(), c.v);
        drop->collisionWithOtherContinuesCallback(other.get());
        EXPECT_NEAR(cpBodyGetVelocity(h->body()).x, c.expected.x, 1e-9);
        EXPECT_NEAR(cpBodyGetVelocity(h->body()).y, c.expected.y, 1e-9);
        EXPECT_EQ(h->count(S::kSignalOtherContinues), 0) << "the bounce replaces the signal";
    }
}

TEST(BehaviourTimed, AGhostFallIgnoresEveryContactUntilItsTimerEnds) {
    auto h = Host::at(cpv(0, 0));
    auto other = Host::at(cpv(5, 0));
    auto ghost = DropWithoutCollidingToWalls::initWithStopTime(0.1f, 0.12f);
    h->run(ghost.get());
    // Ground, spikes and other enemies all report the contact as not handled while the ghost fall
    // runs.
    EXPECT_FALSE(ghost->onCollidedWithGround(nullptr, cpvzero, cpv(0, 1), 1));
    EXPECT_FALSE(ghost->onCollidedWithSpikes(nullptr, cpvzero, cpv(0, 1), 1));
    EXPECT_FALSE(ghost->handleCollisionWithOther(other->shape(), cpvzero, cpv(0, 1), 1));
    ghost->collisionWithOtherContinuesCallback(other.get());
    EXPECT_TRUE(h->signals().empty());
    cpBodySetVelocity(h->body(), cpv(0, -100));
    // After 0.1 s the 0.12 s timer is not over yet; after 0.2 s it is, and it signals again at 0.3
    // s.
    ghost->tick(0.1f);
    EXPECT_EQ(h->count(S::kSignalTimeOver), 0);
    ghost->tick(0.1f);
    ghost->tick(0.1f);
    EXPECT_EQ(h->count(S::kSignalTimeOver), 2) << "every tick once the time is over";
}

TEST(BehaviourTimed, WaitHoldsTheStartPositionAndJumpEndsAtOnce) {
    auto h = Host::at(cpv(3, 4));
    cpBodySetVelocity(h->body(), cpv(50, 0));
    // Starting the wait zeroes the velocity of 50 set above.
    auto wait = Wait::initWithTime(0.1f);
    h->run(wait.get());
    EXPECT_EQ(cpBodyGetVelocity(h->body()).x, 0);
    cpBodySetPosition(h->body(), cpv(30, 4));  // pushed by another enemy
    wait->tick(0.05f);
    EXPECT_EQ(cpBodyGetPosition(h->body()).x, 3);
    EXPECT_TRUE(h->signals().empty());
    wait->tick(0.06f);
    EXPECT_EQ(h->count(S::kSignalTimeOver), 1);
    // A wait turns gravity off for its body.
    EXPECT_FALSE(wait->affectedByGravity());

    // A jump sets the body's velocity directly as it starts.
    auto jump = Jump::initWithJumpVelocity(cpv(-100, 200));
    h->run(jump.get());
    EXPECT_EQ(cpBodyGetVelocity(h->body()).x, -100);
    EXPECT_EQ(cpBodyGetVelocity(h->body()).y, 200);
    EXPECT_TRUE(jump->affectedByGravity());
    jump->tick(0.01f);
    // The count of 2 includes the wait's signal from before; the jump ends on its first tick.
    EXPECT_EQ(h->count(S::kSignalTimeOver), 2);
}

TEST(BehaviourTimed, APushFromTheFacedSideRestartsTheTurnWithTheRemainingTimeMirrored) {
    auto h = Host::at(cpv(0, 0));
    auto turn = TurnOnCollision::initWithFacingAfterTurn(cpv(1, 0), 0.4f);
    h->run(turn.get());
    turn->tick(0.1f);
    // 0.4 − 0.1 leaves 0.3 s of the turn.
    EXPECT_NEAR(turn->turnTimer(), 0.3f, 1e-6);
    auto behind = Host::at(cpv(-10, 0));
    EXPECT_FALSE(turn->collisionWithOtherStartedCallback(behind.get()));
    EXPECT_NEAR(turn->turnTimer(), 0.3f, 1e-6) << "a push from behind changes nothing";
    auto ahead = Host::at(cpv(10, 0));
    // A push from x = 10, the side the enemy will face, mirrors the remaining time: 0.4 − 0.3 =
    // 0.1 s.
    EXPECT_FALSE(turn->collisionWithOtherStartedCallback(ahead.get()));
    EXPECT_NEAR(turn->turnTimer(), 0.1f, 1e-6);
    // The facing after the turn now points towards −x, away from the pusher.
    EXPECT_EQ(turn->directionAfterTurn().x, -10);
    EXPECT_TRUE(h->signals().empty());
    turn->tick(0.05f);
    EXPECT_TRUE(h->signals().empty());
    // 0.05 + 0.06 s passes the remaining 0.1 s, so time over is signalled once.
    turn->tick(0.06f);
    EXPECT_EQ(h->count(S::kSignalTimeOver), 1);
}

// Unlike the tests above, this runs inside a world, so the path is followed by world ticks and not
// by calls to tick.
class BehaviourPath : public EnemyWorld {};

TEST_F(BehaviourPath, FollowPathCarriesTheBodyAlongThePathAndItsEndIsSignalTwelve) {
    auto h = Host::at(cpv(0, 100), FollowPath::init());
    // Only the path-ended signal moves the host from state 1 to state 2.
    h->registerStateChange(1, 2, S::kSignalPathEnded);
    auto path = MovePath::initWithPoints(MovePath::wrapPoints({cpv(0, 100), cpv(30, 100)}), 60, false);
    path->setParent(h.get());
    h->setPath(path.get());
    // postInit runs before the host is spawned into the world.
    h->postInit();
    world->spawnPhysConstruct(h.get());
    ticks(5);
    EXPECT_EQ(h->currentState(), 1);
    EXPECT_GT(h->pos().x, 0);
    EXPECT_NEAR(h->pos().y, 100, 1e-9) << "no gravity while following";
    // The path must end within 120 ticks, and it leaves the body on its last point.
    ASSERT_GT(ticksUntil(120, [&] { return h->currentState() == 2; }), 0);
    EXPECT_NEAR(h->pos().x, 30, 1e-6);
}

}  // namespace
