// The world's tick: its order, paused mode, deferred commands, removal, spawning and the current world.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "WorldTestSupport.h"
#include "core/EventSystem.h"
#include "core/GameRunner.h"
#include "core/LevelSceneDelegate.h"
#include "creature/Zent2.h"
#include "goals/GoalSettings.h"
#include "progress/SavedStats.h"
#include "input/Animater.h"
#include "level/ZentLevelLoader.h"

namespace {

// Logs each of its ticks into the shared log, so the fixture can see where the animater step falls
// in the world's tick.
class RecordingAnimater : public Animater {
public:
    explicit RecordingAnimater(Log* log) : log_(log) {}
    void tick(float) override { log_->push_back("animater:tick"); }

private:
    Log* log_;
};

class WorldTest : public ::testing::Test {
protected:
    // The recording animater is installed as the global instance before the world is made, and
    // every test gets a fresh world on fresh level statics.
    void SetUp() override {
        startLevelStatics();
        Animater::setInstance(&animater);
        world = makeRef<GameRunner>();
    }
    void TearDown() override {
        // The global animater pointer is cleared before the member it points to goes away with the
        // fixture.
        Animater::setInstance(nullptr);
        world.reset();
    }
    RefPtr<TestConstruct> construct(const std::string& name, uint64_t type = 1) {
        auto c = makeRef<TestConstruct>(name, &log, type);
        return c;
    }
    RefPtr<RecordingTickable> tickable(const std::string& name) { return makeRef<RecordingTickable>(name, &log); }

    Log log;
    RecordingAnimater animater{&log};
    RefPtr<GameRunner> world;
};

TEST_F(WorldTest, UnpausedTickRunsItsStepsInOrder) {
    // Two overlapping shapes whose handler defers a command from inside the physics step.
    auto a = construct("A");
    auto b = construct("B");
    a->addCircle(5, 5);
    b->addCircle(5, 6);
    PhysicsBody::setPosition(b->body(), cpv(8, 0));
    // With a parent set, the world resets B but leaves its tick to the parent, so the expected log
    // has B:reset and no B:tick.
    b->parent_ = a.get();  // ticked by its parent, not by the world
    // The handler checks that the world reports itself as updating during the step, and queues a
    // command there that must wait for the step to end.
    world->physicsSpace()->addCollisionHandler(5, 6, {[&](PhysicsArbiter&) {
                                                          EXPECT_TRUE(world->updatingGameWorld());
                                                          world->runWhenSafe(command([&] { log.push_back("fromStep"); }));
                                                          return true;
                                                      },
                                                      {}, {}, {}});
    auto t1 = tickable("T1");
    auto t2 = tickable("T2");
    t1->onTick = [&] { world->runWhenSafe(command([&] { log.push_back("fromTickable"); })); };
    world->spawnPhysConstruct(a);
    world->spawnPhysConstruct(b);
    world->addTickable(t1);
    world->addTickable(t2);
    world->runAfterTick(command([&] { log.push_back("afterTick"); }));
    log.clear();

    // The random helper's step counter advances exactly once per tick, paused or not, which keeps
    // replays in step.
    const int32_t stepsBefore = RandomHelper::stepCounter();
    world->tick(1.0f / 60, false);

    // The order: physics step, the commands queued during the step, each construct's reset and
    // tick, the tickables, the commands they queued, the animater, and last the after-tick
    // commands.
    const Log expected = {"fromStep", "A:reset",         "A:tick",        "B:reset",  "T1:tick",
                          "T2:tick",  "fromTickable", "animater:tick", "afterTick"};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(RandomHelper::stepCounter(), stepsBefore + 1);
    EXPECT_EQ(world->timeStamp(), 1);
    // The world scales the step by 0.85: a frame of 1/60 becomes 0.85/60, about 0.01417 seconds.
    EXPECT_FLOAT_EQ(world->lastTimeStep(), 0.85f / 60.0f);
    EXPECT_FALSE(world->updatingGameWorld());
    // The world's gravity waits on both bodies for the next step.
    EXPECT_DOUBLE_EQ(cpBodyGetForce(a->body()).y, -300.0);
    EXPECT_DOUBLE_EQ(cpBodyGetForce(b->body()).y, -300.0);
}

// A paused tick runs no physics and does not advance the timestamp, but it still resets every
// construct, ticks the constructs and tickables that ask for paused ticks, and ticks the animater.
TEST_F(WorldTest, PausedTickStandsStillButStillTicksWhatAsksToAndAppliesGravity) {
    auto a = construct("A");
    auto c = construct("C");
    c->pausedTicks_ = true;
    auto t1 = tickable("T1");
    auto t2 = tickable("T2");
    t2->pausedTicks = true;
    world->spawnPhysConstruct(a);
    world->spawnPhysConstruct(c);
    world->addTickable(t1);
    world->addTickable(t2);
    PhysicsBody::setVelocity(a->body(), cpv(10, 0));
    log.clear();

    const int32_t stepsBefore = RandomHelper::stepCounter();
    world->tick(1.0f / 60, true);
    const Log expected = {"A:reset", "C:reset", "C:tick", "T2:tick", "animater:tick"};
    EXPECT_EQ(log, expected);
    EXPECT_TRUE(world->isPaused());
    EXPECT_EQ(RandomHelper::stepCounter(), stepsBefore + 1);  // the replay-safe counter still advances
    EXPECT_EQ(world->timeStamp(), 0);                        // the timer does not
    EXPECT_EQ(cpBodyGetPosition(a->body()).x, 0.0);          // nor the physics
    EXPECT_DOUBLE_EQ(cpBodyGetForce(a->body()).y, -300.0);
    // Paused ticks do not stack gravity: each tick resets and sets it once.
    world->tick(1.0f / 60, true);
    EXPECT_DOUBLE_EQ(cpBodyGetForce(a->body()).y, -300.0);
}

TEST_F(WorldTest, DeadAndRemovedConstructsLeaveAtTheStartOfTheNextTick) {
    auto dead = construct("dead", 42);
    auto removed = construct("removed", 42);
    auto alive = construct("alive", 42);
    dead->addCircle(1, 42);
    for (auto& c : {dead, removed, alive}) world->spawnPhysConstruct(c);
    // State 2 makes a construct report death and state 1 removal; both are set during this tick
    // and take effect at the start of the next one.
    dead->onTick = [&](GameRunner*) {
        dead->setState(2);
        removed->setState(1);
    };
    world->tick(0, false);
    EXPECT_EQ(world->constructsOfType(42).size(), 3u);  // removal waits for the next tick
    log.clear();
    world->tick(0, false);
    ASSERT_GE(log.size(), 2u);
    // Deaths and removals are processed in list order before any construct ticks, so dead is never
    // ticked again.
    EXPECT_EQ(log[0], "dead:death");  // in list order, before anything ticks
    EXPECT_EQ(log[1], "removed:remove");
    EXPECT_EQ(std::count(log.begin(), log.end(), "dead:tick"), 0);
    EXPECT_EQ(world->findConstructWithID("dead"), nullptr);
    EXPECT_EQ(world->findConstructWithID("alive"), alive.get());
    ASSERT_EQ(world->constructsOfType(42).size(), 1u);
    EXPECT_EQ(world->constructsOfType(42)[0].get(), alive.get());
    // Both leaving constructs are kept in the removed list, while their bodies and shapes leave
    // the physics space.
    EXPECT_EQ(world->removedConstructs().size(), 2u);
    EXPECT_FALSE(world->physicsSpace()->containsBody(dead->body()));
    EXPECT_FALSE(world->physicsSpace()->containsShape(dead->shapes()[0]));
}

TEST_F(WorldTest, FinishedTickableIsToldDeathThenRemovalAndNotTickedAgain) {
    auto t = tickable("T");
    auto u = tickable("U");
    world->addTickable(t);
    world->addTickable(u);
    // One ordinary tick first, so that the finish is noticed on a later tick.
    world->tick(0, false);
    t->finished = true;
    log.clear();
    world->tick(0, false);
    // A finished tickable is told of its death and then its removal before the remaining tickables
    // tick, and it leaves the list.
    const Log expected = {"T:death", "T:remove", "U:tick", "animater:tick"};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(world->tickables().size(), 1u);
}

TEST_F(WorldTest, TickableThatStopsTheRunEndsTheTickAtOnce) {
    auto t1 = tickable("T1");
    auto t2 = tickable("T2");
    // Stopping the run from inside a tickable ends the tick at once: T2 is not ticked, the
    // after-tick command does not run, and the world stays marked as updating.
    t1->onTick = [&] { world->stopCurrentRun(); };
    world->addTickable(t1);
    world->addTickable(t2);
    world->runAfterTick(command([&] { log.push_back("afterTick"); }));
    log.clear();
    world->tick(0, false);
    EXPECT_EQ(log, (Log{"T1:tick"}));
    EXPECT_TRUE(world->updatingGameWorld());
    // A stopped world does nothing more, and drops late commands.
    bool ran = false;
    // After the stop, the world drops new commands and later ticks do nothing.
    world->runWhenSafe(command([&] { ran = true; }));
    world->tick(0, false);
    EXPECT_EQ(log, (Log{"T1:tick"}));
    EXPECT_FALSE(ran);
}

TEST_F(WorldTest, NewWorldStopsThePreviousOneAndItsPendingCommandsNeverRun) {
    bool ran = false;
    // With the lock held, the command is queued instead of run at once.
    world->setDelayedCommandsLock(true);
    world->runWhenSafe(command([&] { ran = true; }));
    // Making a second world makes it the current one and finishes the first, whose queued command
    // is then dropped even after unlocking, flushing and ticking.
    RefPtr<GameRunner> second = makeRef<GameRunner>();
    EXPECT_EQ(GameRunner::instance(), second.get());
    EXPECT_TRUE(world->runFinished());
    world->setDelayedCommandsLock(false);
    world->flushDelayedCommands();
    world->tick(0, false);
    EXPECT_FALSE(ran);
    // Releasing the current world clears the current instance.
    second.reset();
    EXPECT_EQ(GameRunner::instance(), nullptr);
}

TEST_F(WorldTest, RunWhenSafeRunsAtOnceBetweenFramesAndCleanupClearsTheWorld) {
    bool ran = false;
    // Outside a tick and with no lock, the command runs before runWhenSafe returns.
    world->runWhenSafe(command([&] { ran = true; }));
    EXPECT_TRUE(ran);
    // Cleanup finishes the current world and clears the instance even though the fixture still
    // holds a reference to the world.
    GameRunner::cleanup();
    EXPECT_TRUE(world->runFinished());
    EXPECT_EQ(GameRunner::instance(), nullptr);
}

TEST_F(WorldTest, ConstructSpawnedWhileConstructsTickJoinsAtTheFlush) {
    auto a = construct("A");
    auto late = construct("late");
    // A construct spawned while constructs are ticking is not added at once, so the list still
    // holds only A inside the tick.
    a->onTick = [&](GameRunner* w) {
        w->spawnPhysConstruct(late);
        EXPECT_EQ(w->constructs().size(), 1u);
    };
    world->spawnPhysConstruct(a);
    log.clear();
    world->tick(0, false);
    // By the end of the tick late has joined the list and the space and has been born, but it has
    // not been ticked; its first tick is on the next world tick.
    EXPECT_EQ(world->constructs().size(), 2u);
    EXPECT_TRUE(world->physicsSpace()->containsBody(late->body()));
    EXPECT_EQ(std::count(log.begin(), log.end(), "late:birth"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "late:tick"), 0);  // its first tick is the next one
}

TEST_F(WorldTest, ConstructSpawnedAfterAnotherOpenedTheCommandLockStillWaitsForTheFlush) {
    // The creature opens the world's command lock for its grabs while it ticks; a spawner ticking
    // after it must still have its creature deferred, not spawned again and again in place.
    auto opener = construct("opener");
    auto spawner = construct("spawner");
    auto late = construct("late");
    opener->onTick = [&](GameRunner* w) {
        w->setDelayedCommandsLock(true);
        w->setDelayedCommandsLock(false);
    };
    spawner->onTick = [&](GameRunner* w) {
        w->spawnPhysConstruct(late);
        // Although the opener locked and unlocked the command queue earlier in this tick, the
        // spawn is still deferred, so the list still holds two constructs here.
        EXPECT_EQ(w->constructs().size(), 2u);
    };
    world->spawnPhysConstruct(opener);
    world->spawnPhysConstruct(spawner);
    log.clear();
    world->tick(0, false);
    EXPECT_EQ(world->constructs().size(), 3u);
    EXPECT_EQ(std::count(log.begin(), log.end(), "late:birth"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "late:tick"), 0);
}

TEST_F(WorldTest, SpawningAddsWhatTheConstructOwns) {
    // A null construct, and a construct in state 2, are ignored without any log entry.
    world->spawnPhysConstruct(nullptr);
    auto notAlive = construct("notAlive");
    notAlive->setState(2);
    world->spawnPhysConstruct(notAlive);
    EXPECT_TRUE(world->constructs().empty());
    EXPECT_TRUE(log.empty());

    // A construct may be given a body made by the caller; here it is a body from newRogueBody.
    auto ground = makeRef<TestConstruct>("ground", &log, 2, PhysicsBody::newRogueBody());
    ground->isStatic_ = true;
    cpShape* groundShape = ground->addCircle(10, 2);
    auto sensor = construct("sensor");
    sensor->isSensor_ = true;
    cpShape* sensorShape = sensor->addCircle(3, 3);
    auto other = construct("other");
    // The pin joint belongs to sensor, so spawning sensor adds it to the space.
    sensor->addConstraint(cpPinJointNew(sensor->body(), other->body(), cpvzero, cpvzero));
    auto creature = construct("creature", Zent2::kCollisionType);

    world->spawnPhysConstruct(ground);
    world->spawnPhysConstruct(sensor);
    // other is spawned with false, and the test expects no birth callback for it.
    world->spawnPhysConstruct(other, false);
    // A construct of the creature collision type becomes the world's creature and is found under
    // the ID "ZENT".
    world->spawnPhysConstruct(creature);
    EXPECT_FALSE(world->physicsSpace()->containsBody(ground->body()));  // static: shapes only
    EXPECT_TRUE(world->physicsSpace()->containsShape(groundShape));
    EXPECT_TRUE(cpShapeGetSensor(sensorShape));
    EXPECT_TRUE(world->physicsSpace()->containsConstraint(sensor->constraints()[0]));
    EXPECT_EQ(std::count(log.begin(), log.end(), "other:birth"), 0);
    EXPECT_EQ(world->creatureConstruct(), creature.get());
    EXPECT_EQ(world->findConstructWithID("ZENT"), creature.get());
    EXPECT_EQ(world->findConstructWithID("nobody"), nullptr);
    // Removing twice from the space is harmless.
    world->removeConstructFromSpace(sensor);
    world->removeConstructFromSpace(sensor);
    EXPECT_FALSE(world->physicsSpace()->containsBody(sensor->body()));
}

class TestLoader : public ZentLevelLoader {
public:
    // Gives a level with fixed constructs, tickables and boundary, and logs its post-load phase so
    // that its place in the start-up order can be checked.
    TestLoader(Log* log, std::vector<RefPtr<PhysConstruct>> constructs, std::vector<TickableHandle> tickables)
        : log_(log), constructs_(std::move(constructs)), tickables_(std::move(tickables)) {}
    std::vector<RefPtr<PhysConstruct>> initConstructsForGameWorld(GameRunner*) override { return constructs_; }
    std::vector<TickableHandle> initTickablesForGameWorld(GameRunner*) override { return tickables_; }
    void doPostLoadPhase() override { log_->push_back("postLoad"); }
    // The rectangle starts at (-10, 0) with width 110 and height 50.5, so it spans x from -10 to
    // 100 and y from 0 to 50.5.
    CCRect worldBoundary() override { return CCRect(-10, 0, 110, 50.5); }

private:
    Log* log_;
    std::vector<RefPtr<PhysConstruct>> constructs_;
    std::vector<TickableHandle> tickables_;
};

TEST_F(WorldTest, LevelStartSpawnsThenStartsEverythingInOrderAndFocusesTheCreature) {
    auto a = construct("A");
    auto z = construct("Z", Zent2::kCollisionType);
    PhysicsBody::setPosition(z->body(), cpv(3, 4));
    auto t = tickable("T");
    auto loader = makeRef<TestLoader>(&log, std::vector<RefPtr<PhysConstruct>>{a, z}, std::vector<TickableHandle>{t});
    world->startWithLevelLoader(loader, nullptr);
    // Start-up runs every birth (constructs in loader order, then tickables), then the post-load
    // phase, then every levelStarted in the same order.
    const Log expected = {"A:birth",        "Z:birth",        "T:birth",       "postLoad",
                          "A:levelStarted", "Z:levelStarted", "T:levelStarted"};
    EXPECT_EQ(log, expected);
    // Focus goes to the construct of the creature collision type, at its body's position (3, 4).
    EXPECT_EQ(world->focused(), z.get());
    EXPECT_EQ(world->focusPosition(), CCPoint(3, 4));

    struct Case {
        CCPoint p;
        bool outside;
    };
    // The edges count as inside: (-10, 0) and (100, 50.5) sit on the corners, while a step past
    // any edge, such as x = -10.001 or y = 50.6, is outside.
    for (const Case& c : {Case{{-10, 0}, false}, Case{{100, 50.5}, false}, Case{{-10.001, 10}, true},
                          Case{{50, 50.6}, true}, Case{{100.01, 10}, true}, Case{{0, -0.01}, true}}) {
        EXPECT_EQ(world->outsideWorldBoundaries(c.p), c.outside) << c.p.x << ", " << c.p.y;
    }
}

TEST_F(WorldTest, FocusEventsPickTheConstructsTheCameraFollows) {
    EventSystem::initializeEventSystem();
    // The world is made after the bus is initialized.
    RefPtr<GameRunner> w = makeRef<GameRunner>();
    auto x = construct("X");
    auto y = construct("Y");
    PhysicsBody::setPosition(x->body(), cpv(1, 2));
    PhysicsBody::setVelocity(x->body(), cpv(5, 6));
    PhysicsBody::setPosition(y->body(), cpv(7, 8));
    y->velocity_ = cpv(0, -9);
    w->spawnPhysConstruct(x);
    w->spawnPhysConstruct(y);
    // The text payload of FOCUS_CAMERA is the construct ID to follow.
    EventSystem::fire("FOCUS_CAMERA", nullptr, EventPayload("X"));
    EXPECT_EQ(w->focused(), x.get());
    EXPECT_EQ(w->focusPosition(), CCPoint(1, 2));
    EXPECT_EQ(w->focusedVelocity(), CCPoint(5, 6));
    // The _Y variant changes only the vertical part: position (1, 8) takes x from X and y from Y,
    // and velocity (5, -9) takes Y's vertical speed from its velocity_ field.
    EventSystem::fire("FOCUS_CAMERA_Y", nullptr, EventPayload("Y"));
    EXPECT_EQ(w->focusPosition(), CCPoint(1, 8));
    EXPECT_EQ(w->focusedVelocity(), CCPoint(5, -9));
    // An ID that matches no construct clears the focus.
    EventSystem::fire("FOCUS_CAMERA", nullptr, EventPayload("unknown"));
    EXPECT_EQ(w->focused(), nullptr);
    EventSystem::teardown();
}

TEST_F(WorldTest, AfterTickCommandsMayArriveFromAnotherThread) {
    std::atomic<int> executed{0};
    constexpr int kCommands = 2000;
    // The producer queues 2000 after-tick commands from its own thread while the main thread
    // ticks, so the queue is filled and drained at the same time.
    std::thread producer([&] {
        for (int i = 0; i < kCommands; ++i) world->runAfterTick(command([&] { ++executed; }));
    });
    // At most 200 ticks are run while waiting; the final tick after join drains anything queued
    // late, and the count must then be exactly 2000, each command run once.
    for (int i = 0; i < 200 && executed < kCommands; ++i) world->tick(0, false);
    producer.join();
    world->tick(0, false);
    EXPECT_EQ(executed.load(), kCommands);
}

class FlowScene : public LevelSceneDelegate {
public:
    explicit FlowScene(Log* log) : log_(log) {}
    std::string currentLevel() override { return "level_7"; }
    // Whether the run replays recorded gestures; while it is true, the run is not counted for
    // statistics.
    bool runningWithRecordedGestures() override { return recorded; }
    void showLevelEndMenu(bool succeeded) override { log_->push_back(succeeded ? "endMenu:won" : "endMenu:lost"); }
    void restartLevelShowingStartMenu(bool showStartMenu, bool) override {
        log_->push_back(showStartMenu ? "restart:menu" : "restart:instant");
    }
    bool recorded = false;

private:
    Log* log_;
};

class FlowGoal : public GoalSettings {
public:
    explicit FlowGoal(Log* log) : log_(log) {}
    void onLevelFinished(const std::string& level, double time, bool bySecret) override {
        // Marks a secret finish, and marks the run as timed only when the reported time is
        // positive.
        log_->push_back("goal:" + level + (bySecret ? ":secret" : "") + (time > 0 ? ":timed" : ""));
        finished = true;
    }
    bool runFinished() override { return finished; }
    bool finished = false;

private:
    Log* log_;
};

class FlowStats : public SavedStats {
public:
    explicit FlowStats(Log* log) : log_(log) {}
    void noteLevelFailed(const std::string& level) override { log_->push_back("failed:" + level); }

private:
    Log* log_;
};

TEST_F(WorldTest, LevelFlowTellsGoalStatsAndScene) {
    FlowScene scene(&log);
    FlowStats stats(&log);
    LevelSceneDelegate::setCurrent(&scene);
    SavedStats::setInstance(&stats);
    world->startWithLevelLoader(nullptr, &scene);
    EXPECT_EQ(world->currentLevelName(), "level_7");
    // A run counts for statistics only while the scene is not replaying recorded gestures.
    EXPECT_TRUE(world->countCurrentRunForStatistics());
    scene.recorded = true;
    EXPECT_FALSE(world->countCurrentRunForStatistics());
    world->tick(0, false);
    auto goal = makeRef<FlowGoal>(&log);
    world->setCurrentGoal(goal);
    log.clear();
    world->onZentDied();
    world->onLevelFinished(true);
    world->restartLevel();
    world->restartLevelInstantly();
    // The zent's death reaches the stats as a failure of level_7; in the expected log the goal is
    // told twice, the second time by secret, each time followed by a won end menu, and the two
    // restarts reach the scene as the menu and the instant form.
    const Log expected = {"failed:level_7", "goal:level_7:timed", "endMenu:won",    "goal:level_7:secret:timed",
                          "endMenu:won",    "restart:menu",       "restart:instant"};
    EXPECT_EQ(log, expected);
    EXPECT_TRUE(world->playingFinished());
    LevelSceneDelegate::setCurrent(nullptr);
    SavedStats::setInstance(nullptr);
}

TEST_F(WorldTest, WorldMakesItsOwnLayerAndDoesNotKeepTheOthers) {
    ASSERT_NE(world->behindZentLayer(), nullptr);
    // The world creates its own layer behind the zent, and both accessors return it.
    EXPECT_EQ(world->layerBehindZent(), world->behindZentLayer());
    {
        RefPtr<CCLayer> hud = CCLayer::node();
        world->setHudLayer(hud.get());
        EXPECT_EQ(world->hudLayer(), hud.get());
    }
    // The world does not keep the HUD layer alive: once the test's only reference goes, the
    // accessor returns null.
    EXPECT_EQ(world->hudLayer(), nullptr);
}

// ---- determinism ----

uint64_t hashBodies(const std::vector<RefPtr<TestConstruct>>& cs) {
    uint64_t h = 1469598103934665603ull;
    // Each double's eight bytes are mixed in, lowest first, by xor and then multiply, so any bit
    // difference in any tracked value changes the hash.
    auto mix = [&](double d) {
        uint64_t bits;
        // The copy reads the exact bit pattern of the double, so even values that compare equal
        // but differ in bits, such as 0.0 and -0.0, hash differently.
        std::memcpy(&bits, &d, sizeof bits);
        for (int i = 0; i < 8; ++i) {
            h ^= (bits >> (8 * i)) & 0xff;
            h *= 1099511628211ull;
        }
    };
    for (auto& c : cs) {
        cpBody* b = c->body();
        mix(cpBodyGetPosition(b).x);
        mix(cpBodyGetPosition(b).y);
        mix(cpBodyGetAngle(b));
        mix(cpBodyGetVelocity(b).x);
        mix(cpBodyGetVelocity(b).y);
        mix(cpBodyGetAngularVelocity(b));
    }
    return h;
}

// Builds the same scene on every call and returns the hash of all 24 bodies after the given number
// of ticks, so equal hashes mean the world stepped identically.
uint64_t runScene(int ticks) {
    startLevelStatics();
    Log log;
    RefPtr<GameRunner> w = makeRef<GameRunner>();
    std::vector<RefPtr<TestConstruct>> all;
    auto ground = makeRef<TestConstruct>("ground", nullptr, 2, PhysicsBody::newStaticBody());
    ground->isStatic_ = true;
    // The floor is added to the space directly by the test, not through the construct, so the test
    // removes and frees it itself at the end.
    cpShape* floor = cpSegmentShapeNew(ground->body(), cpv(-500, 0), cpv(500, 0), 2);
    cpShapeSetFriction(floor, 0.8);
    w->spawnPhysConstruct(ground);
    w->physicsSpace()->addShape(floor);
    for (int i = 0; i < 24; ++i) {
        auto c = makeRef<TestConstruct>("b" + std::to_string(i), nullptr, 1, PhysicsBody::newBody(1 + i % 3, 50));
        // Six bodies per row, four rows: for i = 7, x = 1 * 13 - 30 = -17, y = 20 + 1 * 25 = 45,
        // its mass is 1 + 7 % 3 = 2, and since 7 % 3 is 1 it hangs on body 6 by a slide joint.
        PhysicsBody::setPosition(c->body(), cpv((i % 6) * 13.0 - 30, 20 + (i / 6) * 25.0));
        PhysicsBody::setAngle(c->body(), i * 0.1);
        cpShapeSetFriction(c->addCircle(6, 1), 0.7);
        // The first body of each row has no joint; every other body is joined to the one before it
        // by a pin, a slide or a spring, chosen by i % 3.
        if (i % 6 != 0) {
            cpBody* prev = all.back()->body();
            if (i % 3 == 0)
                c->addConstraint(cpPinJointNew(prev, c->body(), cpvzero, cpvzero));
            else if (i % 3 == 1)
                c->addConstraint(cpSlideJointNew(prev, c->body(), cpvzero, cpvzero, 5, 20));
            else
                c->addConstraint(cpDampedSpringNew(prev, c->body(), cpvzero, cpvzero, 15, 40, 2));
        }
        w->spawnPhysConstruct(c);
        all.push_back(c);
    }
    for (int i = 0; i < ticks; ++i) {
        // For 300 ticks, body 5 is set to state 2 at tick 150, and ticks 9, 19, ..., 299 are
        // paused, 30 in all, so removal and paused ticks are part of the hashed run.
        if (i == ticks / 2) all[5]->setState(2);  // a removal in the middle of the run
        w->tick(1.0f / 60, i % 10 == 9);
    }
    uint64_t h = hashBodies(all);
    // The floor shape leaves the space and is freed before the world goes away.
    w->physicsSpace()->removeShape(floor);
    cpShapeFree(floor);
    w.reset();
    return h;
}

TEST(WorldDeterminismTest, SameSceneSameTicksSameHash) {
    const uint64_t first = runScene(300);
    const uint64_t second = runScene(300);
    // Two runs from the same start must give bit-identical bodies.
    EXPECT_EQ(first, second);
    // A run of half the length must differ, which shows that the bodies do move and that the hash
    // follows them.
    EXPECT_NE(first, runScene(150));  // the scene does move
}

}  // namespace
