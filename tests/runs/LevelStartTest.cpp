// Every level with a recorded run (content/recorded_runs.txt) loads through the staged loader
// without a warning and has what a playable level needs. (Its start picture is checked with every
// bundled level's in tests/app/LevelGoldenTest.cpp.)
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "enemies/Bunny.h"
#include "enemies/GoalSettingsBase.h"
#include "enemies/Star.h"
#include "level/LoaderTestSupport.h"
#include "physics/MetalArea.h"

namespace fs = std::filesystem;

namespace {

// The levels named by the expectation file of the recorded runs.
std::vector<std::string> runLevels() {
    std::vector<std::string> out;
    std::ifstream in(fs::path(ZENT_SOURCE_DIR) / "content" / "recorded_runs.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        out.push_back(line.substr(0, line.find(' ')));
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
            load(level);
            log = capture.text();
        }
        EXPECT_EQ(log.find("[warning]"), std::string::npos) << log;
        EXPECT_EQ(log.find("[error]"), std::string::npos) << log;
        ASSERT_TRUE(world);
        EXPECT_TRUE(world->theZent());
        EXPECT_EQ(countOf<Bunny>(), 1u) << "one goal bunny";
        EXPECT_GE(countOf<Star>(), 1u) << "a star";
        auto* goals = dynamic_cast<GoalSettingsBase*>(world->currentGoal());
        ASSERT_TRUE(goals) << "a goal set";
        EXPECT_TRUE(dynamic_cast<TimeGoal*>(goals->silverGoal())) << "a time goal";
        EXPECT_TRUE(dynamic_cast<StarGoal*>(goals->goldGoal())) << "a star goal";
        EXPECT_GT(loader->worldBoundary().size.width, 1024) << "the camera travels";
        // Depth layers: fills at three or more depths behind the play plane.
        std::set<int> depths;
        for (const auto& c : world->constructs())
            if (auto* m = dynamic_cast<MetalArea*>(c.get()); m && m->zIndex() < 0) depths.insert(m->zIndex());
        EXPECT_GE(depths.size(), 3u);
    }
}

}  // namespace
