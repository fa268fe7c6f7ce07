/*
 * Tests a repeating event that starts when its start event is fired on the event bus. It then
 * fires each of its event names after a first delay and again every wait time, stops on its finish
 * event, and resumes with the time that was left. A Clock listener registered for TICK and TOCK
 * records each arrival with a simulated time. run() advances that time in 0.1 s steps alongside
 * the event's own tick, so tickTimes() can compare when TICK arrived. SetUp initializes the event
 * system before registering the listener, and TearDown tears it down after each test. Malformed
 * records and the skeleton-event bridge are covered too.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/EventSystem.h"
#include "core/RepeatingEvent.h"
#include "core/SpineEventBridge.h"

namespace {

// Records every event with the simulation time at which it arrived.
class Clock : public Ref, public EventListener {
public:
    // Stores the clock's current time, so the time must be advanced before the tick that fires;
    // run() does it in that order.
    void notifyEvent(const std::string& name, Ref* triggerer, const EventPayload& event) override {
        fired.push_back({name, time, event.text(), triggerer});
    }
    struct Fired {
        std::string name;
        double time;
        std::string payload;
        Ref* triggerer;
    };
    std::vector<Fired> fired;
    double time = 0;
};

class RepeatingEventTest : public ::testing::Test {
protected:
    void SetUp() override {
        EventSystem::initializeEventSystem();
        clock = makeRef<Clock>();
        EventSystem::instance()->registerListener(clock, "TICK");
        EventSystem::instance()->registerListener(clock, "TOCK");
    }
    void TearDown() override { EventSystem::teardown(); }

    // Always lists TICK then TOCK as event names, with "payload" as data. A null argument leaves
    // that key out of the record; the bad-record test uses this for a missing start event.
    static PlistValue record(const char* start, const char* finish, const char* wait, const char* delay) {
        PlistValue r = PlistValue::dict();
        if (start) r.set("startOnEvent", start);
        if (finish) r.set("finishOnEvent", finish);
        r.set("eventData", "payload");
        PlistValue names = PlistValue::array();
        names.push("TICK");
        names.push("TOCK");
        r.set("eventNames", names);
        if (wait) r.set("waitTime", wait);
        if (delay) r.set("delay", delay);
        return r;
    }
    // Runs the repeating event for `seconds` in steps of 0.1 s.
    void run(RepeatingEvent* r, double seconds) {
        // lround keeps a result like 24.999… from truncating to 24, so 2.5 s gives 25 steps.
        int steps = static_cast<int>(std::lround(seconds / 0.1));
        for (int i = 0; i < steps; ++i) {
            clock->time += 0.1;
            r->tick(0.1f);
        }
    }
    std::vector<double> tickTimes() const {
        std::vector<double> t;
        for (auto& f : clock->fired)
            if (f.name == "TICK") t.push_back(std::round(f.time * 10) / 10);
        return t;
    }
    RefPtr<Clock> clock;
};

TEST_F(RepeatingEventTest, FiresAfterDelayThenEveryWaitTimeAndResumesWhereItStopped) {
    auto r = RepeatingEvent::initWithCustomData(record("GO", "STOP", "1", "2"));
    run(r, 1);  // not started: nothing
    EXPECT_TRUE(clock->fired.empty());
    // Reset so the tick times below are measured from the start event.
    clock->time = 0;
    EventSystem::fire("GO");
    run(r, 2.5);
    EventSystem::fire("STOP");
    // A delay of 2 puts the first TICK at 2.0. The next would be at 3.0, past the 2.5 s run, so
    // stopping leaves 0.5 s.
    EXPECT_EQ(tickTimes(), (std::vector<double>{2.0}));
    run(r, 3);  // stopped: nothing
    EventSystem::fire("STOP");  // a finish while stopped is ignored
    // Cleared so tickTimes() and fired[0] below only hold what comes after the restart.
    clock->fired.clear();
    EventSystem::fire("GO");
    double startedAt = clock->time;
    run(r, 1.6);
    // 0.5 s were left when it stopped; then every second.
    ASSERT_EQ(tickTimes().size(), 2u);
    EXPECT_NEAR(tickTimes()[0] - startedAt, 0.5, 1e-6);
    EXPECT_NEAR(tickTimes()[1] - startedAt, 1.5, 1e-6);
    // Both names fire in order, with the repeating event as triggerer and its data as payload.
    ASSERT_GE(clock->fired.size(), 2u);
    EXPECT_EQ(clock->fired[0].name, "TICK");
    EXPECT_EQ(clock->fired[1].name, "TOCK");
    EXPECT_EQ(clock->fired[0].payload, "payload");
    EXPECT_EQ(clock->fired[0].triggerer, r.get());
}

TEST_F(RepeatingEventTest, StartWhileRunningDoesNotResetTheTimer) {
    // Delay 1, wait 1. The second GO at 0.5 s leaves the timer alone, so TICK arrives at 1.0
    // within the 1.1 s run; a reset would push it to 1.5.
    auto r = RepeatingEvent::initWithCustomData(record("GO", nullptr, "1", "1"));
    EventSystem::fire("GO");
    run(r, 0.5);
    EventSystem::fire("GO");
    run(r, 0.6);
    EXPECT_EQ(tickTimes(), (std::vector<double>{1.0}));
}

TEST_F(RepeatingEventTest, ZeroWaitFiresEveryStepAndSameStartAndFinishToggles) {
    // With wait 0 each 0.1 s step fires, so 0.5 s gives 5 TICKs. Using FLIP for both start and
    // finish makes each fire switch the state.
    auto r = RepeatingEvent::initWithCustomData(record("FLIP", "FLIP", "0", nullptr));
    EventSystem::fire("FLIP");
    EXPECT_TRUE(r->enabled());
    run(r, 0.5);
    EXPECT_EQ(tickTimes().size(), 5u);
    EventSystem::fire("FLIP");
    EXPECT_FALSE(r->enabled());
    run(r, 0.5);
    EXPECT_EQ(tickTimes().size(), 5u);
    EXPECT_FALSE(r->isFinished());
    EXPECT_FALSE(r->tickInPausedMode());
}

TEST_F(RepeatingEventTest, BadRecordsGiveAnEventThatFiresNothingOrNeverStarts) {
    // No start event: never starts.
    auto noStart = RepeatingEvent::initWithCustomData(record(nullptr, "STOP", "0", nullptr));
    EventSystem::fire("");
    run(noStart, 0.3);
    EXPECT_TRUE(clock->fired.empty());
    // Wrong types and unusable numbers.
    PlistValue bad = PlistValue::dict();
    bad.set("startOnEvent", "GO");
    bad.set("eventNames", "TICK");
    // Wrong kinds on purpose: a string for eventNames, "nan" for waitTime and an array for delay.
    // Per the checks below, they give a wait of 0 and no names.
    bad.set("waitTime", "nan");
    bad.set("delay", PlistValue::array());
    auto r = RepeatingEvent::initWithCustomData(bad);
    EXPECT_EQ(r->waitTime(), 0.0f);
    EXPECT_TRUE(r->triggeredEvents().empty());
    EventSystem::fire("GO");
    run(r, 0.3);
    EXPECT_TRUE(clock->fired.empty());
    auto notADict = RepeatingEvent::initWithCustomData(PlistValue("text"));
    EXPECT_TRUE(notADict->startOnEvent().empty());
}

TEST_F(RepeatingEventTest, SkeletonEventsReachTheBus) {
    // The event shows up on the bus after both calls, with the bridge as triggerer and no payload.
    SpineEventCallback2::eventCallback(3, "TICK");
    SpineEventBridge::reactToEvent(nullptr);
    ASSERT_EQ(clock->fired.size(), 1u);
    EXPECT_EQ(clock->fired[0].triggerer, SpineEventBridge::bridge());
    EXPECT_TRUE(clock->fired[0].payload.empty());
    // Supplies only setEventCallback, which is all listenToEventsOf needs to install its callback;
    // the test then calls it by hand.
    struct FakeNode {
        void (*callback)(int, const char*) = nullptr;
        void setEventCallback(void (*cb)(int, const char*)) { callback = cb; }
    } node;
    SpineEventCallback2::listenToEventsOf(&node);
    node.callback(0, "TOCK");
    EXPECT_EQ(clock->fired.back().name, "TOCK");
}

}  // namespace
