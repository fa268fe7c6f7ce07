// The world map's visits as a player makes them, through the whole application on the generated
// bundle: progress is recorded in the store as finished runs record it (and saved to the documents
// folder), the map is opened as the level-end menu opens it, and taps go through the game's own
// touch entry. Covered: a new gold is painted on the next visit and not on the one after; a lock
// with enough stars is pressed, erased and its area painted in; 30 stars play the dark-world
// opening once, which takes every touch; the menu bar's counts follow the store and its dark-world
// button switches the world. Pictures are compared with golden ones (halved to 512 x 384).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "app/Defaults.h"
#include "framework/CCActionManager.h"
#include "framework/CCDirector.h"
#include "level/LevelOrder2.h"
#include "platform/GLView.h"
#include "progress/SavedStats.h"
#include "scene/GameSimulationLayer.h"
#include "support/AppPlayHarness.h"
#include "support/GoldenImage.h"
#include "support/RunningScene.h"
#include "ui/SettingsMenu.h"
#include "ui/ZentMenuButon.h"
#include "worldmap/DWOpeningLayer.h"
#include "worldmap/MapAnimationOrganizer.h"
#include "worldmap/MapDrawingLayer.h"
#include "worldmap/WorldMapMenuWidget.h"
#include "worldmap/brush/MapHijackLayer.h"

namespace fs = std::filesystem;

namespace {

constexpr int kW = 1024, kH = 768;

fs::path golden(const std::string& name) { return fs::path(ZENT_SOURCE_DIR) / "tests/worldmap/golden" / (name + ".png"); }

// Every second pixel of every second row, averaged 2 x 2: a quarter of the bytes to keep.
std::vector<uint8_t> halved(const std::vector<uint8_t>& px, int w, int h) {
    std::vector<uint8_t> out(size_t(w / 2) * size_t(h / 2) * 4);
    for (int y = 0; y < h / 2; ++y)
        for (int x = 0; x < w / 2; ++x)
            for (int c = 0; c < 4; ++c) {
                int sum = 0;
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx) sum += px[(size_t(2 * y + dy) * size_t(w) + size_t(2 * x + dx)) * 4 + size_t(c)];
                out[(size_t(y) * size_t(w / 2) + size_t(x)) * 4 + size_t(c)] = uint8_t((sum + 2) / 4);
            }
    return out;
}

std::vector<std::string> readLines(const fs::path& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

bool hasBrush(const std::vector<RefPtr<BrushFill>>& list, const std::string& id) {
    return std::any_of(list.begin(), list.end(), [&](const RefPtr<BrushFill>& b) { return b->uniqueName() == id; });
}

size_t nLines(LevelLinesLayer* layer) { return layer ? layer->allLines().size() : 0; }

class MapOpeningPlay : public testsupport::AppPlayFixture {
protected:
    MapOpeningPlay() : AppPlayFixture("map-opening") {}

    static MapDrawingLayer* map() { return testsupport::runningSceneChild<MapDrawingLayer>(); }
    static DWOpeningLayer* dwOpeningInScene() { return testsupport::runningSceneChild<DWOpeningLayer>(); }

    // The application headless, started on the world map with empty progress.
    void startOnMap() {
        SavedStats::setInstance(nullptr);  // the store of this test's documents folder
        Defaults::clearDisplaySize();      // the screen of this run, not of an earlier test's
        RunOptions o;
        o.headless = true;
        o.bundleDir = contentDir().string();
        o.width = kW;
        o.height = kH;
        GameSimulationLayer::setDirectStartLevel("mock_world_map");
        delegate = makeRef<AppDelegate>();
        ASSERT_TRUE(delegate->application(o));
        delegate->onLifecycle(LifecycleEvent::DidBecomeActive);
        for (int i = 0; i < 300 && !map(); ++i) frame();
        ASSERT_NE(map(), nullptr);
        if (LevelOrder2::instance() != GameSimulationLayer::levelOrdering()) LevelOrder2::reread();
        ASSERT_NE(LevelOrder2::instance(), nullptr);
        LevelOrder2::instance()->inDarkWorld = false;
        ASSERT_NE(SavedStats::instance(), nullptr);
        ASSERT_EQ(SavedStats::instance()->nStarsCollected(), 0);
    }
    void TearDown() override {
        if (LevelOrder2* order = LevelOrder2::instance()) order->inDarkWorld = false;
        AppPlayFixture::TearDown();
        SavedStats::setInstance(nullptr);
        Defaults::clearDisplaySize();
    }

    // A new visit of the map, as the level-end menu makes it; the first frame is drawn.
    MapDrawingLayer* openMap() {
        CCDirector* director = CCDirector::sharedDirector();
        if (CCActionManager* actions = director->actionManager()) actions->removeAllActions();
        MapDrawingLayer* before = map();
        RefPtr<CCScene> next = GameSimulationLayer::sceneWithNewWorldMap();
        if (!next) return nullptr;
        director->replaceScene(next);
        for (int i = 0; i < 10 && (map() == before || !map()); ++i) frame();
        return map() == before ? nullptr : map();
    }

    // A run of the level that meets the goals of `colors` (first time each).
    static void finishRun(const std::string& level, std::initializer_list<int> colors) {
        SavedStats* stats = SavedStats::instance();
        stats->noteRunStart(level, false);
        for (int c : colors) stats->noteGoalMet(level, c);
    }

    // Frames until the player has the map again (at most `limit`); answers the frames drawn.
    int untilControls(MapDrawingLayer* m, int limit = 1500) {
        int n = 0;
        while (n < limit && (m->controls()->controlsLocked() || (m->animator() && m->animator()->isAnimating()))) {
            frame();
            ++n;
        }
        return n;
    }

    CCPoint onScreen(MapDrawingLayer* m, cpVect p) const {
        const cpVect o = m->controls()->offset();
        return CCPoint(p.x - o.x, p.y - o.y);
    }

    // With ZENT_PLAY_SHOTS=<folder> each compared picture is also written there at full size.
    static void keepShot(const std::string& name, const std::vector<uint8_t>& px) {
        const char* dir = std::getenv("ZENT_PLAY_SHOTS");
        if (!dir || !*dir) return;
        fs::create_directories(dir);
        Screenshot::writePng(fs::path(dir) / (name + ".png"), kW, kH, px);
    }
    void expectPicture(const std::string& name) {
        const std::vector<uint8_t> px = grab(false);
        ASSERT_EQ(px.size(), size_t(kW) * kH * 4);
        keepShot(name, px);
        testsupport::expectGolden(golden(name), kW / 2, kH / 2, halved(px, kW, kH), 12);
    }
    // The bar's strip (the lowest 64 rows), full size.
    void expectBarPicture(const std::string& name) {
        const std::vector<uint8_t> px = grab(false);
        ASSERT_EQ(px.size(), size_t(kW) * kH * 4);
        keepShot(name, px);
        const std::vector<uint8_t> strip(px.end() - ptrdiff_t(size_t(kW) * 64 * 4), px.end());
        testsupport::expectGolden(golden(name), kW, 64, strip, 12);
    }

    // Frames until the map takes touches (its first second), then a tap in the middle of the
    // screen while the painting runs: it ends at once.
    void tapToFinish(MapDrawingLayer* m) {
        frames(60);
        ASSERT_TRUE(m->animator() && m->animator()->isAnimating()) << "the painting runs";
        ASSERT_TRUE(m->controls()->controlsLocked());
        tap(CCPoint(kW / 2, kH / 2));
        frame();
    }

    // The tutorial passed and the home area opened on its visit, finished by a tap.
    void homeAreaOpen() {
        finishRun(LevelOrder2::firstLevel(), {0});
        MapDrawingLayer* m = openMap();
        ASSERT_NE(m, nullptr);
        ASSERT_EQ(m->currentUnlock(), std::optional<std::string>("T"));
        ASSERT_NO_FATAL_FAILURE(tapToFinish(m));
        EXPECT_FALSE(m->controls()->controlsLocked()) << "a tap during the painting ends it at once";
        EXPECT_TRUE(m->currentPath()->openSet().count("T")) << "the unlock's finished state";
        for (const RefPtr<BrushLayer>& l : m->brushLayers()) EXPECT_TRUE(l->forcedFinish());
        EXPECT_LE(untilControls(m), 30) << "the phases run out without waiting";
        ASSERT_FALSE(m->controls()->controlsLocked());
    }
};

}  // namespace

TEST_F(MapOpeningPlay, ANewGoldIsPaintedOnTheNextVisitAndNotOnTheOneAfter) {
    ASSERT_NO_FATAL_FAILURE(startOnMap());
    ASSERT_NO_FATAL_FAILURE(homeAreaOpen());
    finishRun("level01", {0, 1, 2});

    MapDrawingLayer* visit = openMap();
    ASSERT_NE(visit, nullptr);
    MapAnimationOrganizer* anim = visit->animator();
    ASSERT_NE(anim, nullptr);
    EXPECT_FALSE(anim->instaMode());
    EXPECT_EQ(anim->currentPhase(), 3) << "after a level the animation starts by closing the button";
    EXPECT_NEAR(visit->buttonDelay(), 2.15f, 1e-4) << "three new stars on the played level's button";
    ASSERT_NE(visit->currentButton(), nullptr);
    EXPECT_EQ(visit->currentButton()->levelName(), "level01");
    // The road to level02 and the level02 node are new; they paint with the bronze lines.
    const size_t shown = nLines(visit->linesLayer()), drawn = nLines(visit->drawnLinesLayer());
    EXPECT_GE(drawn, 1u);
    EXPECT_TRUE(hasBrush(anim->brushesOfPhase(7), "brush_line_1_2"));
    EXPECT_TRUE(hasBrush(anim->brushesOfPhase(7), "brush_node_level02"));
    EXPECT_TRUE(std::none_of(anim->brushesOfPhase(5).begin(), anim->brushesOfPhase(5).end(),
                             [](const RefPtr<BrushFill>& b) { return !b->activateOnMapUnlock().empty(); }))
        << "no area opens on this visit";
    EXPECT_TRUE(visit->controls()->controlsLocked());
    EXPECT_FALSE(visit->menuWidget()->isVisible()) << "the bar keeps out of the animation";

    // The phases run in order: the button closes, then the lines paint.
    int seen5 = -1, seen7 = -1, frameNo = 0;
    bool pictured = false;
    while (anim->isAnimating() && frameNo < 1500) {
        frame();
        ++frameNo;
        if (anim->currentPhase() >= 5 && seen5 < 0) seen5 = frameNo;
        if (anim->currentPhase() >= 7 && seen7 < 0) seen7 = frameNo;
        if (seen7 > 0 && !pictured && frameNo == seen7 + 12) {
            ASSERT_NO_FATAL_FAILURE(expectPicture("map_opening_mid_animation"));
            pictured = true;
        }
    }
    EXPECT_FALSE(anim->isAnimating());
    EXPECT_GT(seen5, 0);
    EXPECT_GE(seen7, seen5);
    EXPECT_TRUE(pictured);
    EXPECT_EQ(visit->currentButton(), nullptr) << "the button closed before the painting";
    frames(2);
    EXPECT_FALSE(visit->controls()->controlsLocked()) << "the player has the map back";
    frames(40);
    EXPECT_TRUE(visit->menuWidget()->isVisible()) << "the bar is back";

    // Nothing new: the next visit shows it all at once.
    MapDrawingLayer* again = openMap();
    ASSERT_NE(again, nullptr);
    ASSERT_NE(again->animator(), nullptr);
    EXPECT_TRUE(again->animator()->instaMode() || !again->animator()->isAnimating());
    EXPECT_EQ(nLines(again->linesLayer()), shown + drawn) << "the new lines are shown whole";
    EXPECT_EQ(nLines(again->drawnLinesLayer()), 0u);
    // Only the lock's eraser waits, for a press of the lock.
    for (const RefPtr<BrushFill>& b : again->animator()->allBrushesOfState())
        EXPECT_TRUE(hasBrush(again->animator()->brushesOfPhase(2), b->uniqueName())) << b->uniqueName() << " paints twice";
    EXPECT_NEAR(again->buttonDelay(), 0.8f, 1e-4) << "no star animates again";
    frames(3);
    EXPECT_FALSE(again->controls()->controlsLocked());
}

TEST_F(MapOpeningPlay, ALockWithEnoughStarsIsPressedErasedAndItsAreaPaintedIn) {
    ASSERT_NO_FATAL_FAILURE(startOnMap());
    ASSERT_NO_FATAL_FAILURE(homeAreaOpen());
    finishRun("level01", {0, 1, 2});
    finishRun("level02", {0, 1, 2});
    finishRun("level03", {0});  // eight stars with the tutorial's: the cave lock after level03 asks for six
    MapDrawingLayer* m = openMap();
    ASSERT_NE(m, nullptr);
    ASSERT_NO_FATAL_FAILURE(tapToFinish(m));
    untilControls(m);
    m = openMap();  // a quiet visit
    ASSERT_NE(m, nullptr);
    untilControls(m);
    frames(40);
    LockButton* lock = m->lockButtonForArea("F");
    ASSERT_NE(lock, nullptr);
    ASSERT_TRUE(lock->isOpenable());
    ASSERT_TRUE(lock->isActivated());
    SavedStats* stats = SavedStats::instance();
    ASSERT_FALSE(stats->unlockedAreas().count("F"));

    FadingSprite* middle = nullptr;  // the drawing with a look of its own for the opened cave
    for (const RefPtr<FadingSprite>& f : m->fadingSprites())
        if (f->uniqueName() == "drawing_1_0") middle = f.get();
    ASSERT_NE(middle, nullptr);
    const GLint closedLook = middle->texture();

    m->controls()->setCameraPos(lock->buttonPos());
    frame();
    tap(onScreen(m, lock->buttonPos()));
    frame();
    EXPECT_TRUE(stats->unlockedAreas().count("F")) << "saved at the press";
    EXPECT_EQ(stats->currentMapUnlock(), std::nullopt) << "the press is the path before the latest unlocks";
    MapAnimationOrganizer* first = m->animator();
    ASSERT_NE(first, nullptr);
    EXPECT_LE(first->currentPhase(), 1);
    EXPECT_TRUE(m->controls()->controlsLocked());
    EXPECT_TRUE(hasBrush(first->brushesOfPhase(2), "brush_lock_cave_erase"));

    // Erasure: the lock's drawings go to the eraser's set and are wiped while it paints.
    bool erasing = false;
    for (int i = 0; i < 600 && m->animator() == first; ++i) {
        frame();
        erasing = erasing || m->locksInEraserMode();
    }
    EXPECT_TRUE(erasing);
    ASSERT_NE(m->animator(), first) << "the map rebuilt for the opened area";
    MapAnimationOrganizer* second = m->animator();
    EXPECT_EQ(m->currentUnlock(), std::optional<std::string>("F"));
    EXPECT_TRUE(m->currentPath()->openSet().count("F"));
    EXPECT_FALSE(m->locksInEraserMode());
    EXPECT_EQ(m->lockButtonForArea("F"), nullptr) << "the opened lock is gone";
    EXPECT_TRUE(hasBrush(second->brushesOfPhase(5), "brush_area_F_bg")) << "the cave paints in";
    EXPECT_TRUE(hasBrush(second->brushesOfPhase(7), "brush_node_tutorial10")) << "the cave opens on the rope tutorial";
    ASSERT_NE(m->controls()->currentCameraPath(), nullptr);
    EXPECT_EQ(m->controls()->currentCameraPath()->ID(), "cam_cave") << "the camera flies over the new area";

    bool flewBack = false;
    for (int i = 0; i < 2000 && second->isAnimating(); ++i) {
        frame();
        flewBack = flewBack || m->controls()->returnCameraPath() != nullptr;
    }
    EXPECT_FALSE(second->isAnimating());
    EXPECT_TRUE(flewBack) << "the camera returns after the flight";
    EXPECT_NE(middle->texture(), closedLook) << "the drawing swapped to its opened look";
    EXPECT_EQ(middle->stateForPath(m->currentPath()), std::optional<size_t>(1));
    frames(40);
    EXPECT_FALSE(m->controls()->controlsLocked());
    EXPECT_TRUE(m->menuWidget()->isVisible());
    ASSERT_NO_FATAL_FAILURE(expectPicture("map_opening_after_lock"));

    // The next visit does not open it again.
    MapDrawingLayer* next = openMap();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->currentUnlock(), std::nullopt);
    EXPECT_TRUE(next->currentPath()->openSet().count("F"));
}

TEST_F(MapOpeningPlay, ThirtyStarsPlayTheDarkWorldOpeningOnceAndItTakesEveryTouch) {
    ASSERT_NO_FATAL_FAILURE(startOnMap());
    ASSERT_NO_FATAL_FAILURE(homeAreaOpen());
    SavedStats* stats = SavedStats::instance();
    const char* levels[] = {"level01", "level02", "level03", "level04", "level05",
                            "level06", "level07", "level08", "level09"};
    for (const char* l : levels) finishRun(l, {0, 1, 2});
    finishRun(LevelOrder2::firstLevel(), {1, 2});
    ASSERT_EQ(stats->nStarsCollected(), 30);
    MapDrawingLayer* m = openMap();
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->dwOpening());
    EXPECT_TRUE(stats->dwUnlocked());
    ASSERT_NE(m->menuWidget()->tmpDWLockIcon(), nullptr);
    MapAnimationOrganizer* anim = m->animator();
    // A tap during the painting ends it, and the opening plays before the player has the map.
    ASSERT_NO_FATAL_FAILURE(tapToFinish(m));
    ASSERT_TRUE(anim->dwOpening()) << "the painting ends in the opening";
    RefPtr<DWOpeningLayer> opening(dwOpeningInScene());
    ASSERT_NE(opening, nullptr);
    EXPECT_EQ(opening->zOrder(), DWOpeningLayer::kZOrder);
    EXPECT_TRUE(m->controls()->controlsLocked());

    // A tap on a level button meanwhile reaches nothing; the opening runs 1 s + 3.4 s and a frame.
    LevelData* node = LevelOrder2::instance()->nodesByLevelName.at("level02");
    LevelImageButton* openButton = m->currentButton();
    int n = 0;
    bool pictured = false;
    while (anim->dwOpening() && n < 600) {
        if (n == 30) tap(onScreen(m, node->pos));
        frame();
        ++n;
        if (n == 32) {
            EXPECT_EQ(m->currentButton(), openButton) << "the tap reached the map";
            EXPECT_TRUE(m->controls()->controlsLocked()) << "the tap ended the opening early";
        }
        if (opening && opening->lapPhase() == 1 && !pictured) {
            ASSERT_NO_FATAL_FAILURE(expectPicture("map_dark_world_opening"));
            pictured = true;
        }
    }
    EXPECT_TRUE(pictured);
    const int expected = int((DWOpeningLayer::kLeadInTime + DWOpeningLayer::totalTime()) * 60);
    EXPECT_NEAR(n, expected + 1, 3);
    EXPECT_EQ(dwOpeningInScene(), nullptr) << "the layer leaves the scene";
    EXPECT_EQ(opening->soundsPlayed(), (std::vector<std::string>{"DWOA_MOVE_IN", "DWOA_LOCK_OPEN", "DWOA_MOVE_OUT"}));
    frames(2);
    EXPECT_FALSE(m->controls()->controlsLocked());
    ZentMenuButon* skull = m->menuWidget()->darkWorldButton();
    ASSERT_NE(skull, nullptr);
    EXPECT_TRUE(skull->isVisible());
    EXPECT_TRUE(skull->highlighted()) << "the new button asks to be pressed";

    // Only once.
    MapDrawingLayer* again = openMap();
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(again->dwOpening());
    for (int i = 0; i < 400; ++i) {
        frame();
        ASSERT_EQ(dwOpeningInScene(), nullptr);
    }
    EXPECT_FALSE(again->controls()->controlsLocked());
}

TEST_F(MapOpeningPlay, TheMenuBarCountsTheStoreAndItsDarkWorldButtonSwitchesTheWorld) {
    ASSERT_NO_FATAL_FAILURE(startOnMap());
    ASSERT_NO_FATAL_FAILURE(homeAreaOpen());
    SavedStats* stats = SavedStats::instance();
    const char* levels[] = {"level01", "level02", "level03", "level04", "level05",
                            "level06", "level07", "level08", "level09"};
    for (const char* l : levels) finishRun(l, {0, 1, 2});
    finishRun(LevelOrder2::firstLevel(), {1});
    stats->noteRunStart("level01", false);  // nothing new on this visit
    ASSERT_EQ(stats->nStarsCollected(), 29);
    MapDrawingLayer* m = openMap();
    ASSERT_NE(m, nullptr);
    untilControls(m);
    frames(10);
    EXPECT_FALSE(m->dwOpening());
    ASSERT_FALSE(m->menuWidget()->dwUnlockedButton()) << "below 30 stars the button is a lock";
    tap(m->menuWidget()->darkWorldButton());
    frames(2);
    EXPECT_FALSE(LevelOrder2::instance()->inDarkWorld) << "the lock does nothing";
    EXPECT_FALSE(stats->dwButtonPressed());

    finishRun(LevelOrder2::firstLevel(), {2});
    stats->markDWUnlocked();  // the opening was shown on an earlier visit
    stats->noteRunStart("level01", false);
    m = openMap();
    ASSERT_NE(m, nullptr);
    untilControls(m);
    frames(10);
    WorldMapMenuWidget* bar = m->menuWidget();
    ASSERT_NE(bar, nullptr);
    LevelOrder2* order = LevelOrder2::instance();
    EXPECT_EQ(bar->nStarsLabel()->string(), std::to_string(stats->nStarsCollected()) + "/" + std::to_string(order->nMaxStars()));
    EXPECT_EQ(bar->nStarsLabel()->string(), "30/33");
    EXPECT_EQ(bar->nStarsLabelDW()->string(),
              std::to_string(stats->nStarsCollectedDW()) + "/" + std::to_string(order->nMaxStarsDW()));
    EXPECT_EQ(bar->nCrownsLabel()->string(), std::to_string(order->nCrownsGot()) + "/1") << "the one boss fight's crown";
    EXPECT_TRUE(bar->isVisible());
    EXPECT_TRUE(bar->starSprite()->isVisible());
    EXPECT_FALSE(bar->starSpriteDW()->isVisible());
    ASSERT_TRUE(bar->dwUnlockedButton());
    ASSERT_NO_FATAL_FAILURE(expectBarPicture("map_menu_bar_light_world"));

    // The first press: the world names slide in, the map turns dark, levels start in the dark world.
    ASSERT_FALSE(stats->dwButtonPressed());
    tap(bar->darkWorldButton());
    EXPECT_TRUE(stats->dwButtonPressed());
    EXPECT_TRUE(order->inDarkWorld);
    EXPECT_TRUE(m->inDW());
    EXPECT_TRUE(bar->dwOpeningAnimationRunning());
    EXPECT_TRUE(bar->darkWorldButton()->toggledOn());
    frames(3);
    EXPECT_TRUE(bar->starSprite()->isVisible() && bar->starSpriteDW()->isVisible()) << "the counts cross-fade";
    frames(40);
    EXPECT_FALSE(bar->starSprite()->isVisible());
    EXPECT_TRUE(bar->starSpriteDW()->isVisible());
    EXPECT_FALSE(bar->dwOpeningAnimationRunning());
    EXPECT_NEAR(bar->dwLabel()->positionInPixels().x, bar->worldLabelFinalPos(), 0.5);
    ASSERT_NO_FATAL_FAILURE(expectBarPicture("map_menu_bar_dark_world"));

    // And back.
    tap(bar->darkWorldButton());
    EXPECT_FALSE(order->inDarkWorld);
    frames(30);
    EXPECT_TRUE(bar->starSprite()->isVisible());
    EXPECT_FALSE(bar->starSpriteDW()->isVisible());

    // The settings button opens the sound settings over the map; a tap outside closes them.
    tap(bar->settingsButton());
    frames(30);
    EXPECT_TRUE(bar->settingsOpen());
    ASSERT_NE(bar->settingsMenu(), nullptr);
    EXPECT_EQ(bar->settingsMenu()->parent(), bar);
    tap(CCPoint(kW * 0.5, kH * 0.97));
    frames(40);
    EXPECT_FALSE(bar->settingsOpen());
    EXPECT_EQ(bar->settingsMenu()->parent(), nullptr);
    EXPECT_EQ(m->currentButton(), nullptr) << "the taps stayed with the settings";
}

// The bundle's pre-rendered tiles: every tile picture and the states file are generated files, and
// a map opened from them carries in its tiles what the strokes painted on the visit that opened
// the area (colour channels, within what the 4-bit loading keeps).
TEST_F(MapOpeningPlay, TheMapStartsFromPreRenderedTilesThatMatchThePaintedOnes) {
    std::set<std::string> listed, ignored;
    for (const std::string& line : readLines(contentDir() / "generated_files.txt")) listed.insert(line);
    for (const std::string& line : readLines(fs::path(ZENT_SOURCE_DIR) / "content" / ".gitignore"))
        ignored.insert(line);
    ASSERT_TRUE(listed.count("tile_states.data")) << "the bundle ships the tile states";
    int pictures = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(contentDir())) {
        const std::string name = e.path().filename().string();
        if (name.rfind("brush_tile_", 0) != 0) continue;
        ++pictures;
        EXPECT_TRUE(listed.count(name)) << name << " is not a listed generated file";
        EXPECT_TRUE(ignored.count(name)) << name << " is missing from content/.gitignore";
    }
    EXPECT_TRUE(ignored.count("tile_states.data"));
    EXPECT_GE(pictures, 10) << "a picture for every tile at least";

    ASSERT_NO_FATAL_FAILURE(startOnMap());
    finishRun(LevelOrder2::firstLevel(), {0});
    MapDrawingLayer* painted = openMap();
    ASSERT_NE(painted, nullptr);
    ASSERT_EQ(painted->currentUnlock(), std::optional<std::string>("T"));
    untilControls(painted);
    auto masks = [](MapDrawingLayer* m) {
        std::vector<std::vector<uint8_t>> out;
        for (const RefPtr<MapHijackLayer>& t : m->hijackLayers()) {
            std::optional<CCImage> image = t->newCGImage(false);
            out.push_back(image ? image->data : std::vector<uint8_t>());
        }
        return out;
    };
    delegate->window()->makeCurrent();
    const std::vector<std::vector<uint8_t>> byStrokes = masks(painted);

    MapDrawingLayer* fromTiles = openMap();
    ASSERT_NE(fromTiles, nullptr);
    EXPECT_EQ(fromTiles->currentUnlock(), std::nullopt);
    EXPECT_TRUE(fromTiles->currentPath()->openSet().count("T"));
    delegate->window()->makeCurrent();
    const std::vector<std::vector<uint8_t>> loaded = masks(fromTiles);
    ASSERT_EQ(loaded.size(), byStrokes.size());
    int paintedTiles = 0;
    for (size_t t = 0; t < loaded.size(); ++t) {
        ASSERT_EQ(loaded[t].size(), byStrokes[t].size()) << "tile " << t;
        int worst = 0;
        size_t worstAt = 0, colored = 0;
        for (size_t i = 0; i < loaded[t].size(); ++i) {
            if (i % 4 == 3) continue;  // alpha: the highlights of the visit, cleared on loading
            const int d = std::abs(int(loaded[t][i]) - int(byStrokes[t][i]));
            if (d > worst) worst = d, worstAt = i;
            colored += byStrokes[t][i] != 0;
        }
        if (colored > 0) ++paintedTiles;
        if (std::getenv("ZENT_PLAY_SHOTS") && worst > 9) {
            const fs::path dir = std::getenv("ZENT_PLAY_SHOTS");
            fs::create_directories(dir);
            Screenshot::writePng(dir / ("tile_strokes_" + std::to_string(t) + ".png"), 1024, 1024, byStrokes[t]);
            Screenshot::writePng(dir / ("tile_loaded_" + std::to_string(t) + ".png"), 1024, 1024, loaded[t]);
        }
        size_t over = 0;
        for (size_t i = 0; i < loaded[t].size(); ++i)
            if (i % 4 != 3 && std::abs(int(loaded[t][i]) - int(byStrokes[t][i])) > 9) ++over;
        EXPECT_LE(worst, 9) << "tile " << t << " differs at pixel " << worstAt / 4 << " channel " << worstAt % 4 << ": "
                            << int(loaded[t][worstAt]) << " loaded, " << int(byStrokes[t][worstAt]) << " painted; "
                            << over << " channels off";
    }
    EXPECT_GE(paintedTiles, 2) << "the home area covers more than one tile";
}
