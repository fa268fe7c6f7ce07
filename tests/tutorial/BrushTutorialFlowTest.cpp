// The brush tutorial played through the whole application, headless, from a fresh documents folder:
// the first touch in j_tutorial_01 blurs into the tutorial, the painting runs, the play button
// starts the film, the film rewinds after its first run and waits at the first prompt; a press held
// through a phase carries the film to the next pause, a press released too early rewinds it, and the
// skip-free film ends in the level with the tutorial marked done.
#include "tutorial/BrushTutorial.h"
#include "tutorial/BrushTutorialControls.h"
#include "tutorial/TutorialAppFixture.h"

namespace {

class BrushTutorialFlow : public testsupport::TutorialAppFixture {
protected:
    BrushTutorialFlow() : TutorialAppFixture("brush-tutorial") {}

    CCPoint widgetPos() { return BrushTutorial::instance()->widget()->pos(); }
    // Frames until the prompt has faded in and takes touches.
    bool promptReady() {
        return framesUntil(120, [] {
            BTControlWidget* w = BrushTutorial::instance()->widget();
            return w->fadeInTimer() < 0 && !w->fadingOut();
        });
    }
};

TEST_F(BrushTutorialFlow, FirstTouchLeadsThroughTheFilmIntoTheLevel) {
    if (!std::filesystem::exists(contentDir() / "brush_tutorial.cpd")) GTEST_SKIP() << "no tutorial content";
    ASSERT_NO_FATAL_FAILURE(startLevelHeadless(1024, 768, "j_tutorial_01"));
    ASSERT_NE(BTStartBlurLayer::instance(), nullptr);
    // The level's controls in tutorial mode start the blur with their first touch.
    GestureControllerBase* c = GestureControllerBase::instance();
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->tutorialMode());
    // The level's first step can come a frame before its scene is on stage; the controls take
    // touches from the dispatcher once they are.
    ASSERT_TRUE(framesUntil(5, [&] { return c->isRunning(); }));
    tap(CCPoint(512, 384));
    EXPECT_TRUE(c->tutorialStarted());
    frame();
    EXPECT_TRUE(BTStartBlurLayer::instance()->blurStarted());
    // The blur takes 72 drawn frames, then the tutorial scene replaces the level.
    ASSERT_TRUE(framesUntil(200, [] { return BrushTutorial::instance() != nullptr; }));
    BrushTutorial* t = BrushTutorial::instance();
    EXPECT_TRUE(t->isFirstTutorial());
    EXPECT_FALSE(t->tutorialStarted());
    frames(5);
    EXPECT_EQ(t->currentPhase(), 0);
    tap(CCPoint(900, 100));
    EXPECT_TRUE(t->tutorialStarted());
    frames(40);
    expectPicture("tutorial_painting");
    ASSERT_TRUE(framesUntil(1200, [&] { return t->currentPhase() == 1; }));
    frames(30);
    tap(CCPoint(512, 384 + 60));
    EXPECT_EQ(t->currentPhase(), 2);
    // The first run plays to the last frame, rewinds to 0 and waits at the first prompt.
    ASSERT_TRUE(framesUntil(1000, [&] { return t->currentPhase() == 3 && !t->isRewinding(); }));
    EXPECT_EQ(t->currentFrame(), 0);
    EXPECT_TRUE(t->zentPaused());
    EXPECT_EQ(t->pausePhase(), 0);
    ASSERT_TRUE(promptReady());
    expectPicture("tutorial_prompt_wait");
    // A press released too early rewinds to frame 0 and the prompt cools down.
    touch(TouchPhase::Began, widgetPos());
    frames(20);
    EXPECT_FALSE(t->zentPaused());
    EXPECT_GT(t->currentFrame(), 10);
    expectPicture("tutorial_prompt_press");
    touch(TouchPhase::Ended, widgetPos());
    EXPECT_TRUE(t->isRewinding());
    frame();
    expectPicture("tutorial_rewind");
    frames(8);
    ASSERT_TRUE(t->isRewinding());
    expectPicture("tutorial_prompt_failed");
    ASSERT_TRUE(framesUntil(200, [&] { return !t->isRewinding(); }));
    EXPECT_EQ(t->currentFrame(), 0);
    frames(30);
    // Held through the phase: the film runs to the pause at 70 (tip phase 1, a tap).
    touch(TouchPhase::Began, widgetPos());
    ASSERT_TRUE(framesUntil(200, [&] { return t->pausePhase() == 1; }));
    EXPECT_EQ(t->currentFrame(), 70);
    touch(TouchPhase::Ended, widgetPos());
    ASSERT_TRUE(promptReady());
    expectPicture("tutorial_timeline");
    // Taps carry the tap phases; presses are held until the next pause.
    auto tapPrompt = [&] {
        tap(widgetPos());
        frames(30);
    };
    tap(widgetPos());
    frames(4);
    EXPECT_FALSE(t->widget()->tapfailed());
    expectPicture("tutorial_prompt_tapped");
    frames(26);
    ASSERT_TRUE(framesUntil(200, [&] { return t->pausePhase() == 2; })) << t->currentFrame();
    ASSERT_TRUE(promptReady());
    // The grab (a tap: in the air a tap throws the rope), then the last release.
    EXPECT_TRUE(t->widget()->tapMode());
    tapPrompt();
    ASSERT_TRUE(framesUntil(200, [&] { return t->pausePhase() == 3; })) << t->currentFrame();
    ASSERT_TRUE(promptReady());
    tapPrompt();
    // The last phase runs to the end, the closing strokes play and the level follows.
    ASSERT_TRUE(framesUntil(600, [&] { return BrushTutorial::instance() == nullptr || t->isFinished(); }));
    frames(5);
    ASSERT_NE(layer(), nullptr);
    EXPECT_EQ(layer()->currentLevel(), "j_tutorial_01");
    // The level after the tutorial shows no tutorial: its controls take touches as in play.
    EXPECT_EQ(BTStartBlurLayer::instance(), nullptr);
    ASSERT_NE(GestureControllerBase::instance(), nullptr);
    EXPECT_FALSE(GestureControllerBase::instance()->tutorialMode());
}

// On a screen that is not 768 pixels high the tutorial is one picture scaled to cover the window:
// the widget, laid out in picture points, is drawn scaled with the picture, so that its circle (given
// in the 1024x768 picture moved by the centring offset) sits on the picture's middle and the play
// button on the window's middle, in window pixels, where the touches it takes reach them.
TEST_F(BrushTutorialFlow, TheWidgetSitsInTheMiddleOfA1080PixelScreen) {
    if (!std::filesystem::exists(contentDir() / "brush_tutorial.cpd")) GTEST_SKIP() << "no tutorial content";
    ASSERT_NO_FATAL_FAILURE(startLevelHeadless(1920, 1080, "j_tutorial_01"));
    GestureControllerBase* c = GestureControllerBase::instance();
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(framesUntil(5, [&] { return c->isRunning(); }));
    const CCSize screen = CCDirector::sharedDirector()->winSize();
    tap(CCPoint(screen.width / 2, screen.height / 2));
    ASSERT_TRUE(framesUntil(200, [] { return BrushTutorial::instance() != nullptr; }));
    BTControlWidget* w = BrushTutorial::instance()->widget();
    const CCPoint offset = BrushTutorial::centerizeOffset();
    const CCPoint circle = w->convertToWorldSpace(CCPoint(512 + offset.x, 384 + offset.y));
    EXPECT_NEAR(circle.x, 960, 1);
    EXPECT_NEAR(circle.y, 540, 1);
    const CCPoint button = w->convertToWorldSpace(w->videoPlayButton()->position());
    EXPECT_NEAR(button.x, 960, 1);
    EXPECT_NEAR(button.y, 540, 1);
}

}  // namespace
