// The end of the first bundled level: the creature walks right along the ground (its spike strip
// taken away) into the goal bunny; the level finishes, the creature eats the ragdoll and the
// goals are judged with the run's time. A quick run meets the bunny goal and the 30 second time goal,
// a run that first stands still for 31 seconds only the bunny goal. Two identical runs end in the
// same world state.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "core/RandomHelper.h"
#include "core/SimulationTimer.h"
#include "creature/Zent2.h"
#include "bunnies/Bunny.h"
#include "bunnies/ExplodingBunny.h"
#include "goals/GoalSettingsBase.h"
#include "bunnies/MultiSpriteConstruct.h"
#include "level/LoaderTestSupport.h"
#include "progress/SavedStats.h"

namespace {

constexpr float kFrame = 1.0f / 60;

class RecordingStats : public SavedStats {
public:
    void noteGoalMet(const std::string&, int color, bool) override { colors.push_back(color); }
    void notifyNewLevelTime(double time, const std::string&, double) override { times.push_back(time); }
    std::vector<int> colors;
    std::vector<double> times;
};

// Bits of every number, in order.
class Hash {
public:
    void mix(double v) {
        uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        value_ = (value_ ^ bits) * 1099511628211ull;
    }
    void mix(cpBody* b) {
        if (!b) return;
        mix(cpBodyGetPosition(b).x), mix(cpBodyGetPosition(b).y), mix(cpBodyGetAngle(b));
        mix(cpBodyGetVelocity(b).x), mix(cpBodyGetVelocity(b).y), mix(cpBodyGetAngularVelocity(b));
    }
    uint64_t value() const { return value_; }

private:
    uint64_t value_ = 1469598103934665603ull;
};

struct RunResult {
    bool finished = false;
    double finishTime = 0;
    std::vector<int> medals;
    uint64_t hash = 0;
};

class LevelEndScenario : public LoaderTest {
protected:
    void TearDown() override {
        SavedStats::setInstance(nullptr);
        LoaderTest::TearDown();
    }

    // Stands still for `waitTicks`, then walks right (holding 300 ahead of the creature) until the level
    // finishes.
    RunResult run(int waitTicks) {
        RunResult result;
        RecordingStats stats;
        SavedStats::setInstance(&stats);
        SimulationTimer::initializeLevel();
        RandomHelper::initializeLevel();
        load("level01");
        if (!world) return result;
        auto* goals = dynamic_cast<GoalSettingsBase*>(world->currentGoal());
        EXPECT_TRUE(goals) << "the level's goal set";
        Zent2* zent = world->theZent();
        EXPECT_TRUE(zent);
        if (!zent || !goals) return result;
        Bunny* bunny = nullptr;
        for (const auto& c : world->constructs())
            if (auto* b = dynamic_cast<Bunny*>(c.get())) bunny = b;
        EXPECT_TRUE(bunny);
        RefPtr<Bunny> keptBunny(bunny);

        // One jump does not clear the spike strip on the ground, and this run is about the bunny: the
        // strip goes before the first step.
        PhysConstruct* spikes = world->findConstructWithID("spikes");
        EXPECT_TRUE(spikes);
        if (spikes) spikes->setState(2);

        auto tick = [&] { world->tick(kFrame, false); };
        for (int i = 0; i < waitTicks; ++i) tick();
        std::optional<double> finishedAt;
        for (int i = 0; i < 60 * 40 && !finishedAt; ++i) {
            zent->grabAt(cpvadd(zent->pos(), cpv(300, 0)));
            tick();
            if (goals->runFinished()) finishedAt = world->time();
            EXPECT_FALSE(zent->isDying()) << "at x = " << zent->pos().x;
            if (zent->isDying()) return result;
        }
        EXPECT_TRUE(finishedAt) << "the creature never reached the bunny; it stopped at x = " << zent->pos().x;
        if (!finishedAt) return result;
        result.finished = true;
        result.finishTime = *finishedAt;

        // The feast follows: the bunny leaves, the creature eats its ragdoll.
        for (int i = 0; i < 120; ++i) tick();
        EXPECT_NE(bunny->currentState(), Bunny::kStateWaiting) << "caught";
        EXPECT_EQ(world->constructsOfType(Bunny::kSubType).size(), 0u) << "the bunny left the world";
        EXPECT_EQ(zent->currentState(), Zent2::kStateEating);
        ExplodingBunny* ragdoll = bunny->ragdoll();
        EXPECT_TRUE(ragdoll && zent->grabbedBunny() == ragdoll);
        EXPECT_EQ(stats.times.size(), 1u) << "one finish";

        Hash h;
        h.mix(zent->body());
        if (ragdoll)
            for (const auto& part : ragdoll->bodyParts()) h.mix(part->body());
        h.mix(result.finishTime);
        result.hash = h.value();
        result.medals = stats.colors;
        return result;
    }
};

TEST_F(LevelEndScenario, WalkingIntoTheBunnyFinishesWithTheMedalsOfTheRunTime) {
    const RunResult fast = run(0);
    ASSERT_TRUE(fast.finished);
    EXPECT_LT(fast.finishTime, 30);
    EXPECT_EQ(fast.medals, (std::vector<int>{0, 2})) << "the bunny and the time goal; the star was not taken";

    // 31 seconds of simulation time standing still first.
    const RunResult slow = run(int(std::ceil(31 / (0.85 / 60))));
    ASSERT_TRUE(slow.finished);
    EXPECT_GT(slow.finishTime, 30);
    EXPECT_EQ(slow.medals, (std::vector<int>{0})) << "only the bunny goal";

    const RunResult again = run(0);
    ASSERT_TRUE(again.finished);
    EXPECT_EQ(again.finishTime, fast.finishTime);
    EXPECT_EQ(again.hash, fast.hash) << "two identical runs end alike";
}

}  // namespace
