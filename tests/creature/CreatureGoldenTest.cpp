// The creature standing in a bundled level, started the way `--level level01 --headless --frames 150`
// starts it, against a committed picture of the last frame (tests/creature/golden/): its body, and its
// standing legs drawn as ribbon meshes from the body to their grips. Run with ZENT_UPDATE_GOLDEN=1 to
// (re)write the picture; a mismatch writes the drawn one as golden_actual_creature_<name>.png.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "app/MyNavigationController.h"
#include "framework/CCDirector.h"
#include "framework/audio/AudioEngine.h"
#include "platform/Screenshot.h"
#include "scene/GameSimulationLayer.h"

namespace {

const std::filesystem::path kContent = std::filesystem::path(ZENT_SOURCE_DIR) / "content";
const std::filesystem::path kGolden = std::filesystem::path(ZENT_SOURCE_DIR) / "tests" / "creature" / "golden";

}  // namespace

TEST(CreatureGolden, StandsInTheLevelWithItsLegsDrawn) {
    constexpr int kTolerance = 8;  // per channel
    const std::string level = "level01";
    {
        AudioEngine::startSilent();
        CCDirector::purgeSharedDirector();
        MyNavigationController::setStartFinished(false);
        const std::filesystem::path shot =
            std::filesystem::temp_directory_path() / ("zent-creature-" + std::to_string(getpid()) + ".png");
        RunOptions o;
        o.headless = true;
        o.width = 1024;
        o.height = 768;
        o.frames = 150;
        o.screenshot = shot.string();
        o.bundleDir = kContent.string();
        o.level = level;
        ASSERT_EQ(runApplication(o), 0);
        int w = 0, h = 0;
        std::vector<uint8_t> px;
        ASSERT_TRUE(Screenshot::readPng(shot, w, h, px));
        std::filesystem::remove(shot);
        ASSERT_EQ(w, 1024);
        ASSERT_EQ(h, 768);

        const std::filesystem::path golden = kGolden / ("creature_standing_" + level + ".png");
        const char* update = std::getenv("ZENT_UPDATE_GOLDEN");
        if (update && std::string(update) == "1") {
            std::filesystem::create_directories(kGolden);
            ASSERT_TRUE(Screenshot::writePng(golden, w, h, px));
        } else {
            int gw = 0, gh = 0;
            std::vector<uint8_t> expected;
            ASSERT_TRUE(Screenshot::readPng(golden, gw, gh, expected))
                << golden << " missing; run with ZENT_UPDATE_GOLDEN=1";
            ASSERT_EQ(gw, w);
            ASSERT_EQ(gh, h);
            int worst = 0;
            size_t worstAt = 0;
            for (size_t i = 0; i < px.size(); ++i) {
                const int d = std::abs(int(px[i]) - int(expected[i]));
                if (d > worst) worst = d, worstAt = i;
            }
            if (worst > kTolerance) {
                Screenshot::writePng("golden_actual_creature_" + level + ".png", w, h, px);
                ADD_FAILURE() << level << ": channel differs by " << worst << " at pixel (" << (worstAt / 4) % w
                              << ", " << (worstAt / 4) / w << " from the top)";
            }
        }
    }
    GameSimulationLayer::setDirectStartLevel("");
    CCDirector::purgeSharedDirector();
    MyNavigationController::setStartFinished(false);
}
