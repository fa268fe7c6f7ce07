// The world map in 4:3 and 16:9 windows, clicked with the mouse through the platform's run loop:
// the level played last opens in the middle of the window; the menu bar counts the crowns of the
// level order; the menu bar's locked dark-world button answers a click with the locked sound and a
// pulse; in the dark world a node whose dark-world twin is still closed carries a lock that
// answers a click the same way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>

#include "app/Defaults.h"
#include "audio/EffectGroup.h"
#include "audio/ZetSoundSource.h"
#include "core/EventSystem.h"
#include "level/LevelOrder2.h"
#include "progress/SavedStats.h"
#include "ui/ZentMenuButon.h"
#include "worldmap/LockButton.h"
#include "worldmap/MapAppFixture.h"
#include "worldmap/MapSoundSource.h"
#include "worldmap/WorldMapMenuWidget.h"

namespace fs = std::filesystem;

namespace {

struct Window {
    int w, h;
};
void PrintTo(const Window& c, std::ostream* os) { *os << c.w << "x" << c.h; }

class SoundLog : public Ref, public EventListener {
public:
    void notifyEvent(const std::string&, Ref*, const EventPayload& event) override {
        if (event.isText()) played.push_back(event.text());
    }
    int count(const std::string& name) const { return int(std::count(played.begin(), played.end(), name)); }
    std::vector<std::string> played;
};

class MapWindows : public testsupport::MapAppFixture, public ::testing::WithParamInterface<Window> {
protected:
    MapWindows() : MapAppFixture("map-windows") {}

    // Records the "MAP_LOCKED_LOCK_TAP" sounds the map plays from now on.
    RefPtr<SoundLog> listenForLockedTaps() {
        RefPtr<SoundLog> log = makeRef<SoundLog>();
        MapSoundSource* sounds = testsupport::runningMap()->mapSounds();
        EffectGroup* group = sounds && sounds->soundSource() ? sounds->soundSource()->groupForName("MAP_LOCKED_LOCK_TAP") : nullptr;
        EXPECT_NE(group, nullptr) << "the bundle has the locked-tap sound";
        if (group) group->setVolumeClasses(true, false, false);
        EventSystem::instance()->registerListener(log.get(), "EVENT_PLAYED_ONCE");
        return log;
    }

    // The window pixel (y down) at the middle of a node of the scene graph.
    static SDL_Point windowPointOf(CCNode* node) {
        const CCSize size = node->contentSize();
        const CCPoint world = node->convertToWorldSpace(CCPoint(size.width / 2, size.height / 2));
        const CCPoint ui = CCDirector::sharedDirector()->convertToUI(world);
        return SDL_Point{int(std::lround(ui.x)), int(std::lround(ui.y))};
    }

    static float widthOf(const FSpriteTile* t) {
        float lo = t->verts()[0].x, hi = lo;
        for (int i = 1; i < 6; ++i) lo = std::min(lo, t->verts()[i].x), hi = std::max(hi, t->verts()[i].x);
        return hi - lo;
    }
};

}  // namespace

// The camera puts the level played last in the middle of the visible area (level06 lies far
// enough from every border of the open map for the camera not to stop at one).
TEST_P(MapWindows, TheLevelPlayedLastOpensInTheMiddleOfTheWindow) {
    const Window win = GetParam();
    ASSERT_NO_FATAL_FAILURE(progressPlayedLast("light_world.data", "level06"));
    ASSERT_NO_FATAL_FAILURE(openMap(win.w, win.h));
    const cpVect node = nodeOf("level06");
    const SDL_Point at = windowPointOfMap(node);
    EXPECT_NEAR(at.x, win.w / 2, 2) << "the node in the window";
    EXPECT_NEAR(at.y, win.h / 2, 2);
    DrawnMapControls* c = testsupport::runningMap()->controls();
    EXPECT_NEAR(c->cameraCenter().x, node.x, 0.5);
    EXPECT_NEAR(c->cameraCenter().y, node.y, 0.5);
    EXPECT_NEAR(c->offset().x + Defaults::effectiveScreenW() / 2.0, node.x, 0.5) << "the centre is the visible area's";
    EXPECT_NEAR(c->offset().y + Defaults::effectiveScreenH() / 2.0, node.y, 0.5);
}

// Too few stars for the dark world: its button in the menu bar is a lock; a click on it plays the
// locked sound and pulses it, and the world stays light. The crowns counted are the level order's.
TEST_P(MapWindows, TheLockedDarkWorldButtonAnswersAClick) {
    const Window win = GetParam();
    ASSERT_NO_FATAL_FAILURE(openMap(win.w, win.h, "four_stars.data"));
    MapDrawingLayer* map = testsupport::runningMap();
    WorldMapMenuWidget* bar = map->menuWidget();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->nCrownsLabel()->string(), "0/1") << "one boss fight, no dark-world twin of it";
    ZentMenuButon* button = bar->darkWorldButton();
    ASSERT_NE(button, nullptr);
    const double rest = button->scale();
    RefPtr<SoundLog> sounds = listenForLockedTaps();
    const SDL_Point at = windowPointOf(button);
    ASSERT_TRUE(at.x > 0 && at.x < win.w && at.y > 0 && at.y < win.h) << at.x << ", " << at.y;
    click(at);
    EXPECT_EQ(sounds->count("MAP_LOCKED_LOCK_TAP"), 1);
    double largest = button->scale();
    for (int i = 0; i < 6; ++i) {
        step();
        largest = std::max(largest, button->scale());
    }
    EXPECT_GT(largest, rest * 1.15f) << "the button pulses";
    steps(20);
    EXPECT_NEAR(button->scale(), button->targetScale(), 1e-4) << "and comes back to its size";
    EXPECT_FALSE(map->inDW());
    EXPECT_FALSE(LevelOrder2::instance()->inDarkWorld);
    EventSystem::instance()->unregisterListener(sounds.get());
}

// In the dark world, level03 (one star: its dark twin is closed) is dimmed and carries a lock; a
// click on the lock plays the locked sound and pulses the lock and the node. level01 (three
// stars) carries none.
TEST_P(MapWindows, AClosedDarkTwinShowsALockThatAnswersAClick) {
    const Window win = GetParam();
    ASSERT_NO_FATAL_FAILURE(openMap(win.w, win.h, "half_the_levels.data", true));
    MapDrawingLayer* map = testsupport::runningMap();
    LevelOrder2* order = LevelOrder2::instance();
    ASSERT_EQ(map->lockedDWButtons().size(), 1u) << "level03 alone of the open nodes has a closed twin";
    LockedDWButton* lock = map->lockedDWButtons()[0].get();
    EXPECT_EQ(lock->center().x, order->nodesByLevelName.at("level03")->pos.x);
    FSpriteTile* lockTile = lock->lockSprite();
    ASSERT_NE(lockTile, nullptr);
    EXPECT_TRUE(lockTile->drawInDW);
    EXPECT_EQ(lockTile->parent(), map->visibleLevelNodes());
    EXPECT_GT(lockTile->alpha, 0.5f) << "shown in the dark world";
    ASSERT_NE(lock->levelSprite(), nullptr);
    EXPECT_FLOAT_EQ(lock->levelSprite()->dwAlha, 0.7f) << "the node is dimmed";

    map->controls()->setCameraPos(lock->center());
    step();
    const float lockWidth = widthOf(lockTile), nodeWidth = widthOf(lock->levelSprite());
    RefPtr<SoundLog> sounds = listenForLockedTaps();
    const BrushBox& box = lockTile->boundingBox();
    const SDL_Point at = windowPointOfMap(cpv((box.minX + box.maxX) / 2, (box.minY + box.maxY) / 2));
    ASSERT_TRUE(at.x > 0 && at.x < win.w && at.y > 0 && at.y < win.h) << at.x << ", " << at.y;
    click(at);
    EXPECT_EQ(sounds->count("MAP_LOCKED_LOCK_TAP"), 1);
    EXPECT_EQ(map->currentButton(), nullptr) << "no lens opens for a closed twin";
    float lockLargest = 0, nodeLargest = 0;
    for (int i = 0; i < 6; ++i) {
        step();
        lockLargest = std::max(lockLargest, widthOf(lockTile));
        nodeLargest = std::max(nodeLargest, widthOf(lock->levelSprite()));
    }
    EXPECT_GT(lockLargest, lockWidth * 1.15f) << "the lock pulses";
    EXPECT_GT(nodeLargest, nodeWidth * 1.15f) << "with its node";
    steps(20);
    EXPECT_NEAR(widthOf(lockTile), lockWidth, 0.01f) << "and both come back to their size";
    EventSystem::instance()->unregisterListener(sounds.get());
}

INSTANTIATE_TEST_SUITE_P(Windows, MapWindows, ::testing::Values(Window{1024, 768}, Window{1920, 1080}),
                         [](const ::testing::TestParamInfo<Window>& i) {
                             return std::to_string(i.param.w) + "x" + std::to_string(i.param.h);
                         });
