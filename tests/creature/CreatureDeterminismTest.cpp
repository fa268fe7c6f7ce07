// The creature in a bundled level, stepped 600 ticks twice from a fresh load: the same state hash.
#include <gtest/gtest.h>

#include "CreatureTestSupport.h"
#include "core/RandomHelper.h"
#include "core/SimulationTimer.h"
#include "creature/Zent2.h"
#include "level/LoaderTestSupport.h"

namespace {

class CreatureDeterminismTest : public LoaderTest {
protected:
    // Loads the level afresh, steps it 600 times and answers the creature's state hash; with no
    // world or no creature it records a failure and answers 0.
    uint64_t run() {
        SimulationTimer::initializeLevel();
        RandomHelper::initializeLevel();
        load("level01");
        Zent2* zent = world ? world->theZent() : nullptr;
        EXPECT_TRUE(zent);
        if (!zent) return 0;
        // 600 steps of 1/60 s each make ten simulated seconds, with a fixed step so both runs
        // advance alike.
        for (int i = 0; i < 600; ++i) world->tick(1.0f / 60, false);
        creaturetest::StateHash hash;
        creaturetest::mixCreature(hash, zent);
        // A second result, kept in a field for the test to read after the call.
        connected = zent->connectedTentacles().size();
        return hash.value();
    }
    size_t connected = 0;
};

TEST_F(CreatureDeterminismTest, SixHundredTicksTwiceGiveTheSameHash) {
    const uint64_t first = run();
    // Copied now because the second run overwrites the field.
    const size_t firstConnected = connected;
    const uint64_t second = run();
    EXPECT_EQ(first, second);
    EXPECT_EQ(firstConnected, connected);
    // All seven legs hold a surface after ten seconds.
    EXPECT_EQ(firstConnected, 7u) << "the creature stands in the level";
}

}  // namespace
