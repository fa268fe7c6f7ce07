// The first start of the first tutorial level at three window shapes (4:3, 16:9, 16:10), played
// through the platform's run loop with mouse clicks as a player plays it: the play button and the
// first prompt's rings are found where they are drawn in the frame (from its pixels), a click there
// starts the film and a press held there carries the film through the first phase; a click a
// little outside the drawn button does nothing. On the wide windows every screen of the passage is
// compared with a golden picture (tests/tutorial/golden; ZENT_UPDATE_GOLDEN=1 rewrites them): the
// start blur, the start screen, the painting, the first prompt and the rewind, each covering the
// whole window.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "support/GoldenImage.h"
#include "tutorial/TutorialAppFixture.h"
#include "tutorial/BrushTutorial.h"
#include "tutorial/BTStartBlurLayer.h"
#include "tutorial/TutorialNodes.h"

namespace {

using testsupport::Box;
using testsupport::largestChange;

// Rows and columns of the frame's border that are black all along: a strip the picture leaves.
int blackBorderLines(const std::vector<uint8_t>& px, int w, int h) {
    auto dark = [&](int x, int y) {
        const size_t i = (size_t(y) * w + x) * 4;
        return px[i] < 3 && px[i + 1] < 3 && px[i + 2] < 3;
    };
    auto column = [&](int x) {
        for (int y = 0; y < h; ++y)
            if (!dark(x, y)) return false;
        return true;
    };
    auto row = [&](int y) {
        for (int x = 0; x < w; ++x)
            if (!dark(x, y)) return false;
        return true;
    };
    return int(column(0)) + int(column(w - 1)) + int(row(0)) + int(row(h - 1));
}

struct Shape {
    int w, h;
};

class TutorialWindowShapes : public testsupport::TutorialAppFixture, public ::testing::WithParamInterface<Shape> {
protected:
    TutorialWindowShapes() : TutorialAppFixture("tutorial-shapes") {}

    int w() const { return GetParam().w; }
    int h() const { return GetParam().h; }
    bool wide() const { return !(w() == 1024 && h() == 768); }
    std::string suffix() const { return "_" + std::to_string(w()) + "x" + std::to_string(h()); }

    // The first tutorial level on a fresh progress in this window, its frames from then on through
    // the run loop.
    void start() {
        ASSERT_NO_FATAL_FAILURE(startLevelHeadless(w(), h(), "j_tutorial_01"));
        ASSERT_TRUE(controlsOnStage());
        startRunLoop();
    }

    // On the wide windows: the frame matches its golden picture and leaves no black strip.
    void expectScreen(const std::string& name) {
        if (!wide()) return;
        const std::vector<uint8_t> px = grab();
        EXPECT_EQ(blackBorderLines(px, w(), h()), 0) << name << ": a black strip along the window's edge";
        testsupport::expectGolden(std::filesystem::path(ZENT_SOURCE_DIR) / "tests" / "tutorial" / "golden" /
                                      (name + suffix() + ".png"),
                                  w(), h(), px, 8);
    }
};

TEST_P(TutorialWindowShapes, PlayButtonAndPromptAnswerWhereTheyAreDrawn) {
    if (!std::filesystem::exists(contentDir() / "brush_tutorial.cpd")) GTEST_SKIP() << "no tutorial content";
    ASSERT_NO_FATAL_FAILURE(start());

    // The first click in the level blurs into the tutorial.
    click(SDL_Point{w() / 2, h() / 2});
    ASSERT_TRUE(BTStartBlurLayer::instance() && BTStartBlurLayer::instance()->blurStarted());
    ASSERT_TRUE(stepsUntil(50, [] { return BTStartBlurLayer::instance()->currentNdx() == 1; }));
    expectScreen("tutorial_start_blur");
    ASSERT_TRUE(stepsUntil(200, [] { return BrushTutorial::instance() != nullptr; }));
    BrushTutorial* t = BrushTutorial::instance();
    ASSERT_TRUE(stepsUntil(80, [&] { return t->background() && tutorialnodes::opacity(t->background()->tapToContinue()) >= 1; }));
    expectScreen("tutorial_start_screen");

    // A click anywhere starts the painting.
    click(SDL_Point{w() * 9 / 10, h() * 9 / 10});
    ASSERT_TRUE(t->tutorialStarted());
    for (int i = 0; i < 40; ++i) step();
    expectScreen("tutorial_painting");
    ASSERT_TRUE(stepsUntil(1500, [&] { return t->currentPhase() == 1; }));

    // The play button, found as what its fade-in adds to the frame.
    const std::vector<uint8_t> before = grab();
    for (int i = 0; i < 40; ++i) step();
    const Box button = largestChange(before, grab(), w(), h(), 60, 2);
    ASSERT_FALSE(button.empty());
    const double radius = std::max(button.halfWidth(), button.halfHeight());
    EXPECT_GT(radius, 40.0 * h() / 768) << "the play button is drawn at its size on this window";
    // It stands on the window's middle.
    EXPECT_NEAR(button.cx(), w() / 2.0, radius * 0.2) << "the play button is drawn in the middle of the window";
    EXPECT_NEAR(button.y1, h() / 2.0, radius * 0.2);
    // A little outside it: no film.
    click(SDL_Point{int(std::lround(button.cx() + radius * 1.25)), int(std::lround(button.cy()))});
    for (int i = 0; i < 5; ++i) step();
    EXPECT_EQ(t->currentPhase(), 1) << "a click beside the play button starts nothing";
    // On its drawn middle: the film starts.
    click(SDL_Point{int(std::lround(button.cx())), int(std::lround(button.cy()))});
    EXPECT_EQ(t->currentPhase(), 2) << "a click on the middle of the drawn play button starts the film";

    // The first run rewinds and waits at the first prompt.
    ASSERT_TRUE(stepsUntil(1000, [&] { return t->currentPhase() == 3 && !t->isRewinding() && t->pausePhase() == 0; }));
    BTControlWidget* widget = t->widget();
    auto promptReady = [&] {
        return stepsUntil(200, [&] { return widget->fadeInTimer() < 0 && !widget->fadingOut() && !widget->controlsLocked(); });
    };
    ASSERT_TRUE(promptReady());
    expectScreen("tutorial_prompt");
    // The rings, found as what moves while the prompt waits (its highlight turns, its rings pulse;
    // the film, its line and its texts stand still).
    const std::vector<uint8_t> a = grab();
    for (int i = 0; i < 8; ++i) step();
    const Box rings = largestChange(a, grab(), w(), h(), 20, 3);
    ASSERT_FALSE(rings.empty());
    const int rx = int(std::lround(rings.cx())), ry = int(std::lround(rings.cy()));
    const double ringRadius = std::max(rings.halfWidth(), rings.halfHeight());
    EXPECT_GT(ringRadius, 50.0 * h() / 768) << "the prompt is drawn at its size on this window";

    // Let go too early: the film rewinds.
    press(SDL_Point{rx, ry});
    for (int i = 0; i < 20; ++i) step();
    EXPECT_FALSE(t->zentPaused()) << "a press on the drawn rings plays the film";
    release(SDL_Point{rx, ry});
    ASSERT_TRUE(t->isRewinding());
    expectScreen("tutorial_rewind");
    ASSERT_TRUE(stepsUntil(200, [&] { return !t->isRewinding(); }));
    ASSERT_TRUE(promptReady());

    // Held on the drawn rings through the phase: the film passes to the next pause.
    press(SDL_Point{rx, ry});
    ASSERT_TRUE(stepsUntil(300, [&] { return t->pausePhase() == 1; })) << "the press held on the rings passes the phase";
    EXPECT_FALSE(t->isRewinding());
    release(SDL_Point{rx, ry});
}

INSTANTIATE_TEST_SUITE_P(Windows, TutorialWindowShapes, ::testing::Values(Shape{1024, 768}, Shape{1920, 1080}, Shape{1280, 800}),
                         [](const ::testing::TestParamInfo<Shape>& i) {
                             return std::to_string(i.param.w) + "x" + std::to_string(i.param.h);
                         });

}  // namespace
