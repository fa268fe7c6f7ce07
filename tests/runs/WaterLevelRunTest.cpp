// level06 played through the whole application, headless: its recorded run is carried over the
// pool by the updraft (higher than any jump), walks onto the plate, and only then does the gate
// rise; a creature that walks into the pool instead drowns. Each step of the run is watched, so a
// level or a subsystem that stops doing its part fails here even when the run still ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/EventMemory.h"
#include "core/GameRunner.h"
#include "creature/Zent2.h"
#include "physics/SpikeArea.h"
#include "runs/LevelRunFixture.h"

namespace {

constexpr const char* kLevel = "level06";
// The level's layout (tools/WaterLevel.cpp): the pool's span, its water line, the cliff's top and
// the gate's resting centre.
constexpr double kPoolLeft = 1000, kPoolRight = 1800, kWaterTop = 190, kCliffTop = 560, kGateRestY = 980;

struct Step {
    int64_t tick;
    cpVect zent;
    bool dying;
    double gateY;
    bool gateOpened;  // the plate's event has been fired
};

class WaterLevelRun : public LevelRunFixture {
protected:
    void SetUp() override { skipUnlessGenerated(kLevel); }

    // Plays the commands on the level until the replay ends; one Step per world step.
    std::vector<Step> play(Commands commands) {
        std::vector<Step> steps;
        LevelRunFixture::play(kLevel, std::move(commands), [&](GameRunner& world, Zent2& zent, int64_t tick) {
            PhysConstruct* gate = world.findConstructWithID("gate");
            steps.push_back({tick, zent.pos(), zent.isDying(), gate && gate->body() ? cpBodyGetPosition(gate->body()).y : 0,
                             EventMemory::instance()->hasEvent("OPEN_GATE")});
            if (zent.isDying()) deathCause_ = zent.deathCause();
        });
        return steps;
    }

    int32_t deathCause_ = 0;
};

TEST_F(WaterLevelRun, TheUpdraftCarriesTheCreatureOverThePoolAndThePlateOpensTheGate) {
    Commands commands;
    ASSERT_TRUE(readRecordedRun(kLevel, &commands));
    const std::vector<Step> steps = play(commands);
    ASSERT_FALSE(steps.empty());
    EXPECT_NE(result_.find("finished"), std::string::npos) << result_;
    EXPECT_NE(result_.find("medal=gold"), std::string::npos) << result_;
    EXPECT_FALSE(first(steps, [](const Step& s) { return s.dying; })) << "the run never dies";

    // Over the pool the creature rises far above the cliff: a jump alone lifts it less than 100
    // points above the start plain.
    double highestOverPool = 0;
    for (const Step& s : steps)
        if (s.zent.x > kPoolLeft && s.zent.x < kPoolRight) highestOverPool = std::max(highestOverPool, s.zent.y);
    EXPECT_GT(highestOverPool, kCliffTop + 300);
    const Step* across = first(steps, [](const Step& s) { return s.zent.x > kPoolRight + 100; });
    ASSERT_TRUE(across) << "the creature never got over the pool";
    EXPECT_GT(across->zent.y, kCliffTop) << "it came over the cliff, not under it";

    // The gate rests until the creature has walked onto the plate, then rises into the ceiling
    // (after the script's half second), before the creature reaches it.
    const Step* opened = first(steps, [](const Step& s) { return s.gateOpened; });
    ASSERT_TRUE(opened) << "the plate never fired";
    EXPECT_GT(opened->tick, across->tick);
    EXPECT_GT(opened->zent.x, 2100);
    for (const Step& s : steps)
        if (s.tick <= opened->tick) {
            EXPECT_DOUBLE_EQ(s.gateY, kGateRestY) << "tick " << s.tick;
        }
    const Step* rising = first(steps, [](const Step& s) { return s.gateY > kGateRestY + 1; });
    ASSERT_TRUE(rising) << "the gate never moved";
    EXPECT_GE(rising->tick - opened->tick, 30) << "the script waits half a second (about 35 steps)";
    const Step* atGate = first(steps, [](const Step& s) { return s.zent.x > 2580; });
    ASSERT_TRUE(atGate);
    EXPECT_GT(atGate->gateY - kGateRestY, 250) << "the gate is up when the creature comes to it";
    EXPECT_NEAR(steps.back().gateY, kGateRestY + 420, 1) << "the gate stops at its path's end";
}

TEST_F(WaterLevelRun, ACreatureThatWalksIntoThePoolDrowns) {
    // One long hold towards the pool's floor from the start: the creature walks over the edge and
    // down the pool's side into the water.
    const int64_t from = 60, ticks = 900;
    const std::vector<Step> steps = play(holdAt(from, ticks, cpv(1300, 60)));
    const Step* died = first(steps, [](const Step& s) { return s.dying; });
    ASSERT_TRUE(died) << "the creature did not die; it ended at " << steps.back().zent.x << ", " << steps.back().zent.y;
    EXPECT_EQ(deathCause_, SpikeArea::kDeathByWater);
    EXPECT_GT(died->zent.x, kPoolLeft);
    EXPECT_LT(died->zent.y, kWaterTop + 40) << "it died at the water";
    EXPECT_EQ(result_.find("finished"), std::string::npos) << result_;
}

}  // namespace
