// How a text is moved to stay in the uncovered part of the window: a text scrolling across each
// edge of the window, with a covered corner (the clock's disc) on its way, is whole inside the
// window while any part of its own place is inside, never under the covered corner, never jumps by
// more than a little more than the scroll itself except once when it goes round the corner, and
// shows nothing once its own place is its own size outside.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ui/UncoveredArea.h"

namespace {

const CCRect kWindow(0, 0, 1024, 768);
const std::vector<CCRect> kDisc{CCRect(900, 660, 128, 96)};

struct Pass {
    const char* name;
    CCPoint from;  // the lower left corner of a 170 x 22 text at the start
    CCPoint step;  // its move each frame
};

}  // namespace

TEST(UncoveredArea, ATextScrollingPastTheEdgesStaysWholeAndClearOfTheDisc) {
    const Pass passes[] = {
        {"out to the right along the top", {600, 720}, {2, 0}},
        {"in from the right along the top", {1300, 720}, {-2, 0}},
        {"out to the left", {100, 300}, {-2, 0}},
        {"out at the top", {300, 600}, {0, 2}},
        {"out at the bottom", {300, 100}, {0, -2}},
        {"down through the disc", {880, 900}, {0, -2}},
    };
    for (const Pass& p : passes) {
        SCOPED_TRACE(p.name);
        CCPoint previous;
        bool first = true, previousVisible = false, wasInside = false, leftWhole = false;
        int jumps = 0;
        for (int f = 0; f < 400; ++f) {
            const CCRect home(p.from + p.step * f, CCSize(170, 22));
            const CCPoint shift = UncoveredArea::fitShift(home, kWindow, kDisc);
            const CCRect at(home.origin + shift, home.size);
            if (UncoveredArea::overlap(home, kWindow)) {
                wasInside = true;
                EXPECT_TRUE(at.minX() >= -1e-9 && at.maxX() <= 1024 + 1e-9 && at.minY() >= -1e-9 && at.maxY() <= 768 + 1e-9)
                    << "frame " << f << ": cut by the window's edge";
            }
            // What shows of it (the disc reaches past the window's edge).
            const double x0 = std::max(at.minX(), 0.0), x1 = std::min(at.maxX(), 1024.0);
            const double y0 = std::max(at.minY(), 0.0), y1 = std::min(at.maxY(), 768.0);
            if (x0 < x1 && y0 < y1) {
                EXPECT_FALSE(UncoveredArea::overlap(CCRect(x0, y0, x1 - x0, y1 - y0), kDisc[0])) << "frame " << f << ": under the disc";
            }
            // A jump counts where it can be seen: in two frames that both show the text.
            const bool visible = UncoveredArea::overlap(at, kWindow);
            if (!first && visible && previousVisible &&
                std::hypot(at.origin.x - previous.x, at.origin.y - previous.y) > 2 * 2 + 1e-9)
                ++jumps;
            previous = at.origin;
            previousVisible = visible;
            first = false;
            const bool sizeOutside = home.maxX() <= -home.size.width || home.minX() >= 1024 + home.size.width ||
                                     home.maxY() <= -home.size.height || home.minY() >= 768 + home.size.height;
            if (sizeOutside) {
                EXPECT_FALSE(UncoveredArea::overlap(at, kWindow)) << "frame " << f << ": its size outside, it shows nothing";
                leftWhole = true;
            }
        }
        EXPECT_TRUE(wasInside);
        EXPECT_LE(jumps, 1) << "the text moves on smoothly";
        if (std::string(p.name).find("out") == 0) {
            EXPECT_TRUE(leftWhole) << "it scrolls wholly out";
        }
    }
}

TEST(UncoveredArea, ABoxIsMovedWholeIntoAnArea) {
    const CCRect area(100, 53, 924, 715);
    struct Case {
        CCRect box;
        CCPoint shift;
    } cases[] = {
        {CCRect(300, 20, 200, 240), CCPoint(0, 33)},     // under the bar
        {CCRect(950, 600, 200, 240), CCPoint(-126, -72)}, // out at the upper right
        {CCRect(50, 300, 200, 240), CCPoint(50, 0)},      // out at the left
        {CCRect(300, 300, 200, 240), CCPoint(0, 0)},      // inside
    };
    for (const Case& c : cases) EXPECT_EQ(UncoveredArea::insideShift(c.box, area), c.shift) << c.box.minX() << ", " << c.box.minY();
}
