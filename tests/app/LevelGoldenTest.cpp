// Every bundled level, started the way `--level NAME --headless --frames 60` starts it, against a
// committed picture of its last frame (tests/app/golden/level_<name>.png). Run with ZENT_UPDATE_GOLDEN=1
// to (re)write the pictures; a mismatch writes the drawn one as golden_actual_level_<name>.png.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "app/MyNavigationController.h"
#include "core/EventMemory.h"
#include "scene/GameSimulationLayer.h"
#include "framework/CCDirector.h"
#include "framework/audio/AudioEngine.h"
#include "platform/Screenshot.h"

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
    constexpr int kTolerance = 8;  // per channel
    {
        const std::string& level = GetParam();
        AudioEngine::startSilent();
        CCDirector::purgeSharedDirector();
        MyNavigationController::setStartFinished(false);
        const std::filesystem::path shot =
            std::filesystem::temp_directory_path() / ("zent-level-" + level + "-" + std::to_string(getpid()) + ".png");
        RunOptions o;
        o.headless = true;
        o.width = 1024;
        o.height = 768;
        o.frames = 60;
        o.screenshot = shot.string();
        o.bundleDir = kContent.string();
        o.level = level;
        ASSERT_EQ(runApplication(o), 0);
        EXPECT_EQ(EventMemory::instance()->currentLevel(), level);
        int w = 0, h = 0;
        std::vector<uint8_t> px;
        ASSERT_TRUE(Screenshot::readPng(shot, w, h, px));
        std::filesystem::remove(shot);
        ASSERT_EQ(w, 1024);
        ASSERT_EQ(h, 768);

        const std::filesystem::path golden = kGolden / ("level_" + level + ".png");
        const char* update = std::getenv("ZENT_UPDATE_GOLDEN");
        if (update && std::string(update) == "1") {
            std::filesystem::create_directories(kGolden);
            ASSERT_TRUE(Screenshot::writePng(golden, w, h, px));
            return;
        }
        int gw = 0, gh = 0;
        std::vector<uint8_t> expected;
        ASSERT_TRUE(Screenshot::readPng(golden, gw, gh, expected)) << golden << " missing; run with ZENT_UPDATE_GOLDEN=1";
        ASSERT_EQ(gw, w);
        ASSERT_EQ(gh, h);
        int worst = 0;
        size_t worstAt = 0;
        for (size_t i = 0; i < px.size(); ++i) {
            const int d = std::abs(int(px[i]) - int(expected[i]));
            if (d > worst) worst = d, worstAt = i;
        }
        if (worst > kTolerance) {
            Screenshot::writePng("golden_actual_level_" + level + ".png", w, h, px);
            ADD_FAILURE() << level << ": channel differs by " << worst << " at pixel (" << (worstAt / 4) % w << ", "
                          << (worstAt / 4) / w << " from the top)";
        }
    }
    GameSimulationLayer::setDirectStartLevel("");
    CCDirector::purgeSharedDirector();
    MyNavigationController::setStartFinished(false);
}

INSTANTIATE_TEST_SUITE_P(BundledLevels, LevelGolden, ::testing::ValuesIn(bundledLevels()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

TEST(LevelGoldenBundle, HasPlayableLevels) { EXPECT_FALSE(bundledLevels().empty()); }
