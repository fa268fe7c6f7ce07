// Trigger areas: the enter and leave lists, repeatability, the trigger-body filter, pausing, the wait
// for the creature to stand on something, the double trigger in both orders, and a creature passing
// through a trigger in a small world.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/EventSystem.h"
#include "physics/AreaTestSupport.h"
#include "physics/TriggerArea.h"

namespace {

using namespace areatest;

// Writes every event of the bus as "name" or "name:data".
class Recorder : public Ref, public EventListener {
public:
    // Each event is stored as its name, with ":" and the text appended when the payload is text,
    // and its triggerer goes in a parallel list.
    void notifyEvent(const std::string& name, Ref* triggerer, const EventPayload& event) override {
        events.push_back(event.isText() ? name + ":" + event.text() : name);
        triggerers.push_back(triggerer);
    }
    // Moves the recorded names out and clears the list so the next take() starts empty. triggerers
    // is never cleared, so its back() is the latest triggerer of the whole test.
    std::vector<std::string> take() {
        auto out = std::move(events);
        events.clear();
        return out;
    }
    std::vector<std::string> events;
    std::vector<Ref*> triggerers;
};

using Names = std::vector<std::string>;

class TriggerTest : public testsupport::WorldFixture {
protected:
    // Every test gets a recorder that hears every event on the bus, and a creature spawned at
    // (500, 500).
    void SetUp() override {
        WorldFixture::SetUp();
        recorder = makeRef<Recorder>();
        EventSystem::instance()->addListenerForAllEvents(recorder.get());
        zent = makeRef<TestZent>(cpv(500, 500));
        world->spawnPhysConstruct(zent.get());
    }
    // Builds an unspawned trigger over a 40 by 40 box centred on the origin, with IN_1 and IN_2 as
    // the enter list and OUT as the leave list.
    RefPtr<TriggerArea> trigger(bool repeatable, bool reactToZent = true, Names reactTo = {}, std::string pauseOn = {},
                                std::string unpauseOn = {}) {
        cpBody* body = bodyAt(cpvzero, 0);
        return makeRef<TriggerArea>(body, std::vector<cpShape*>{boxShape(body, cpv(-20, -20), cpv(20, 20))}, repeatable,
                                    Names{"IN_1", "IN_2"}, Names{"OUT"}, reactToZent, reactTo, pauseOn, unpauseOn);
    }
    void enter(TriggerArea* t, cpShape* s) {
        // Passes the area's first shape as its own shape, or null when it has none. Every entry is
        // expected to return false.
        cpShape* own = t->shapes().empty() ? nullptr : t->shapes()[0];
        EXPECT_FALSE(t->handleCollisionWith(s, own, cpvzero, cpv(0, 1), 1));
    }
    void leave(TriggerArea* t, cpShape* s) { t->handleCollisionEndWith(s); }

    RefPtr<Recorder> recorder;
    RefPtr<TestZent> zent;
};

TEST_F(TriggerTest, FiresItsListsOnceOrEveryTime) {
    // Three enter and leave rounds: a repeatable trigger fires all three names each round, and a
    // non-repeatable one fires only in the first round.
    for (bool repeatable : {false, true}) {
        SCOPED_TRACE(repeatable);
        auto t = trigger(repeatable);
        t->setEventData("door");
        for (int round = 0; round < 3; ++round) {
            enter(t.get(), zent->shape());
            leave(t.get(), zent->shape());
            if (round == 0 || repeatable)
                EXPECT_EQ(recorder->take(), (Names{"IN_1:door", "IN_2:door", "OUT:door"}));
            else
                EXPECT_TRUE(recorder->take().empty());
        }
        // The trigger is the triggerer of its own events, and both fired flags stay set after
        // firing.
        EXPECT_EQ(recorder->triggerers.back(), t.get());
        EXPECT_TRUE(t->enterFired());
        EXPECT_TRUE(t->exitFired());
    }
    // Without event data the events carry nothing.
    auto plain = trigger(false);
    enter(plain.get(), zent->shape());
    EXPECT_EQ(recorder->take(), (Names{"IN_1", "IN_2"}));
}

TEST_F(TriggerTest, ReactsToTheCreaturesBodyAndToTheNamedTriggerBodies) {
    auto a = makeRef<Part>(101, cpvzero), b = makeRef<Part>(101, cpvzero), enemy = makeRef<Part>(800, cpvzero),
         segment = makeRef<Part>(810, cpvzero);
    a->setUniqueName("box_a");
    b->setUniqueName("box_b");
    struct Case {
        Names reactTo;
        Part* part;
        bool fires;
    };
    // Type 101 parts fire when no names are given; with {"box_b"} only the part named box_b fires;
    // types 800 and 810 never fire.
    const Case cases[] = {
        {{}, a.get(), true},        {{}, b.get(), true},           {{"box_b"}, a.get(), false},
        {{"box_b"}, b.get(), true}, {{}, enemy.get(), false},      {{}, segment.get(), false},
    };
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(row++);
        auto t = trigger(true, true, c.reactTo);
        enter(t.get(), c.part->shape());
        leave(t.get(), c.part->shape());
        EXPECT_EQ(recorder->take(), c.fires ? (Names{"IN_1", "IN_2", "OUT"}) : Names{});
    }
    // Not reacting to the creature: the shapes only meet the trigger bodies' layer.
    auto onlyTriggers = trigger(false, false);
    // Expected values when the trigger does not react to the creature: layers 128, group 902,
    // collision type 51, no gravity.
    EXPECT_EQ(PhysicsShape::layers(onlyTriggers->shapes()[0]), 128u);
    EXPECT_EQ(PhysicsShape::group(onlyTriggers->shapes()[0]), 902u);
    EXPECT_FALSE(onlyTriggers->affectedByGravity());
    EXPECT_EQ(onlyTriggers->collisionType(), 51u);
}

TEST_F(TriggerTest, APausedTriggerLosesWhatHappensMeanwhile) {
    auto t = trigger(false, true, {}, "STOP", "GO");
    EventSystem::fire("STOP");
    // Discards the STOP event itself, so only events caused by the trigger are checked afterwards.
    recorder->take();
    EXPECT_TRUE(t->paused());
    enter(t.get(), zent->shape());
    leave(t.get(), zent->shape());
    // While paused, entering and leaving record nothing and leave enterFired false.
    EXPECT_TRUE(recorder->take().empty());
    EXPECT_FALSE(t->enterFired());
    EventSystem::fire("GO");
    EXPECT_EQ(recorder->take(), Names{"GO"});
    // Nothing replayed on unpausing; the non-repeatable lists can still fire once.
    enter(t.get(), zent->shape());
    // Entering twice after unpausing fires the enter list once, because the trigger is not
    // repeatable.
    enter(t.get(), zent->shape());
    EXPECT_EQ(recorder->take(), (Names{"IN_1", "IN_2"}));
}

TEST_F(TriggerTest, WaitsForTheCreatureToStandOnSomething) {
    auto t = trigger(false);
    t->setOnlyIfZentWalks(true);
    // Spawned so that world ticks reach this trigger, which is how the wait is resolved later.
    world->spawnPhysConstruct(t.get());
    enter(t.get(), zent->shape());
    EXPECT_TRUE(recorder->take().empty());
    EXPECT_TRUE(t->waitForWalkStarted());
    // Leaving fires the leave list and keeps the wait.
    leave(t.get(), zent->shape());
    // Leaving fires the leave list even though the enter list is still held back.
    EXPECT_EQ(recorder->take(), Names{"OUT"});
    world->tick(kDt, false);
    EXPECT_TRUE(recorder->take().empty());
    // Once the creature has one connected tentacle, the next tick fires the held-back enter list
    // and ends the wait.
    zent->setConnectedTentacles(1);
    world->tick(kDt, false);
    EXPECT_EQ(recorder->take(), (Names{"IN_1", "IN_2"}));
    EXPECT_FALSE(t->waitForWalkStarted());
    // A creature that already stands fires at once.
    auto standing = trigger(false);
    standing->setOnlyIfZentWalks(true);
    enter(standing.get(), zent->shape());
    EXPECT_EQ(recorder->take(), (Names{"IN_1", "IN_2"}));
}

TEST_F(TriggerTest, DoubleTriggerFiresOnceAfterEntryAndRequiredEventInEitherOrder) {
    PlistValue data = PlistValue::dict();
    data.set("shootEvent", PlistValue("BOTH"));
    data.set("requiredEvent", PlistValue("KEY"));
    for (bool eventFirst : {true, false}) {
        SCOPED_TRACE(eventFirst);
        cpBody* body = bodyAt(cpvzero, 0);
        auto d = makeRef<DoubleTriggerArea>(body, std::vector<cpShape*>{boxShape(body, cpv(-5, -5), cpv(5, 5))}, data);
        auto part = makeRef<Part>(810, cpvzero);
        // A type 810 part entering does not count as the creature's entry.
        enter(d.get(), part->shape());  // not the creature
        if (eventFirst) EventSystem::fire("KEY");
        enter(d.get(), zent->shape());
        if (!eventFirst) EventSystem::fire("KEY");
        // A second KEY and a second entry after firing must not fire BOTH again.
        EventSystem::fire("KEY");
        enter(d.get(), zent->shape());
        leave(d.get(), zent->shape());
        Names got = recorder->take();
        EXPECT_EQ(std::count(got.begin(), got.end(), "BOTH"), 1);
        EXPECT_TRUE(d->eventFired());
        // Removes the area from the bus before it goes out of scope, so KEY fired in the next
        // round cannot reach it.
        EventSystem::unlisten(d.get());
    }
    // Data without the names (or with other types) never fires.
    PlistValue bad = PlistValue::dict();
    // shootEvent is an integer and requiredEvent is missing. The area also has no shapes, so enter
    // passes a null own shape.
    bad.set("shootEvent", PlistValue(3));
    cpBody* body = bodyAt(cpvzero, 0);
    auto d = makeRef<DoubleTriggerArea>(body, std::vector<cpShape*>{}, bad);
    enter(d.get(), zent->shape());
    d->shootEventIfReady();
    EXPECT_FALSE(d->eventFired());
    EXPECT_EQ(recorder->take(), Names{});
}

TEST_F(TriggerTest, ACreaturePassingThroughFiresAtEachCrossing) {
    auto t = trigger(true);
    world->spawnPhysConstruct(t.get());
    // The creature floats (no gravity) and is sent across the trigger and back.
    auto still = makeRef<DefaultGracvityController>();
    still->setGravityConstant(0);
    zent->setGravityController(still.get());
    cpBodySetPosition(zent->body(), cpv(-100, 0));
    std::vector<std::pair<int, std::string>> timeline;
    for (int i = 0; i < 240; ++i) {
        // The creature moves right at 200 for 120 ticks, then left at 200, so it crosses the box
        // once each way.
        cpBodySetVelocity(zent->body(), cpv(i < 120 ? 200 : -200, 0));
        world->tick(kDt, false);
        for (auto& e : recorder->take()) timeline.emplace_back(i, e);
    }
    // Each crossing records IN_1, IN_2 and OUT, giving six events in all.
    ASSERT_EQ(timeline.size(), 6u);
    EXPECT_EQ(timeline[0].second, "IN_1");
    EXPECT_EQ(timeline[2].second, "OUT");
    EXPECT_EQ(timeline[3].second, "IN_1");
    EXPECT_EQ(timeline[5].second, "OUT");
    // Entered when the body (radius 12) reached the trigger's edge at x -20.
    EXPECT_NEAR(-100 + 200 * kDt * (timeline[0].first + 1), -32, 200 * kDt);
    // The first exit comes before the reversal at tick 120, and the second entry comes after it.
    EXPECT_LT(timeline[2].first, 120);
    EXPECT_GT(timeline[3].first, 120);
}

}  // namespace
