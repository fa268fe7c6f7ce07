// The world map played with the mouse, through the platform's run loop: mouse events pushed into
// SDL's queue go through the input mapping and the touch dispatch to the map's controls as a
// player's do. A drag pans the map and stops at its borders; a click on the cave lock answers
// with its locked pulse while too few stars are collected and opens the cave once there are
// enough; a click on a level opens its lens and a second click starts the level.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/Defaults.h"
#include "core/GameRunner.h"
#include "level/LevelOrder2.h"
#include "progress/SavedStats.h"
#include "worldmap/MapAppFixture.h"

namespace {

class MapMouseInput : public testsupport::MapAppFixture {
protected:
    MapMouseInput() : MapAppFixture("map-mouse") {}

    static LockButton* caveLock() {
        MapDrawingLayer* m = testsupport::runningMap();
        return m ? m->lockButtonForArea("F") : nullptr;
    }
};

}  // namespace

// Drags of the window's middle (window pixels, y down), each from where the one before left the
// camera; the map follows the pointer (a drag to the left shows more of the right) and stops at
// the borders of the open map.
TEST_F(MapMouseInput, DragPansAndStopsAtTheBorders) {
    ASSERT_NO_FATAL_FAILURE(openMap(1024, 768, "half_the_levels.data"));
    MapDrawingLayer* map = testsupport::runningMap();
    DrawnMapControls* controls = map->controls();
    LevelOrder2* order = LevelOrder2::instance();
    ASSERT_NE(order, nullptr);
    const int maxX = order->cameraRightBorder() - Defaults::effectiveScreenW();
    const int maxY = order->cameraUpperBorder() - Defaults::effectiveScreenH();
    ASSERT_EQ(controls->cameraMaxX(), maxX);
    ASSERT_EQ(controls->cameraMaxY(), maxY);
    ASSERT_GT(maxX, 300) << "the open map is wider than the screen";
    ASSERT_GT(maxY, 100) << "and taller";
    // The map opens on the level last played; a drag takes the camera to the first corner first.
    drag(SDL_Point{512, 384}, 3000, -3000, 30);
    ASSERT_EQ(controls->offset().x, 0);
    ASSERT_EQ(controls->offset().y, 0);
    steps(3);

    struct Drag {
        const char* what;
        int dx, dy, moves;
        // Where the offset is afterwards: exactly (a border), or within 40 % of the pointer's way.
        double x, y;
        bool exact;
    };
    const Drag drags[] = {
        {"left by 300: the map follows", -300, 0, 15, 300, 0, false},
        {"far left: stops at the right border", -3000, 0, 30, double(maxX), 0, true},
        {"left again at the border: stays", -200, 0, 10, double(maxX), 0, true},
        {"down by 100: the map follows", 0, 100, 10, double(maxX), 100, false},
        {"far down and right: stops at the lower left corner's opposite", 3000, 3000, 30, 0, double(maxY), true},
        {"far up: stops at the bottom border", 0, -3000, 30, 0, 0, true},
    };
    for (const Drag& d : drags) {
        const cpVect before = controls->offset();
        drag(SDL_Point{512, 384}, d.dx, d.dy, d.moves);
        const cpVect after = controls->offset();
        if (d.exact) {
            EXPECT_EQ(after.x, d.x) << d.what;
            EXPECT_EQ(after.y, d.y) << d.what;
        } else {
            const double wantX = d.x - before.x, wantY = d.y - before.y;
            EXPECT_NEAR(after.x - before.x, wantX, 0.4 * std::abs(wantX) + 1) << d.what;
            EXPECT_NEAR(after.y - before.y, wantY, 0.4 * std::abs(wantY) + 1) << d.what;
        }
        EXPECT_GE(after.x, 0) << d.what;
        EXPECT_LE(after.x, maxX) << d.what;
        EXPECT_GE(after.y, 0) << d.what;
        EXPECT_LE(after.y, maxY) << d.what;
        steps(3);
        EXPECT_EQ(controls->offset().x, after.x) << d.what << ": the camera keeps no speed after the release";
        EXPECT_EQ(controls->offset().y, after.y) << d.what << ": the camera keeps no speed after the release";
        EXPECT_EQ(map->currentButton(), nullptr) << d.what << ": a drag is no tap";
    }
}

// A click on the cave lock, brought on screen by a drag: with too few stars it pulses and stays
// shut, and the map stays the player's; with enough it opens, the cave is unlocked in the saved
// progress, and once the opening is over the player has the map again with the cave's first level
// on it.
TEST_F(MapMouseInput, ClickOnTheCaveLock) {
    struct Case {
        const char* stats;
        bool opens;
    };
    const Case cases[] = {{"four_stars.data", false}, {"half_the_levels.data", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stats);
        ASSERT_NO_FATAL_FAILURE(openMap(1024, 768, c.stats));
        MapDrawingLayer* map = testsupport::runningMap();
        LockButton* lock = caveLock();
        ASSERT_NE(lock, nullptr) << "the road to the cave lock is open";
        ASSERT_TRUE(lock->isActivated());
        EXPECT_EQ(lock->isOpenable(), c.opens);
        drag(SDL_Point{900, 384}, -700, 0, 20);
        const SDL_Point at = windowPointOfMap(lock->buttonPos());
        ASSERT_TRUE(at.x > 0 && at.x < 1024 && at.y > 0 && at.y < 768) << "the lock is on screen: " << at.x << ", " << at.y;
        // A click a little off the lock's centre, well inside its reach.
        click(SDL_Point{at.x + 30, at.y - 20});
        if (!c.opens) {
            EXPECT_TRUE(lock->isAnimatingLocked()) << "the locked pulse runs";
            EXPECT_FALSE(map->controls()->controlsLocked()) << "the map stays the player's";
            EXPECT_FALSE(lock->isClicked());
            EXPECT_TRUE(SavedStats::instance()->areaLocked("F"));
            steps(20);
            EXPECT_FALSE(lock->isAnimatingLocked()) << "the pulse is over after 0.2 s";
            EXPECT_EQ(caveLock(), lock) << "the lock is still there";
            EXPECT_EQ(map->currentButton(), nullptr);
        } else {
            EXPECT_FALSE(SavedStats::instance()->areaLocked("F")) << "the cave is unlocked in the saved progress";
            for (int i = 0; i < 1200 && map->controls()->controlsLocked(); ++i) step();
            ASSERT_FALSE(map->controls()->controlsLocked()) << "the opening gives the map back to the player";
            EXPECT_EQ(testsupport::runningMap(), map);
            EXPECT_EQ(caveLock(), nullptr) << "the opened lock is gone from the map";
            bool caveButton = false;
            for (const RefPtr<LevelImageButton>& b : map->imageButtons())
                caveButton = caveButton || b->levelName() == "j_tutorial_10";
            EXPECT_TRUE(caveButton) << "the cave's first level is on the map";
        }
        closeApp();
    }
}

// A click on a level's node opens its lens; a second click on the lens starts the level behind a
// fade; a click beside the open lens on another level closes it and opens the other.
TEST_F(MapMouseInput, ClicksOpenALensAndStartItsLevel) {
    ASSERT_NO_FATAL_FAILURE(openMap(1024, 768, "half_the_levels.data"));
    MapDrawingLayer* map = testsupport::runningMap();
    clickMap(nodeOf("level02"));
    ASSERT_NE(map->currentButton(), nullptr);
    EXPECT_EQ(map->currentButton()->levelName(), "level02");
    steps(15);
    clickMap(nodeOf("level01"));
    ASSERT_NE(map->currentButton(), nullptr);
    EXPECT_EQ(map->currentButton()->levelName(), "level01") << "a click on another level moves the lens there";
    steps(15);
    clickMap(nodeOf("level01"));
    EXPECT_EQ(map->controls()->levelOpening(), "level01") << "the second click opens the level";
    for (int i = 0; i < 300 && !(layer() && layer()->firstTickDone()); ++i) step();
    ASSERT_NE(layer(), nullptr) << "the level started behind the fade";
    ASSERT_NE(layer()->game(), nullptr);
    EXPECT_EQ(layer()->game()->currentLevelName(), "level01");
    EXPECT_EQ(testsupport::runningMap(), nullptr) << "the map is gone";
}
