// The world lets go of removed constructs once nothing holds them, so a level that makes and kills
// constructs for minutes keeps a bounded number of them.
#include <gtest/gtest.h>

#include "WorldTestSupport.h"
#include "core/GameRunner.h"
#include "creature/Zent2.h"
#include "input/Animater.h"

namespace {

class RemovedConstructsTest : public ::testing::Test {
protected:
    void SetUp() override {
        startLevelStatics();
        world = makeRef<GameRunner>();
    }
    void TearDown() override { world.reset(); }

    // A construct that dies at its n-th tick.
    RefPtr<TestConstruct> shortLived(const std::string& name, int ticks, uint64_t type = 1) {
        auto c = makeRef<TestConstruct>(name, nullptr, type);
        c->addCircle(2, type);
        auto left = std::make_shared<int>(ticks);
        TestConstruct* raw = c.get();
        c->onTick = [raw, left](GameRunner*) {
            if (--*left <= 0) raw->setState(2);
        };
        return c;
    }
    void ticks(uint32_t n) {
        for (uint32_t i = 0; i < n; ++i) world->tick(0, false);
    }

    RefPtr<GameRunner> world;
};

constexpr uint32_t kGrace = GameRunner::kRemovedConstructGraceTicks;

TEST_F(RemovedConstructsTest, RemovedConstructStaysValidThroughTheGraceTicksThenIsFreed) {
    WeakRef<TestConstruct> weak;
    {
        auto c = shortLived("c", 1);
        weak = c.get();
        world->spawnPhysConstruct(c);
    }
    ticks(2);  // dies at the first tick, removed at the second
    ASSERT_TRUE(weak.get());
    EXPECT_EQ(world->removedConstructs().size(), 1u);
    ticks(kGrace - 1);
    EXPECT_TRUE(weak.get()) << "still inside its grace ticks";
    ticks(1);
    EXPECT_FALSE(weak.get());
    EXPECT_TRUE(world->removedConstructs().empty());
}

TEST_F(RemovedConstructsTest, LongSpawningRunKeepsABoundedNumberOfRemovedConstructs) {
    // One construct a tick, each living 10 ticks, for 20000 ticks (more than five minutes of play).
    size_t most = 0;
    int made = 0;
    for (int i = 0; i < 20000; ++i) {
        world->spawnPhysConstruct(shortLived("e" + std::to_string(made++), 10));
        world->tick(0, false);
        most = std::max(most, world->removedConstructs().size());
        ASSERT_LE(world->constructs().size(), 11u);
    }
    EXPECT_LE(most, kGrace + 1);
    EXPECT_GE(most, kGrace - 1);
}

TEST_F(RemovedConstructsTest, ConstructsStillHeldAreKeptAndOthersHoldTheirOwn) {
    // Held by a joint in the space: kept past its grace ticks until the joint goes.
    auto jointed = shortLived("jointed", 1);
    auto anchor = makeRef<TestConstruct>("anchor", nullptr);
    cpConstraint* pin = cpPivotJointNew(anchor->body(), jointed->body(), cpvzero);
    anchor->addConstraint(pin);
    // The creature (found by its collision type) is never let go by the world.
    auto creature = shortLived("creature", 1, Zent2::kCollisionType);
    // Kept by someone else: the world lets go, the holder keeps it alive.
    auto held = shortLived("held", 1);
    WeakRef<TestConstruct> jointedWeak(jointed.get()), creatureWeak(creature.get()), heldWeak(held.get());
    for (auto& c : {anchor, jointed, creature, held}) world->spawnPhysConstruct(c);
    RefPtr<TestConstruct> holder = held;
    jointed.reset();
    creature.reset();
    held.reset();

    ticks(kGrace + 5);
    EXPECT_TRUE(jointedWeak.get());
    EXPECT_TRUE(creatureWeak.get());
    EXPECT_TRUE(heldWeak.get());
    EXPECT_EQ(world->removedConstructs().size(), 2u);

    world->removeConstructFromSpace(anchor.get());  // takes the joint out of the space
    ticks(1);
    EXPECT_FALSE(jointedWeak.get());
    EXPECT_TRUE(creatureWeak.get());
    holder.reset();
    EXPECT_FALSE(heldWeak.get());
}

}  // namespace
