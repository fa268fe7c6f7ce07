// The tutorial levels' hints in a running level: the hint screen pauses the level and locks the
// controls until it is hidden or the player taps; the tap finger shows its tap and performs it
// on the creature, but only while the world runs; the hold finger holds for its length and lets go
// then, or when it is finished or killed; once the player's own gesture reaches the creature the
// fingers only show.
#include "core/EventSystem.h"
#include "core/GameRunner.h"
#include "creature/Zent2.h"
#include "input/AutoAimVisualizer.h"
#include "input/ControlFeedback.h"
#include "input/TapGestureCommand.h"
#include "input/TapOnlyControls.h"
#include "tutorial/TapAnimater.h"
#include "tutorial/TutorialAppFixture.h"
#include "tutorial/TutorialOverlay.h"

namespace {

class TutorialHints : public testsupport::TutorialAppFixture {
protected:
    TutorialHints() : TutorialAppFixture("tutorial-hints") {}

    void SetUp() override {
        TutorialAppFixture::SetUp();
        if (IsSkipped()) return;
        ASSERT_NO_FATAL_FAILURE(startLevelHeadless(480, 320, "level01"));
        ASSERT_TRUE(controlsOnStage());
        controls = dynamic_cast<TapOnlyControls*>(GestureControllerBase::instance());
        ASSERT_NE(controls, nullptr);
    }
    static cpVect besideZent() {
        Zent2* zent = layer()->game()->theZent();
        return zent ? cpvadd(zent->pos(), cpv(60, 40)) : cpv(300, 200);
    }
    size_t gestures() const { return controls->recordedGestures().size(); }

    TapOnlyControls* controls = nullptr;
};

// The hint screen waits for the player: it pauses the level and locks the controls, however many
// frames pass, until it is hidden or the player taps. The player's finger is a tap at once; it ends
// the screen and is spent on it (the creature does not jump), and it is kept in the run's record at
// the step the screen came, where a replay taps too.
TEST_F(TutorialHints, HintScreenWaitsForThePlayersTap) {
    Zent2* zent = layer()->game()->theZent();
    ASSERT_NE(zent, nullptr);
    frames(90);  // the creature lands at the start
    struct Case {
        const char* name;
        bool hideByEvent;
    };
    for (const Case& c : {Case{"hidden by its event", true}, Case{"the player's tap", false}}) {
        SCOPED_TRACE(c.name);
        const size_t recorded = gestures();
        EventSystem::fire("SHOW_TUTORIAL");
        EXPECT_TRUE(layer()->isPaused());
        EXPECT_TRUE(GestureControllerBase::controlsLocked());
        const int64_t shownAt = tick();
        // Far longer than the second the screen used to last (about 71 frames).
        frames(300);
        EXPECT_TRUE(layer()->isPaused()) << "the screen waits";
        EXPECT_EQ(tick(), shownAt);
        const cpVect before = zent->pos();
        if (c.hideByEvent) {
            EventSystem::fire("HIDE_TUTORIAL");
        } else {
            const CCPoint screen = ControlFeedback::screenPoint(besideZent());
            touch(TouchPhase::Began, screen);
            EXPECT_FALSE(layer()->isPaused()) << "the finger put down is the tap";
            touch(TouchPhase::Ended, screen);
            ASSERT_EQ(gestures(), recorded + 1);
            EXPECT_NE(dynamic_cast<TapGestureCommand*>(controls->recordedGestures().back().get()), nullptr);
            EXPECT_EQ(controls->recordedGestures().back()->timeStamp(), shownAt);
        }
        EXPECT_FALSE(GestureControllerBase::controlsLocked());
        frames(20);
        EXPECT_GT(tick(), shownAt);
        EXPECT_LT(cpvdist(before, zent->pos()), 3.0) << "the tap that ends the screen does not jump";
        EXPECT_EQ(gestures(), recorded + (c.hideByEvent ? 0 : 1));
    }
}

TEST_F(TutorialHints, TapFingerTapsTheCreatureOnlyWhileTheWorldRuns) {
    Zent2* zent = layer()->game()->theZent();
    ASSERT_NE(zent, nullptr);
    auto makeTap = [&](const std::string& startEvent) {
        RefPtr<TapAnimater> tap = TapAnimater::initWithAnimDelay(0, startEvent, std::nullopt, std::nullopt, "hint_tap",
                                                                std::nullopt, besideZent());
        layer()->game()->addTickable(TickableHandle(tap));
        return tap;
    };
    RefPtr<TapAnimater> whilePaused = makeTap("TEST_TAP_PAUSED"), whileRunning = makeTap("TEST_TAP");
    ASSERT_NE(whilePaused->finger(), nullptr);
    EXPECT_NE(whilePaused->finger()->parent(), nullptr);
    frames(90);  // the creature lands at the start

    // Paused: the finger shows, the creature does not jump.
    const cpVect p0 = zent->pos();
    EventSystem::fire("SHOW_TUTORIAL");
    EventSystem::fire("TEST_TAP_PAUSED");
    frames(3);
    EXPECT_GT(whilePaused->finger()->opacity(), 0);
    EventSystem::fire("HIDE_TUTORIAL");
    frames(20);
    const cpVect p1 = zent->pos();
    EXPECT_LT(cpvdist(p0, p1), 3.0) << "no tap while paused";

    // Running: the tap makes it jump.
    EventSystem::fire("TEST_TAP");
    frames(20);
    EXPECT_GT(zent->pos().y - p1.y, 10.0);
    EXPECT_GT(whileRunning->finger()->opacity(), 0);
}

// The hold finger shows its hold for its length, moving nothing: the creature stays where it stood.
TEST_F(TutorialHints, HoldFingerHoldsForItsLengthThenFades) {
    Zent2* zent = layer()->game()->theZent();
    ASSERT_NE(zent, nullptr);
    RefPtr<HoldAnimater> hold = HoldAnimater::initWithAnimDelay(0, 0.6f, std::string("TEST_HOLD"), std::nullopt, std::nullopt,
                                                               "hint_hold", std::nullopt, cpvadd(zent->pos(), cpv(200, 0)));
    layer()->game()->addTickable(TickableHandle(hold));
    ASSERT_NE(hold->particleEffect(), nullptr);
    EXPECT_FALSE(hold->particleEffect()->emittingEnabled());
    frames(90);
    const cpVect p0 = zent->pos();
    EventSystem::fire("TEST_HOLD");
    frames(20);
    EXPECT_TRUE(hold->particleEffect()->emittingEnabled());
    EXPECT_GT(hold->finger()->opacity(), 0);
    // 0.6 s of tick time (about 43 frames) walking towards the finger, then the ripple stops and
    // the finger fades.
    frames(30);
    EXPECT_FALSE(hold->particleEffect()->emittingEnabled());
    EXPECT_GT(zent->pos().x - p0.x, 5.0) << "the creature walked towards the hold";
    frames(30);
    EXPECT_EQ(hold->finger()->opacity(), 0);
}

// A hint's hold pushes the creature on every tick while it lasts (each push renews the time the
// speed is kept) and lets go as a release does, whichever way it ends: after that nothing renews it.
TEST_F(TutorialHints, HoldFingerLetsGoWhenItsLengthIsOverOrItIsFinishedOrKilled) {
    Zent2* zent = layer()->game()->theZent();
    ASSERT_NE(zent, nullptr);
    // The hold's picture as the game draws it: the creature layer's aim feedback.
    AutoAimVisualizer* aim = AutoAimVisualizer::instance();
    ASSERT_NE(aim, nullptr);
    frames(90);  // the creature lands at the start
    struct Case {
        const char* name;
        const char* stopEvent;  // fired after 10 frames of holding; none: the length (0.3 s) runs out
    };
    int n = 0;
    for (const Case& c : {Case{"length over", nullptr}, Case{"finished", "TEST_HOLD_END"}, Case{"killed", "TEST_HOLD_KILL"}}) {
        SCOPED_TRACE(c.name);
        const std::string start = "TEST_HOLD_" + std::to_string(n++);
        RefPtr<HoldAnimater> hold = HoldAnimater::initWithAnimDelay(
            0, c.stopEvent ? 30.0f : 0.3f, start, std::string("TEST_HOLD_END"), std::string("TEST_HOLD_KILL"), "hint_hold",
            std::nullopt, cpvadd(zent->pos(), cpv(200, 0)));
        layer()->game()->addTickable(TickableHandle(hold));
        EventSystem::fire(start);
        frames(10);
        EXPECT_TRUE(hold->holding());
        EXPECT_TRUE(controls->hintHoldActive());
        EXPECT_GT(zent->keepSpeedCounter(), 0.7f) << "pushed on every tick";
        EXPECT_TRUE(aim->isPressing()) << "the press line is drawn while the finger holds";
        if (c.stopEvent) EventSystem::fire(c.stopEvent);
        frames(c.stopEvent ? 1 : 20);
        EXPECT_FALSE(hold->holding());
        EXPECT_FALSE(controls->hintHoldActive());
        EXPECT_FALSE(aim->isPressing()) << "the hold's picture goes as after a release";
        const float kept = zent->keepSpeedCounter();
        frames(10);
        EXPECT_LT(zent->keepSpeedCounter(), kept - 0.1f) << "no push after the hold ended";
        EXPECT_FALSE(hold->particleEffect()->emittingEnabled());
        EventSystem::fire("TEST_HOLD_KILL");  // the next case's finger is the only one
    }
    EXPECT_FALSE(zent->isDying());
    EXPECT_TRUE(controls->recordedGestures().empty()) << "a hint's gestures are not the player's";
}

// The player's own hold takes over from a finger that is holding, and the fingers do nothing to
// the creature from then on.
TEST_F(TutorialHints, ThePlayersGestureTakesOverFromTheFingers) {
    Zent2* zent = layer()->game()->theZent();
    ASSERT_NE(zent, nullptr);
    frames(90);
    RefPtr<HoldAnimater> hold = HoldAnimater::initWithAnimDelay(0, 30.0f, std::string("TEST_HOLD"), std::nullopt, std::nullopt,
                                                               "hint_hold", std::nullopt, cpvadd(zent->pos(), cpv(200, 0)));
    layer()->game()->addTickable(TickableHandle(hold));
    EventSystem::fire("TEST_HOLD");
    frames(5);
    ASSERT_TRUE(controls->hintHoldActive());
    EXPECT_FALSE(controls->playerHasActed());
    // The player holds ahead of the creature (screen point of a world point).
    const cpVect ahead = cpvadd(zent->pos(), cpv(150, 30));
    const CCPoint screen = ControlFeedback::screenPoint(ahead);
    touch(TouchPhase::Began, screen);
    frames(30);
    EXPECT_TRUE(controls->playerHasActed());
    EXPECT_FALSE(controls->hintHoldActive());
    EXPECT_FALSE(hold->holding());
    touch(TouchPhase::Ended, screen);
    frames(2);
    EXPECT_FALSE(controls->recordedGestures().empty());
    // A finger's tap no longer acts, and the hold finger goes on only showing.
    EXPECT_FALSE(controls->commandZentOnHintTapAt(cpvadd(zent->pos(), cpv(60, 40))));
    frames(5);
    EXPECT_FALSE(controls->hintHoldActive());
    EXPECT_TRUE(hold->particleEffect()->emittingEnabled()) << "the finger still shows its hold";
}

}  // namespace
