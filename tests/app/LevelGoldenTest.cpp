// Every bundled level, started the way `--level NAME --headless --frames 60` starts it, against a
// committed picture of its last frame (tests/app/golden/level_<name>.png). Run with ZENT_UPDATE_GOLDEN=1
// to (re)write the pictures; a mismatch writes the drawn one as golden_actual_level_<name>.png.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "core/EventMemory.h"
#include "support/GoldenImage.h"
#include "support/HeadlessRun.h"
#include "support/ContentBundle.h"

namespace {

const std::filesystem::path kContent = std::filesystem::path(ZENT_SOURCE_DIR) / "content";
const std::filesystem::path kGolden = std::filesystem::path(ZENT_SOURCE_DIR) / "tests" / "app" / "golden";

// The playable levels of the bundle (the data levels of the map, the templates and the intro left out).
std::vector<std::string> bundledLevels() {
    static const std::set<std::string> kDataLevels = {"mock_world_map", "particles",      "new_particles",
                                                      "intro_video",    "brush_tutorial", "brush_tutorial2"};
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(kContent))
        if (entry.path().extension() == ".cpd" && !kDataLevels.count(entry.path().stem().string()))
            names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

// One test per level, so that each runs in a program of its own (as the game does: one start per
// process).
class LevelGolden : public ::testing::TestWithParam<std::string> {};

TEST_P(LevelGolden, DrawsItsPicture) {
    ZENT_SKIP_WITHOUT_CONTENT();
    constexpr int kTolerance = 8;  // per channel
    {
        const std::string& level = GetParam();
        int w = 0, h = 0;
        std::vector<uint8_t> px;
        ASSERT_NO_FATAL_FAILURE(testsupport::runLevelAndGrab(level, 60, "level-" + level, w, h, px));
        EXPECT_EQ(EventMemory::instance()->currentLevel(), level);
        ASSERT_EQ(w, 1024);
        ASSERT_EQ(h, 768);
        testsupport::expectGolden(kGolden / ("level_" + level + ".png"), w, h, px, kTolerance);
    }
    testsupport::endHeadlessRun();
}

INSTANTIATE_TEST_SUITE_P(BundledLevels, LevelGolden, ::testing::ValuesIn(bundledLevels()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

TEST(LevelGoldenBundle, HasPlayableLevels) { EXPECT_FALSE(bundledLevels().empty()); }
