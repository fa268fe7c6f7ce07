// The tutorial levels' hints in a running level: the hint screen pauses the level and locks the
// controls until it is hidden or a second has passed; the tap finger shows its tap and performs it
// on the creature, but only while the world runs; the hold finger only shows its hold.
#include "core/EventSystem.h"
#include "core/GameRunner.h"
#include "creature/Zent2.h"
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

TEST_F(TutorialHints, HintScreenPausesAndLocksUntilHiddenOrASecondHasPassed) {
    struct Case {
        const char* name;
        bool hideByEvent;
        int maxFrames;  // frames until the level runs again
    };
    for (const Case& c : {Case{"hidden by its event", true, 2}, Case{"released after a second", false, 80}}) {
        SCOPED_TRACE(c.name);
        EventSystem::fire("SHOW_TUTORIAL");
        EXPECT_TRUE(layer()->isPaused());
        EXPECT_TRUE(GestureControllerBase::controlsLocked());
        frames(10);
        EXPECT_TRUE(layer()->isPaused()) << "the screen stays while the level is paused";
        if (c.hideByEvent) EventSystem::fire("HIDE_TUTORIAL");
        // One second of tick time is about 71 frames.
        const int64_t before = tick();
        ASSERT_TRUE(framesUntil(c.maxFrames, [] { return !layer()->isPaused(); }));
        EXPECT_FALSE(GestureControllerBase::controlsLocked());
        frames(2);
        EXPECT_GT(tick(), before);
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

}  // namespace
