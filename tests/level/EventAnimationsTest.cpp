// Event-started animations and timed events: their states over events and ticks, and the kinds the
// loader makes (texts, the path-follower listener, the sprite hider, the sheet animation).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Localisations.h"
#include "core/EventMemory.h"
#include "core/EventSystem.h"
#include "level/LoaderTestSupport.h"
#include "level/SimpleAnimatedTickable.h"
#include "level/TimedEvent.h"
#include "physics/PhysConstructBase.h"

namespace {

// Records the events the bus delivers.
class Recorder : public Ref, public EventListener {
public:
    // Appends each delivered name in order, ignoring sender and payload; tests clear the list so
    // they check only the events that follow.
    void notifyEvent(const std::string& name, Ref*, const EventPayload&) override { events.push_back(name); }
    std::vector<std::string> events;
};

// SetUp creates the event system before the recorder subscribes to every event, starts the level
// memory for "animations", then calls clearEvents; TearDown tears the bus down, so each test
// starts on a new bus.
class BusTest : public testing::Test {
protected:
    void SetUp() override {
        EventSystem::initializeEventSystem();
        recorder = makeRef<Recorder>();
        EventSystem::instance()->addListenerForAllEvents(recorder.get());
        EventMemory::initializeLevel("animations");
        clearEvents();
    }
    void TearDown() override { EventSystem::teardown(); }
    bool heard(const std::string& name) const {
        return std::find(recorder->events.begin(), recorder->events.end(), name) != recorder->events.end();
    }
    RefPtr<Recorder> recorder;
};

// Every animation made here listens for GO, END, PAUSE, RESUME and KILL and fires events with the
// prefix "A", such as A_STARTED, so heard() cannot tell two such animations apart.
RefPtr<SimpleAnimatedTickable> animation(float delay, float length, bool repeating = false) {
    auto a = makeRef<SimpleAnimatedTickable>();
    a->initWithAnimDelay(delay, length, std::string("GO"), std::string("END"), std::string("PAUSE"), std::string("RESUME"),
                         std::string("KILL"), "A", std::nullopt);
    a->setRepeating(repeating);
    return a;
}

TEST_F(BusTest, TheDelayRunsOutBeforeTheAnimationStarts) {
    auto a = animation(1.0f, 0);
    EventSystem::fire("GO");
    int startedAt = 0, endedAt = 0;
    for (int tick = 1; tick <= 8; ++tick) {
        a->tick(0.25f);
        if (!startedAt && heard("A_STARTED")) startedAt = tick;
        if (!endedAt && heard("A_ENDED")) endedAt = tick;
    }
    // 0.75, 0.5, 0.25, 0, -0.25: the fifth tick; a length of 0 ends on the next tick.
    EXPECT_EQ(startedAt, 5);
    EXPECT_EQ(endedAt, 6);
}

TEST_F(BusTest, EndFinalizePauseAndRepeat) {
    // A length of -1 never ends: 100 ticks of 0.5 s, 50 s in all, bring no A_ENDED.
    auto never = animation(0, -1);
    EventSystem::fire("GO");
    for (int i = 0; i < 100; ++i) never->tick(0.5f);
    EXPECT_FALSE(heard("A_ENDED"));

    // The end event finishes even an animation that never started.
    recorder->events.clear();
    // idle is made after GO was fired, so it has not started when END arrives.
    auto idle = animation(0, 1);
    EventSystem::fire("END");
    EXPECT_TRUE(heard("A_FINISHED"));
    EXPECT_FALSE(idle->active());

    // After the finalize event nothing has an effect.
    recorder->events.clear();
    EventSystem::fire("KILL");
    EXPECT_TRUE(heard("A_KILLED"));
    EventSystem::fire("GO");
    EXPECT_FALSE(idle->active());
    EXPECT_TRUE(idle->isFinalized());
}

TEST_F(BusTest, PauseBeforeStartAndRepeatingLength) {
    auto a = animation(0, 2, true);
    // PAUSE before the start sets the paused flag; the start on GO clears it.
    EventSystem::fire("PAUSE");
    EXPECT_TRUE(a->isPaused());
    EventSystem::fire("GO");
    EXPECT_FALSE(a->isPaused());
    a->tick(0.1f);  // the delay of 0 runs out
    // The first tick only used up the delay, so all 2.1 s go to the animation: past the length of
    // 2, the repeating timer wraps to 0.1, A_ENDED is fired, and the animation stays active.
    a->tick(2.1f);
    EXPECT_NEAR(a->animTimer(), 0.1f, 1e-5);
    EXPECT_TRUE(heard("A_ENDED"));
    EXPECT_TRUE(a->active());
}

TEST_F(BusTest, RecordTimedEventsRunOnceAndCancel) {
    // The arguments used here are the events fired when the time runs out, the events fired at the
    // start, the start and cancel events, then a time of 0.5 s. FUSE comes at once on LIGHT; three
    // ticks of 0.2 s reach 0.6 ≥ 0.5 and fire BOOM.
    auto once = TimedEvent::initWithEventNames({"BOOM"}, {"FUSE"}, std::string("LIGHT"), std::string("WATER"), std::nullopt,
                                               std::nullopt, std::nullopt, 0.5f, "t");
    EventSystem::fire("LIGHT");
    EXPECT_TRUE(heard("FUSE"));
    for (int i = 0; i < 3; ++i) once->tick(0.2f);
    EXPECT_TRUE(heard("BOOM"));
    recorder->events.clear();
    EventSystem::fire("LIGHT");  // not repeatable
    EXPECT_FALSE(heard("FUSE"));

    auto cancelled = TimedEvent::initWithEventNames({"LATE"}, {}, std::string("GO2"), std::string("STOP2"), std::nullopt, std::nullopt,
                                                    std::nullopt, 0.5f, "c");
    EventSystem::fire("GO2");
    // STOP2 cancels after 0.2 of the 0.5 s; the following 1 s of ticks would pass the end, yet
    // LATE never fires.
    cancelled->tick(0.2f);
    EventSystem::fire("STOP2");
    for (int i = 0; i < 5; ++i) cancelled->tick(0.2f);
    EXPECT_FALSE(heard("LATE"));
    EXPECT_TRUE(cancelled->cancelled());

    // Repeatable: a second start while running is ignored, one after running starts again.
    auto again = TimedEvent::initWithEventNames({"RING"}, {}, std::string("PUSH"), std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                                0.1f, "r");
    // After 0.05 of the 0.1 s, a second PUSH leaves timeLeft at 0.05 rather than resetting it; the
    // next tick ends the run, and only then does PUSH restart it.
    again->setRepeatable(true);
    EventSystem::fire("PUSH");
    again->tick(0.05f);
    EventSystem::fire("PUSH");
    EXPECT_NEAR(again->timeLeft(), 0.05f, 1e-6);
    again->tick(0.1f);
    EXPECT_FALSE(again->running());
    EventSystem::fire("PUSH");
    EXPECT_TRUE(again->running());
}

TEST_F(BusTest, AConditionOfATimedEventIsReadInTheConditionLanguage) {
    // OUT is fired at the start, so hearing it shows that IN was accepted. With B fired and A not,
    // "A|!B" is false; once A has been fired too, the condition holds.
    auto t = TimedEvent::initWithEventNames({}, {"OUT"}, std::string("IN"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, 0,
                                            "x");
    t->setIncludedIf(std::string("A|!B"));
    EventSystem::fire("B");
    EventSystem::fire("IN");
    EXPECT_FALSE(heard("OUT"));
    EventSystem::fire("A");
    EventSystem::fire("IN");
    EXPECT_TRUE(heard("OUT"));
}

TEST_F(BusTest, PathEventsStopResumeAndResetTheConstructsPath) {
    // The listener drives the construct's action: it is stopped at first, run by MOVE and ON, and
    // stopped by WAIT and HALT. HALT also fires the construct's unique name plus _FINISHED, and
    // the listener's ID is that same name.
    auto c = makeRef<PhysConstructBase>(50);
    c->setUniqueName("mover");
    auto l = PathFollowerEventListener::initWithAnimDelay(0, -1, std::string("MOVE"), std::string("HALT"), std::string("WAIT"),
                                                          std::string("ON"), c.get());
    EXPECT_TRUE(c->actionStopped());
    EXPECT_EQ(l->ID(), "mover");
    EventSystem::fire("MOVE");
    EXPECT_FALSE(c->actionStopped());
    EventSystem::fire("WAIT");
    EXPECT_TRUE(c->actionStopped());
    EventSystem::fire("ON");
    EXPECT_FALSE(c->actionStopped());
    EventSystem::fire("HALT");
    EXPECT_TRUE(c->actionStopped());
    EXPECT_TRUE(heard("mover_FINISHED"));
}

// Both fades take 0.5 s here: each 0.25 s tick moves opacity by half of 255, so the midpoint reads
// 127, and the fade-out started by HIDE runs only once opacity has reached 255.
TEST_F(LoaderTest, TextsFadeOnTheirEvents) {
    loadFixture(fixture::level("", ""));
    RefPtr<AnimatedText> t = AnimatedText::initAt(cpv(50, 60), "HELLO", "txt", std::nullopt, 3, true, "existence_font.fnt");
    t->fadeInAt("SHOW");
    t->fadeOutAt("HIDE");
    ASSERT_TRUE(t->textLabel());
    EXPECT_EQ(t->textLabel()->opacity(), 0);
    EventSystem::fire("SHOW");
    EventSystem::fire("HIDE");  // waits until the fade-in has run out
    t->tick(0.25f);
    EXPECT_EQ(t->textLabel()->opacity(), 127);
    t->tick(0.25f);
    EXPECT_EQ(t->textLabel()->opacity(), 255);
    t->tick(0.25f);
    EXPECT_EQ(t->textLabel()->opacity(), 127);
    t->tick(0.25f);
    EXPECT_EQ(t->textLabel()->opacity(), 0);

    // On GONE the label fades out from 255: 0.25 s gives 127, and the next 0.5 s overshoots the
    // end, leaving 0 rather than a negative value.
    RefPtr<LocalizedText> label = LocalizedText::initWithText("Hello", cpv(0, 0), std::string("GONE"), cpv(0.5, 0.5), false, true);
    ASSERT_TRUE(label->label());
    EXPECT_EQ(label->fontSize(), 22);
    EventSystem::fire("GONE");
    label->tick(0.25f);
    EXPECT_EQ(label->label()->opacity(), 127);
    label->tick(0.5f);
    EXPECT_EQ(label->label()->opacity(), 0);
}

// level01 supplies the sprite deco_cloud named by fadeTarget. With a delay of 0.5, tick returns
// false at 0.3 s with the sprite still shown, and true at 0.6 s with the sprite hidden.
TEST_F(LoaderTest, TheSpriteHiderHidesALevelSpriteAfterItsDelay) {
    load("level01");
    auto r = SpriteData::initWithData(parsePlist(plistDoc("<dict>" +
                                                          fixture::texts({{"id", "hide"}, {"type", "L_ANIM_HIDE_SPRITE"}}) +
                                                          "<key>custom_data</key><dict>" +
                                                          fixture::texts({{"fadeTarget", "deco_cloud"}, {"delay", "0.5"}}) +
                                                          "</dict></dict>")),
                                      nullptr);
    RefPtr<LAHideSprite> hide = LAHideSprite::initWithData(*r);
    EXPECT_FALSE(hide->tick(0.3f));
    ASSERT_TRUE(hide->targetSprite());
    EXPECT_TRUE(hide->targetSprite()->isVisible());
    EXPECT_TRUE(hide->tick(0.3f));
    EXPECT_FALSE(hide->targetSprite()->isVisible());
}

}  // namespace

namespace {

TEST_F(LoaderTest, ASheetAnimationShowsItselfWhileItRuns) {
    loadFixture(fixture::level("", ""));
    // Length 0.8 s, started by PLAY and stopped by STOPIT, placed at (40, 50) with the rotation
    // vector (0, 1); that upward vector reads as a sprite rotation of -90 degrees.
    RefPtr<AnimationHolder> h = AnimationHolder::initWithAnimDelay(
        0, 0.8f, std::string("PLAY"), std::string("STOPIT"), std::nullopt, std::nullopt, std::nullopt, false, "game_objects.png",
        "jalkavipellys", 1, 4, 2, "legs", cpv(40, 50), cpv(0, 1), cpv(0.5, 0.5), std::nullopt, false);
    ASSERT_TRUE(h->anim());
    EXPECT_EQ(h->anim()->nFrames(), 8);
    EXPECT_FALSE(h->anim()->isVisible());
    EXPECT_EQ(h->anim()->position(), CCPoint(40, 50));
    EXPECT_DOUBLE_EQ(h->anim()->rotation(), -90.0);
    EventSystem::fire("PLAY");
    EXPECT_TRUE(h->anim()->isVisible());
    int ticks = 0;
    // At 0.05 s per tick the end takes many ticks; the bound of 100 keeps an animation that never
    // ends from hanging the test.
    while (!h->atEnd() && ticks < 100) {
        h->tick(0.05f);
        ++ticks;
    }
    EXPECT_TRUE(h->atEnd());
    EXPECT_GT(ticks, 1);
    EventSystem::fire("STOPIT");
    EXPECT_FALSE(h->anim()->isVisible());
    h->setAllwaysVisible(true);
    EXPECT_TRUE(h->anim()->isVisible());
}

TEST_F(LoaderTest, ASmallLocalizedTextIsSmallerOnlyInTheTenthLanguage) {
    loadFixture(fixture::level("", ""));
    // The instance is saved and put back at the end, so tests after this one see the language they
    // had before.
    RefPtr<Localisations> previous(Localisations::instance());
    for (int language : {0, 3, 9}) {
        Localisations::setInstance(makeRef<Localisations>(language, std::string()));
        RefPtr<LocalizedText> t = LocalizedText::initWithText("Hello", cpvzero, std::nullopt, cpvzero, false, true);
        // Only index 9, the tenth language, shrinks the small text (last argument true) to 16;
        // languages 0 and 3, and every big text, keep 22.
        EXPECT_EQ(t->fontSize(), language == 9 ? 16 : 22) << language;
        RefPtr<LocalizedText> big = LocalizedText::initWithText("Hello", cpvzero, std::nullopt, cpvzero, false, false);
        EXPECT_EQ(big->fontSize(), 22);
    }
    Localisations::setInstance(previous);
}

}  // namespace
