// Both tutorial levels through the whole application, headless, from a fresh documents folder, with
// no input at all for 1200 frames, at 4:3 and 16:9: the fingers show the walk (a hold ahead of the
// creature) and the stop (a hold on it), and then the creature stands, alive, short of the level's
// first trap. Every finger's hold has let go once its length is over, nothing of it was taken as
// the player's, and the level was never paused, so no hint screen that waits for the player came
// and went by itself.
#include <algorithm>
#include <vector>

#include "core/GameRunner.h"
#include "framework/CCDirector.h"
#include "creature/Zent2.h"
#include "input/AutoAimVisualizer.h"
#include "input/ControlFeedback.h"
#include "input/TapOnlyControls.h"
#include "tutorial/TapAnimater.h"
#include "tutorial/TutorialAppFixture.h"

namespace {

struct UntouchedCase {
    const char* level;
    int w, h;
    double trapX;  // the left edge of the level's first trigger of a hint screen
};

void PrintTo(const UntouchedCase& c, std::ostream* os) { *os << c.level << " " << c.w << "x" << c.h; }

class TutorialLevelUntouched : public testsupport::TutorialAppFixture,
                               public ::testing::WithParamInterface<UntouchedCase> {
protected:
    TutorialLevelUntouched() : TutorialAppFixture("tutorial-untouched") {}

    static std::vector<HoldAnimater*> holdFingers() {
        std::vector<HoldAnimater*> found;
        for (const TickableHandle& t : layer()->game()->tickables())
            if (auto* h = dynamic_cast<HoldAnimater*>(t.get())) found.push_back(h);
        return found;
    }
    static bool over(const HoldAnimater* h) { return h->active() && h->delayTimer() < 0 && h->animTimer() > h->animLength(); }
};

TEST_P(TutorialLevelUntouched, TheFingersShowAWalkAndAStopAndLetGo) {
    const UntouchedCase c = GetParam();
    ASSERT_NO_FATAL_FAILURE(startLevelHeadless(c.w, c.h, c.level));
    ASSERT_TRUE(controlsOnStage());
    auto* controls = dynamic_cast<TapOnlyControls*>(GestureControllerBase::instance());
    ASSERT_NE(controls, nullptr);
    Zent2* zent = layer()->game()->theZent();
    ASSERT_NE(zent, nullptr);
    const std::vector<HoldAnimater*> fingers = holdFingers();
    ASSERT_EQ(fingers.size(), 2u) << "the walk and the stop";
    // The fingers' holds as the game draws them: the creature layer's aim feedback, which draws the
    // press line and the walking sector in the tutorial levels.
    AutoAimVisualizer* aim = AutoAimVisualizer::instance();
    ASSERT_NE(aim, nullptr);
    ASSERT_TRUE(aim->visualisationsEnabled());
    bool pressShown = false;
    const double startX = zent->pos().x;
    double furthest = startX;
    // The world's steps are scheduled, not drawn: with the scene hidden a frame steps the world as
    // it does on screen, at a small part of the software renderer's cost (the pictures of these
    // frames are the screenshots' business).
    CCScene* scene = CCDirector::sharedDirector()->runningScene();
    ASSERT_NE(scene, nullptr);
    scene->setVisible(false);
    for (int i = 0; i < 1200; ++i) {
        frame();
        ASSERT_FALSE(zent->isDying()) << "frame " << i;
        ASSERT_FALSE(layer()->isPaused()) << "frame " << i;
        bool anyHolding = false;
        for (HoldAnimater* h : fingers) {
            if (over(h)) {
                ASSERT_FALSE(h->holding()) << h->ID() << " frame " << i;
            }
            anyHolding = anyHolding || h->holding();
        }
        ASSERT_EQ(controls->hintHoldActive(), anyHolding) << "frame " << i;
        pressShown = pressShown || aim->isPressing();
        furthest = std::max(furthest, zent->pos().x);
    }
    scene->setVisible(true);
    EXPECT_GT(tick(), 1000) << "the world stepped with the scene hidden";
    for (HoldAnimater* h : fingers) EXPECT_TRUE(over(h)) << h->ID() << " ran its length";
    EXPECT_FALSE(controls->hintHoldActive());
    EXPECT_EQ(controls->openHoldCommand(), nullptr);
    EXPECT_TRUE(controls->recordedGestures().empty());
    EXPECT_FALSE(aim->isPressing()) << "the hold's line and sector are no longer drawn";
    EXPECT_TRUE(pressShown) << "the fingers' holds were drawn";
    EXPECT_GT(furthest - startX, 100.0) << "the walk was shown";
    EXPECT_LT(furthest, c.trapX - 20) << "the creature stops short of the first hint screen's trigger";
    EXPECT_LT(std::fabs(zent->targetRelativeSpeed()), 5.0f) << "standing";
    EXPECT_LT(std::fabs(zent->velocity().x), 5.0) << "standing";
}

INSTANTIATE_TEST_SUITE_P(BothLevelsTwoShapes, TutorialLevelUntouched,
                         ::testing::Values(UntouchedCase{"j_tutorial_01", 1024, 768, 1020},
                                           UntouchedCase{"j_tutorial_01", 1920, 1080, 1020},
                                           UntouchedCase{"j_tutorial_10", 1024, 768, 560},
                                           UntouchedCase{"j_tutorial_10", 1920, 1080, 560}),
                         [](const ::testing::TestParamInfo<UntouchedCase>& i) {
                             return std::string(i.param.level) + "_" + std::to_string(i.param.w) + "x" +
                                    std::to_string(i.param.h);
                         });

}  // namespace
