// The in-level tap controls on a real creature in a small world: the tap window decides between a
// jump and a walk, a touch in the air throws the rope at once, three fingers tap nothing, a cancel
// closes the hold, and every command lands in the run's record in order of completion.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/EventSystem.h"
#include "core/GameRunner.h"
#include "core/RandomHelper.h"
#include "core/SimulationTimer.h"
#include "creature/CreatureMotionSupport.h"
#include "creature/Zent2.h"
#include "input/ControlFeedback.h"
#include "input/HoldGestureCommand.h"
#include "input/TapGestureCommand.h"
#include "input/TapOnlyControls.h"
#include "input/TapWorldFixture.h"

namespace {

using testsupport::Finger;

// Notes every feedback call by name.
class FeedbackLog : public ControlVisualizer, public AutoAimReceiver {
public:
    void onJumpAt(CCPoint, int32_t) override { calls.push_back("jump"); }
    void onGrabAt(CCPoint, int32_t) override { calls.push_back("grab"); }
    void onFailedGrabAt(CCPoint, int32_t) override { calls.push_back("failedGrab"); }
    void onWalkAt(CCPoint, int32_t) override { calls.push_back("walk"); }
    void onBrakeAt(CCPoint, int32_t) override { calls.push_back("brake"); }
    void onFailedPullAt(CCPoint, int32_t) override { calls.push_back("failedPull"); }
    void onPullAt(CCPoint, int32_t) override { calls.push_back("pull"); }
    void onSuicideAt(CCPoint) override { calls.push_back("suicide"); }
    void onTouchEnded() override { calls.push_back("ended"); }
    void onRopeSucceededTowards(cpVect, cpVect) override { calls.push_back("aim:rope"); }
    void onRopeFailedTowards(cpVect) override { calls.push_back("aim:noRope"); }
    void onWalkTouchAt(cpVect, bool) override { calls.push_back("aim:walk"); }
    void onPullAt(cpVect) override { calls.push_back("aim:pull"); }
    void onPressEnded() override { calls.push_back("aim:pressEnded"); }
    // The distinct calls in order of first appearance.
    std::vector<std::string> distinct() const {
        std::vector<std::string> out;
        for (const auto& c : calls)
            if (std::find(out.begin(), out.end(), c) == out.end()) out.push_back(c);
        return out;
    }
    std::vector<std::string> calls;
};

class TapControls : public testsupport::TapWorldFixture {
protected:
    void SetUp() override { buildWorld(); }
    void TearDown() override { destroyWorld(); }
    std::vector<std::string> record() {
        std::vector<std::string> out;
        for (const auto& c : controls->recordedGestures()) {
            if (auto* tap = dynamic_cast<TapGestureCommand*>(c.get()))
                out.push_back("tap@" + std::to_string(tap->timeStamp()));
            else if (auto* hold = dynamic_cast<HoldGestureCommand*>(c.get()))
                out.push_back("hold@" + std::to_string(hold->timeStamp()) + "x" + std::to_string(hold->locations().size()));
            else
                out.push_back("other");
        }
        return out;
    }
    int64_t now() { return SimulationTimer::instance()->timeStamp(); }
};

}  // namespace

TEST_F(TapControls, TheTapWindowDecidesBetweenJumpAndWalk) {
    settle();
    // Lifted after 10 steps: still a tap, made at the touch end; the creature jumps off the floor.
    const int64_t start = now();
    RefPtr<Finger> f = down(200, 10);
    steps(10);
    EXPECT_TRUE(controls->recordedGestures().empty()) << "a standing creature's tap waits for the touch end";
    controls->onInputEnded(f.get());
    EXPECT_EQ(record(), (std::vector<std::string>{"tap@" + std::to_string(start + 10)}));
    steps(3);
    EXPECT_GT(cpBodyGetVelocity(zent->body()).y, 50) << "the tap jumped";

    // Back on the floor, lifted after 11 steps: a hold that walked once, and no tap.
    for (int i = 0; i < 400 && !stands(); ++i) steps(1);
    steps(60);
    ASSERT_TRUE(stands());
    const int64_t holdStart = now();
    f = down(300, 10);
    steps(11);
    controls->onInputEnded(f.get());
    ASSERT_EQ(record().size(), 2u);
    EXPECT_EQ(record()[1], "hold@" + std::to_string(holdStart + 11) + "x1");
    EXPECT_EQ(controls->openHoldCommand(), nullptr);
    EXPECT_EQ(controls->currentTouch(), nullptr);
}

TEST_F(TapControls, AHeldFingerWalksOneStepATickTowardsItself) {
    settle();
    const double x0 = zent->pos().x;
    const int64_t start = now();
    RefPtr<Finger> f = down(300, 10);
    steps(100);
    ASSERT_NE(controls->openHoldCommand(), nullptr);
    EXPECT_EQ(controls->openHoldCommand()->locations().size(), 90u) << "one location per tick after the tap window";
    EXPECT_GT(zent->pos().x, x0 + 20) << "the creature walked towards the finger";
    f->at = CCPoint(-300, 10);
    controls->onInputMoved(f.get());
    steps(1);
    EXPECT_TRUE(cpveql(controls->openHoldCommand()->locations().back(), cpv(-300, 10))) << "the hold follows the finger";
    EXPECT_TRUE(controls->recordedGestures().empty()) << "a hold is recorded when it ends";
    // A cancel (the platform took the finger) closes the hold into the record.
    controls->cancelTouch(f.get());
    EXPECT_EQ(record(), (std::vector<std::string>{"hold@" + std::to_string(start + 11) + "x91"}));
    EXPECT_EQ(controls->currentTouch(), nullptr);
    steps(5);
    EXPECT_EQ(record().size(), 1u);
}

TEST_F(TapControls, InTheAirATouchThrowsTheRopeAtOnce) {
    steps(2);  // falling, not yet on the floor
    ASSERT_FALSE(stands());
    RefPtr<Finger> f = down(0, 170);
    EXPECT_EQ(record(), (std::vector<std::string>{"tap@" + std::to_string(now())})) << "the tap is made at the start";
    EXPECT_FALSE(zent->ropeTentacles().empty()) << "the rope caught the ceiling above";
    steps(20);
    controls->onInputEnded(f.get());
    // The held finger pulled the rope in (a hold of the ticks after the window); lifting made no second tap.
    ASSERT_EQ(record().size(), 2u);
    EXPECT_EQ(record()[1].rfind("hold@", 0), 0u) << record()[1];
}

TEST_F(TapControls, ThreeFingersAreOneRecordedCommandAndNoTap) {
    settle();
    RefPtr<Finger> a = down(100, 10), b = down(120, 10);
    TouchData* second = controls->currentTouch();
    ASSERT_NE(second, nullptr);
    RefPtr<Finger> c = down(140, 10);
    EXPECT_EQ(controls->currentTouch(), second) << "the third finger does not become the current one";
    for (const auto& d : controls->currentTouchData()) EXPECT_TRUE(d->hasBeenProcessed());
    controls->onInputEnded(c.get());
    controls->onInputEnded(b.get());
    controls->onInputEnded(a.get());
    EXPECT_EQ(record(), (std::vector<std::string>{"other"})) << "only the three-finger command, no tap";
    steps(2);
    EXPECT_TRUE(zent->isDying()) << "in a running level three fingers make the creature give up";
}

TEST_F(TapControls, LockedActionsDoNothing) {
    settle();
    // With the jump locked, a standing tap answers YES and the creature stays down.
    controls->setJumpLocked(true);
    EXPECT_TRUE(controls->commandZentOnTapAt(cpv(0, 100)));
    steps(5);
    EXPECT_TRUE(stands());
    // With walking locked, a hold moves nothing.
    controls->setWalkLocked(true);
    const double x0 = zent->pos().x;
    for (int i = 0; i < 60; ++i) {
        controls->commandZentOnHoldAt(cpv(300, 10));
        steps(1);
    }
    EXPECT_NEAR(zent->pos().x, x0, 2.0);
    // With the rope locked, a rope throw answers NO and no rope is out.
    controls->setRopeLocked(true);
    EXPECT_FALSE(controls->commandZentToNinjaRopeTowards(cpv(0, 170)));
    EXPECT_TRUE(zent->ropeTentacles().empty());
}

TEST_F(TapControls, FeedbackHearsEachAction) {
    RefPtr<FeedbackLog> log = makeRef<FeedbackLog>();
    ControlVisualizer::setInstance(log.get());
    AutoAimReceiver::setInstance(log.get());
    steps(2);
    RefPtr<Finger> f = down(0, 170);  // in the air: rope to the ceiling
    steps(15);                         // held on the rope: pulled in
    controls->onInputEnded(f.get());
    EXPECT_EQ(log->distinct(),
              (std::vector<std::string>{"aim:rope", "grab", "pull", "aim:pull", "aim:pressEnded", "ended"}));
    log->calls.clear();
    controls->setRopeLocked(true);
    EXPECT_FALSE(controls->commandZentToNinjaRopeTowards(cpv(0, 170)));
    EXPECT_TRUE(log->calls.empty()) << "a locked rope answers NO without feedback";
    ControlVisualizer::setInstance(nullptr);
    AutoAimReceiver::setInstance(nullptr);
}
