#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ConstructTestSupport.h"
#include "core/EventSystem.h"
#include "physics/MovePath.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsShape.h"
#include "physics/SimpleConstruct.h"

namespace {

using physicstest::rogueConstruct;

// The owner of a path: counts the ends it is told about.
class Follower : public PathFollower {
public:
    void onPathEndReached() override { ++ends; }
    const std::string& uniqueName() override { return name; }
    cpVect pos() override { return cpvzero; }
    std::string name = "plat";
    int ends = 0;
};

// Records every event on the bus with the step it came in.
class Recorder : public Ref, public EventListener {
public:
    void notifyEvent(const std::string& name, Ref*, const EventPayload&) override { events.push_back({step, name}); }
    std::vector<std::pair<int, std::string>> events;
    int step = 0;
};

class CountingListener : public PathListener {
public:
    void onPathStart() override { ++starts; }
    void onPathEnd() override { ++ends; }
    int starts = 0, ends = 0;
};

class PathTest : public ::testing::Test {
protected:
    void SetUp() override {
        EventSystem::initializeEventSystem();
        recorder = makeRef<Recorder>();
        EventSystem::instance()->addListenerForAllEvents(recorder.get());
    }
    void TearDown() override { EventSystem::teardown(); }

    RefPtr<MovePath> path(std::vector<cpVect> points, float speed, bool cyclic = false) {
        auto p = MovePath::initWithPoints(MovePath::wrapPoints(points), speed, cyclic);
        p->setParent(&follower);
        return p;
    }
    // Steps the path n times, stamping events with the step number (1-based).
    void run(MovePath* p, int n, float dt) {
        for (int i = 0; i < n; ++i) {
            recorder->step++;
            p->nextPos(dt);
            p->nextRot(dt);
        }
    }
    std::vector<std::pair<int, std::string>> events() const { return recorder->events; }

    Follower follower;
    RefPtr<Recorder> recorder;
};

using Events = std::vector<std::pair<int, std::string>>;

void expectNear(cpVect a, cpVect b, double tol = 1e-4) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
}

TEST_F(PathTest, StartsAtItsFirstWaypointWithTheSpeedsSignAsDirection) {
    auto p = path({cpv(10, 5), cpv(40, 45)}, -20);
    EXPECT_FALSE(p->goingForward());
    EXPECT_EQ(p->speed(), 20);
    EXPECT_EQ(p->pathLength(), 50);
    expectNear(p->currentPos(), cpv(10, 5));
    expectNear(p->currentVelocity(), cpvzero);
    EXPECT_EQ(p->currentNdx(), 0);
}

// Positions and velocities at chosen steps of the three end behaviours, on (0,0)-(100,0) at speed 50.
TEST_F(PathTest, WaypointMotionAtChosenSteps) {
    struct Row {
        const char* name;
        bool cyclic, loop;
        float dt;
        int steps;
        cpVect pos, v;
        Events events;
    };
    const Row rows[] = {
        {"one step", false, false, 0.5f, 1, cpv(25, 0), cpv(50, 0), {}},
        // Reaches the end exactly at the end of the fourth step and rests there.
        {"rests at the end", false, false, 0.5f, 4, cpv(100, 0), cpv(0, 0), {{4, "plat_PATH_END"}}},
        {"keeps resting", false, false, 0.5f, 9, cpv(100, 0), cpv(0, 0), {{4, "plat_PATH_END"}}},
        // 90 after three steps; the fourth reaches the end after 0.2 s and spends 0.4 s going back.
        {"cyclic turns in the step", true, false, 0.6f, 4, cpv(80, 0), cpv(-50, 0), {{4, "plat_PATH_END"}}},
        // Back at the start after 0.4 s of the seventh step, then 0.2 s forward again.
        {"cyclic comes back", true, false, 0.6f, 7, cpv(10, 0), cpv(50, 0), {{4, "plat_PATH_END"}, {7, "plat_PATH_START"}}},
        {"cyclic second lap", true, false, 0.6f, 11, cpv(70, 0), cpv(-50, 0),
         {{4, "plat_PATH_END"}, {7, "plat_PATH_START"}, {10, "plat_PATH_END"}}},
        // Looping jumps to the start in the same step and goes on with the remaining 0.4 s.
        {"loop jumps", false, true, 0.6f, 4, cpv(20, 0), cpv(50, 0), {{4, "plat_PATH_END"}}},
        {"loop second lap", false, true, 0.6f, 8, cpv(40, 0), cpv(50, 0), {{4, "plat_PATH_END"}, {7, "plat_PATH_END"}}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        recorder->events.clear();
        recorder->step = 0;
        auto p = path({cpv(0, 0), cpv(100, 0)}, 50, r.cyclic);
        p->setRespawnFromStart(r.loop);
        run(p.get(), r.steps, r.dt);
        expectNear(p->currentPos(), r.pos);
        expectNear(p->currentVelocity(), r.v);
        EXPECT_EQ(events(), r.events);
    }
}

TEST_F(PathTest, DistanceTravelledFollowsTheWaypoints) {
    auto p = path({cpv(0, 0), cpv(30, 40), cpv(30, 100)}, 100, true);
    run(p.get(), 1, 0.7f);  // 50 to the first waypoint, 20 beyond it
    expectNear(p->currentPos(), cpv(30, 60));
    EXPECT_EQ(p->currentNdx(), 1);
    EXPECT_NEAR(p->distanceTravelled(), 70, 1e-4);
    run(p.get(), 1, 0.5f);  // 40 to the end, turns, 10 back
    expectNear(p->currentPos(), cpv(30, 90));
    EXPECT_FALSE(p->goingForward());
    EXPECT_NEAR(p->distanceTravelled(), 100, 1e-4);
}

TEST_F(PathTest, ParentAndListenersAreToldAboutTheEnds) {
    auto p = path({cpv(0, 0), cpv(10, 0)}, 10, true);
    CountingListener listener;
    p->addPathListener(&listener);
    p->addPathListener(&listener);
    EXPECT_EQ(p->pathListeners().size(), 1u);
    run(p.get(), 10, 0.5f);  // ends at 1.0, 2.0, 3.0, 4.0 and 5.0 s
    EXPECT_EQ(listener.ends, 3);
    EXPECT_EQ(listener.starts, 2);
    EXPECT_EQ(follower.ends, 5);
}

// A non-cyclic path resting at its forward end reaches it again every step: its owner hears of it
// every step, the end event fires once, and no start event follows.
TEST_F(PathTest, RestingAtTheForwardEndFiresNoStartEvent) {
    auto p = path({cpv(0, 0), cpv(10, 0)}, 10);
    CountingListener listener;
    p->addPathListener(&listener);
    run(p.get(), 6, 0.5f);
    EXPECT_EQ(events(), (Events{{2, "plat_PATH_END"}}));
    EXPECT_EQ(listener.ends, 1);
    EXPECT_EQ(listener.starts, 0);
    EXPECT_EQ(follower.ends, 5);
}

// Started backwards at its first waypoint, a plain path fires the start event once and stays.
TEST_F(PathTest, NegativeSpeedAtTheStartFiresOneStartEvent) {
    auto p = path({cpv(0, 0), cpv(10, 0)}, -10);
    run(p.get(), 4, 0.5f);
    EXPECT_EQ(events(), (Events{{1, "plat_PATH_START"}}));
    expectNear(p->currentPos(), cpv(0, 0));
}

TEST_F(PathTest, WaitsForItsEventThenRuns) {
    auto p = path({cpv(0, 0), cpv(100, 0)}, 10);
    p->waitForEvent("GO");
    run(p.get(), 3, 0.5f);
    expectNear(p->currentPos(), cpv(0, 0));
    EventSystem::fire("OTHER");
    run(p.get(), 1, 0.5f);
    expectNear(p->currentPos(), cpv(0, 0));
    EventSystem::fire("GO");
    run(p.get(), 2, 0.5f);
    expectNear(p->currentPos(), cpv(10, 0));
}

TEST_F(PathTest, TuningEventsOfTheConstruct) {
    struct Row {
        const char* event;
        const char* payload;
        float speed, acc, angularV, angularAcc;
        bool forward;
    };
    const Row rows[] = {
        {"saw_SET_SPEED", "30", 30, 0, 0, 0, true},
        {"saw_SET_SPEED", "-30", 30, 0, 0, 0, false},  // a negative speed turns the path round
        {"saw_SET_ACC", "-5.5", 10, -5.5f, 0, 0, true},
        {"saw_SET_ANGULAR_SPEED", "90", 10, 0, static_cast<float>(M_PI / 2), 0, true},
        {"saw_SET_ANGULAR_ACC", "180", 10, 0, 0, static_cast<float>(M_PI), true},
        {"saw_SET_SPEED", "fast", 0, 0, 0, 0, true},  // no number reads as 0
        {"saw_SET_SPEED", "nan", 10, 0, 0, 0, true},   // refused
        {"saw_SET_SPEED", "-inf", 10, 0, 0, 0, true},  // refused
        {"saw_SET_SPEEDY", "50", 10, 0, 0, 0, true},   // not a name of the path
    };
    auto saw = rogueConstruct(cpv(0, 0), "saw");
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.event) + " " + r.payload);
        auto p = path({cpv(0, 0), cpv(1000, 0)}, 10);
        p->afterInitWithEntity(saw.get());
        testing::internal::CaptureStderr();
        EventSystem::fire(r.event, nullptr, EventPayload(r.payload));
        testing::internal::GetCapturedStderr();
        EXPECT_FLOAT_EQ(p->speed(), r.speed);
        EXPECT_FLOAT_EQ(p->acceleration(), r.acc);
        EXPECT_FLOAT_EQ(p->angularV(), r.angularV);
        EXPECT_FLOAT_EQ(p->angularAcc(), r.angularAcc);
        EXPECT_EQ(p->goingForward(), r.forward);
        EventSystem::instance()->unregisterListener(p.get());
    }
    EXPECT_EQ(path({cpv(0, 0)}, 1)->setSpeedEvent(), "");
}

// "_SET_ANGULAR_SPEED" 90 turns at pi/2 a second from the next step; the angular acceleration is
// applied by nextPos before nextRot reads the angular speed.
TEST_F(PathTest, AngularSpeedAndAcceleration) {
    auto saw = rogueConstruct(cpv(0, 0), "saw");
    auto p = path({cpv(0, 0), cpv(1000, 0)}, 10);
    p->afterInitWithEntity(saw.get());
    run(p.get(), 2, 0.5f);
    EXPECT_EQ(p->currentAngle(), 0);
    EventSystem::fire("saw_SET_ANGULAR_SPEED", nullptr, EventPayload("90"));
    run(p.get(), 2, 0.5f);
    EXPECT_NEAR(p->currentAngle(), M_PI / 2, 1e-6);
    EventSystem::fire("saw_SET_ANGULAR_ACC", nullptr, EventPayload("-180"));
    run(p.get(), 1, 0.5f);  // w = pi/2 - pi/2 = 0
    EXPECT_NEAR(p->angularV(), 0, 1e-6);
    EXPECT_NEAR(p->currentAngle(), M_PI / 2, 1e-6);
}

// Under a constant negative acceleration the speed falls until it would go below zero; from then on
// the path turns whenever speed + acc * t is negative and shakes near where its speed ran out.
TEST_F(PathTest, NegativeAccelerationShakesInsteadOfSpeedingUpBackwards) {
    auto p = path({cpv(0, 0), cpv(1000, 0)}, 10);
    p->setAcceleration(-4);
    std::vector<float> speeds;
    std::vector<bool> forward;
    for (int i = 0; i < 8; ++i) {
        run(p.get(), 1, 1.0f);
        speeds.push_back(p->speed());
        forward.push_back(p->goingForward());
    }
    EXPECT_EQ(speeds, (std::vector<float>{6, 2, 2, 2, 2, 2, 2, 2}));
    EXPECT_EQ(forward, (std::vector<bool>{true, true, false, true, false, true, false, true}));
    expectNear(p->currentPos(), cpv(8, 0));
    EXPECT_NEAR(p->distanceTravelled(), 8, 1e-5);
    expectNear(p->currentVelocity(), cpv(2, 0));
}

// Beside the middle of the second segment of (0,0), (100,0), (100,100): the foot of the perpendicular.
TEST_F(PathTest, PlacingAtAPoint) {
    struct Row {
        cpVect q;
        bool cyclic;
        cpVect pos;
        int ndx;
        float distance;
        bool forward;
    };
    const Row rows[] = {
        {cpv(130, 50), false, cpv(100, 50), 1, 150, true},
        {cpv(60, -8), false, cpv(60, 0), 0, 60, true},
        {cpv(-50, -50), false, cpv(0, 0), 0, 0, true},
        {cpv(100, 170), false, cpv(100, 100), 2, 200, true},
        {cpv(100, 170), true, cpv(100, 100), 2, 200, false},  // a cyclic path placed at its end turns
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.q.x << "," << r.q.y << (r.cyclic ? " cyclic" : ""));
        auto p = path({cpv(0, 0), cpv(100, 0), cpv(100, 100)}, 20, r.cyclic);
        p->setAngularV(0.5f);
        p->setTimeOffsetTo(r.q);
        expectNear(p->currentPos(), r.pos);
        EXPECT_EQ(p->currentNdx(), r.ndx);
        EXPECT_NEAR(p->distanceTravelled(), r.distance, 1e-4);
        EXPECT_EQ(p->goingForward(), r.forward);
        EXPECT_EQ(p->speed(), 20);
    }
    // The angle the path has turned by its nearest waypoint: length 100 at 20 a second, 0.5 rad/s.
    auto p = path({cpv(0, 0), cpv(100, 0), cpv(100, 100)}, 20);
    p->setAngularV(0.5f);
    p->setTimeOffsetTo(cpv(130, 50));
    EXPECT_FLOAT_EQ(p->currentAngle(), 2.5f);
    expectNear(p->currentVelocity(), cpv(0, 20));
    // Then it moves on from there.
    run(p.get(), 1, 1.0f);
    expectNear(p->currentPos(), cpv(100, 70));
}

// Degenerate paths end every step with finite numbers.
TEST_F(PathTest, DegenerateInputsStayBoundedAndFinite) {
    struct Row {
        const char* name;
        std::vector<cpVect> points;
        float speed;
        bool cyclic, loop;
        float dt;
        cpVect pos;
    };
    const Row rows[] = {
        {"single waypoint, cyclic", {cpv(5, 5)}, 10, true, false, 0.5f, cpv(5, 5)},
        {"single waypoint, looping", {cpv(5, 5)}, 10, false, true, 0.5f, cpv(5, 5)},
        {"identical waypoints, cyclic", {cpv(5, 5), cpv(5, 5), cpv(5, 5)}, 10, true, false, 0.5f, cpv(5, 5)},
        {"identical waypoints, looping backwards", {cpv(5, 5), cpv(5, 5)}, -10, false, true, 0.5f, cpv(5, 5)},
        {"zero speed", {cpv(0, 0), cpv(10, 0)}, 0, true, false, 0.5f, cpv(0, 0)},
        {"zero step", {cpv(0, 0), cpv(10, 0)}, 10, true, false, 0.0f, cpv(0, 0)},
        {"zero speed and step", {cpv(0, 0), cpv(10, 0)}, 0, true, false, 0.0f, cpv(0, 0)},
        // Segments far too short for the step: bounded, the rest of the step is dropped.
        {"tiny segments, cyclic", {cpv(0, 0), cpv(1e-7, 0)}, 100, true, false, 0.5f, cpv(0, 0)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        recorder->events.clear();
        auto p = path(r.points, r.speed, r.cyclic);
        p->setRespawnFromStart(r.loop);
        testing::internal::CaptureStderr();
        run(p.get(), 5, r.dt);
        testing::internal::GetCapturedStderr();
        expectNear(p->currentPos(), r.pos, 1e-6);
        EXPECT_TRUE(std::isfinite(p->currentVelocity().x) && std::isfinite(p->currentVelocity().y));
        EXPECT_TRUE(std::isfinite(p->distanceTravelled()));
        EXPECT_TRUE(std::isfinite(p->currentAngle()));
        // At most one end and one start, but for the path that turns at every waypoint it may pass.
        EXPECT_LE(recorder->events.size(), std::string(r.name).rfind("tiny", 0) == 0 ? 5u * MovePath::kMaxWaypointsPerStep + 5 : 2u);
    }
    // An empty list of waypoints becomes one at the origin.
    testing::internal::CaptureStderr();
    auto empty = path({}, 10, true);
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");
    run(empty.get(), 2, 0.5f);
    expectNear(empty->currentPos(), cpvzero);
    // Placing a path of one waypoint, or one without speed, gives finite values.
    auto one = path({cpv(3, 4)}, 10);
    one->setTimeOffsetTo(cpv(50, 50));
    expectNear(one->currentPos(), cpv(3, 4));
    auto still = path({cpv(0, 0), cpv(100, 0)}, 0);
    still->setAngularV(1);
    still->setTimeOffsetTo(cpv(100, 0));
    EXPECT_EQ(still->currentAngle(), 0);
}

TEST_F(PathTest, ResetGoesBackToTheStartKeepingTheSpeeds) {
    auto p = path({cpv(0, 0), cpv(10, 0)}, 10, true);
    p->setAngularV(1);
    p->setAcceleration(2);
    run(p.get(), 3, 0.5f);
    p->reset();
    expectNear(p->currentPos(), cpv(0, 0));
    expectNear(p->currentVelocity(), cpvzero);
    EXPECT_TRUE(p->goingForward());
    EXPECT_EQ(p->currentAngle(), 0);
    EXPECT_EQ(p->distanceTravelled(), 0);
    EXPECT_FALSE(p->endFired());
    EXPECT_EQ(p->angularV(), 1);
    EXPECT_EQ(p->acceleration(), 2);
    EXPECT_GT(p->speed(), 10);
}

TEST_F(PathTest, SetOffsetMovesTheWaypointsInPlace) {
    auto p = path({cpv(0, 0), cpv(10, 0)}, 10);
    auto first = p->wayPoints()[0];
    p->setOffset(cpv(5, 5), cpv(0, 1));
    EXPECT_EQ(first->v().x, 5);
    expectNear(p->currentPos(), cpv(5, 5));
    EXPECT_NEAR(p->currentAngle(), M_PI / 2, 1e-6);
    expectNear(p->positionFromWaypoint(0, 0.5f), cpv(10, 5));
    expectNear(p->positionFromWaypoint(1, 0.5f), cpv(15, 5));
}

}  // namespace
