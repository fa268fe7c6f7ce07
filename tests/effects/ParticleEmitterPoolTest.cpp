// The emitter pool without GL: taking emitters until none is free, the return of a finished emitter
// in the frame its last particle dies, a fixed hand-out order, replacement of a group by name, and
// teardown with emitters still running.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <vector>

#include "ParticleSupport.h"
#include "effects/ParticleEmitterPool.h"
#include "framework/CCDirector.h"
#include "framework/CCScheduler.h"
#include "platform/Files.h"

namespace {

constexpr double kDt = 1.0 / 60.0;

// A short burst: emits for 0.1 s, every particle lives 0.3 s.
PlistValue burst() {
    PlistValue d = effectstest::fountain();
    d.set("duration", 0.1);
    d.set("particleLifespan", 0.3);
    d.set("particleLifespanVariance", 0.0);
    return d;
}

}  // namespace

class EmitterPool : public ::testing::Test {
protected:
    void SetUp() override {
        CCDirector::sharedDirector()->setGLEnabled(false);
        previousBundle = Files::bundleDir();
        Files::setBundleDir(effectstest::frameworkFixtures());
        layer = CCNode::node();
    }
    void TearDown() override {
        ParticleEmitterPool::instance()->tearDownLevel();
        Files::setBundleDir(previousBundle);
        CCDirector::sharedDirector()->setGLEnabled(true);
    }
    static CCScheduler* scheduler() { return CCDirector::sharedDirector()->scheduler(); }

    std::filesystem::path previousBundle;
    RefPtr<CCNode> layer;
};

TEST_F(EmitterPool, EmittersAreHandedOutUntilNoneIsFreeAndComeBackInTheFrameTheyFinish) {
    const size_t targetsBefore = scheduler()->targetCount();
    RefPtr<ParticleEmitterGroup> group = ParticleEmitterGroup::initWithDictionary(burst(), 40, "bursts", 3);
    ASSERT_EQ(group->freeEmitters().size(), 3u);
    EXPECT_EQ(scheduler()->targetCount(), targetsBefore) << "free emitters do not run";
    for (const auto& e : group->freeEmitters()) {
        EXPECT_EQ(e->particleGroup(), "bursts");
        EXPECT_EQ(e->totalParticles(), 40u) << "the group's capacity replaces the file's";
        EXPECT_EQ(e->positionType(), kCCPositionTypeRelative);
        EXPECT_TRUE(e->isAutoRemoveOnFinish());
    }

    std::vector<RefPtr<BetterParticleSystem>> taken;
    for (int i = 0; i < 3; ++i) {
        taken.push_back(group->emitterFromPool());
        ASSERT_TRUE(taken.back());
        layer->addChild(taken.back().get());
    }
    EXPECT_FALSE(group->emitterFromPool()) << "a fourth request while all three are busy";
    EXPECT_EQ(group->emittersInUse().size(), 3u);
    EXPECT_EQ(scheduler()->targetCount(), targetsBefore + 3);

    // The first one runs to its end; it is free again in the frame its last particle dies.
    BetterParticleSystem* first = taken[0].get();
    for (int frame = 0; first->parent() && frame < 200; ++frame) first->update(kDt);
    EXPECT_EQ(first->parent(), nullptr);
    ASSERT_EQ(group->freeEmitters().size(), 1u);
    EXPECT_EQ(group->freeEmitters()[0].get(), first);
    EXPECT_FALSE(first->isActive());
    EXPECT_EQ(scheduler()->targetCount(), targetsBefore + 2);

    // Taken again: reset and scheduled, and its particles follow on from its earlier births.
    const int32_t seed = first->randomSeed();
    EXPECT_GT(seed, 0);
    RefPtr<BetterParticleSystem> again = group->emitterFromPool();
    EXPECT_EQ(again.get(), first);
    EXPECT_TRUE(again->isActive());
    EXPECT_EQ(again->randomSeed(), seed);
}

TEST_F(EmitterPool, ReplacingAGroupByNameAndTearingDownLeaveNothingScheduledOrInALayer) {
    ParticleEmitterPool* pool = ParticleEmitterPool::instance();
    const size_t targetsBefore = scheduler()->targetCount();
    ASSERT_TRUE(pool->poolEmittersFromFile("particles_fountain.plist", 20, "fountain", 2,
                                           &ParticleEmitterGroup::makeEmitter<BetterParticleSystem>));
    RefPtr<BetterParticleSystem> running = pool->emitterFromPool("fountain");
    ASSERT_TRUE(running);
    layer->addChild(running.get());
    running->update(kDt * 10);
    ASSERT_GT(running->particleCount(), 0u);

    // A group of the same name replaces the old one; the old one's running emitter stops and leaves.
    pool->addEmitterToPool("particles_fountain.png", "fountain", 4, 10);
    ASSERT_EQ(pool->group("fountain")->freeEmitters().size(), 4u);
    EXPECT_EQ(pool->group("fountain")->freeEmitters()[0]->totalParticles(), 10u);
    EXPECT_EQ(running->parent(), nullptr);
    EXPECT_EQ(scheduler()->targetCount(), targetsBefore);
    EXPECT_FALSE(pool->emitterFromPool("no such group"));

    // Teardown with one emitter in a layer and one taken but never added.
    RefPtr<BetterParticleSystem> inLayer = pool->emitterFromPool("fountain");
    RefPtr<BetterParticleSystem> neverAdded = pool->emitterFromPool("fountain");
    ASSERT_TRUE(inLayer && neverAdded);
    layer->addChild(inLayer.get());
    EXPECT_EQ(scheduler()->targetCount(), targetsBefore + 2);
    pool->tearDownLevel();
    EXPECT_EQ(scheduler()->targetCount(), targetsBefore);
    EXPECT_EQ(layer->childrenCount(), 0u);
    EXPECT_TRUE(pool->emitterGroups().empty());
    EXPECT_FALSE(pool->emitterFromPool("fountain"));
}

TEST_F(EmitterPool, AGroupOfAFileThatCannotBeReadHasNoEmitters) {
    ParticleEmitterPool* pool = ParticleEmitterPool::instance();
    ParticleEmitterGroup* group = pool->addEmitterToPool("missing.plist", "missing", 3, 10);
    ASSERT_TRUE(group);
    EXPECT_EQ(group->emitterCount(), 0u);
    EXPECT_FALSE(pool->emitterFromPool("missing"));
}
