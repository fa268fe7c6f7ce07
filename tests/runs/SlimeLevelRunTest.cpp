// level09 played through the whole application, headless: its recorded run waits in front of the
// pipe while a wave of slime pours onto the drain in the path, and in front of the dripping tank
// while a drop falls, and passes each after; the drains keep the balls from piling up; a creature
// that walks into the sunken pool dies of slime. Every step of the run is watched, so a level or a
// slime subsystem that stops doing its part fails here even when the run still ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "core/GameRunner.h"
#include "creature/Zent2.h"
#include "effects/SlimeBall.h"
#include "effects/SlimeCache.h"
#include "runs/LevelRunFixture.h"

namespace {

constexpr const char* kLevel = "level09";
// The level's layout (tools/SlimeLevel.cpp): the sunken pool, the pipe's mouth and its drain, the
// tank's dropper and its drain.
constexpr double kPoolLeft = 560, kPoolRight = 780, kPoolTop = 170;
constexpr double kPipeX = 940, kPipeMouthY = 690, kPipeDrainLeft = 870;
constexpr double kTankX = 1960, kTankDropY = 595, kTankLeft = 1880, kTankRight = 2040;
constexpr int32_t kDeathBySlime = 2;

struct Ball {
    cpVect p, v;
    bool hanging;  // held by the dropper, fading in
    int opacity;
};

struct Step {
    int64_t tick;
    cpVect zent;
    bool dying;
    std::vector<Ball> balls;
};

class SlimeLevelRun : public LevelRunFixture {
protected:
    void SetUp() override { skipUnlessGenerated(kLevel); }

    // Plays the commands on the level until the replay ends; one Step per world step.
    std::vector<Step> play(Commands commands) {
        std::vector<Step> steps;
        LevelRunFixture::play(kLevel, std::move(commands), [&](GameRunner&, Zent2& zent, int64_t tick) {
            Step s{tick, zent.pos(), zent.isDying(), {}};
            if (SlimeCache* cache = SlimeCache::instance())
                for (const RefPtr<SlimeBall>& b : cache->activeSlimes())
                    s.balls.push_back({cpBodyGetPosition(b->body()), cpBodyGetVelocity(b->body()), b->tickCallback() != nullptr,
                                       b->sprite() ? static_cast<int>(b->sprite()->opacity()) : -1});
            steps.push_back(std::move(s));
            if (zent.isDying()) deathCause_ = zent.deathCause();
        });
        return steps;
    }

    static bool anyBall(const Step& s, const std::function<bool(const Ball&)>& pred) {
        return std::any_of(s.balls.begin(), s.balls.end(), pred);
    }

    int32_t deathCause_ = -1;
};

TEST_F(SlimeLevelRun, TheRunWaitsOutThePipeAndTheTankAndTheDrainsTakeTheSlime) {
    Commands commands;
    ASSERT_TRUE(readRecordedRun(kLevel, &commands));
    const std::vector<Step> steps = play(commands);
    ASSERT_FALSE(steps.empty());
    EXPECT_NE(result_.find("finished"), std::string::npos) << result_;
    EXPECT_NE(result_.find("medal=gold"), std::string::npos) << result_;
    EXPECT_FALSE(first(steps, [](const Step& s) { return s.dying; })) << "the run never dies";

    // The pipe pours straight down: every free ball near it falls along its mouth's line.
    const auto inPipeColumn = [](const Ball& b) { return std::fabs(b.p.x - kPipeX) < 30 && b.p.y < kPipeMouthY + 5; };
    ASSERT_TRUE(first(steps, [&](const Step& s) { return anyBall(s, inPipeColumn); })) << "the pipe never poured";

    // The creature stops short of the pipe's drain while a wave comes down in front of it, low
    // enough to kill, and goes on under the pipe only after it.
    const Step* waiting = first(steps, [&](const Step& s) {
        return s.zent.x > kPoolRight && s.zent.x < kPipeDrainLeft &&
               anyBall(s, [&](const Ball& b) { return inPipeColumn(b) && b.p.y < s.zent.y + 60; });
    });
    ASSERT_TRUE(waiting) << "the run never waited for a wave of the pipe";
    const Step* under = first(steps, [](const Step& s) { return std::fabs(s.zent.x - kPipeX) < 5; });
    ASSERT_TRUE(under) << "the creature never passed the pipe";
    EXPECT_GT(under->tick, waiting->tick);
    EXPECT_FALSE(anyBall(*under, [&](const Ball& b) { return inPipeColumn(b) && b.p.y < kPipeMouthY - 200; }))
        << "the column above the creature is empty as it passes";

    // The tank's wave hangs under it, fading in and not falling, then drops on its drain in front
    // of the waiting creature.
    const Step* hanging = first(steps, [](const Step& s) {
        return std::count_if(s.balls.begin(), s.balls.end(), [](const Ball& b) {
                   return b.hanging && cpvdist(b.p, cpv(kTankX, kTankDropY)) < 120;
               }) >= 8;
    });
    ASSERT_TRUE(hanging) << "no wave of the tank ever hung under it";
    for (const Ball& b : hanging->balls)
        if (b.hanging) {
            EXPECT_LT(b.opacity, 255) << "a hanging wave fades in";
            EXPECT_GT(b.p.y, kTankDropY - 80) << "a hanging ball does not fall";
        }
    const Step* dropWaited = first(steps, [](const Step& s) {
        return s.zent.x < kTankLeft - 60 && s.zent.x > kTankLeft - 200 && s.tick > 700 &&
               anyBall(s, [&](const Ball& b) { return !b.hanging && b.p.x > kTankLeft - 60 && b.p.x < kTankRight + 60 && b.p.y < 450; });
    });
    ASSERT_TRUE(dropWaited) << "the run never waited for a drop of the tank";
    const Step* pastTank = first(steps, [](const Step& s) { return s.zent.x > kTankRight + 20; });
    ASSERT_TRUE(pastTank);
    EXPECT_GT(pastTank->tick, dropWaited->tick);

    // The drains take every ball that reaches them: no ball lies on the path, and the number of
    // balls in the world stays far below what the pipe and the tank fire in the run (about ten
    // every 3.2 s and eight every 2.8 s, over 150 in all).
    size_t most = 0;
    for (const Step& s : steps) {
        most = std::max(most, s.balls.size());
        for (const Ball& b : s.balls)
            EXPECT_GT(b.p.y, 200) << "tick " << s.tick << ": a ball at " << b.p.x << ", " << b.p.y << " went through the path";
    }
    EXPECT_GT(most, 8u);
    EXPECT_LT(most, 60u) << "the balls pile up";
}

TEST_F(SlimeLevelRun, ACreatureThatWalksIntoThePoolDiesOfSlime) {
    // One hold towards the pool's floor: the creature walks over its edge into the slime.
    const int64_t from = 60, ticks = 400;
    const std::vector<Step> steps = play(holdAt(from, ticks, cpv((kPoolLeft + kPoolRight) / 2, 60)));
    const Step* died = first(steps, [](const Step& s) { return s.dying; });
    ASSERT_TRUE(died) << "the creature did not die; it ended at " << steps.back().zent.x << ", " << steps.back().zent.y;
    EXPECT_EQ(deathCause_, kDeathBySlime);
    EXPECT_GT(died->zent.x, kPoolLeft - 20);
    EXPECT_LT(died->zent.y, kPoolTop + 40) << "it died at the slime";
    EXPECT_EQ(result_.find("finished"), std::string::npos) << result_;
}

}  // namespace
