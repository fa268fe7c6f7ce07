// The headless result line on a level played through the whole application: its world hash takes in
// the moving bodies but not the camera body (which follows the visible area, so the window's shape),
// and it says where the creature is.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "app/AppDelegate.h"
#include "core/GameRunner.h"
#include "creature/Zent2.h"
#include "runs/LevelRunFixture.h"
#include "scene/CameraBody.h"

namespace {

constexpr const char* kLevel = "level01";
constexpr int64_t kCheckedStep = 40;

class RunResultLine : public LevelRunFixture {
protected:
    void SetUp() override { skipUnlessGenerated(kLevel); }
};

TEST_F(RunResultLine, HashLeavesTheCameraBodyOutAndTheLineSaysWhereTheCreatureIs) {
    Commands commands;
    ASSERT_TRUE(readRecordedRun(kLevel, &commands));
    bool checked = false;
    cpVect creatureAt = cpvzero;
    play(kLevel, std::move(commands), [&](GameRunner& world, Zent2& zent, int64_t tick) {
        if (tick < kCheckedStep || checked) return;
        checked = true;
        stopPlaying();
        const uint64_t before = AppDelegate::worldStateHash(&world);
        ASSERT_NE(before, 0u);

        const auto& cameras = world.constructsOfType(CameraBody::kCollisionType);
        ASSERT_EQ(cameras.size(), 1u) << "the level has one camera body";
        cpBody* camera = cameras.front()->body();
        ASSERT_NE(camera, nullptr);
        const cpVect cameraAt = cpBodyGetPosition(camera);
        cpBodySetPosition(camera, cpvadd(cameraAt, cpv(448, 156)));  // where another window shape puts it
        EXPECT_EQ(AppDelegate::worldStateHash(&world), before) << "the camera body is view state";
        cpBodySetPosition(camera, cameraAt);

        cpBody* body = zent.body();
        ASSERT_NE(body, nullptr);
        const cpVect v = cpBodyGetVelocity(body);
        cpBodySetVelocity(body, cpvadd(v, cpv(0, 1e-3)));
        EXPECT_NE(AppDelegate::worldStateHash(&world), before) << "the creature's body is in the hash";
        cpBodySetVelocity(body, v);
        EXPECT_EQ(AppDelegate::worldStateHash(&world), before);
        creatureAt = zent.pos();
    });
    ASSERT_TRUE(checked) << "the run reached step " << kCheckedStep << "\n" << result_;

    // Mid-run: no goal is met yet; the creature's body in world points, to a tenth of a point.
    const std::regex pattern(
        R"(replay: running level=level01 time=[0-9.]+ ticks=[0-9]+ medal=none goals=none at=(-?[0-9]+\.[0-9]),(-?[0-9]+\.[0-9]) hash=[0-9a-f]{16})");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(result_, m, pattern)) << result_;
    EXPECT_NEAR(std::stod(m[1]), creatureAt.x, 0.051) << result_;
    EXPECT_NEAR(std::stod(m[2]), creatureAt.y, 0.051) << result_;
}

}  // namespace
