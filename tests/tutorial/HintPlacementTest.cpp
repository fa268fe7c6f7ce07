// Where the texts of the first start stand, at the window shapes 4:3, 5:4, 16:10, 16:9 and 21:9
// (the scene is 768 points high at any window size, so a small window of a shape lays out as a
// large one of that shape does):
// - every lesson text of the bundled levels, played by the level's recorded run, stays clear of the
//   clock and stars disc and, while any part of its own place in the level is in the window, whole
//   inside the window; each of them is seen whole on the way;
// - "Tap to Start" of the intro stands on the stage's ground, clear of the spiked pit, inside the
//   window; the intro's stage covers the window, scaled up only where the window is wider;
// - the rope lesson's texts and the clock are drawn after the rods of its beams;
// - the level-end menu hides the level's lesson texts: the frame is the same with or without them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/GameRunner.h"
#include "framework/CCAffineTransform.h"
#include "framework/CCDirector.h"
#include "framework/CCLabelTTF.h"
#include "level/ZentLevelLoader.h"
#include "physics/PhysConstructBase.h"
#include "render/RopeLayer.h"
#include "render/TriangleShapesLayer.h"
#include "replay/ReplaySlotFiles.h"
#include "tutorial/IntroRunner.h"
#include "tutorial/TutorialAppFixture.h"
#include "ui/LevelEndMenu2.h"
#include "ui/LevelTimer.h"
#include "ui/UncoveredArea.h"

namespace {

struct Shape {
    int w, h;
    const char* name;
};
void PrintTo(const Shape& s, std::ostream* os) { *os << s.name << " " << s.w << "x" << s.h; }

const Shape kShapes[] = {{640, 480, "4:3"}, {640, 512, "5:4"}, {640, 400, "16:10"}, {640, 360, "16:9"}, {840, 360, "21:9"}};

constexpr double kSlack = 0.5;  // scene points

// A node's content box in scene coordinates.
CCRect boxOf(CCNode* n) {
    return CCRectApplyAffineTransform(CCRect(CCPointZero, n->contentSize()), n->nodeToWorldTransform());
}
bool within(const CCRect& r, const CCRect& area) {
    return r.minX() >= area.minX() - kSlack && r.maxX() <= area.maxX() + kSlack && r.minY() >= area.minY() - kSlack &&
           r.maxY() <= area.maxY() + kSlack;
}
bool overlaps(const CCRect& a, const CCRect& b) {
    return a.minX() < b.maxX() - kSlack && b.minX() < a.maxX() - kSlack && a.minY() < b.maxY() - kSlack &&
           b.minY() < a.maxY() - kSlack;
}
// Whether the part of a text the window shows overlaps a piece of the clock: past the window's
// edge a text may pass behind the clock's box, where nobody sees it.
bool overlapsOnScreen(const CCRect& text, const CCRect& piece, const CCRect& window) {
    const double x0 = std::max(text.minX(), window.minX()), y0 = std::max(text.minY(), window.minY());
    const double x1 = std::min(text.maxX(), window.maxX()), y1 = std::min(text.maxY(), window.maxY());
    return x1 - x0 > kSlack && y1 - y0 > kSlack && overlaps(CCRect(x0, y0, x1 - x0, y1 - y0), piece);
}
std::string str(const CCRect& r) {
    std::ostringstream s;
    s << "(" << r.minX() << ", " << r.minY() << ") - (" << r.maxX() << ", " << r.maxY() << ")";
    return s.str();
}

// The pieces of the level timer on stage: its disc, its time and its stars.
std::vector<CCRect> timerPieces() {
    std::vector<CCRect> pieces;
    LevelTimer* t = LevelTimer::instance();
    if (!t || !t->isRunning() || !t->isVisible()) return pieces;
    for (CCNode* n : {static_cast<CCNode*>(t->bgSprite()), static_cast<CCNode*>(t->timeLabel()),
                      static_cast<CCNode*>(t->bronzeStar()), static_cast<CCNode*>(t->silverStar()),
                      static_cast<CCNode*>(t->goldStar())})
        if (n && n->isVisible()) pieces.push_back(boxOf(n));
    return pieces;
}

// The lesson texts of the running level: the labels hung from the level's text holders.
std::vector<CCLabelTTF*> lessonTexts() {
    std::vector<CCLabelTTF*> texts;
    GameRunner* world = GameRunner::instance();
    if (!world) return texts;
    for (CCNode* layer : {world->beforeZentLayer(), world->hudLayer()}) {
        if (!layer) continue;
        for (const RefPtr<CCNode>& c : layer->children())
            if (dynamic_cast<UncoveredNode*>(c.get()))
                for (const RefPtr<CCNode>& l : c->children())
                    if (auto* label = dynamic_cast<CCLabelTTF*>(l.get())) texts.push_back(label);
    }
    return texts;
}

// The bundled levels with lesson texts, from the list of recorded runs.
std::vector<std::string> levelsWithLessonTexts(const std::filesystem::path& content) {
    std::vector<std::string> levels;
    std::ifstream runs(content / "recorded_runs.txt");
    std::string line;
    while (std::getline(runs, line)) {
        if (line.empty() || line[0] == '#') continue;
        const std::string level = line.substr(0, line.find(' '));
        std::ifstream file(content / (level + ".cpd"));
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        if (text.find("LOCALIZED_TEXT_TAG") != std::string::npos) levels.push_back(level);
    }
    return levels;
}

class HintPlacement : public testsupport::TutorialAppFixture, public ::testing::WithParamInterface<Shape> {
protected:
    HintPlacement() : TutorialAppFixture("hint-placement") {}

    void restartApp() {
        if (delegate) delegate->shutdown();
        delegate.reset();
        CCDirector::purgeSharedDirector();
        MyNavigationController::setStartFinished(false);
    }
};

}  // namespace

TEST_P(HintPlacement, LessonTextsStayClearOfTheClockAndInsideTheWindow) {
    const Shape shape = GetParam();
    const std::vector<std::string> levels = levelsWithLessonTexts(contentDir());
    ASSERT_FALSE(levels.empty()) << "the bundled levels show lesson texts";
    for (const std::string& level : levels) {
        SCOPED_TRACE(level);
        restartApp();
        ASSERT_NO_FATAL_FAILURE(startLevelHeadless(shape.w, shape.h, level));
        ReplaySlotFiles::SlotRead run = ReplaySlotFiles::readSlotFile(contentDir() / (level + "_recorded_run.data"));
        ASSERT_EQ(run.outcome, ReplaySlotFiles::SlotRead::Outcome::Commands) << run.error;
        GameSimulationLayer* first = layer();
        delegate->setReplay(std::move(run.commands), level, false);
        ASSERT_TRUE(framesUntil(100, [&] { return layer() != first && layer() && layer()->firstTickDone(); }));

        std::map<std::string, bool> seenWhole;
        int nearTheClock = 0;
        for (int f = 0; f < 2000 && !delegate->replayDone(); ++f) {
            frame();
            const CCRect window(CCPointZero, CCDirector::sharedDirector()->winSize());
            const std::vector<CCRect> clock = timerPieces();
            ASSERT_FALSE(clock.empty()) << "the level shows its clock";
            for (CCLabelTTF* text : lessonTexts()) {
                seenWhole.emplace(text->string(), false);
                if (text->opacity() == 0) continue;
                const CCRect box = boxOf(text);
                // The middle of the text at its own place in the level, before it was moved.
                auto* holder = static_cast<UncoveredNode*>(text->parent());
                const CCPoint moved = holder->parent()->convertToWorldSpace(holder->position()) -
                                      holder->parent()->convertToWorldSpace(holder->home());
                const CCPoint middle = CCPoint(box.midX(), box.midY()) - moved;
                const CCRect place(box.origin - moved, box.size);
                for (const CCRect& piece : clock) {
                    EXPECT_FALSE(overlapsOnScreen(box, piece, window)) << "frame " << f << ": \"" << text->string() << "\" at " << str(box)
                                                       << " under the clock's " << str(piece) << " in the window " << str(window);
                    if (window.containsPoint(middle) && std::abs(middle.y - piece.midY()) < 100) ++nearTheClock;
                }
                // Whole while the window shows any part of its place (as when the camera rests with
                // the place at the window's edge).
                if (!overlaps(place, window)) continue;
                if (window.containsPoint(middle)) seenWhole[text->string()] = true;
                EXPECT_TRUE(within(box, window)) << "frame " << f << ": \"" << text->string() << "\" at " << str(box)
                                                 << " is cut by the window " << str(window);
            }
            if (HasFailure()) return;
            // Once every lesson has faded away there is nothing more to place.
            const std::vector<CCLabelTTF*> texts = lessonTexts();
            if (!texts.empty() && std::all_of(texts.begin(), texts.end(), [](CCLabelTTF* t) { return t->opacity() == 0; })) break;
        }
        EXPECT_FALSE(seenWhole.empty());
        for (const auto& [text, seen] : seenWhole) EXPECT_TRUE(seen) << "\"" << text << "\" is never seen whole";
        if (level == "j_tutorial_10") {
            EXPECT_GT(nearTheClock, 0) << "a lesson text passes the clock's height on the way";
        }
    }
}

TEST_P(HintPlacement, TapToStartStandsOnTheGroundBesideThePit) {
    const Shape shape = GetParam();
    if (!std::filesystem::exists(contentDir() / "intro_video.cpd")) GTEST_SKIP() << "no intro content";
    // A returning player gets the prompt at once.
    ASSERT_NO_FATAL_FAILURE(useSavedProgress("four_stars.data"));
    ASSERT_NO_FATAL_FAILURE(startIntroHeadless(shape.w, shape.h));
    IntroEnder* ender = IntroRunner::instance()->ender();
    ASSERT_TRUE(framesUntil(10, [&] { return ender->menuSpawned(); }));
    GameRunner* world = GameRunner::instance();
    ASSERT_NE(world, nullptr);
    CCNode* stage = world->beforeZentLayer();
    // The stage's spiked pit and the top of its ground, as the camera shows them (world points of
    // the intro stage).
    const CCPoint pitLow = stage->convertToWorldSpace(CCPoint(640, 20)), pitHigh = stage->convertToWorldSpace(CCPoint(800, 100));
    const CCRect pit(pitLow, CCSize(pitHigh.x - pitLow.x, pitHigh.y - pitLow.y));
    const CCPoint wall = stage->convertToWorldSpace(CCPoint(60, 100));
    const CCRect window(CCPointZero, CCDirector::sharedDirector()->winSize());
    for (int f = 0; f < 60; ++f) {  // the prompt pulses
        frame();
        const CCRect box = boxOf(ender->label());
        EXPECT_TRUE(within(box, window)) << "frame " << f << ": " << str(box) << " in " << str(window);
        EXPECT_FALSE(overlaps(box, pit)) << "frame " << f << ": " << str(box) << " over the pit " << str(pit);
        EXPECT_LE(box.maxY(), wall.y + kSlack) << "frame " << f << ": on the ground, below its top";
        EXPECT_GE(box.minX(), wall.x - kSlack) << "frame " << f << ": right of the stage's left wall";
        if (HasFailure()) return;
    }
}

// The rope lesson's beams hang on rods that reach up to the top of the level, past the clock and the
// lesson texts: the layers that draw the rods (and the rope layer) come before the lesson texts and
// the clock in the order the scene draws its nodes, at every shape.
TEST_P(HintPlacement, TheClockAndLessonTextsAreDrawnOverTheBeamRods) {
    const Shape shape = GetParam();
    ASSERT_NO_FATAL_FAILURE(startLevelHeadless(shape.w, shape.h, "j_tutorial_10"));
    frames(3);
    // The scene's nodes in the order they are drawn: a node's children of negative z before it, the
    // rest after it, each in z order (equal z in the order they were added).
    std::vector<CCNode*> order;
    std::function<void(CCNode*)> walk = [&](CCNode* n) {
        if (!n->isVisible()) return;
        std::vector<CCNode*> kids;
        for (const RefPtr<CCNode>& c : n->children()) kids.push_back(c.get());
        std::stable_sort(kids.begin(), kids.end(), [](CCNode* a, CCNode* b) { return a->zOrder() < b->zOrder(); });
        auto firstAfter = std::find_if(kids.begin(), kids.end(), [](CCNode* c) { return c->zOrder() >= 0; });
        for (auto it = kids.begin(); it != firstAfter; ++it) walk(*it);
        order.push_back(n);
        for (auto it = firstAfter; it != kids.end(); ++it) walk(*it);
    };
    walk(CCDirector::sharedDirector()->runningScene());
    auto indexOf = [&](CCNode* n) { return int(std::find(order.begin(), order.end(), n) - order.begin()); };

    int lastRods = -1;
    for (size_t i = 0; i < order.size(); ++i)
        if (auto* shapes = dynamic_cast<TriangleShapesLayer*>(order[i]))
            for (const RefPtr<PhysConstructBase>& c : shapes->targets())
                if (c->uniqueName().find("_rod_") != std::string::npos) lastRods = int(i);
    ASSERT_GE(lastRods, 0) << "a layer draws the beams' rods";
    if (RopeLayer* ropes = RopeLayer::instance()) lastRods = std::max(lastRods, indexOf(ropes));

    LevelTimer* timer = LevelTimer::instance();
    ASSERT_NE(timer, nullptr);
    for (CCNode* n : {static_cast<CCNode*>(timer->bgSprite()), static_cast<CCNode*>(timer->timeLabel())}) {
        ASSERT_NE(n, nullptr);
        EXPECT_GT(indexOf(n), lastRods) << "the clock is drawn over the rods";
        EXPECT_LT(indexOf(n), int(order.size())) << "the clock is drawn";
    }
    const std::vector<CCLabelTTF*> texts = lessonTexts();
    ASSERT_EQ(texts.size(), 2u) << "the rope lesson's two texts";
    for (CCLabelTTF* text : texts) {
        EXPECT_GT(indexOf(text), lastRods) << "\"" << text->string() << "\" is drawn over the rods";
        EXPECT_LT(indexOf(text), int(order.size()));
    }
}

// The intro's stage covers the window at every shape, scaled up no more than a window wider than
// the stage needs (at 21:9 the stage is narrower than the window; at 16:9 and narrower it is not
// scaled). Judged on the drawn stage: its level boundary through the nodes' transforms.
TEST_P(HintPlacement, TheIntroStageCoversTheWindow) {
    const Shape shape = GetParam();
    if (!std::filesystem::exists(contentDir() / "intro_video.cpd")) GTEST_SKIP() << "no intro content";
    ASSERT_NO_FATAL_FAILURE(useSavedProgress("four_stars.data"));
    ASSERT_NO_FATAL_FAILURE(startIntroHeadless(shape.w, shape.h));
    GameRunner* world = GameRunner::instance();
    ASSERT_NE(world, nullptr);
    ASSERT_NE(world->levelLoader(), nullptr);
    const CCRect stageBox = world->levelLoader()->worldBoundary();
    CCNode* stage = world->beforeZentLayer();
    const CCRect window(CCPointZero, CCDirector::sharedDirector()->winSize());
    // The stage's width drawn: the window's when the window is wider, else its own.
    const double wantScale = std::max(1.0, window.size.width / stageBox.size.width);
    for (int f = 0; f < 120; ++f) {
        frame();
        const CCPoint low = stage->convertToWorldSpace(stageBox.origin);
        const CCPoint high = stage->convertToWorldSpace(CCPoint(stageBox.maxX(), stageBox.maxY()));
        const CCRect drawn(low, CCSize(high.x - low.x, high.y - low.y));
        EXPECT_TRUE(within(window, drawn)) << "frame " << f << ": the stage " << str(drawn) << " leaves part of the window "
                                           << str(window) << " uncovered";
        EXPECT_NEAR(drawn.size.width, stageBox.size.width * wantScale, 0.5) << "frame " << f;
        if (HasFailure()) return;
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, HintPlacement, ::testing::ValuesIn(kShapes));

namespace {

class HintUnderMenu : public testsupport::TutorialAppFixture {
protected:
    HintUnderMenu() : TutorialAppFixture("hint-under-menu") {}

    // The running scene drawn once more without moving time on, read in the box (scene points at
    // 1024 x 768, one point a pixel).
    static std::vector<uint8_t> drawnIn(const CCRect& box) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        CCDirector::sharedDirector()->runningScene()->visit();
        const int x = std::max(0, int(box.minX())), y = std::max(0, int(box.minY()));
        const int w = std::min(1024, int(box.maxX()) + 1) - x, h = std::min(768, int(box.maxY()) + 1) - y;
        std::vector<uint8_t> px(size_t(std::max(w, 0)) * std::max(h, 0) * 4);
        if (!px.empty()) glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        return px;
    }
    // Whether the lesson texts' holders add anything to the frame in the box.
    static bool textsDrawnIn(const CCRect& box) {
        const std::vector<uint8_t> with = drawnIn(box);
        std::vector<std::pair<RefPtr<CCNode>, CCNode*>> taken;
        for (CCLabelTTF* text : lessonTexts()) {
            RefPtr<CCNode> holder(text->parent());
            taken.emplace_back(holder, holder->parent());
            holder->removeFromParentAndCleanup(false);
        }
        const std::vector<uint8_t> without = drawnIn(box);
        for (auto& [holder, parent] : taken) parent->addChild(holder.get());
        return with != without;
    }
};

}  // namespace

// Given up at the start of the first tutorial level, whose walking lesson shows: the level-end
// menu's shade lets the level through, but not its lesson texts.
TEST_F(HintUnderMenu, TheLevelEndMenuHidesTheLessonTexts) {
    ASSERT_NO_FATAL_FAILURE(startLevelHeadless(1024, 768, "j_tutorial_01"));
    frames(5);
    CCLabelTTF* walk = nullptr;
    for (CCLabelTTF* text : lessonTexts())
        if (text->opacity() > 0 && text->string().find("walk") != std::string::npos) walk = text;
    ASSERT_NE(walk, nullptr) << "the walking lesson shows";
    const CCRect box = boxOf(walk);
    EXPECT_TRUE(textsDrawnIn(box)) << "the lesson text is drawn before the menu";

    layer()->showMenu();
    ASSERT_TRUE(framesUntil(60, [] { return LevelEndMenu2::current() && LevelEndMenu2::current()->isRunning(); }));
    frames(60);
    EXPECT_FALSE(textsDrawnIn(box)) << "the lesson text shows through the level-end menu";
}
