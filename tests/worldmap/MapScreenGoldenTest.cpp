// The world map screen as the player sees it, compared with committed pictures
// (tests/worldmap/golden/map_<case>.png) at 1024x768 and 1920x1080: the map of a fresh game, the
// map after half the levels with their stars (tests/worldmap/fixtures/half_the_levels.data), the
// lens of another level opened by a click, and the same map in the dark world's colours. Each
// picture is taken once the map's opening animation has ended. Run with ZENT_UPDATE_GOLDEN=1 to
// (re)write the pictures; a mismatch writes the drawn one as golden_actual_map_<case>.png.
//
// The saved progress of half the levels is written by the disabled test
// MapProgressFixture.DISABLED_WriteHalfTheLevels (run it with --gtest_also_run_disabled_tests).
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "level/LevelOrder2.h"
#include "progress/SavedStats.h"
#include "support/GoldenImage.h"
#include "worldmap/MapAppFixture.h"

namespace fs = std::filesystem;

namespace {

constexpr int kTolerance = 8;  // per channel, as the other golden tests

const fs::path kGolden = fs::path(ZENT_SOURCE_DIR) / "tests" / "worldmap" / "golden";

// Finished levels of the half-progress fixture and the goals met in each (0 bronze, 1 silver,
// 2 gold): 14 stars, enough for the forest lock (4).
struct Passed {
    const char* level;
    std::vector<int> goals;
};
const Passed kHalfTheLevels[] = {
    {"j_tutorial_01", {0, 1, 2}}, {"level01", {0, 1, 2}}, {"level02", {0, 2}},
    {"level03", {0}},             {"level04", {0, 1}},    {"level05", {0, 1, 2}},
};

struct MapCase {
    std::string name;
    int width, height;
    std::optional<std::string> stats;
    bool darkWorld = false;
    std::optional<std::string> clickLevel;  // a level whose node is clicked once before the picture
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
    steps(60);  // the lens and the stars have settled
    EXPECT_EQ(map->inDW(), c.darkWorld);
    if (c.darkWorld) EXPECT_FLOAT_EQ(map->dwAlpha(), 0.0f) << "fully inverted";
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
                      MapCase{"dark_1024x768", 1024, 768, "half_the_levels.data", true},
                      MapCase{"dark_1920x1080", 1920, 1080, "half_the_levels.data", true}),
    [](const ::testing::TestParamInfo<MapCase>& i) { return i.param.name; });

namespace {
class MapProgressFixture : public testsupport::MapAppFixture {
protected:
    MapProgressFixture() : MapAppFixture("map-progress") {}
};
}  // namespace

// The committed half-progress file holds what the pictures above are meant to show.
TEST_F(MapProgressFixture, HalfTheLevelsHoldsTheirStars) {
    std::unique_ptr<SavedStats> s = SavedStats::readFile(testsupport::mapFixture("half_the_levels.data"));
    ASSERT_NE(s, nullptr);
    int stars = 0;  // the store counts them only with a level order
    for (const Passed& p : kHalfTheLevels) {
        EXPECT_TRUE(s->levelFinished(p.level)) << p.level;
        stars += int(p.goals.size());
        EXPECT_EQ(s->nStarsCollectedOfLevel(p.level), int(p.goals.size())) << p.level;
    }
    for (const char* later : {"level06", "level07", "level08", "level09", "final_boss_test_4"})
        EXPECT_FALSE(s->levelFinished(later)) << later;
    EXPECT_EQ(stars, 14);
    EXPECT_FALSE(s->bronzeGoalGotRecently()) << "nothing left to animate";
}

// Writes tests/worldmap/fixtures/half_the_levels.data: the levels of kHalfTheLevels played with
// their goals, the first area open, every map visit since then made.
TEST_F(MapProgressFixture, DISABLED_WriteHalfTheLevels) {
    ASSERT_NO_FATAL_FAILURE(openMap(512, 384));
    SavedStats* s = SavedStats::instance();
    ASSERT_NE(s, nullptr);
    s->noteAreaUnlocked("T", false);
    for (const Passed& p : kHalfTheLevels) {
        s->noteRunStart(p.level, false);
        for (int g : p.goals) s->noteGoalMet(p.level, g);
    }
    s->onMapLoaded();
    ASSERT_TRUE(s->saveToSlot(-1));
    fs::create_directories(testsupport::mapFixture("").parent_path());
    fs::copy_file(SavedStats::savedStatsFile(-1), testsupport::mapFixture("half_the_levels.data"),
                  fs::copy_options::overwrite_existing);
}
