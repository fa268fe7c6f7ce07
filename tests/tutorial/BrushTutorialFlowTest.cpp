// The brush tutorial played through the whole application, headless, from a fresh documents folder:
// the first touch in j_tutorial_01 blurs into the tutorial, the painting runs, the play button
// starts the film, the film rewinds after its first run and waits at the first prompt; a press held
// through a phase carries the film to the next pause, a press released too early rewinds it, and the
// skip-free film ends in the level with the tutorial marked done.
#include <GLES2/gl2.h>

#include "support/AppPlayHarness.h"
#include "platform/Screenshot.h"
#include "tutorial/BrushTutorial.h"
#include "tutorial/BrushTutorialControls.h"

namespace {

class BrushTutorialFlow : public testsupport::AppPlayFixture {
protected:
    BrushTutorialFlow() : AppPlayFixture("brush-tutorial") {}

    void shot(const char* name) {
        const int w = 1024, h = 768;
        std::vector<uint8_t> px(size_t(w) * h * 4), flipped(px.size());
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        for (int y = 0; y < h; ++y) std::copy_n(&px[size_t(h - 1 - y) * w * 4], w * 4, &flipped[size_t(y) * w * 4]);
        if (const char* dir = std::getenv("ZENT_TUTORIAL_SHOTS")) Screenshot::writePng(std::string(dir) + "/" + name + ".png", w, h, flipped);
    }
    // Frames until the condition holds (at most n); false when it never did.
    template <class F>
    bool framesUntil(int n, F done) {
        for (int i = 0; i < n; ++i) {
            if (done()) return true;
            frame();
        }
        return done();
    }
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
    shot("tutorial_painting");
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
    shot("tutorial_prompt_wait");
    // A press released too early rewinds to frame 0 and the prompt cools down.
    touch(TouchPhase::Began, widgetPos());
    frames(20);
    EXPECT_FALSE(t->zentPaused());
    EXPECT_GT(t->currentFrame(), 10);
    shot("tutorial_prompt_press");
    touch(TouchPhase::Ended, widgetPos());
    EXPECT_TRUE(t->isRewinding());
    frame();
    shot("tutorial_rewind");
    ASSERT_TRUE(framesUntil(200, [&] { return !t->isRewinding(); }));
    EXPECT_EQ(t->currentFrame(), 0);
    frames(30);
    // Held through the phase: the film runs to the pause at 70 (tip phase 1, a tap).
    touch(TouchPhase::Began, widgetPos());
    ASSERT_TRUE(framesUntil(200, [&] { return t->pausePhase() == 1; }));
    EXPECT_EQ(t->currentFrame(), 70);
    touch(TouchPhase::Ended, widgetPos());
    ASSERT_TRUE(promptReady());
    shot("tutorial_timeline");
    // Taps carry the tap phases; presses are held until the next pause.
    auto tapPrompt = [&] {
        tap(widgetPos());
        frames(30);
    };
    tapPrompt();
    ASSERT_TRUE(framesUntil(200, [&] { return t->pausePhase() == 2; })) << t->currentFrame();
    ASSERT_TRUE(promptReady());
    touch(TouchPhase::Began, widgetPos());
    ASSERT_TRUE(framesUntil(200, [&] { return t->pausePhase() == 3; })) << t->currentFrame();
    touch(TouchPhase::Ended, widgetPos());
    ASSERT_TRUE(promptReady());
    tapPrompt();
    // The last phase runs to the end, the closing strokes play and the level follows.
    ASSERT_TRUE(framesUntil(600, [&] { return BrushTutorial::instance() == nullptr || t->isFinished(); }));
    frames(5);
    ASSERT_NE(layer(), nullptr);
    EXPECT_EQ(layer()->currentLevel(), "j_tutorial_01");
    EXPECT_EQ(BTStartBlurLayer::instance(), nullptr);
}

}  // namespace
