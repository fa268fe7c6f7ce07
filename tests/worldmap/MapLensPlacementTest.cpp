// The lens of every level of the map opens inside the part of the window that the menu bar leaves,
// at the window shapes 4:3, 5:4, 16:10, 16:9 and 21:9, wherever the camera shows the level's node
// when it is clicked (a node near a corner of the window, next to the menu bar or the window's top,
// and nodes at the map's borders where the camera stops). With level05 played last, the rope
// tutorial's node near the map's lower edge opens its lens above the bar, and a click on the middle
// of the lens where it is drawn starts the level.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "framework/CCActionManager.h"
#include "framework/CCAffineTransform.h"
#include "framework/CCDirector.h"
#include "framework/CCMenu.h"
#include "progress/SavedStats.h"
#include "worldmap/DrawnMapControls.h"
#include "worldmap/LevelImageButton.h"
#include "worldmap/MapAppFixture.h"
#include "worldmap/WorldMapMenuWidget.h"

namespace {

using Window = testsupport::MapWindow;
using testsupport::boxOf;
using testsupport::str;

constexpr double kSlack = 0.5;

CCRect unite(const CCRect& a, const CCRect& b) {
    if (a.size.width <= 0 && a.size.height <= 0) return b;
    const double x0 = std::min(a.minX(), b.minX()), y0 = std::min(a.minY(), b.minY());
    return CCRect(x0, y0, std::max(a.maxX(), b.maxX()) - x0, std::max(a.maxY(), b.maxY()) - y0);
}

class MapLensPlacement : public testsupport::MapAppFixture, public ::testing::WithParamInterface<Window> {
protected:
    MapLensPlacement() : MapAppFixture("map-lens") {}

    // The top of the menu bar (window pixels from the bottom): its strip, line, counts and buttons.
    static double barTop() {
        WorldMapMenuWidget* bar = testsupport::runningMap()->menuWidget();
        double top = 0;
        for (const RefPtr<CCNode>& n : bar->bottomSprites()) {
            if (!n->isVisible()) continue;
            // The bar's menus span the window: their buttons are what shows.
            if (!dynamic_cast<CCMenu*>(n.get())) top = std::max(top, boxOf(n.get()).maxY());
            else
                for (const RefPtr<CCNode>& item : n->children()) top = std::max(top, boxOf(item.get()).maxY());
        }
        return top;
    }
    // The open lens as drawn, in window pixels from the lower left corner: its picture, frame,
    // stars and labels (the map draws them moved by its camera offset).
    static CCRect drawnLens(LevelImageButton* b) {
        CCRect box;
        std::vector<CCNode*> parts{b->imageOverlay(), b->levelImage()};
        for (const LevelImageButton::Element& e : b->lwSprites()) parts.push_back(e.node.get());
        for (CCNode* n : parts)
            if (n && n->isVisible() && n->scale() > 0) box = unite(box, boxOf(n));
        const cpVect o = testsupport::runningMap()->controls()->offset();
        return CCRect(box.minX() - o.x, box.minY() - o.y, box.size.width, box.size.height);
    }
    // Taps the closed node where it shows (at the point of its tap circle nearest to it inside the
    // window above the bar; with `click`, a mouse click through the run loop) and answers the lens
    // as drawn once it has popped open; false when no such point is in the window.
    bool openLens(LevelImageButton* b, double bar, CCRect* lens, bool click = false) {
        MapDrawingLayer* m = testsupport::runningMap();
        const cpVect o = m->controls()->offset();
        const Window win = GetParam();
        const cpVect node = b->buttonPos();
        const cpVect at = cpv(std::clamp(node.x - o.x, 4.0, win.w - 4.0), std::clamp(node.y - o.y, bar + 4, win.h - 4.0));
        if (cpvdist(at, cpvsub(node, o)) > LevelImageButton::kClosedTapRadius - 2) return false;
        if (click) this->click(SDL_Point{int(std::lround(at.x)), int(std::lround(win.h - at.y))});
        else m->onTapAt(cpvadd(at, o));
        EXPECT_EQ(m->currentButton(), b) << b->levelName() << ": the tap opens its lens";
        // The pop to its open place and size.
        CCDirector::sharedDirector()->actionManager()->update(LevelImageButton::kPopTime + 0.05f);
        *lens = drawnLens(b);
        return true;
    }
};

}  // namespace

TEST_P(MapLensPlacement, EveryLensOpensAboveTheMenuBarInsideTheWindow) {
    const Window win = GetParam();
    ASSERT_NO_FATAL_FAILURE(progressPlayedLast("light_world.data", "level05"));
    ASSERT_NO_FATAL_FAILURE(openMap(win.w, win.h));
    MapDrawingLayer* m = testsupport::runningMap();
    DrawnMapControls* c = m->controls();
    ASSERT_EQ(m->menuWidget()->currentBottomOffset(), 0.0f) << "the bar stands in its place";
    const double bar = barTop();
    ASSERT_GT(bar, 40.0) << "the bar has its height";
    const CCRect uncovered(0, bar, win.w, win.h - bar);
    if (m->currentButton()) m->hideLevelButton();

    // Each node clicked near each corner of the uncovered window (the camera stops at the map's
    // borders, which leaves nodes near the map's edges nearer to the window's edges still).
    int opened = 0;
    for (const RefPtr<LevelImageButton>& b : m->imageButtons()) {
        for (const cpVect spot : {cpv(60, bar + 30), cpv(win.w - 60, bar + 30), cpv(60, win.h - 30), cpv(win.w - 60, win.h - 30)}) {
            c->setCameraPos(cpvadd(b->buttonPos(), cpvsub(cpv(win.w / 2.0, win.h / 2.0), spot)));
            CCRect lens;
            if (!openLens(b.get(), bar, &lens)) continue;
            ++opened;
            EXPECT_TRUE(lens.minX() >= uncovered.minX() - kSlack && lens.maxX() <= uncovered.maxX() + kSlack &&
                        lens.minY() >= uncovered.minY() - kSlack && lens.maxY() <= uncovered.maxY() + kSlack)
                << b->levelName() << " clicked near (" << spot.x << ", " << spot.y << "): its lens " << str(lens)
                << " outside the uncovered window " << str(uncovered);
            m->hideLevelButton();
            CCDirector::sharedDirector()->actionManager()->update(LevelImageButton::kPopTime + 0.05f);
            if (HasFailure()) return;
        }
    }
    EXPECT_GE(opened, int(m->imageButtons().size()) * 2) << "most nodes were clicked at the window's corners";

    // The map as it opens on level05: the rope tutorial's node lies near the map's lower edge, where
    // a lens is easily drawn under the bar. Its lens opens above the bar and starts its level when
    // clicked where drawn.
    c->setCameraPos(nodeOf("level05"));
    steps(1);
    LevelImageButton* rope = nullptr;
    for (const RefPtr<LevelImageButton>& b : m->imageButtons())
        if (b->levelName() == "j_tutorial_10") rope = b.get();
    ASSERT_NE(rope, nullptr);
    CCRect lens;
    ASSERT_TRUE(openLens(rope, bar, &lens, true));
    EXPECT_GE(lens.minY(), bar - kSlack) << "the lens's stars stand above the bar: " << str(lens);
    EXPECT_LE(lens.maxY(), win.h + kSlack);
    click(windowPointOfMap(cpvadd(rope->buttonPos(), rope->lensShift())));
    EXPECT_EQ(c->levelOpening(), "j_tutorial_10") << "a click on the moved lens's middle starts its level";
}

INSTANTIATE_TEST_SUITE_P(Windows, MapLensPlacement,
                         ::testing::Values(Window{1024, 768}, Window{1280, 1024}, Window{1280, 800}, Window{1920, 1080},
                                           Window{2560, 1080}),
                         [](const ::testing::TestParamInfo<Window>& i) {
                             return std::to_string(i.param.w) + "x" + std::to_string(i.param.h);
                         });
