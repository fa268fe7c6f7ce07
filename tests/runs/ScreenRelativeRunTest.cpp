// A level whose spike areas stick to the screen borders ("leftBorderRel", "rightBorderRel") and
// whose moving sprite sits relative to the screen ("relPositioning"), played through the whole
// application in a 4:3 and a 16:9 window: they stand where the level puts them in both, and the same
// run ends in the same world state. A wider window shows more of the world; it never moves it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/Defaults.h"
#include "core/GameRunner.h"
#include "physics/PhysConstruct.h"
#include "render/GLHelper.h"
#include "runs/LevelRunFixture.h"

namespace {

class ScreenRelativeRun : public LevelRunFixture {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(content() / "level01.cpd")) GTEST_SKIP() << "content bundle not generated";
        // The content bundle with the fixture level beside it.
        bundleDir_ = std::filesystem::path(testing::TempDir()) / "screen_relative_bundle";
        std::filesystem::remove_all(bundleDir_);
        std::filesystem::create_directories(bundleDir_);
        for (const auto& e : std::filesystem::directory_iterator(content()))
            std::filesystem::create_symlink(e.path(), bundleDir_ / e.path().filename());
        std::filesystem::copy_file(std::filesystem::path(ZENT_SOURCE_DIR) / "tests/level/fixtures/screen_relative.cpd",
                                   bundleDir_ / "screen_relative.cpd");
    }

    struct Outcome {
        cpVect leftSpikes, rightSpikes, cloud;
        float viewWidth = 0;  // the screen's width in world points
        std::string result;
    };

    // Walks towards the spikes from step 30 to 330 and plays on to step 420.
    Outcome playIn(int w, int h) {
        windowW_ = w;
        windowH_ = h;
        Commands commands = holdAt(30, 300, cpv(1500, 150));
        Commands tail = holdAt(419, 1, cpv(1500, 150));
        commands.insert(commands.end(), tail.begin(), tail.end());
        Outcome o;
        play("screen_relative", std::move(commands), [&](GameRunner& world, Zent2&, int64_t tick) {
            if (tick == 1) {
                auto at = [&](const char* name) {
                    PhysConstruct* c = world.findConstructWithID(name);
                    return c ? c->pos() : cpv(-1, -1);
                };
                o.viewWidth = float(Defaults::screenWidth()) * GLHelper::deviceZoom();
                o.leftSpikes = at("spikes"), o.rightSpikes = at("right_spikes"), o.cloud = at("screen_cloud");
            }
            if (tick >= 420) stopPlaying();
        });
        o.result = result_.substr(std::min(result_.size(), result_.find("hash=")));
        return o;
    }
};

TEST_F(ScreenRelativeRun, SameWorldInA4To3AndA16To9Window) {
    const Outcome narrow = playIn(256, 192), wide = playIn(384, 216);
    EXPECT_NEAR(narrow.viewWidth, 1024, 1);
    EXPECT_GT(wide.viewWidth, 1300);
    for (const Outcome* o : {&narrow, &wide}) {
        EXPECT_EQ(o->leftSpikes, cpv(1310, 115));
        EXPECT_EQ(o->rightSpikes, cpv(1600, 115));
        EXPECT_EQ(o->cloud, cpv(700, 800));
    }
    ASSERT_FALSE(narrow.result.empty());
    EXPECT_EQ(narrow.result, wide.result) << "the window changed the world";
}

}  // namespace
