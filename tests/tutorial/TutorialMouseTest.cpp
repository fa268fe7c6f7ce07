// The first tutorial level as a player with a mouse and a keyboard meets it, through the platform's
// run loop: a returning player skips the brush tutorial with Escape or the right button (a player
// seeing it for the first time cannot), and a button let go while the hint screen holds the level
// leaves no finger held once the level runs again.
#include "core/GameRunner.h"
#include "creature/Zent2.h"
#include "input/TapOnlyControls.h"
#include "tutorial/BrushTutorial.h"
#include "tutorial/BrushTutorialControls.h"
#include "tutorial/TutorialAppFixture.h"

namespace {

constexpr const char* kLevel = "j_tutorial_01";
class TutorialMouse : public testsupport::TutorialAppFixture {
protected:
    TutorialMouse() : TutorialAppFixture("tutorial-mouse") {}

    void SetUp() override {
        TutorialAppFixture::SetUp();
        if (IsSkipped()) return;
        if (!std::filesystem::exists(contentDir() / "brush_tutorial.cpd")) GTEST_SKIP() << "no tutorial content";
    }

    static bool inPlainLevel() {
        GestureControllerBase* c = GestureControllerBase::instance();
        return BrushTutorial::instance() == nullptr && layer() && layer()->currentLevel() == kLevel &&
               layer()->firstTickDone() && c && c->isRunning() && !c->tutorialMode();
    }
};

struct SkipCase {
    const char* name;
    int w, h;
    bool seen;
    bool escape;           // Escape, or the right button
    bool waitForSkipTip;   // pressed once the painting is done and the tip shows, or at once
};

void PrintTo(const SkipCase& c, std::ostream* os) { *os << c.name; }

class TutorialSkip : public TutorialMouse, public ::testing::WithParamInterface<SkipCase> {};

TEST_P(TutorialSkip, EscapeOrTheRightButtonSkipsOnlyASeenTutorial) {
    const SkipCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(clickIntoTheTutorial(c.w, c.h, c.seen));
    BrushTutorial* t = BrushTutorial::instance();
    if (c.waitForSkipTip) { ASSERT_TRUE(stepsUntil(1200, [&] { return t->currentPhase() == 1; })); }
    const CCSize screen = CCDirector::sharedDirector()->winSize();
    const SDL_Point somewhere = windowPoint(CCPoint(screen.width * 0.3, screen.height * 0.6));
    // The pointer has been over the window; Escape acts where it is.
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = somewhere.x;
    motion.motion.y = somewhere.y;
    push(motion);
    if (c.escape)
        key(SDLK_ESCAPE);
    else
        click(somewhere, SDL_BUTTON_RIGHT);
    if (c.seen) {
        ASSERT_TRUE(stepsUntil(10, [] { return inPlainLevel(); })) << "the level follows at once";
        ASSERT_NE(dynamic_cast<TapOnlyControls*>(GestureControllerBase::instance()), nullptr);
    } else {
        // The first viewing goes on: the film is not skipped.
        for (int i = 0; i < 30; ++i) {
            ASSERT_NO_FATAL_FAILURE(step());
            ASSERT_EQ(BrushTutorial::instance(), t);
            ASSERT_FALSE(t->isFinished());
        }
        EXPECT_FALSE(BrushTutorialControls::btcInstance()->fullLock());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Mouse, TutorialSkip,
    ::testing::Values(SkipCase{"EscapeAtTheSkipTip", 1024, 768, true, true, true},
                      SkipCase{"RightButtonWhilePainting", 1024, 768, true, false, false},
                      SkipCase{"RightButtonOnAWideWindow", 1280, 720, true, false, false},
                      SkipCase{"EscapeOnAFirstViewing", 1024, 768, false, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The creature walks to the pit with the button held ahead of it; the hint screen there holds the
// level and the controls, and the button is let go meanwhile. The release ends the touch at once,
// acting on nothing; once the level runs again nothing holds the creature on towards the old point.
TEST_F(TutorialMouse, ButtonLetGoUnderTheHintScreenLeavesNoTouchHeld) {
    ASSERT_NO_FATAL_FAILURE(clickIntoTheTutorial(1024, 768, true));
    key(SDLK_ESCAPE);
    ASSERT_TRUE(stepsUntil(10, [] { return inPlainLevel(); }));
    auto* controls = dynamic_cast<TapOnlyControls*>(GestureControllerBase::instance());
    ASSERT_NE(controls, nullptr);
    GameRunner* world = layer()->game();
    Zent2* zent = world->theZent();
    ASSERT_NE(zent, nullptr);
    ASSERT_TRUE(stepsUntil(120, [&] { return !zent->connectedTentacles().empty(); })) << "the creature lands";

    const CCSize screen = CCDirector::sharedDirector()->winSize();
    const SDL_Point ahead = windowPoint(CCPoint(screen.width * 0.88, screen.height * 0.43));
    press(ahead);
    ASSERT_TRUE(stepsUntil(1200, [&] { return layer()->isPaused(); })) << "the hint screen at the pit never came";
    ASSERT_TRUE(GestureControllerBase::controlsLocked());
    ASSERT_NE(controls->currentTouch(), nullptr) << "the button was held into the pause";
    release(ahead);
    EXPECT_TRUE(layer()->isPaused());
    EXPECT_TRUE(controls->currentTouchData().empty());
    EXPECT_EQ(controls->currentTouch(), nullptr);
    EXPECT_EQ(controls->openHoldCommand(), nullptr);

    ASSERT_TRUE(stepsUntil(120, [&] { return !layer()->isPaused(); }));
    EXPECT_FALSE(GestureControllerBase::controlsLocked());
    const size_t recorded = controls->recordedGestures().size();
    for (int i = 0; i < 240; ++i) {
        ASSERT_NO_FATAL_FAILURE(step());
        ASSERT_EQ(controls->openHoldCommand(), nullptr) << "a hold with no button down at step " << tick();
    }
    EXPECT_EQ(controls->recordedGestures().size(), recorded) << "no command after the pause";
}

}  // namespace
