// What a closed lock of the world map says when it is clicked, and the menu bar's width, at the
// window shapes 4:3, 5:4, 16:10, 16:9 and 21:9, clicked with the mouse through the platform's run
// loop where the locks are drawn:
// - the cave's lock (four stars collected) answers with the stars it needs and the stars the player
//   has, written just above the padlock, whole inside the window; the text follows the lock when
//   the map is dragged and is gone some seconds later;
// - the menu bar's dark-world lock answers the same way with the 30 stars of the dark world;
// - the bar's strip and its upper line span the whole window.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "framework/CCAffineTransform.h"
#include "framework/CCDirector.h"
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
    EXPECT_GE(box.minY(), boxOf(bar->stripLine()).maxY() - kSlack) << "above the bar: " << str(box);
    EXPECT_LT(box.minX(), button.maxX()) << "beside the lock: " << str(box);
    EXPECT_FALSE(map->inDW()) << "the world stays light";
    EXPECT_GT(framesUntilGone(bar->lockAnswer()), 60);
}

INSTANTIATE_TEST_SUITE_P(Windows, MapLockAnswer,
                         ::testing::Values(Window{1024, 768}, Window{1280, 1024}, Window{1280, 800}, Window{1920, 1080},
                                           Window{2560, 1080}),
                         [](const ::testing::TestParamInfo<Window>& i) {
                             return std::to_string(i.param.w) + "x" + std::to_string(i.param.h);
                         });
