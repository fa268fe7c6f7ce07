/*
 * Exercises the event bus end to end, with each Recorder appending "tag:event" to one shared log
 * so that a whole delivery sequence can be checked in a single comparison. The bus delivers to the
 * listeners of a name in registration order and then to its all-events listeners. It passes the
 * triggerer and payload through, runs nested events depth first and handles listeners added or
 * removed during delivery. The tests also cover the bus's counted ownership of listeners through
 * teardown, the static helpers that do nothing when no bus exists, and the classification of
 * system event names. The event memory is checked to keep events across restarts of one level and
 * to be emptied for another. Each fixture test gets a fresh bus in SetUp and tears it down in
 * TearDown.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/EventMemory.h"
#include "core/EventSystem.h"

namespace {

// A counted listener that records "<tag>:<event>" into a shared log and can run an action.
class Recorder : public Ref, public EventListener {
public:
    // The log is borrowed, not owned; the fixture passes its own vector, which is still alive when
    // TearDown makes the bus release the recorders it holds.
    Recorder(std::string tag, std::vector<std::string>* log) : tag_(std::move(tag)), log_(log) {}
    // Reports its own destruction through the optional flag and hook, so a test can observe
    // exactly when the last counted reference is dropped; the hook receives a pointer to an object
    // that is already in its destructor.
    ~Recorder() override {
        if (destroyed_) *destroyed_ = true;
        if (onDestroy) onDestroy(this);
    }
    // Logs first, then records the triggerer and payload, then runs the action, so any event the
    // action fires is logged after this listener's own entry.
    void notifyEvent(const std::string& name, Ref* triggerer, const EventPayload& event) override {
        log_->push_back(tag_ + ":" + name);
        lastTriggerer = triggerer;
        lastPayload = event;
        if (action) action(name);
    }
    // Test hook run on each notification after logging; tests use it to fire, unregister or tear
    // down from inside a delivery, and one test clears it from inside itself so that it runs only
    // once.
    std::function<void(const std::string&)> action;
    Ref* lastTriggerer = nullptr;
    EventPayload lastPayload;
    // Left null when no test watches for destruction.
    bool* destroyed_ = nullptr;
    std::function<void(Recorder*)> onDestroy;

private:
    std::string tag_;
    std::vector<std::string>* log_;
};

// Every test starts on a fresh bus and ends with teardown, so listeners from one test never
// receive another test's events.
class EventSystemTest : public ::testing::Test {
protected:
    void SetUp() override { EventSystem::initializeEventSystem(); }
    void TearDown() override { EventSystem::teardown(); }
    RefPtr<Recorder> make(const std::string& tag) { return makeRef<Recorder>(tag, &log); }
    EventSystem* bus() { return EventSystem::instance(); }
    std::vector<std::string> log;
};

using Log = std::vector<std::string>;

// b is registered for GO before a, so it is notified first, and registering b again does not move
// it. The all-events listener comes after the named ones and is also told of NOBODY, which has no
// named listener.
TEST_F(EventSystemTest, DeliversInRegistrationOrderThenAllEventsListeners) {
    auto a = make("a"), b = make("b"), c = make("c"), all = make("all");
    bus()->addListenerForAllEvents(all);
    bus()->registerListener(b, "GO");
    bus()->registerListener(a, "GO");
    bus()->registerListener(c, "OTHER");
    bus()->registerListener(b, "GO");  // second registration keeps the first place
    bus()->fireEvent("GO");
    bus()->fireEvent("NOBODY");
    EXPECT_EQ(log, (Log{"b:GO", "a:GO", "all:GO", "all:NOBODY"}));
}

// Membership by name and membership in all-events are separate: after joining twice, one X reaches
// a twice (by name and as an all-events listener), not three times.
TEST_F(EventSystemTest, ListenerOfTwoNamesAndOfAllEvents) {
    auto a = make("a");
    bus()->registerListener(a, "X");
    bus()->registerListener(a, "Y");
    bus()->fireEvent("X");
    bus()->fireEvent("Y");
    bus()->addListenerForAllEvents(a);
    bus()->addListenerForAllEvents(a);  // joins once
    bus()->fireEvent("X");
    EXPECT_EQ(log, (Log{"a:X", "a:Y", "a:X", "a:X"}));
    // Unregistering leaves the all-events membership.
    bus()->unregisterListener(a);
    log.clear();
    bus()->fireEvent("X");
    EXPECT_EQ(log, (Log{"a:X"}));
    EXPECT_TRUE(bus()->isListenerForAllEvents(a));
}

// The triggerer arrives as a raw pointer, and the payload may be text, an object or nothing;
// firing with the defaults resets both, to null and to an empty payload.
TEST_F(EventSystemTest, TriggererAndPayloadArePassedThrough) {
    auto a = make("a");
    auto trig = make("t");
    bus()->registerListener(a, "E");
    bus()->fireEvent("E", trig, "data text");
    EXPECT_EQ(a->lastTriggerer, trig.get());
    ASSERT_TRUE(a->lastPayload.isText());
    EXPECT_EQ(a->lastPayload.text(), "data text");
    // The object payload is built from a plain Ref* and read back with objectAs<Recorder>, so the
    // comparison checks identity with trig.
    bus()->fireEvent("E", nullptr, EventPayload(static_cast<Ref*>(trig.get())));
    EXPECT_EQ(a->lastPayload.objectAs<Recorder>(), trig.get());
    bus()->fireEvent("E");
    EXPECT_TRUE(a->lastPayload.isNone());
    EXPECT_EQ(a->lastTriggerer, nullptr);
}

// a's action fires INNER while OUTER is still being delivered, so INNER's whole delivery (b, then
// all) finishes before OUTER goes on to b and all.
TEST_F(EventSystemTest, NestedEventIsDeliveredDepthFirst) {
    auto a = make("a"), b = make("b"), all = make("all");
    bus()->addListenerForAllEvents(all);
    bus()->registerListener(a, "OUTER");
    bus()->registerListener(b, "OUTER");
    bus()->registerListener(b, "INNER");
    a->action = [&](const std::string&) { bus()->fireEvent("INNER"); };
    bus()->fireEvent("OUTER");
    EXPECT_EQ(log, (Log{"a:OUTER", "b:INNER", "all:INNER", "b:OUTER", "all:OUTER"}));
}

TEST_F(EventSystemTest, ChangesDuringDeliveryTakeEffectForTheNextDelivery) {
    auto a = make("a"), b = make("b"), c = make("c"), late = make("late");
    bus()->registerListener(a, "E");
    bus()->registerListener(b, "E");
    bus()->registerListener(c, "E");
    // a removes b (later in the list), adds a new listener for the same name and joins all-events.
    a->action = [&](const std::string&) {
        bus()->unregisterListener(b);
        bus()->registerListener(late, "E");
        bus()->addListenerForAllEvents(late);
        a->action = nullptr;
    };
    // Within this delivery the removal of b already counts, since b is skipped, but late's new
    // memberships do not.
    bus()->fireEvent("E");
    EXPECT_EQ(log, (Log{"a:E", "c:E"}));
    log.clear();
    bus()->fireEvent("E");
    // On the next delivery late is notified twice, once by name and once as an all-events
    // listener, after the listeners that were already there.
    EXPECT_EQ(log, (Log{"a:E", "c:E", "late:E", "late:E"}));
}

TEST_F(EventSystemTest, ListenerMayUnregisterItselfAndBeReleasedDuringItsNotification) {
    bool destroyed = false;
    auto a = make("a");
    a->destroyed_ = &destroyed;
    Recorder* raw = a.get();
    bus()->registerListener(a, "E");
    a.reset();  // only the bus holds it now
    raw->action = [&](const std::string&) { bus()->unregisterListener(raw); };
    // The bus holds the only reference, so the recorder's unregistering of itself inside its own
    // notification is what releases it; the expectations only check that it is gone once fireEvent
    // returns and that it was logged once.
    bus()->fireEvent("E");
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(log, (Log{"a:E"}));
}

TEST_F(EventSystemTest, TeardownDuringDeliveryStopsTheDeliveryAndReleasesListeners) {
    bool destroyed = false;
    auto a = make("a"), b = make("b");
    b->destroyed_ = &destroyed;
    bus()->registerListener(a, "E");
    bus()->registerListener(b, "E");
    b.reset();
    // Teardown from inside a's notification ends the delivery, so b is never told, and because the
    // bus held the only reference to b, b is destroyed.
    a->action = [&](const std::string&) { EventSystem::teardown(); };
    bus()->fireEvent("E");
    EXPECT_EQ(log, (Log{"a:E"}));
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(EventSystem::instance(), nullptr);
}

TEST_F(EventSystemTest, BusHoldsCountedListenersUntilTeardown) {
    bool destroyed = false;
    auto a = make("a");
    a->destroyed_ = &destroyed;
    // Each registration keeps a counted reference, so the recorder outlives the test's own
    // reference and dies only when teardown releases the bus's references.
    bus()->registerListener(a, "E");
    bus()->registerListener(a, "F");
    a.reset();
    EXPECT_FALSE(destroyed);
    EventSystem::teardown();
    EXPECT_TRUE(destroyed);
}

// A listener kept alive only by a bus that goes away (the current bus at program exit) may
// unregister itself from its destructor.
TEST_F(EventSystemTest, ListenerReleasedByADyingBusMayUnregisterItself) {
    bool destroyed = false;
    RefPtr<EventSystem> own = makeRef<EventSystem>();
    EventSystem* raw = own.get();
    auto a = make("a"), b = make("b");
    a->destroyed_ = &destroyed;
    // a sits both under E and in the all-events list, while b stays under F, so a's destructor
    // calls back into a bus that is in the middle of releasing what it holds.
    a->onDestroy = [raw](Recorder* self) { raw->unregisterListener(self); };
    raw->registerListener(a, "E");
    raw->registerListener(b, "F");
    raw->addListenerForAllEvents(a);
    a.reset();
    // Dropping the only reference to the bus is what releases a and runs its hook.
    own.reset();
    EXPECT_TRUE(destroyed);
}

// With no bus, the static helpers listen, fire and unlisten do nothing, and a bus created later
// does not inherit the registration attempted earlier.
TEST_F(EventSystemTest, NoBusMeansNothingHappens) {
    auto a = make("a");
    EventSystem::teardown();
    EventSystem::listen(a, "E");
    EventSystem::fire("E");
    EventSystem::unlisten(a);
    EXPECT_TRUE(log.empty());
    EventSystem::initializeEventSystem();
    EventSystem::fire("E");
    EXPECT_TRUE(log.empty());  // registrations made without a bus are not kept
}

TEST_F(EventSystemTest, NewBusForgetsThePreviousLevelsListeners) {
    auto a = make("a");
    EventSystem::listen(a, "E");
    // Initializing again while a bus exists replaces it with one that has no listeners.
    EventSystem::initializeEventSystem();
    EventSystem::fire("E");
    EXPECT_TRUE(log.empty());
}

// An empty name is dropped both when registering and when firing, so even the all-events listener
// is told nothing.
TEST_F(EventSystemTest, EmptyNamesAreIgnored) {
    auto a = make("a");
    bus()->addListenerForAllEvents(a);
    bus()->registerListener(a, "");
    bus()->fireEvent("");
    EXPECT_TRUE(log.empty());
}

TEST(EventSystemClassification, SystemEvents) {
    struct Case {
        const char* name;
        bool expected;
    };
    // Cases show the rule: fixed upper-case names, anything starting with RUN_, or a non-empty
    // unique name of lower-case letters, digits and underscores followed by a known upper-case
    // suffix; a capital or a letter X in the unique name, or the wrong case of a fixed name,
    // fails.
    const Case cases[] = {
        {"LEVEL_STARTED", true},
        {"UNPAUSE_TIMER", true},
        {"CAM_MAX_SPEED", true},
        {"RUN_", true},
        {"RUN_1", true},
        {"saw_3_SET_SPEED", true},
        {"saw_3_PATH_END_extra", true},  // the suffix need not end the name
        {"door_HIDE_ANIM", true},
        {"Saw_3_SET_SPEED", false},  // capital in the unique name
        {"saw_X_SET_SPEED", false},
        {"_SET_SPEED", false},  // empty unique name
        {"level_started", false},
        {"SHOW_TEXT", false},
        {"LEVEL_STARTED_", false},
        {"", false},
        {"XRUN_1", false},
    };
    for (const auto& c : cases) EXPECT_EQ(EventSystem::isSystemEvent(c.name), c.expected) << c.name;
    // The two-argument form tests one suffix; it may occur more than once, and an empty suffix
    // never matches.
    EXPECT_TRUE(EventSystem::systemEvent("a_b_ENDED_ENDED", "_ENDED"));
    EXPECT_FALSE(EventSystem::systemEvent("a_ENDED", ""));
}

// The memory keeps events across restarts of one level and is emptied for another.
TEST(EventMemoryTest, RemembersAcrossRestartsAndForgetsForAnotherLevel) {
    EventMemory::initializeStatics();
    // Simulates a level start: a fresh bus, one event fired before the memory joins, which must
    // not be recorded, and then the memory is attached for the named level.
    auto level = [](const std::string& name) {
        EventSystem::teardown();
        EventSystem::initializeEventSystem();
        EventSystem::fire("BEFORE_MEMORY_JOINED");
        EventMemory::initializeLevel(name);
    };
    level("boss_1");
    EventSystem::fire("RUN_1");
    EventSystem::fire("RUN_1");
    // seen is a reference to the memory's live set, so every later expectation reads its current
    // state.
    auto& seen = EventMemory::instance()->allEventsOfCurrentLevelSoFar();
    // RUN_1 was fired twice but is stored once, and the event fired before the memory joined is
    // absent.
    EXPECT_EQ(seen, (std::set<std::string>{"RUN_1"}));
    level("boss_1");  // restart
    EventSystem::fire("LEVEL_STARTED");
    EXPECT_EQ(seen, (std::set<std::string>{"RUN_1", "LEVEL_STARTED"}));
    EXPECT_EQ(EventMemory::instance()->currentLevel(), "boss_1");
    // A different level empties the set instead of adding to it.
    level("other");
    EXPECT_TRUE(seen.empty());
    EventSystem::fire("X");
    EXPECT_TRUE(EventMemory::instance()->hasEvent("X"));
    EventSystem::teardown();
    // With no bus nothing reaches the memory, so Y is never recorded.
    EventSystem::fire("Y");  // no bus: not recorded
    EXPECT_FALSE(EventMemory::instance()->hasEvent("Y"));
    EventMemory::clearMemory();
    EXPECT_TRUE(seen.empty());
}

}  // namespace
