// The state machine of the state-machine enemies: the signal queue, transitions, callbacks by name,
// and a behaviour and sprite per state; contacts recorded and reported through the behaviour.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EnemyTestSupport.h"
#include "enemies/EnemyBehaviours.h"
#include "enemies/SMWalkingRoach.h"
#include "enemies/SpriteAnimationWrapper.h"
#include "enemies/StateMachineEnemy.h"

namespace {

using namespace enemytest;
using Log = std::vector<std::string>;

// A behaviour that writes its start and stop and can send a signal from its tick.
class LoggingBehaviour : public StateMachineBehaviourBase {
public:
    // Keeps a pointer to the fixture's log without owning it, so the log must outlive every
    // behaviour; state_ only labels the log entries.
    LoggingBehaviour(Log* log, int32_t state) : log_(log), state_(state) {}
    void start() override { log_->push_back("start " + std::to_string(state_)); }
    void stop() override { log_->push_back("stop " + std::to_string(state_)); }
    // The base tick runs first, then a non-negative signalOnTick is handed to the enemy on every
    // tick; ASignalQueuedByTheBehaviourWaitsForTheNextTick shows that it is queued, not handled at
    // once.
    void tick(float dt) override {
        StateMachineBehaviourBase::tick(dt);
        if (signalOnTick >= 0) behaver()->receiveSignal(signalOnTick);
    }
    // Logs what it found before delegating to the base callback, so the entry shows the record as
    // a subclass sees it; the cast to PhysConstructBase is how this code reaches ID().
    void collisionWithOtherEndedCallback(PhysConstruct* other) override {
        // The record of the other enemy is still there when the ended callback runs.
        log_->push_back(behaver()->currentlyCollidedWith().count(static_cast<PhysConstructBase*>(other)->ID())
                            ? "ended while recorded"
                            : "ended after removal");
        StateMachineBehaviourBase::collisionWithOtherEndedCallback(other);
    }
    // Minus one sends nothing; behaviourForState sets it from the enemy's two settings.
    int32_t signalOnTick = -1;

private:
    Log* log_;
    int32_t state_;
};

// Every state-machine hook appends a line to the shared log, so the tests can compare the exact
// order of signals, callbacks, behaviour creation and state ends.
class MachineEnemy : public StateMachineEnemy {
public:
    // log is set before initAt, so no hook that runs afterwards finds it null; the returned RefPtr
    // is what the fixture keeps as owner.
    static RefPtr<MachineEnemy> make(cpVect at, Log* log) {
        auto e = makeRef<MachineEnemy>();
        e->log = log;
        e->initAt(at, kShapeCollisionType, 0, 10);
        return e;
    }
    // The first test reads this value back as collisionType(), while the shape keeps a collision
    // type of its own.
    std::optional<int32_t> subType() override { return 99; }
    // Builds a fresh behaviour on each entry to a state and logs it; only the state named by
    // signalOnTickInState gets a behaviour that signals from its tick.
    RefPtr<Behaviour> behaviourForState(int32_t state) override {
        log->push_back("behaviour " + std::to_string(state));
        auto b = makeRef<LoggingBehaviour>(log, state);
        b->signalOnTick = signalOnTickInState == state ? signalFromTick : -1;
        return b;
    }
    // Each state gets a new wrapper over the same picture file.
    RefPtr<SpriteAnimationWrapper> animationForState(int32_t) override {
        return SpriteAnimationWrapper::initWithFile("monkija.png");
    }
    // Logged before any named callback, as the expected logs show with "signal 7" ahead of "b".
    void onSignalCallback(int32_t s) override { log->push_back("signal " + std::to_string(s)); }
    // Targets of the named callbacks, bound through StateMachineEnemy::callback.
    void a() { log->push_back("a"); }
    void b() { log->push_back("b"); }
    // Logs currentState() at call time, which the second test shows is still the state being left,
    // "end of 1".
    void ended() { log->push_back("end of " + std::to_string(currentState())); }
    void started() { log->push_back("start op"); }

    Log* log = nullptr;
    // Minus one in either leaves every behaviour silent.
    int32_t signalOnTickInState = -1, signalFromTick = -1;
};

// make builds and registers an enemy, and keep holds a reference so the raw pointers handed to the
// tests stay valid for the whole test.
class StateMachine : public EnemyWorld {
protected:
    // In the first test this is the only transition, so it is what takes the enemy from state 0 to
    // 1 when the signal queued by postInit is handled.
    MachineEnemy* make(cpVect at = cpv(0, 100)) {
        auto e = MachineEnemy::make(at, &log);
        e->registerStateChangeFromAnyState(1, 0);
        return keep(e);
    }
    MachineEnemy* keep(RefPtr<MachineEnemy> e) {
        kept.push_back(e);
        return e.get();
    }
    Log log;
    // Owners of every enemy made by make, released with the fixture.
    std::vector<RefPtr<MachineEnemy>> kept;
};

TEST_F(StateMachine, StartsWithoutBehaviourAndEntersTheFirstStateAtItsFirstTick) {
    MachineEnemy* e = make();
    // postInit only queues the start signal; nothing else runs until the enemy is spawned and
    // ticked.
    e->postInit();
    EXPECT_EQ(e->currentState(), 0);
    EXPECT_EQ(e->currentBehaviour(), nullptr);
    EXPECT_EQ(e->sprite(), nullptr);
    EXPECT_EQ(e->signals().size(), 1u) << "postInit queues the start signal";
    EXPECT_EQ(e->collisionType(), 99u) << "filed under its kind";
    EXPECT_EQ(cpShapeGetCollisionType(e->shape()), 800u);
    world->spawnPhysConstruct(e);
    // One tick handles the start signal: the behaviour and sprite for state 1 are created, the
    // sprite is put on the layer and started, and the queue empties.
    ticks(1);
    EXPECT_EQ(e->currentState(), 1);
    ASSERT_NE(e->currentBehaviour(), nullptr);
    EXPECT_EQ(e->currentBehaviour()->behaver(), e);
    ASSERT_NE(e->sprite(), nullptr);
    EXPECT_EQ(e->sprite()->parent(), renderer.layer()) << "the sprite is on the enemies layer";
    EXPECT_TRUE(e->sprite()->isCurrentlyRunning());
    EXPECT_TRUE(e->signals().empty());
}

TEST_F(StateMachine, SignalHandlingRunsCallbacksAndTransitionsInOrder) {
    MachineEnemy* e = make();
    // registerStateChange(from, to, signal): in state 1 signal 5 leads to 2, in state 2 it leads
    // to 3.
    e->registerStateChange(1, 2, 5);
    e->registerStateChange(2, 3, 5);
    // The argument order is (to, signal), as endStateForSignal(6) == 4 below confirms.
    e->registerStateChangeFromAnyState(4, 6);
    e->registerStateChange(1, 3, 6);  // the universal transition wins
    // Here the order is (callback, state, signal), while findSelectorForSignal takes (signal,
    // state).
    e->registerCallback(StateMachineEnemy::callback("a", &MachineEnemy::a), 1, 5);
    e->registerCallback(StateMachineEnemy::callback("b", &MachineEnemy::b), 1, 7);
    e->registerStateEndedCallback(StateMachineEnemy::callback("ended", &MachineEnemy::ended), 1);
    e->registerStateStartedCallback(StateMachineEnemy::callback("started", &MachineEnemy::started), 2);
    ASSERT_NE(e->findSelectorForSignal(5, 1), nullptr);
    EXPECT_EQ(e->findSelectorForSignal(5, 1)->name, "a");
    // Callbacks are looked up per state: signal 5 has one in state 1 but none in state 2.
    EXPECT_EQ(e->findSelectorForSignal(5, 2), nullptr);
    EXPECT_EQ(e->findSelectorForStateEnd(1)->name, "ended");
    EXPECT_EQ(e->findSelectorForStateStart(2)->name, "started");
    EXPECT_EQ(e->endStateForSignal(6), 4);
    e->postInit();
    world->spawnPhysConstruct(e);
    ticks(1);
    // Entries from the first tick are dropped so the checks see only what follows.
    log.clear();

    // Without a transition the state stays, but both callbacks run.
    EXPECT_TRUE(e->handleSignal(7));
    EXPECT_EQ(e->currentState(), 1);
    EXPECT_EQ(log, (Log{"signal 7", "b"}));
    log.clear();

    // Two queued signals that would both change the state: only the first takes effect.
    e->receiveSignal(5);
    e->receiveSignal(5);
    ticks(1);
    EXPECT_EQ(e->currentState(), 2);
    EXPECT_EQ(log, (Log{"signal 5", "a", "stop 1", "end of 1", "start op", "behaviour 2", "start 2"}))
        << "callbacks before the change; end operation before start operation, both before the new behaviour";
    EXPECT_TRUE(e->signals().empty()) << "the rest of the queue is dropped";

    // Now in state 2, signal 6 takes the universal change to state 4.
    e->receiveSignal(6);
    ticks(1);
    EXPECT_EQ(e->currentState(), 4);
}

TEST_F(StateMachine, ASignalQueuedByTheBehaviourWaitsForTheNextTick) {
    MachineEnemy* e = make();
    // Signal 10 leads from 1 to 2, and the state-1 behaviour sends signal 10 from every tick.
    e->registerStateChange(1, 2, 10);
    e->signalOnTickInState = 1;
    e->signalFromTick = 10;
    e->postInit();
    world->spawnPhysConstruct(e);
    // The first tick enters state 1 and its behaviour queues signal 10, which stays queued until
    // the second tick moves to state 2.
    ticks(1);
    EXPECT_EQ(e->currentState(), 1);
    EXPECT_EQ(e->signals().size(), 1u);
    ticks(1);
    EXPECT_EQ(e->currentState(), 2);
}

// Two enemies either side of y = -10: after one tick state(), apart from currentState(), reads 2
// only for the one at -11, and one step later that enemy leaves the world and its sprite the
// layer.
TEST_F(StateMachine, DiesBelowMinusTenNotAboveIt) {
    MachineEnemy* low = make(cpv(0, -9));
    MachineEnemy* lower = make(cpv(50, -11));
    for (MachineEnemy* e : {low, lower}) {
        e->postInit();
        world->spawnPhysConstruct(e);
    }
    ticks(1);
    EXPECT_EQ(low->state(), 0);
    EXPECT_EQ(lower->state(), 2);
    ticks(1);
    EXPECT_FALSE(inWorld(lower)) << "removed at the next step";
    EXPECT_EQ(lower->sprite()->parent(), nullptr) << "its sprite left the layer";
}

TEST_F(StateMachine, TouchingEnemiesAreRecordedUntilTheirContactEnds) {
    // Two enemies overlapping, then one taken away: the ended callback sees the record, then it is gone.
    MachineEnemy* a = make(cpv(0, 100));
    // Five units apart, the two shapes overlap from the start; two ticks let each side record the
    // other.
    MachineEnemy* b = make(cpv(5, 100));
    for (MachineEnemy* e : {a, b}) {
        e->postInit();
        world->spawnPhysConstruct(e);
    }
    ticks(2);
    ASSERT_EQ(a->currentlyCollidedWith().count(b->ID()), 1u);
    ASSERT_EQ(b->currentlyCollidedWith().count(a->ID()), 1u);
    log.clear();
    // Moving b far off ends the contact; the ended callbacks run while the record still exists,
    // and afterwards a no longer lists b.
    PhysicsBody::setPosition(b->body(), cpv(300, 100));
    ticks(2);
    EXPECT_EQ(a->currentlyCollidedWith().count(b->ID()), 0u);
    EXPECT_NE(std::find(log.begin(), log.end(), "ended while recorded"), log.end());
    EXPECT_EQ(std::find(log.begin(), log.end(), "ended after removal"), log.end());
}

TEST_F(StateMachine, TheCreatureTouchingAnEnemyIsKilledAndTheEnemyLivesOn) {
    // A floor box from y -40 to 0 holds the creature at y 30, and the roach dropped from y 150
    // falls onto it.
    auto floor = spawnMetal({Box{-300, -40, 300, 0}}, {cpv(-300, -40), cpv(-300, 0), cpv(300, 0), cpv(300, -40)}, "floor");
    spawnCreature(cpv(0, 30));
    // A roach falling onto it: damage 100, cause 3, and the roach lives on.
    auto roach = SMWalkingRoach::initAt(cpv(0, 150));
    world->spawnPhysConstruct(roach.get());
    // ticksUntil runs at most 120 ticks and a positive result means the creature began dying
    // within them.
    const int t = ticksUntil(120, [&] { return zent->isDying(); });
    ASSERT_GT(t, 0) << "the creature dies on the touch";
    EXPECT_EQ(zent->deathCause(), Enemy::kDeathByEnemy);
    ticks(2);
    EXPECT_EQ(roach->state(), 0);
    EXPECT_TRUE(inWorld(roach.get()));
}

// Worked through: with length 1, two ticks of 0.6 reach 1.2, past the length, so the repeating
// animation is back at 0; without repeating two more ticks finish it at 1.2, and after stop a tick
// of 1 leaves it there.
TEST(SpriteAnimation, RunsOnlyWhileStartedAndRepeatsPastItsLength) {
    auto s = SpriteAnimationWrapper::initWithFile("monkija.png");
    EXPECT_TRUE(s->isRepeating());
    s->tick(0.5f);
    EXPECT_EQ(s->currentTime(), 0) << "not started";
    s->start();
    s->tick(0.5f);
    EXPECT_EQ(s->currentTime(), 0) << "length 0: starts again at every tick";
    s->setLength(1);
    s->tick(0.6f);
    EXPECT_FALSE(s->isFinished());
    s->tick(0.6f);
    EXPECT_EQ(s->currentTime(), 0);
    s->setIsRepeating(false);
    s->tick(0.6f), s->tick(0.6f);
    EXPECT_TRUE(s->isFinished());
    s->stop();
    s->tick(1);
    EXPECT_NEAR(s->currentTime(), 1.2f, 1e-6);
}

}  // namespace
