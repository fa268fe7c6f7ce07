// The world map played with the mouse, through the platform's run loop: mouse events pushed into
// SDL's queue go through the input mapping and the touch dispatch to the map's controls as a
// player's do. A drag pans the map and stops at its borders; a click on the cave lock answers
// with its locked pulse while too few stars are collected and opens the cave once there are
// enough; a click on a level opens its lens and a second click starts the level.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/Defaults.h"
#include "audio/EffectGroup.h"
#include "audio/MenuSoundSource.h"
#include "audio/ZetSoundSource.h"
#include "framework/audio/AudioEngine.h"
#include "framework/audio/AudioSource.h"
#include "ui/SettingsMenu.h"
#include "ui/ZentMenuButon.h"
#include "worldmap/WorldMapMenuWidget.h"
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

// Drags of 300 pixels, to the left and back, with the mouse reporting its moves at different
// rates: several motion events in one pass of the loop, or one every third pass. The map moves by
// the pointer's distance at every rate and keeps no speed after the release.
TEST_F(MapMouseInput, DragFollowsThePointerAtAnyEventRate) {
    ASSERT_NO_FATAL_FAILURE(openMap(1024, 768, "half_the_levels.data"));
    DrawnMapControls* controls = testsupport::runningMap()->controls();
    ASSERT_GT(controls->cameraMaxX(), 300) << "the open map is wider than the screen by more than a drag";
    drag(SDL_Point{512, 384}, 3000, -3000, 30);  // to the lower left corner
    steps(3);
    ASSERT_EQ(controls->offset().x, 0);

    struct Rate {
        const char* what;
        int eventsPerPass, passesPerEvent;
    };
    const Rate rates[] = {{"one event per frame", 1, 1},
                          {"two per frame", 2, 1},
                          {"eight per frame", 8, 1},
                          {"sixteen per frame", 16, 1},
                          {"one every third frame", 1, 3}};
    int direction = -1;  // the first drag goes left: the map shows more of its right
    for (const Rate& r : rates) {
        SCOPED_TRACE(r.what);
        const SDL_Point from{512 - direction * 150, 384};
        const SDL_Point to{from.x + direction * 300, 384};
        const cpVect before = controls->offset();
        push(testsupport::mouseButtonEvent(SDL_MOUSEBUTTONDOWN, from.x, from.y));
        step();
        const int events = 20 * r.eventsPerPass;  // twenty passes or more: a drag, not a tap
        int x = from.x;
        for (int i = 1; i <= events; ++i) {
            const int nx = from.x + (to.x - from.x) * i / events;
            push(mouseMotion(nx, from.y, nx - x, 0));
            x = nx;
            if (i % r.eventsPerPass == 0) steps(r.passesPerEvent);
        }
        push(testsupport::mouseButtonEvent(SDL_MOUSEBUTTONUP, to.x, to.y));
        step();
        const cpVect released = controls->offset();
        // The map point under the pointer where the drag began is under it where it ended.
        const CCPoint a = CCDirector::sharedDirector()->convertToGL(CCPoint(from.x, from.y));
        const CCPoint b = CCDirector::sharedDirector()->convertToGL(CCPoint(to.x, to.y));
        EXPECT_NEAR(released.x - before.x, a.x - b.x, 2);
        EXPECT_EQ(released.y, before.y);
        steps(5);
        EXPECT_EQ(controls->offset().x, released.x) << "no speed after the release";
        direction = -direction;
    }
}

// Taps while the fade to a chosen level runs: the map stays locked, the lens stays where it is,
// and the level first started is the one that loads.
TEST_F(MapMouseInput, TapsDuringTheFadeToALevelChangeNothing) {
    ASSERT_NO_FATAL_FAILURE(openMap(1024, 768, "half_the_levels.data"));
    MapDrawingLayer* map = testsupport::runningMap();
    clickMap(nodeOf("level01"));
    steps(15);
    clickMap(nodeOf("level01"));
    ASSERT_EQ(map->controls()->levelOpening(), "level01");
    int taps = 0;
    for (const char* level : {"level02", "level02", "level01", "level02"}) {
        if (testsupport::runningMap() != map) break;
        clickMap(nodeOf(level));
        ++taps;
        if (testsupport::runningMap() != map) break;
        EXPECT_TRUE(map->controls()->controlsLocked()) << "tap " << taps;
        EXPECT_EQ(map->controls()->levelOpening(), "level01") << "tap " << taps;
        ASSERT_NE(map->currentButton(), nullptr) << "tap " << taps;
        EXPECT_EQ(map->currentButton()->levelName(), "level01") << "tap " << taps;
    }
    EXPECT_GE(taps, 3) << "the taps came during the fade";
    for (int i = 0; i < 300 && !(layer() && layer()->firstTickDone()); ++i) step();
    ASSERT_NE(layer(), nullptr);
    ASSERT_NE(layer()->game(), nullptr);
    EXPECT_EQ(layer()->game()->currentLevelName(), "level01");
    steps(30);
    ASSERT_NE(layer()->game(), nullptr);
    EXPECT_EQ(layer()->game()->currentLevelName(), "level01") << "no second level follows";
}

// A tap while the cave lock is being erased skips the opening to its end: the lock is gone, the map
// is rebuilt with the cave's levels and handed to the player, and nothing of the opening runs on
// afterwards. A level started from there is the one that loads, taps during its fade or not.
TEST_F(MapMouseInput, ATapDuringALockErasureSkipsToTheOpenedMap) {
    ASSERT_NO_FATAL_FAILURE(openMap(1024, 768, "half_the_levels.data"));
    MapDrawingLayer* map = testsupport::runningMap();
    LockButton* lock = caveLock();
    ASSERT_NE(lock, nullptr);
    ASSERT_TRUE(lock->isOpenable());
    drag(SDL_Point{900, 384}, -700, 0, 20);
    click(windowPointOfMap(lock->buttonPos()));
    ASSERT_TRUE(map->controls()->controlsLocked()) << "the opening runs";
    MapAnimationOrganizer* opening = map->animator();
    for (int i = 0; i < 600 && !map->locksInEraserMode(); ++i) step();
    ASSERT_TRUE(map->locksInEraserMode()) << "the lock is being erased";
    ASSERT_EQ(map->animator(), opening);

    click(SDL_Point{512, 384});
    EXPECT_FALSE(map->controls()->controlsLocked()) << "the map is the player's";
    EXPECT_FALSE(map->locksInEraserMode());
    EXPECT_EQ(caveLock(), nullptr) << "the lock is gone";
    EXPECT_TRUE(map->currentPath()->worldAllreadyOpen("F"));
    ASSERT_NE(map->animator(), opening) << "the map was rebuilt for the cave";
    EXPECT_FALSE(map->animator()->isAnimating());
    EXPECT_EQ(map->currentButton(), nullptr) << "the skipping tap opens no lens";
    MapAnimationOrganizer* opened = map->animator();
    const size_t nButtons = map->imageButtons().size();
    const cpVect offset = map->controls()->offset();
    steps(120);
    EXPECT_EQ(map->animator(), opened) << "nothing of the opening runs on";
    EXPECT_FALSE(map->controls()->controlsLocked());
    EXPECT_EQ(map->imageButtons().size(), nButtons);
    EXPECT_EQ(map->controls()->offset().x, offset.x);
    EXPECT_EQ(map->controls()->offset().y, offset.y);

    // The cave's first level, brought to the middle of the window with a drag.
    const SDL_Point at = windowPointOfMap(nodeOf("j_tutorial_10"));
    drag(at, 512 - at.x, 384 - at.y, 20);
    steps(3);
    clickMap(nodeOf("j_tutorial_10"));
    ASSERT_NE(map->currentButton(), nullptr);
    ASSERT_EQ(map->currentButton()->levelName(), "j_tutorial_10");
    steps(15);
    clickMap(nodeOf("j_tutorial_10"));
    ASSERT_EQ(map->controls()->levelOpening(), "j_tutorial_10");
    for (int i = 0; i < 3 && testsupport::runningMap() == map; ++i) {
        click(SDL_Point{300, 300});
        if (testsupport::runningMap() == map) { EXPECT_TRUE(map->controls()->controlsLocked()); }
    }
    for (int i = 0; i < 300 && !(layer() && layer()->firstTickDone()); ++i) step();
    ASSERT_NE(layer(), nullptr);
    ASSERT_NE(layer()->game(), nullptr);
    EXPECT_EQ(layer()->game()->currentLevelName(), "j_tutorial_10");
}

// The same skip on a bundle without the pre-rendered tile pictures: the tiles are painted from the
// strokes of the whole path, so the opened cave shows whole on this visit, as the next visit,
// painting its tiles from the strokes when it is built, shows it.
TEST_F(MapMouseInput, ASkippedLockOpeningWithoutTilePicturesLeavesTheCavePainted) {
    bundle = root / "bundle";
    std::filesystem::create_directories(bundle);
    for (const std::filesystem::directory_entry& e : std::filesystem::directory_iterator(contentDir()))
        if (e.path().filename().string().rfind("brush_tile_", 0) != 0)
            std::filesystem::create_symlink(e.path(), bundle / e.path().filename());
    ASSERT_NO_FATAL_FAILURE(openMap(1024, 768, "half_the_levels.data"));
    MapDrawingLayer* map = testsupport::runningMap();
    LockButton* lock = caveLock();
    ASSERT_NE(lock, nullptr);
    drag(SDL_Point{900, 384}, -700, 0, 20);
    click(windowPointOfMap(lock->buttonPos()));
    for (int i = 0; i < 600 && !map->locksInEraserMode(); ++i) step();
    ASSERT_TRUE(map->locksInEraserMode()) << "the lock is being erased";
    click(SDL_Point{512, 384});
    ASSERT_FALSE(map->controls()->controlsLocked()) << "skipped";
    ASSERT_TRUE(map->currentPath()->worldAllreadyOpen("F"));
    auto colours = [this](MapDrawingLayer* m) {
        delegate->window()->makeCurrent();
        std::vector<std::vector<uint8_t>> out;
        for (const RefPtr<MapHijackLayer>& t : m->hijackLayers()) {
            std::optional<CCImage> image = t->newCGImage(false);
            out.push_back(image ? image->data : std::vector<uint8_t>());
        }
        return out;
    };
    const std::vector<std::vector<uint8_t>> skipped = colours(map);

    GameSimulationLayer::showWorldMap();
    ASSERT_NO_FATAL_FAILURE(waitForPlayableMap(map));
    MapDrawingLayer* next = testsupport::runningMap();
    ASSERT_TRUE(next->currentPath()->worldAllreadyOpen("F"));
    const std::vector<std::vector<uint8_t>> painted = colours(next);
    ASSERT_EQ(skipped.size(), painted.size());
    for (size_t t = 0; t < painted.size(); ++t) {
        ASSERT_EQ(skipped[t].size(), painted[t].size()) << "tile " << t;
        size_t over = 0, colored = 0;
        for (size_t i = 0; i < painted[t].size(); ++i) {
            if (i % 4 == 3) continue;  // alpha: the visit's highlights
            colored += painted[t][i] != 0;
            if (std::abs(int(skipped[t][i]) - int(painted[t][i])) > 9) ++over;
        }
        EXPECT_EQ(over, 0u) << "tile " << t << ": " << over << " channels differ from the painted map (" << colored
                            << " painted)";
    }
}

// The map's menus sound: on the loopback device, a click on the menu bar's settings button plays
// the button's click and the settings' opening, and a click beside the open settings their
// closing, each mixed by the engine until it has played out.
TEST_F(MapMouseInput, TheMenuBarSoundsOnTheMap) {
    AudioEngine::shutdown();
    AudioEngine* engine = AudioEngine::startLoopback(44100);
    if (engine->mode() != AudioEngine::Mode::Loopback) GTEST_SKIP() << "no loopback device";
    ASSERT_NO_FATAL_FAILURE(openMap(1024, 768, "half_the_levels.data"));
    MapDrawingLayer* map = testsupport::runningMap();
    MenuSoundSource* menu = MenuSoundSource::instance();
    ASSERT_NE(menu, nullptr) << "the map has its menu sounds";
    WorldMapMenuWidget* bar = map->menuWidget();
    ASSERT_NE(bar, nullptr);
    steps(10);

    // The voices of a group that are sounding now.
    auto sounding = [&](const char* group) {
        int n = 0;
        for (const auto& v : menu->soundSource()->soundGroups().at(group)->soundSources())
            if (v.source->isPlaying()) ++n;
        return n;
    };
    // Mixes a second on the loopback device; answers whether the group's voices have played out.
    auto playedOut = [&](const char* group) {
        std::vector<float> out(735 * 2);
        for (int i = 0; i < 60; ++i) {
            engine->renderLoopback(out.data(), 735);
            engine->update(1.0 / 60);
        }
        return sounding(group) == 0;
    };
    ZentMenuButon* settings = bar->settingsButton();
    ASSERT_NE(settings, nullptr);
    const CCSize size = settings->contentSize();
    const CCPoint middle = settings->convertToWorldSpace(CCPoint(size.width / 2, size.height / 2));
    const CCPoint ui = CCDirector::sharedDirector()->convertToUI(middle);
    click(SDL_Point{int(std::lround(ui.x)), int(std::lround(ui.y))});
    steps(2);
    ASSERT_TRUE(bar->settingsOpen()) << "the click reached the button";
    EXPECT_EQ(sounding("BUTTON_CLICK"), 1);
    EXPECT_EQ(sounding("SUB_MENU_OPENING"), 1);
    EXPECT_TRUE(playedOut("SUB_MENU_OPENING"));
    EXPECT_TRUE(playedOut("BUTTON_CLICK"));

    steps(30);
    click(SDL_Point{512, 20});
    for (int i = 0; i < 40 && bar->settingsOpen(); ++i) step();
    EXPECT_FALSE(bar->settingsOpen());
    EXPECT_EQ(sounding("SUB_MENU_CLOSING"), 1);
    EXPECT_TRUE(playedOut("SUB_MENU_CLOSING"));
    closeApp();
    AudioEngine::shutdown();
    AudioEngine::startSilent();
}
