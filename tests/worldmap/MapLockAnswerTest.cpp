// What a closed lock of the world map says when it is clicked, and the menu bar's width, at the
// window shapes 4:3, 5:4, 16:10, 16:9 and 21:9, clicked with the mouse through the platform's run
// loop where the locks are drawn:
// - the cave's lock (four stars collected) answers with the stars it needs and the stars the player
//   has, written just above the padlock, whole inside the window; the text follows the lock when
//   the map is dragged and is gone some seconds later;
// - either answer, as drawn, stays clear of the level drawings and of the bar's items, its letters
//   as tall as those of the bar's counts and in strong contrast with what lies under them;
// - the menu bar's dark-world lock answers the same way with the 30 stars of the dark world, in the
//   bar beside its buttons;
// - the bar's strip and its upper line span the whole window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "framework/CCAffineTransform.h"
#include "framework/CCDirector.h"
#include "framework/CCMenu.h"
#include "ui/UncoveredArea.h"
#include "worldmap/FadingSpriteBatchNode.h"
#include "worldmap/DrawnMapControls.h"
#include "progress/SavedStats.h"
#include "ui/ZentMenuButon.h"
#include "worldmap/LockButton.h"
#include "worldmap/MapAppFixture.h"
#include "worldmap/WorldMapMenuWidget.h"

namespace {

using Window = testsupport::MapWindow;
using testsupport::boxOf;
using testsupport::str;

constexpr double kSlack = 0.5;

bool within(const CCRect& r, const CCRect& area) {
    return r.minX() >= area.minX() - kSlack && r.maxX() <= area.maxX() + kSlack && r.minY() >= area.minY() - kSlack &&
           r.maxY() <= area.maxY() + kSlack;
}

class MapLockAnswer : public testsupport::MapAppFixture, public ::testing::WithParamInterface<Window> {
protected:
    MapLockAnswer() : MapAppFixture("map-lock-answer") {}

    // The answer shown now: its label when it is on screen and not faded out.
    static CCLabelBMFont* shownAnswer(LockAnswer* answer) {
        if (!answer || !answer->isShowing()) return nullptr;
        CCLabelBMFont* l = answer->label();
        return l && l->isVisible() && l->opacity() > 0 ? l : nullptr;
    }
    // The window pixel (y down) of a point of the scene (y up).
    static SDL_Point windowPixel(const CCPoint& p) {
        const CCPoint ui = CCDirector::sharedDirector()->convertToUI(p);
        return SDL_Point{int(std::lround(ui.x)), int(std::lround(ui.y))};
    }
    // Frames until the answer has faded away (at most its time on screen and a little).
    int framesUntilGone(LockAnswer* answer) {
        int frames = 0;
        while (shownAnswer(answer) && frames < 400) {
            step();
            ++frames;
        }
        return frames;
    }
};

}  // namespace

TEST_P(MapLockAnswer, AClosedLockSaysWhatItNeeds) {
    const Window win = GetParam();
    ASSERT_NO_FATAL_FAILURE(openMap(win.w, win.h, "four_stars.data"));
    MapDrawingLayer* map = testsupport::runningMap();
    const CCRect window(CCPointZero, CCDirector::sharedDirector()->winSize());
    ASSERT_EQ(window.size.width, win.w);
    const int collected = SavedStats::instance()->nStarsCollected();

    // The bar spans the window.
    WorldMapMenuWidget* bar = map->menuWidget();
    for (CCSprite* s : {bar->strip(), bar->stripLine()}) {
        const CCRect box = boxOf(s);
        EXPECT_LE(box.minX(), kSlack) << "the bar starts at the window's left edge: " << str(box);
        EXPECT_GE(box.maxX(), win.w - kSlack) << "the bar reaches the window's right edge: " << str(box);
    }

    // The cave's lock, in the middle of the window, clicked a little off its middle.
    LockButton* lock = map->lockButtonForArea("F");
    ASSERT_NE(lock, nullptr);
    ASSERT_FALSE(lock->isOpenable());
    const int required = lock->starsRequired();
    EXPECT_GT(required, collected) << "the lock's record asks for more stars than four";
    map->controls()->setCameraPos(lock->buttonPos());
    steps(2);
    SDL_Point at = windowPointOfMap(lock->buttonPos());
    ASSERT_TRUE(at.x > 40 && at.x < win.w - 40 && at.y > 40 && at.y < win.h - 60) << "the lock is on screen: " << at.x << ", " << at.y;
    EXPECT_EQ(shownAnswer(map->lockAnswer()), nullptr) << "nothing is said before the click";
    click(SDL_Point{at.x + 20, at.y - 15});
    CCLabelBMFont* text = shownAnswer(map->lockAnswer());
    ASSERT_NE(text, nullptr) << "the click is answered with a text";
    EXPECT_EQ(text->string(), std::to_string(required) + " STARS NEEDED, YOU HAVE " + std::to_string(collected));
    EXPECT_TRUE(lock->isAnimatingLocked()) << "and the padlock's pulse";
    steps(2);
    CCRect box = boxOf(text);
    EXPECT_TRUE(within(box, window)) << str(box) << " is cut by the window " << str(window);
    const double lockY = win.h - at.y;  // the lock's middle, y up
    EXPECT_GT(box.minY(), lockY) << "above the padlock: " << str(box);
    EXPECT_LT(box.minY(), lockY + 150) << "near it: " << str(box);
    EXPECT_NEAR(box.midX(), at.x, box.size.width / 2) << "over it: " << str(box);

    // A drag moves the text with the lock.
    drag(SDL_Point{win.w / 2, win.h / 2}, 60, 0, 6);
    at = windowPointOfMap(lock->buttonPos());
    text = shownAnswer(map->lockAnswer());
    ASSERT_NE(text, nullptr) << "the text stays through a short drag";
    box = boxOf(text);
    EXPECT_GT(box.minY(), win.h - at.y);
    EXPECT_NEAR(box.midX(), at.x, box.size.width / 2) << "it follows the lock: " << str(box);
    EXPECT_TRUE(SavedStats::instance()->areaLocked("F")) << "the cave stays closed";

    // Its time over, it is gone.
    const int frames = framesUntilGone(map->lockAnswer());
    EXPECT_GT(frames, 60) << "it stays long enough to be read";
    EXPECT_LT(frames, 400);

    // The bar's dark-world lock.
    ZentMenuButon* dw = bar->darkWorldButton();
    ASSERT_NE(dw, nullptr);
    ASSERT_FALSE(bar->dwUnlockedButton());
    const CCRect button = boxOf(dw);
    click(windowPixel(CCPoint(button.midX(), button.midY())));
    text = shownAnswer(bar->lockAnswer());
    ASSERT_NE(text, nullptr) << "the dark-world lock answers with a text";
    EXPECT_EQ(text->string(), "30 STARS NEEDED, YOU HAVE " + std::to_string(collected));
    steps(2);
    box = boxOf(text);
    EXPECT_TRUE(within(box, window)) << str(box) << " is cut by the window " << str(window);
    EXPECT_TRUE(within(box, CCRect(0, 0, win.w, boxOf(bar->stripLine()).minY()))) << "in the bar: " << str(box);
    const CCRect settings = boxOf(bar->settingsButton());
    EXPECT_GT(box.minX(), settings.maxX()) << "past the bar's buttons: " << str(box) << ", " << str(settings);
    EXPECT_LT(box.minX(), settings.maxX() + 60) << "beside them: " << str(box) << ", " << str(settings);
    EXPECT_FALSE(map->inDW()) << "the world stays light";
    EXPECT_GT(framesUntilGone(bar->lockAnswer()), 60);
}

namespace {

// Relative luminance of an sRGB pixel (0 black to 1 white).
double luminance(const uint8_t* p) {
    auto lin = [](uint8_t c) {
        const double v = c / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(p[0]) + 0.7152 * lin(p[1]) + 0.0722 * lin(p[2]);
}

// What a level drawing of the map covers in the window now (pixels from the lower left corner).
std::vector<CCRect> levelDrawingBoxes(MapDrawingLayer* map) {
    std::vector<CCRect> boxes;
    const cpVect o = map->controls()->offset();
    for (FadingSpriteBatchNode* batch : {map->visibleLevelNodes(), map->drawnLevelNodes()}) {
        if (!batch) continue;
        for (const RefPtr<FSpriteTile>& t : batch->visibleSprites()) {
            double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
            for (int i = 0; i < 6; ++i) {
                x0 = std::min(x0, double(t->verts()[i].x)), x1 = std::max(x1, double(t->verts()[i].x));
                y0 = std::min(y0, double(t->verts()[i].y)), y1 = std::max(y1, double(t->verts()[i].y));
            }
            if (x1 > x0 && y1 > y0) boxes.emplace_back(x0 - o.x, y0 - o.y, x1 - x0, y1 - y0);
        }
    }
    return boxes;
}

// The map's answer to the click on the cave's closed lock, clicked with the lock in the middle of the
// window; the bar's answer to the click on its dark-world lock.
enum class Answered { CaveLock, DarkWorldLock };

// What the player sees of a text in the frame drawn now, told apart from what lies under it by
// drawing the frame with the text and again without it.
struct SeenText {
    int changed = 0;        // pixels the text changes
    int letterRows = 0;     // rows its first letter covers (with its outline)
    double contrast = 0;    // luminance contrast (1 to 21) of its letters against what lies under them
};

class MapLockAnswerLooks : public MapLockAnswer {
protected:
    SeenText look(CCNode* text) {
        const Window win = GetParam();
        const CCRect box = boxOf(text);
        grab();
        const std::vector<uint8_t> with = grab();
        // Drawn far out of the window for one frame (the map and the bar set visibilities and
        // opacities of their own each frame, but leave this place alone).
        const CCPoint at = text->position();
        // A frame is read back a frame after it is drawn: two frames each.
        text->setPosition(ccp(at.x + 100000, at.y));
        grab();
        const std::vector<uint8_t> without = grab();
        text->setPosition(at);
        grab();
        const int x0 = std::max(0, int(box.minX()) - 2), x1 = std::min(win.w, int(box.maxX()) + 2);
        const int top = std::max(0, win.h - int(box.maxY()) - 2), bottom = std::min(win.h, win.h - int(box.minY()) + 2);
        // The change of luminance per pixel of the text's box; its strongest changes are the letters' own
        // pixels (not their soft edges).
        std::vector<double> change(size_t(win.w) * size_t(win.h), 0);
        double strongest = 0;
        int firstColumn = win.w;
        SeenText seen;
        for (int y = top; y < bottom; ++y)
            for (int x = x0; x < x1; ++x) {
                const size_t i = size_t(y) * size_t(win.w) + size_t(x);
                change[i] = std::abs(luminance(&with[4 * i]) - luminance(&without[4 * i]));
                strongest = std::max(strongest, change[i]);
                if (change[i] > 0.05) ++seen.changed, firstColumn = std::min(firstColumn, x);
            }
        double lit = 0, under = 0;
        int core = 0, rowMin = win.h, rowMax = -1;
        for (int y = top; y < bottom; ++y)
            for (int x = x0; x < x1; ++x) {
                const size_t i = size_t(y) * size_t(win.w) + size_t(x);
                if (change[i] > 0.05 && x < firstColumn + 6) rowMin = std::min(rowMin, y), rowMax = std::max(rowMax, y);
                if (change[i] < strongest / 2) continue;
                lit += luminance(&with[4 * i]), under += luminance(&without[4 * i]), ++core;
            }
        if (core > 0) {
            lit /= core, under /= core;
            seen.contrast = (std::max(lit, under) + 0.05) / (std::min(lit, under) + 0.05);
        }
        seen.letterRows = rowMax >= rowMin ? rowMax - rowMin + 1 : 0;
        return seen;
    }
};

}  // namespace

TEST_P(MapLockAnswerLooks, TheAnswerIsReadableAndClearOfTheLevels) {
    const Window win = GetParam();
    ASSERT_NO_FATAL_FAILURE(openMap(win.w, win.h, "four_stars.data"));
    MapDrawingLayer* map = testsupport::runningMap();
    WorldMapMenuWidget* bar = map->menuWidget();
    const CCRect window(CCPointZero, CCDirector::sharedDirector()->winSize());

    for (Answered which : {Answered::CaveLock, Answered::DarkWorldLock}) {
        SCOPED_TRACE(which == Answered::CaveLock ? "the cave's lock" : "the dark-world lock");
        LockAnswer* answer = nullptr;
        if (which == Answered::CaveLock) {
            LockButton* lock = map->lockButtonForArea("F");
            ASSERT_NE(lock, nullptr);
            map->controls()->setCameraPos(lock->buttonPos());
            steps(2);
            const SDL_Point at = windowPointOfMap(lock->buttonPos());
            click(SDL_Point{at.x + 20, at.y - 15});
            answer = map->lockAnswer();
        } else {
            const CCRect button = boxOf(bar->darkWorldButton());
            click(windowPixel(CCPoint(button.midX(), button.midY())));
            answer = bar->lockAnswer();
        }
        steps(2);
        CCLabelBMFont* text = shownAnswer(answer);
        ASSERT_NE(text, nullptr);
        const CCRect drawn = answer->drawnBox();
        EXPECT_TRUE(within(drawn, window)) << str(drawn) << " is cut by the window " << str(window);

        // Clear of every level drawing the window shows above the bar, and of the bar's own items.
        const double barTop = boxOf(bar->stripLine()).maxY();
        for (const CCRect& level : levelDrawingBoxes(map)) {
            if (level.maxY() <= barTop || !UncoveredArea::overlap(level, window)) continue;
            EXPECT_FALSE(UncoveredArea::overlap(drawn, level)) << str(drawn) << " covers a level drawing at " << str(level);
        }
        std::vector<CCNode*> items{bar->settingsButton(), bar->darkWorldButton()};
        for (const RefPtr<CCNode>& n : bar->bottomSprites())
            if (n != bar->strip() && n != bar->stripLine() && !dynamic_cast<CCMenu*>(n.get())) items.push_back(n.get());
        for (CCNode* item : items) {
            if (!item->isVisible() || item->contentSize().width <= 0) continue;
            EXPECT_FALSE(UncoveredArea::overlap(drawn, boxOf(item))) << str(drawn) << " covers the bar's " << str(boxOf(item));
        }

        // Letters as tall as the bar's counts' (17 rows with their outline) and far lighter or darker
        // than what lies under them.
        const SeenText seen = look(text);
        EXPECT_GE(seen.letterRows, 17) << "the answer's letters are large enough to read";
        EXPECT_GE(seen.contrast, 4.5) << "the answer stands out from its backdrop";
        EXPECT_GT(seen.changed, 200);
        answer->remove();
        steps(2);
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, MapLockAnswer,
                         ::testing::Values(Window{1024, 768}, Window{1280, 1024}, Window{1280, 800}, Window{1920, 1080},
                                           Window{2560, 1080}),
                         [](const ::testing::TestParamInfo<Window>& i) {
                             return std::to_string(i.param.w) + "x" + std::to_string(i.param.h);
                         });

INSTANTIATE_TEST_SUITE_P(Windows, MapLockAnswerLooks,
                         ::testing::Values(Window{1024, 768}, Window{1280, 1024}, Window{1280, 800}, Window{1920, 1080},
                                           Window{2560, 1080}),
                         [](const ::testing::TestParamInfo<Window>& i) {
                             return std::to_string(i.param.w) + "x" + std::to_string(i.param.h);
                         });
