// The creature standing in a bundled level, started the way `--level level01 --headless --frames 150`
// starts it, against a committed picture of the last frame (tests/creature/golden/): its body, and its
// standing legs drawn as ribbon meshes from the body to their grips. Run with ZENT_UPDATE_GOLDEN=1 to
// (re)write the picture; a mismatch writes the drawn one as golden_actual_creature_standing_<level>.png.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/GoldenImage.h"
#include "support/HeadlessRun.h"
#include "support/ContentBundle.h"

namespace {

const std::filesystem::path kGolden = std::filesystem::path(ZENT_SOURCE_DIR) / "tests" / "creature" / "golden";

}  // namespace

TEST(CreatureGolden, StandsInTheLevelWithItsLegsDrawn) {
    ZENT_SKIP_WITHOUT_CONTENT();
    constexpr int kTolerance = 8;  // per channel
    const std::string level = "level01";
    {
        int w = 0, h = 0;
        std::vector<uint8_t> px;
        ASSERT_NO_FATAL_FAILURE(testsupport::runLevelAndGrab(level, 150, "creature", w, h, px));
        ASSERT_EQ(w, 1024);
        ASSERT_EQ(h, 768);
        testsupport::expectGolden(kGolden / ("creature_standing_" + level + ".png"), w, h, px, kTolerance);
    }
    testsupport::endHeadlessRun();
}
