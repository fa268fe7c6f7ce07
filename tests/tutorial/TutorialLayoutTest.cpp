// The brush tutorial laid out on the window it has: every tip and prompt of both films inside the
// window at 4:3, 5:4, 16:10, 16:9 and 21:9 (the picture covers the window, so narrow and wide
// windows cut it); the skip tip of a seen tutorial names its key and skips when clicked where it is
// drawn; a resize during a prompt lays the whole tutorial out again, and the prompt then shows and
// answers where the picture puts it.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/Localisations.h"
#include "framework/CCLabelBMFont.h"
#include "framework/CCLabelTTF.h"
#include "input/TapOnlyControls.h"
#include "scene/GameSimulationLayer.h"
#include "tutorial/BTStartBlurLayer.h"
#include "tutorial/BrushTutorial.h"
#include "tutorial/BrushTutorialControls.h"
#include "tutorial/TutorialAppFixture.h"
#include "tutorial/TutorialNodes.h"

namespace {

struct Shape {
    const char* name;
    int w, h;
};

// A node's box in its parent's units, as drawn (its anchor, size and scale).
CCRect drawnBox(CCNode* n) {
    const CCSize size = n->contentSize();
    const double w = size.width * n->scaleX(), h = size.height * n->scaleY();
    const CCPoint a = n->anchorPoint(), p = n->position();
    return CCRect(p.x - a.x * w, p.y - a.y * h, w, h);
}
// The same box taken to window pixels from units of which `scale` pixels make one.
CCRect inPixels(const CCRect& r, double scale) {
    return CCRect(r.origin.x * scale, r.origin.y * scale, r.size.width * scale, r.size.height * scale);
}
std::string describe(const CCRect& r) {
    std::ostringstream s;
    s << "[" << r.minX() << ", " << r.maxX() << "] x [" << r.minY() << ", " << r.maxY() << "]";
    return s.str();
}

std::string labelText(CCNode* n) {
    if (auto* bm = dynamic_cast<CCLabelBMFont*>(n)) return bm->string();
    if (auto* ttf = dynamic_cast<CCLabelTTF*>(n)) return ttf->string();
    return "";
}

class TutorialLayout : public testsupport::TutorialAppFixture {
protected:
    TutorialLayout() : TutorialAppFixture("tutorial-layout") {}

    void SetUp() override {
        TutorialAppFixture::SetUp();
        if (IsSkipped()) return;
        if (!std::filesystem::exists(contentDir() / "brush_tutorial2.cpd")) GTEST_SKIP() << "no tutorial content";
    }
    void TearDown() override {
        if (previousTexts_) Localisations::setInstance(*previousTexts_);
        TutorialAppFixture::TearDown();
    }
    // The texts of the bundle in language `ndx` from now on (restored after the test).
    void useLanguage(int ndx) {
        if (!previousTexts_) previousTexts_ = RefPtr<Localisations>(Localisations::instance());
        std::ifstream in(contentDir() / "localisations_escaped.csv", std::ios::binary);
        std::stringstream table;
        table << in.rdbuf();
        Localisations::setInstance(makeRef<Localisations>(ndx, table.str()));
    }

    // Expects the box (window pixels, y up) inside the w x h window.
    static void expectInside(const CCRect& box, int w, int h, const std::string& what) {
        EXPECT_TRUE(box.minX() >= -0.5 && box.minY() >= -0.5 && box.maxX() <= w + 0.5 && box.maxY() <= h + 0.5)
            << what << " at " << describe(box) << " leaves the " << w << "x" << h << " window";
    }

    std::optional<RefPtr<Localisations>> previousTexts_;
};

// ---- every tip and prompt inside the window, at five shapes --------------------------------------------

struct ShapeCase {
    Shape shape;
    bool firstTutorial;
};

void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.shape.name << (c.firstTutorial ? " first" : " second"); }

class TutorialTipsInside : public TutorialLayout, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(TutorialTipsInside, EveryTipAndPromptLiesInsideTheWindow) {
    const ShapeCase& c = GetParam();
    const int w = c.shape.w, h = c.shape.h;
    const std::string level = c.firstTutorial ? "j_tutorial_01" : "j_tutorial_10";
    // A progress in which both tutorial levels were finished: the skip tip shows too.
    ASSERT_NO_FATAL_FAILURE(useSavedProgress("light_world.data"));
    ASSERT_NO_FATAL_FAILURE(startLevelHeadless(w, h, level));
    GameSimulationLayer::showBrushTutorial(level);
    ASSERT_TRUE(framesUntil(200, [] { return BrushTutorial::instance() && BrushTutorial::instance()->background(); }));
    BrushTutorial* t = BrushTutorial::instance();
    ASSERT_EQ(t->isFirstTutorial(), c.firstTutorial);
    ASSERT_TRUE(t->tutorialSeen());

    // The start screen: "Tap to Continue" (it pulses: every size of a second of frames) and the
    // instruction.
    BTBackground* background = t->background();
    for (int i = 0; i < 60; ++i) {
        frame();
        expectInside(drawnBox(background->tapToContinue()), w, h, "Tap to Continue");
    }
    for (const RefPtr<CCNode>& image : background->fadeImages()) expectInside(drawnBox(image.get()), w, h, "the instruction");

    // The timeline's phase names and the skip tip.
    BTTimeLineWidget* timeline = t->timeLine();
    t->setTutorialStarted(true);
    timeline->showSkipText();
    for (const RefPtr<CCNode>& name : timeline->textSprites())
        expectInside(inPixels(drawnBox(name.get()), timeline->scaleX()), w, h, "a phase name");
    ASSERT_NE(timeline->skipSprite(), nullptr);
    expectInside(inPixels(drawnBox(timeline->skipSprite()), timeline->scaleX()), w, h, "the skip tip's picture");
    expectInside(inPixels(drawnBox(timeline->skipText()), timeline->scaleX()), w, h, "the skip tip's text");

    // The play button, as it pulses.
    BTControlWidget* widget = t->widget();
    const double s = widget->scaleX();
    widget->fadePlayButtonIn();
    for (int i = 0; i < 60; ++i) {
        widget->tickPlayButton(1.0f / 60);
        expectInside(inPixels(drawnBox(widget->videoPlayButton()), s), w, h, "the play button");
    }

    // Each prompt in full: its rings at their largest, its line and its three texts (tip, failure,
    // wait).
    ASSERT_FALSE(t->widgetSettingsByPhase().empty());
    widget->fadeIn();
    for (const auto& [group, settings] : t->widgetSettingsByPhase()) {
        SCOPED_TRACE("pause group " + std::to_string(group));
        widget->readSettings(settings.get());
        for (int i = 0; i < 200 && !(widget->fadeInTimer() < 0 && !widget->fadingOut() && widget->textLine()); ++i)
            widget->tick(1.0 / 60);
        TextLine* line = widget->textLine();
        ASSERT_NE(line, nullptr);
        ASSERT_EQ(widget->picturePos(), CCPoint(settings->pos().x, settings->pos().y));
        const double r = 52 * BTControlWidget::deviceScale() * 1.3;
        const CCPoint at = widget->pos();
        expectInside(inPixels(CCRect(at.x - r, at.y - r, 2 * r, 2 * r), s), w, h, "the prompt's rings");
        for (CCNode* text : {line->textSprite(), line->failedSprite(), line->waitSprite()})
            expectInside(inPixels(drawnBox(text), s), w, h, "the prompt's text");
        const ccVertex2F* v = line->textLine()->verts();
        for (int i = 0; i < line->textLine()->nVerts(); ++i)
            expectInside(inPixels(CCRect(line->center().x + v[i].x, line->center().y + v[i].y, 0, 0), s), w, h,
                         "the prompt's line");
        // The box the widget keeps its prompts in is the one drawn here.
        const CCRect kept = inPixels(widget->promptExtent(), s);
        for (CCNode* text : {line->textSprite(), line->failedSprite(), line->waitSprite()}) {
            const CCRect b = inPixels(drawnBox(text), s);
            EXPECT_TRUE(b.minX() >= kept.minX() - 0.5 && b.maxX() <= kept.maxX() + 0.5 && b.minY() >= kept.minY() - 0.5 &&
                        b.maxY() <= kept.maxY() + 0.5)
                << describe(b) << " outside " << describe(kept);
        }
        // On a 4:3 window the picture is not cut: every prompt stands where the picture puts it,
        // its text where the level puts it.
        if (w * 3 == h * 4) {
            EXPECT_EQ(at.x, settings->pos().x + BrushTutorial::centerizeOffset().x);
            EXPECT_EQ(at.y, settings->pos().y + BrushTutorial::centerizeOffset().y);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Windows, TutorialTipsInside,
    ::testing::ValuesIn([] {
        std::vector<ShapeCase> cases;
        for (const Shape& shape : {Shape{"4x3", 1024, 768}, Shape{"5x4", 1280, 1024}, Shape{"16x10", 1280, 800},
                                   Shape{"16x9", 1920, 1080}, Shape{"21x9", 2560, 1080}})
            for (bool first : {true, false}) cases.push_back({shape, first});
        return cases;
    }()),
    [](const ::testing::TestParamInfo<ShapeCase>& i) {
        return std::string(i.param.firstTutorial ? "first_" : "second_") + i.param.shape.name;
    });

// ---- the skip tip -----------------------------------------------------------------------------------------

struct SkipTipCase {
    const char* name;
    int w, h;
    int language;  // index in the text table; 0 English
    const char* text;
};

void PrintTo(const SkipTipCase& c, std::ostream* os) { *os << c.name; }

class TutorialSkipTip : public TutorialLayout, public ::testing::WithParamInterface<SkipTipCase> {};

TEST_P(TutorialSkipTip, NamesItsKeyAndSkipsWhenClickedWhereDrawn) {
    const SkipTipCase& c = GetParam();
    if (c.language != 0) useLanguage(c.language);
    ASSERT_NO_FATAL_FAILURE(clickIntoTheTutorial(c.w, c.h, true));
    BrushTutorial* t = BrushTutorial::instance();
    ASSERT_TRUE(stepsUntil(1500, [&] { return t->currentPhase() == 1; }));
    for (int i = 0; i < 5; ++i) ASSERT_NO_FATAL_FAILURE(step());
    BTTimeLineWidget* timeline = t->timeLine();
    ASSERT_TRUE(timeline->skipTipShows());
    EXPECT_EQ(labelText(timeline->skipText()), c.text);

    // The text is drawn in its box: light pixels there.
    const std::vector<uint8_t> px = grab();
    const CCRect text = inPixels(drawnBox(timeline->skipText()), timeline->scaleX());
    int light = 0;
    for (int y = int(c.h - text.maxY()); y < int(c.h - text.minY()); ++y)
        for (int x = int(text.minX()); x < int(text.maxX()); ++x) {
            const size_t i = (size_t(y) * c.w + x) * 4;
            if (px[i] > 200 && px[i + 1] > 200 && px[i + 2] > 200) ++light;
        }
    EXPECT_GT(light, 20) << "no text drawn at " << describe(text);

    // A click beside the tip: the tutorial goes on.
    const CCRect tip = inPixels(timeline->skipTipBox(), timeline->scaleX());
    click(SDL_Point{int(tip.minX()) - 30, int(c.h - tip.midY())});
    for (int i = 0; i < 5; ++i) ASSERT_NO_FATAL_FAILURE(step());
    ASSERT_EQ(BrushTutorial::instance(), t);
    ASSERT_FALSE(t->isFinished());
    // A click on the drawn text: the level follows.
    click(SDL_Point{int(std::lround(text.midX())), int(std::lround(c.h - text.midY()))});
    ASSERT_TRUE(stepsUntil(10, [] {
        GestureControllerBase* controls = GestureControllerBase::instance();
        return BrushTutorial::instance() == nullptr && layer() && layer()->firstTickDone() && controls &&
               controls->isRunning() && !controls->tutorialMode();
    })) << "a click on the skip tip skips the seen tutorial";
    EXPECT_NE(dynamic_cast<TapOnlyControls*>(GestureControllerBase::instance()), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Mouse, TutorialSkipTip,
                         ::testing::Values(SkipTipCase{"English_1024x768", 1024, 768, 0, "SKIP (ESC)"},
                                           SkipTipCase{"German_1280x1024", 1280, 1024, 4, "\xC3\x9C" "BERSPRINGEN (ESC)"}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- a resize during a prompt ------------------------------------------------------------------------------

TEST_F(TutorialLayout, AResizeDuringAPromptLaysTheTutorialOutAgain) {
    ASSERT_NO_FATAL_FAILURE(clickIntoTheTutorial(kW, kH, false));
    ASSERT_NO_FATAL_FAILURE(playToTheFirstPrompt());
    BrushTutorial* t = BrushTutorial::instance();
    BTControlWidget* widget = t->widget();
    ASSERT_TRUE(stepsUntil(200, [&] { return widget->fadeInTimer() < 0 && !widget->fadingOut(); }));

    // The window becomes 16:9. (Smaller than at its start: the headless driver's drawing surface
    // keeps its first size, and a larger window would be drawn beyond it.)
    const int w = 960, h = 540;
    ASSERT_NO_FATAL_FAILURE(resizeWindow(w, h));
    ASSERT_EQ(Defaults::screenWidth(), w);
    ASSERT_NO_FATAL_FAILURE(step());
    const float scale = BrushTutorial::pictureScale();
    EXPECT_FLOAT_EQ(scale, 960.0f / 1024);
    // Everything follows the new window: the widget, the timeline, the vignettes, the start screen.
    EXPECT_FLOAT_EQ(widget->scaleX(), scale);
    EXPECT_FLOAT_EQ(t->timeLine()->scaleX(), scale);
    EXPECT_NEAR(t->timeLine()->pos().x, (w / scale - BTTimeLineWidget::kWidth) / 2, 1e-3);
    EXPECT_EQ(t->vignettes()->coverSize(), CCSize(w, h));
    EXPECT_EQ(t->background()->tapToContinue()->position(), CCPoint(w / 2.0, 50));
    // The prompt keeps its point of the picture.
    const CCPoint expected((widget->picturePos().x + BrushTutorial::centerizeOffset().x) * scale,
                           h - (widget->picturePos().y + BrushTutorial::centerizeOffset().y) * scale);

    // The rings, found where they are drawn: what moves while the prompt waits.
    const std::vector<uint8_t> a = grab();
    for (int i = 0; i < 8; ++i) ASSERT_NO_FATAL_FAILURE(step());
    const testsupport::Box rings = testsupport::largestChange(a, grab(), w, h, 20, 3);
    ASSERT_FALSE(rings.empty());
    EXPECT_NEAR(rings.cx(), expected.x, 8) << "the rings stand on the prompt's point of the picture";
    EXPECT_NEAR(rings.cy(), expected.y, 8);
    EXPECT_GT(std::max(rings.halfWidth(), rings.halfHeight()), 50.0 * scale) << "drawn at the new window's size";
    EXPECT_LT(std::max(rings.halfWidth(), rings.halfHeight()), 100.0 * scale);
    expectScreenGolden("tutorial_prompt_after_resize", w, h);

    // Held there through the phase: the film passes to the next pause.
    const SDL_Point at{int(std::lround(rings.cx())), int(std::lround(rings.cy()))};
    press(at);
    ASSERT_TRUE(stepsUntil(300, [&] { return t->pausePhase() == 1; })) << "the press on the drawn rings passes the phase";
    EXPECT_FALSE(t->isRewinding());
    release(at);
}

}  // namespace
