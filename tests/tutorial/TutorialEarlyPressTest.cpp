// A new player's presses made while the brush tutorial's prompts appear, through the platform's run
// loop with the mouse at two window shapes: a click before the rings show only pops the prompt's
// word; a press on the rings 0.8 s into the 1 s fade-in, still held, moves the film on once the
// fade-in ends; Escape and the right button on a first viewing leave that press held (it passes the
// phase as if they never came); a click on the next prompt's rings 0.8 s into its fade-in counts as
// its tap when the fade-in ends.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <string>

#include "tutorial/BrushTutorial.h"
#include "tutorial/BrushTutorialControls.h"
#include "tutorial/TutorialAppFixture.h"

namespace {

struct Shape {
    int w, h;
};

class TutorialEarlyPress : public testsupport::TutorialAppFixture, public ::testing::WithParamInterface<Shape> {
protected:
    TutorialEarlyPress() : TutorialAppFixture("tutorial-early-press") {}

    void SetUp() override {
        TutorialAppFixture::SetUp();
        if (IsSkipped()) return;
        if (!std::filesystem::exists(contentDir() / "brush_tutorial.cpd")) GTEST_SKIP() << "no tutorial content";
    }
    // Steps until the prompt showing has faded in for `seconds` of its 1 s fade-in.
    bool fadedInFor(float seconds) {
        BTControlWidget* widget = BrushTutorial::instance()->widget();
        return stepsUntil(200, [&] { return widget->fadingIn() && widget->fadeInTimer() <= 1 - seconds; });
    }
};

TEST_P(TutorialEarlyPress, PressesMadeWhileAPromptFadesInAreKept) {
    ASSERT_NO_FATAL_FAILURE(clickIntoTheTutorial(GetParam().w, GetParam().h, false));
    ASSERT_NO_FATAL_FAILURE(playToTheFirstPrompt());
    BrushTutorial* t = BrushTutorial::instance();
    BTControlWidget* widget = t->widget();
    BrushTutorialControls* controls = BrushTutorialControls::btcInstance();
    ASSERT_FALSE(widget->tapMode()) << "the first prompt asks for a press";
    const SDL_Point rings = widgetPixel(widget->pos());

    // Before the rings show: the word pops, nothing more.
    ASSERT_TRUE(fadedInFor(0.5f));
    ASSERT_FALSE(widget->ringsShow());
    click(rings);
    EXPECT_GT(widget->centerTextScaleTimer(), 0) << "a touch before the rings show pops the prompt's word";
    EXPECT_FALSE(widget->touchDown());

    // 0.8 s into the fade-in: a press on the rings, held.
    ASSERT_TRUE(fadedInFor(0.8f));
    ASSERT_TRUE(widget->ringsShow());
    press(rings);
    ASSERT_TRUE(widget->fadingIn());
    EXPECT_TRUE(t->zentPaused()) << "the film waits for the end of the fade-in";
    ASSERT_TRUE(stepsUntil(30, [&] { return !widget->fadingIn(); }));
    ASSERT_TRUE(stepsUntil(2, [&] { return !t->zentPaused(); })) << "the press held since the fade-in plays the film";
    EXPECT_EQ(widget->currentMode(), BTControlWidget::kPress);

    // Escape and the right button on a first viewing change nothing: the left button still holds.
    for (int i = 0; i < 10; ++i) ASSERT_NO_FATAL_FAILURE(step());
    key(SDLK_ESCAPE);
    click(rings, SDL_BUTTON_RIGHT);
    EXPECT_TRUE(controls->hasActiveTouch());
    EXPECT_EQ(widget->currentMode(), BTControlWidget::kPress);
    EXPECT_FALSE(t->isRewinding());
    EXPECT_FALSE(t->isFinished());
    ASSERT_TRUE(stepsUntil(300, [&] { return t->pausePhase() == 1; })) << "the press held on passes the phase";
    EXPECT_FALSE(t->isRewinding());
    release(rings);

    // The next prompt asks for a tap: one made 0.8 s into its fade-in counts when the fade-in ends.
    ASSERT_TRUE(fadedInFor(0.8f));
    ASSERT_TRUE(widget->tapMode());
    click(widgetPixel(widget->pos()));
    EXPECT_TRUE(t->zentPaused());
    ASSERT_TRUE(stepsUntil(30, [&] { return !widget->fadingIn(); }));
    ASSERT_TRUE(stepsUntil(3, [&] { return !t->zentPaused(); })) << "the early tap moves the film on";
    EXPECT_FALSE(widget->tapfailed());
    ASSERT_TRUE(stepsUntil(300, [&] { return t->pausePhase() == 2; }));
    EXPECT_FALSE(t->isRewinding());
}

INSTANTIATE_TEST_SUITE_P(Windows, TutorialEarlyPress, ::testing::Values(Shape{1024, 768}, Shape{1920, 1080}),
                         [](const ::testing::TestParamInfo<Shape>& i) {
                             return std::to_string(i.param.w) + "x" + std::to_string(i.param.h);
                         });

}  // namespace
