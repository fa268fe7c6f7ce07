// Every level with a recorded run (content/recorded_runs.txt) loads through the staged loader
// without a warning and has what a playable level needs. (Its start picture is checked with every
// bundled level's in tests/app/LevelGoldenTest.cpp.)
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <set>
#include <string>
#include <vector>

#include "bunnies/Bunny.h"
#include "bunnies/BunnySpawner.h"
#include "boss/DizerIzaruzaza.h"
#include "goals/GoalSettingsBase.h"
#include "goals/Star.h"
#include "level/LoaderTestSupport.h"
#include "physics/MetalArea.h"
#include "render/CustomShaders.h"

namespace fs = std::filesystem;

namespace {

// The levels named by the expectation file of the recorded runs.
std::vector<std::string> runLevels() {
    std::vector<std::string> out;
    std::ifstream in(fs::path(ZENT_SOURCE_DIR) / "content" / "recorded_runs.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string level, outcome;
        fields >> level >> outcome;
        // A run that never finishes is the intro's film on its stage, which has no goals to play for.
        if (outcome == "running") continue;
        out.push_back(level);
    }
    return out;
}

class RunLevelLoad : public LoaderTest {};

TEST_F(RunLevelLoad, LoadsWithoutAWarningAndHasWhatALevelNeeds) {
    const std::vector<std::string> levels = runLevels();
    ASSERT_FALSE(levels.empty());
    for (const std::string& level : levels) {
        SCOPED_TRACE(level);
        std::string log;
        {
            StderrCapture capture;
            // The boss machine's shredders spray through the slime particles' programs.
            static const bool shaders = CustomShaders::loadCustomShaders() > 0;
            (void)shaders;
            load(level);
            log = capture.text();
        }
        EXPECT_EQ(log.find("[warning]"), std::string::npos) << log;
        EXPECT_EQ(log.find("[error]"), std::string::npos) << log;
        ASSERT_TRUE(world);
        EXPECT_TRUE(world->theZent());
        if (DizerIzaruzaza* machine = countOf<DizerIzaruzaza>() ? DizerIzaruzaza::instance() : nullptr) {
            // A boss fight: the machine with its followers, a bunny shot out during the fight and the
            // time of the fight instead of goals (the level order names it a boss fight).
            EXPECT_FALSE(machine->shredders().empty()) << "shredders on the machine";
            EXPECT_FALSE(machine->rotators().empty()) << "a rotator on the machine";
            EXPECT_EQ(countOf<BunnySpawner>(), 1u) << "one bunny spawner";
            EXPECT_EQ(countOf<Bunny>(), 0u) << "no goal bunny besides the spawner's";
            RefPtr<GoalSettingsBase> boss = loader->initBossFightGoal();
            ASSERT_TRUE(boss) << "a boss-fight time";
            EXPECT_TRUE(boss->isBossFight());
        } else {
            EXPECT_EQ(countOf<Bunny>(), 1u) << "one goal bunny";
            EXPECT_GE(countOf<Star>(), 1u) << "a star";
            auto* goals = dynamic_cast<GoalSettingsBase*>(world->currentGoal());
            ASSERT_TRUE(goals) << "a goal set";
            // Silver and gold are a time and the star, in either order (level01 keeps the star for silver).
            auto* silver = goals->silverGoal();
            auto* gold = goals->goldGoal();
            EXPECT_TRUE(dynamic_cast<TimeGoal*>(silver) || dynamic_cast<TimeGoal*>(gold)) << "a time goal";
            EXPECT_TRUE(dynamic_cast<StarGoal*>(silver) || dynamic_cast<StarGoal*>(gold)) << "a star goal";
        }
        EXPECT_GT(loader->worldBoundary().size.width, 1024) << "the camera travels";
        // Depth layers: fills at three or more depths behind the play plane.
        std::set<int> depths;
        for (const auto& c : world->constructs())
            if (auto* m = dynamic_cast<MetalArea*>(c.get()); m && m->zIndex() < 0) depths.insert(m->zIndex());
        EXPECT_GE(depths.size(), 3u);
    }
}

}  // namespace
