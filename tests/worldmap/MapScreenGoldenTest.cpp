// The world map screen as the player sees it, compared with committed pictures
// (tests/worldmap/golden/map_<case>.png) at 1024x768 and 1920x1080: the map of a fresh game, the
// map after half the levels with their stars (tests/worldmap/fixtures/half_the_levels.data), the
// lens of another level opened by a click, the map after the whole light world with every lock
// open (light_world.data), and those maps in the dark world's colours. Each
// picture is taken once the map's opening animation has ended. Run with ZENT_UPDATE_GOLDEN=1 to
// (re)write the pictures; a mismatch writes the drawn one as golden_actual_map_<case>.png.
//
// The saved progress files are written by the disabled test
// MapProgressFixture.DISABLED_WriteProgressFiles (run it with --gtest_also_run_disabled_tests).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "level/LevelOrder2.h"
#include "worldmap/brush/BrushTileStateStore.h"
#include "progress/SavedStats.h"
#include "support/GoldenImage.h"
#include "worldmap/MapAppFixture.h"

namespace fs = std::filesystem;

namespace {

constexpr int kTolerance = 8;  // per channel, as the other golden tests

const fs::path kGolden = fs::path(ZENT_SOURCE_DIR) / "tests" / "worldmap" / "golden";

struct MapCase {
    MapCase(std::string n, int w, int h, std::optional<std::string> s, bool dw = false, std::optional<std::string> click = {},
            std::optional<std::string> look = {})
        : name(std::move(n)), width(w), height(h), stats(std::move(s)), darkWorld(dw), clickLevel(std::move(click)), lookAt(std::move(look)) {}
    std::string name;
    int width, height;
    std::optional<std::string> stats;
    bool darkWorld = false;
    std::optional<std::string> clickLevel;  // a level whose node is clicked once before the picture
    std::optional<std::string> lookAt;      // a level whose node the camera is moved to before the picture
};

void PrintTo(const MapCase& c, std::ostream* os) { *os << c.name; }

class MapScreenGolden : public testsupport::MapAppFixture, public ::testing::WithParamInterface<MapCase> {
protected:
    MapScreenGolden() : MapAppFixture("map-golden") {}
};

}  // namespace

TEST_P(MapScreenGolden, DrawsItsPicture) {
    const MapCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(openMap(c.width, c.height, c.stats, c.darkWorld));
    MapDrawingLayer* map = testsupport::runningMap();
    if (c.clickLevel) {
        clickMap(nodeOf(*c.clickLevel));
        ASSERT_NE(map->currentButton(), nullptr);
        EXPECT_EQ(map->currentButton()->levelName(), *c.clickLevel);
    }
    if (c.lookAt) { map->controls()->setCameraPos(nodeOf(*c.lookAt)); }
    steps(60);  // the lens and the stars have settled
    EXPECT_EQ(map->inDW(), c.darkWorld);
    if (c.darkWorld) { EXPECT_FLOAT_EQ(map->dwAlpha(), 0.0f) << "fully inverted"; }
    testsupport::expectGolden(kGolden / ("map_" + c.name + ".png"), c.width, c.height, grab(), kTolerance);
}

INSTANTIATE_TEST_SUITE_P(
    Maps, MapScreenGolden,
    ::testing::Values(MapCase{"fresh_1024x768", 1024, 768, std::nullopt},
                      MapCase{"fresh_1920x1080", 1920, 1080, std::nullopt},
                      MapCase{"half_1024x768", 1024, 768, "half_the_levels.data"},
                      MapCase{"half_1920x1080", 1920, 1080, "half_the_levels.data"},
                      MapCase{"lens_1024x768", 1024, 768, "half_the_levels.data", false, "level02"},
                      MapCase{"lens_1920x1080", 1920, 1080, "half_the_levels.data", false, "level02"},
                      MapCase{"light_world_1024x768", 1024, 768, "light_world.data", false, std::nullopt, "level06"},
                      MapCase{"light_world_1920x1080", 1920, 1080, "light_world.data"},
                      MapCase{"dark_1024x768", 1024, 768, "light_world.data", true, std::nullopt, "level03"},
                      MapCase{"dark_1920x1080", 1920, 1080, "light_world.data", true, std::nullopt, "level03"},
                      // level03's dark twin is still closed: its node is dimmed and carries its lock.
                      MapCase{"dark_half_1024x768", 1024, 768, "half_the_levels.data", true, std::nullopt, "level03"},
                      MapCase{"dark_half_1920x1080", 1920, 1080, "half_the_levels.data", true, std::nullopt, "level03"}),
    [](const ::testing::TestParamInfo<MapCase>& i) { return i.param.name; });

// Without the tiles' pictures the map paints the opened areas from their strokes, and looks as it
// does with them: a bundle whose tile states are cut short, and a saved path whose areas opened in
// an order the tile states do not list, each against the picture of the whole light world.
namespace {
struct NoPicturesCase {
    std::string name;
    int width, height;
    bool cutStates;  // else the areas opened in an unlisted order
};
void PrintTo(const NoPicturesCase& c, std::ostream* os) { *os << c.name; }

class MapWithoutTilePictures : public testsupport::MapAppFixture, public ::testing::WithParamInterface<NoPicturesCase> {
protected:
    MapWithoutTilePictures() : MapAppFixture("map-no-pictures") {}

    // A bundle of links to content/'s files whose tile_states.data is the first half of the real one.
    void useBundleWithCutTileStates() {
        bundle = root / "bundle";
        fs::create_directories(bundle);
        for (const fs::directory_entry& e : fs::directory_iterator(contentDir()))
            if (e.path().filename() != "tile_states.data") fs::create_symlink(e.path(), bundle / e.path().filename());
        std::ifstream in(contentDir() / "tile_states.data", std::ios::binary);
        const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_GT(whole.size(), 100u);
        std::ofstream(bundle / "tile_states.data", std::ios::binary) << whole.substr(0, whole.size() / 2);
    }

    // The light world's progress with the cave opened before the forest: a path no tile state lists.
    void writeProgressOpenedOutOfOrder() {
        LevelOrder2::reread();
        SavedStats s;
        s.noteAreaUnlocked("F", false);
        s.noteAreaUnlocked("T", false);
        for (const testsupport::MapProgress& f : testsupport::kMapProgress) {
            if (std::string(f.file) != "light_world.data") continue;
            for (const testsupport::MapProgress::Passed& p : f.passed) {
                if (p.opensFirst && std::string(p.opensFirst) != "F") s.noteAreaUnlocked(p.opensFirst, false);
                s.noteRunStart(p.level, false);
                for (int g : p.goals) s.noteGoalMet(p.level, g);
            }
            if (f.darkWorldOpened) s.markDWUnlocked();
        }
        s.onMapLoaded();
        ASSERT_EQ(s.currentMapPath()->description(), "F_T_C_S_P");
        const std::vector<uint8_t> bytes = s.archivedData();
        std::ofstream(root / "docs" / "stats.data", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
};
}  // namespace

TEST_P(MapWithoutTilePictures, PaintsTheOpenedAreasFromTheirStrokes) {
    const NoPicturesCase& c = GetParam();
    if (testsupport::updatingGolden()) GTEST_SKIP() << "compares with the light world's pictures, which MapScreenGolden writes";
    if (c.cutStates) {
        ASSERT_NO_FATAL_FAILURE(useBundleWithCutTileStates());
        ASSERT_NO_FATAL_FAILURE(openMap(c.width, c.height, "light_world.data"));
        EXPECT_EQ(BrushTileStateStore::loadSavedStates(), nullptr) << "the cut file is not read";
    } else {
        ASSERT_NO_FATAL_FAILURE(writeProgressOpenedOutOfOrder());
        ASSERT_NO_FATAL_FAILURE(openMap(c.width, c.height));
    }
    MapDrawingLayer* map = testsupport::runningMap();
    if (c.width == 1024) map->controls()->setCameraPos(nodeOf("level06"));  // as the light world's picture
    steps(60);
    testsupport::expectGolden(kGolden / ("map_light_world_" + std::to_string(c.width) + "x" + std::to_string(c.height) + ".png"),
                              c.width, c.height, grab(), kTolerance);
}

INSTANTIATE_TEST_SUITE_P(Maps, MapWithoutTilePictures,
                         ::testing::Values(NoPicturesCase{"cut_states_1024x768", 1024, 768, true},
                                           NoPicturesCase{"cut_states_1920x1080", 1920, 1080, true},
                                           NoPicturesCase{"unlisted_path_1024x768", 1024, 768, false},
                                           NoPicturesCase{"unlisted_path_1920x1080", 1920, 1080, false}),
                         [](const ::testing::TestParamInfo<NoPicturesCase>& i) { return i.param.name; });

namespace {
class MapProgressFixture : public testsupport::MapAppFixture {
protected:
    MapProgressFixture() : MapAppFixture("map-progress") {}
};
}  // namespace

// The saved progress keeps the level last played, so a map opened after a restart (the progress
// read from its file) looks at that level's node.
TEST_F(MapProgressFixture, TheMapOpensOnTheLevelLastPlayed) {
    ASSERT_NO_FATAL_FAILURE(openMap(1024, 768, "four_stars.data"));
    ASSERT_NE(SavedStats::instance(), nullptr);
    EXPECT_EQ(SavedStats::instance()->lastPlayedLevel(), "level03");
    const cpVect level03 = nodeOf("level03");
    const cpVect centre = testsupport::runningMap()->controls()->cameraCenter();
    EXPECT_NEAR(centre.x, level03.x, 1);
    EXPECT_NEAR(centre.y, level03.y, 1);
}

// The committed progress files hold what the map tests are meant to start from: the levels
// finished with their goals and nothing else, nothing left to animate.
TEST_F(MapProgressFixture, FilesHoldTheirLevelsAndStars) {
    for (const testsupport::MapProgress& f : testsupport::kMapProgress) {
        std::unique_ptr<SavedStats> s = SavedStats::readFile(testsupport::mapFixture(f.file));
        ASSERT_NE(s, nullptr) << f.file;
        int stars = 0;  // the store counts them only with a level order
        std::set<std::string> finished;
        std::vector<std::string> locksOpened;
        for (const testsupport::MapProgress::Passed& p : f.passed) {
            if (p.opensFirst) locksOpened.push_back(p.opensFirst);
            finished.insert(p.level);
            if (p.level == LevelOrder2::finalBossFight()) {
                EXPECT_TRUE(s->finishedBossFights().count(p.level)) << f.file;
                continue;
            }
            EXPECT_TRUE(s->levelFinished(p.level)) << f.file << ": " << p.level;
            EXPECT_EQ(s->nStarsCollectedOfLevel(p.level), int(p.goals.size())) << f.file << ": " << p.level;
            stars += int(p.goals.size());
        }
        for (const char* level : {"j_tutorial_01", "level01", "level02", "level03", "level04", "level05", "j_tutorial_10",
                                  "level06", "level07", "level08", "level09"})
            if (!finished.count(level)) { EXPECT_FALSE(s->levelFinished(level)) << f.file << ": " << level; }
        EXPECT_EQ(stars, f.stars) << f.file;
        EXPECT_EQ(s->areaLocked("F"), locksOpened.empty()) << f.file << ": the cave lock";
        for (const std::string& area : locksOpened) EXPECT_FALSE(s->areaLocked(area)) << f.file << ": " << area;
        EXPECT_EQ(s->dwUnlocked(), f.darkWorldOpened) << f.file;
        EXPECT_FALSE(s->bronzeGoalGotRecently()) << f.file << ": nothing left to animate";
    }
}

// Writes the files of testsupport::kMapProgress into tests/worldmap/fixtures: their levels played
// with their goals, the first area open, every map visit since then made.
TEST_F(MapProgressFixture, DISABLED_WriteProgressFiles) {
    ASSERT_NO_FATAL_FAILURE(openMap(512, 384));
    for (const testsupport::MapProgress& f : testsupport::kMapProgress) {
        SavedStats s;
        s.noteAreaUnlocked("T", false);
        for (const testsupport::MapProgress::Passed& p : f.passed) {
            if (p.opensFirst) s.noteAreaUnlocked(p.opensFirst, false);
            s.noteRunStart(p.level, false);
            for (int g : p.goals) s.noteGoalMet(p.level, g);
        }
        if (f.darkWorldOpened) s.markDWUnlocked();
        s.onMapLoaded();
        const std::vector<uint8_t> bytes = s.archivedData();
        fs::create_directories(testsupport::mapFixture("").parent_path());
        std::ofstream(testsupport::mapFixture(f.file), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
}
