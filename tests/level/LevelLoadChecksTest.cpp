// What loading tells about a level's data: the bundled moving level loads without an error and its
// piston works on its crank; fills on the play plane without a hole layer are reported once.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "level/LoaderTestSupport.h"
#include "physics/PhysConstructBase.h"
#include "physics/PistonPath.h"

namespace {

using namespace fixture;

size_t occurrences(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST_F(LoaderTest, Level02LoadsWithoutAnErrorAndItsPistonFollowsItsCrank) {
    StderrCapture log;
    load("level02");
    auto* piston = dynamic_cast<PhysConstructBase*>(named("piston"));
    ASSERT_TRUE(piston);
    ASSERT_TRUE(dynamic_cast<PistonPath*>(piston->path()));
    PhysConstruct* crank = named("piston_crank");
    ASSERT_TRUE(crank);
    EXPECT_EQ(piston->tickParent(), crank);

    // Over a quarter turn of the crank (60 degrees a second) the rod is carried off its axis and
    // tilts, its far end still held on the axis.
    const cpVect start = piston->pos();
    const cpVect startRot = piston->rot();
    double largestTilt = 0;
    for (int i = 0; i < 106; ++i) {
        world->tick(0, false);
        const cpVect r = piston->rot();
        largestTilt = std::max(largestTilt, std::fabs(std::atan2(r.y, r.x) - std::atan2(startRot.y, startRot.x)));
    }
    EXPECT_GT(cpvdist(piston->pos(), start), 50);
    EXPECT_GT(largestTilt, 0.2);
    EXPECT_LT(largestTilt, 0.5);  // asin(80 / 200): the crank arm over the rod length
    const std::string text = log.text();
    EXPECT_EQ(text.find("[error]"), std::string::npos) << text;
    EXPECT_EQ(text.find("tick parent"), std::string::npos) << text;
}

TEST_F(LoaderTest, FillsOnThePlayPlaneWithoutAHoleLayerAreReportedOnce) {
    const std::string holeLayer = "<key>batch_nodes</key><dict><key>holes</key><dict>" +
                                  texts({{"id", "holes"}, {"sheet_name", "level_tiles"}, {"type", "HOLE_LAYER_TAG"}, {"z_order", "0"}}) +
                                  "</dict></dict>";
    auto fill = [](const std::string& id, const char* type, const char* z) {
        return record(id, type, "{0, 0}", box(0, 0, 50, 50) + texts({{"z_order", z}}));
    };
    struct Row {
        const char* name;
        std::string level;
        size_t warnings;
    };
    const Row rows[] = {
        {"two fills at depth 0, no hole layer", level(fill("front", "FILL_TAG", "0") + fill("front_2", "FILL_TAG", "0"), ""), 1},
        {"a fill line at depth 0, no hole layer", level(fill("line", "FILL_LINE_TAG", "0"), ""), 1},
        {"fills at depth 0 with a hole layer", level(fill("front", "FILL_TAG", "0"), "", holeLayer), 0},
        {"fills behind the play plane only", level(fill("back", "FILL_TAG", "-100"), ""), 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        StderrCapture log;
        loadFixture(r.level);
        ASSERT_TRUE(world);
        const std::string text = log.text();
        EXPECT_EQ(occurrences(text, "no hole layer"), r.warnings) << text;
        if (r.warnings) { EXPECT_NE(text.find("[warning]"), std::string::npos) << text; }
    }
}

}  // namespace
