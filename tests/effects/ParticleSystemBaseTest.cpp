// The game's particle system without GL: births that repeat whatever else drew random numbers in
// between, damping, particles shot from outside, the emission switch, invisible systems, the
// temporary budget and the finished command.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "ParticleSupport.h"
#include "effects/BetterParticleSystem.h"
#include "framework/CCDirector.h"
#include "framework/CCParticleSystemQuad.h"

using effectstest::fountain;
using effectstest::sameParticle;

namespace {

// One frame at 60 updates per second; every test steps its systems by this amount or a multiple of
// it.
constexpr double kDt = 1.0 / 60.0;

// Builds a system from the dictionary and resolves its texture against the framework fixtures
// folder. A failed init is only reported, and the system is still returned.
RefPtr<BetterParticleSystem> systemFrom(const PlistValue& d) {
    auto s = makeRef<BetterParticleSystem>();
    EXPECT_TRUE(s->initWithDictionary(d, effectstest::frameworkFixtures()));
    return s;
}

// Copies the live particles, the first particleCount() entries, so a snapshot stays fixed while
// later updates rewrite the system's own array.
std::vector<tCCParticle> live(const BetterParticleSystem& s) {
    return {s.particles(), s.particles() + s.particleCount()};
}

// Counts how often it is executed, so a test can require exactly one run of the finished command.
class CountingCommand : public ChipmunkCommand {
public:
    void execute() override { ++runs; }
    int runs = 0;
};

}  // namespace

// The director is shared by every test, so TearDown must switch GL back on or the tests that
// follow would run without it.
class ParticleBase : public ::testing::Test {
protected:
    void SetUp() override { CCDirector::sharedDirector()->setGLEnabled(false); }
    void TearDown() override { CCDirector::sharedDirector()->setGLEnabled(true); }
};

TEST_F(ParticleBase, SystemsFedTheSameCallsGiveTheSameParticlesWhateverRanBetween) {
    const PlistValue d = fountain();
    auto first = systemFrom(d);
    std::vector<std::vector<tCCParticle>> seen;
    for (int i = 0; i < 90; ++i) {
        first->update(kDt);
        seen.push_back(live(*first));
    }
    ASSERT_GT(first->particleCount(), 10u);
    // None has died yet: one seed per birth.
    EXPECT_EQ(first->randomSeed(), int32_t(first->particleCount()));

    // Another system and other draws from the global generator between the two runs and inside the
    // second one do not change what the second system gives.
    auto other = systemFrom(d);
    // Created after `other`, so any per-system state taken at creation differs from the first run.
    auto second = systemFrom(d);
    for (int i = 0; i < 90; ++i) {
        // Uses a different step and an extra draw from the C library generator on every round; the
        // second system must still match the recorded snapshot of the same round, particle by
        // particle.
        other->update(kDt * 0.7);
        (void)random();
        second->update(kDt);
        const std::vector<tCCParticle> now = live(*second);
        ASSERT_EQ(now.size(), seen[i].size()) << "update " << i;
        for (size_t k = 0; k < now.size(); ++k) ASSERT_TRUE(sameParticle(now[k], seen[i][k])) << "update " << i << " particle " << k;
    }
    // Identical output comes from two distinct systems, not one system reused.
    EXPECT_NE(first->psID(), second->psID());
}

TEST_F(ParticleBase, DampingScalesTheVelocityOncePerUpdate) {
    PlistValue d = fountain();
    d.set("speedVariance", 0.0);
    // Damping 1 moves particles exactly as the framework's system does with the same draws.
    {
        auto better = systemFrom(d);
        auto plain = makeRef<CCParticleSystemQuad>();
        ASSERT_TRUE(plain->initWithDictionary(d, effectstest::frameworkFixtures()));
        // Both emitters are stopped, so the single particle added by hand is the only one alive in
        // each.
        better->setEmittingEnabled(false);
        plain->setActive(false);
        ASSERT_TRUE(better->shootParticle());
        ccParticleRandomSeed(0);  // the seed of the system's first particle
        ASSERT_TRUE(plain->addParticle());
        for (int i = 0; i < 40; ++i) {
            better->update(kDt);
            plain->update(kDt);
        }
        // After 40 updates (about 0.67 s) the particle is still alive, so the two particles are
        // compared as they move.
        ASSERT_EQ(better->particleCount(), 1u);
        EXPECT_TRUE(sameParticle(better->particles()[0], plain->particles()[0]));
    }
    // 0 pins particles to their birth position; 0.5 halves the speed every update (no gravity here).
    d.set("gravityy", 0.0);
    // The expected speed is speed0 * damping^i. With 0.5, five updates leave speed0 / 32. With 0,
    // std::pow gives 0 from the first update on.
    for (float damping : {0.0f, 0.5f}) {
        auto s = systemFrom(d);
        s->setEmittingEnabled(false);
        s->setDamping(damping);
        ASSERT_TRUE(s->shootParticle());
        const tCCParticle born = s->particles()[0];
        const double speed0 = ccpLength(born.modeA.dir);
        ASSERT_GT(speed0, 0);
        for (int i = 1; i <= 5; ++i) {
            s->update(kDt);
            EXPECT_NEAR(ccpLength(s->particles()[0].modeA.dir), speed0 * std::pow(damping, i), 1e-9) << damping;
        }
        // Only zero damping stops the particle at once, so only then must the position equal the
        // birth position.
        if (damping == 0) {
            EXPECT_EQ(s->particles()[0].pos, born.pos);
        }
    }
}

TEST_F(ParticleBase, ShotParticlesAreLeftOutOfTheDrawUntilTheNextUpdatePlacesThem) {
    auto s = systemFrom(fountain());
    s->setEmittingEnabled(false);
    // With emission off and no particles, an update writes no quads and the index stays 0.
    s->update(kDt);
    ASSERT_EQ(s->particleIndex(), 0u);
    ASSERT_TRUE(s->shootParticle());
    ASSERT_TRUE(s->shootParticle());
    EXPECT_EQ(s->particleCount(), 2u);
    EXPECT_EQ(s->particlesThisTimeStep(), 2);
    EXPECT_EQ(s->particleIndex(), 2u);
    // Drawing clears the per-step count of shot particles.
    s->draw();
    EXPECT_EQ(s->particlesThisTimeStep(), 0);
    s->update(kDt);
    EXPECT_EQ(s->particleIndex(), 2u) << "the update writes the quads of both";

    // A full system refuses the shot and counts nothing.
    s->setTmpMaxParticles(2);
    // Emission is switched off again before the update, so that update adds no particles of its
    // own.
    s->setEmittingEnabled(false);
    s->update(kDt);  // the reset killed both
    ASSERT_TRUE(s->shootParticle());
    ASSERT_TRUE(s->shootParticle());
    // The third shot exceeds the budget of 2, so it fails and neither count changes.
    EXPECT_FALSE(s->shootParticle());
    EXPECT_EQ(s->particlesThisTimeStep(), 2);
    EXPECT_EQ(s->particleCount(), 2u);
}

TEST_F(ParticleBase, EmissionSwitchedOffKeepsLiveParticlesMovingAndCountsNothing) {
    auto s = systemFrom(fountain());
    for (int i = 0; i < 30; ++i) s->update(kDt);
    const unsigned n = s->particleCount();
    ASSERT_GT(n, 0u);
    s->setEmittingEnabled(false);
    EXPECT_FALSE(s->emittingEnabled());
    const float counter = s->emitCounter();
    const float elapsed = s->elapsed();
    const tCCParticle before = s->particles()[0];
    s->update(kDt);
    EXPECT_EQ(s->particleCount(), n);
    // With emission off, the emit counter and the elapsed clock stay frozen. The particles still
    // move and fade, as the next two checks show.
    EXPECT_EQ(s->emitCounter(), counter);
    EXPECT_EQ(s->elapsed(), elapsed);
    EXPECT_NE(s->particles()[0].pos, before.pos);
    EXPECT_NE(s->particles()[0].color.a, before.color.a);
    // Switching back on neither resets the clock nor kills the particles.
    s->setEmittingEnabled(true);
    EXPECT_EQ(s->elapsed(), elapsed);
    EXPECT_EQ(s->particleCount(), n);
}

TEST_F(ParticleBase, AnInvisibleSystemEmitsIntoItsBudgetButNeitherAgesNorMovesParticles) {
    auto s = systemFrom(fountain());
    // One large step, ten frames long, so that particles exist before the system is hidden.
    s->update(kDt * 10);
    ASSERT_GT(s->particleCount(), 0u);
    s->setVisible(false);
    const tCCParticle first = s->particles()[0];
    const unsigned n = s->particleCount();
    for (int i = 0; i < 30; ++i) s->update(kDt);
    // The count grows but stays within totalParticles(). The oldest particle is unchanged, and no
    // quads are written while the system is hidden.
    EXPECT_GT(s->particleCount(), n);
    EXPECT_LE(s->particleCount(), s->totalParticles());
    EXPECT_TRUE(sameParticle(s->particles()[0], first));
    EXPECT_EQ(s->particleIndex(), 0u) << "no quads written";
}

TEST_F(ParticleBase, TemporaryBudgetGrowsTheBuffersOrOnlyLowersTheBudgetAndAlwaysResets) {
    auto s = systemFrom(fountain());
    for (int i = 0; i < 60; ++i) s->update(kDt);
    // The fountain dictionary holds 30 particles.
    ASSERT_EQ(s->allocatedParticles(), 30u);
    struct Case {
        int32_t budget;
        unsigned total, allocated;
    };
    // The rows run in order on one system. The total is the budget clamped to the range
    // 0..kMaxParticles. The allocation only grows, so after row 1 it stays 300 (for example, a
    // budget of -5 gives total 0 and allocation 300) until the last row raises it to the limit.
    const Case cases[] = {
        {300, 300, 300},  // grows
        {10, 10, 300},    // only the budget
        {-5, 0, 300},     // nothing to emit, nothing shrinks
        {1 << 30, CCParticleSystem::kMaxParticles, CCParticleSystem::kMaxParticles},  // capped at the limit
    };
    for (const Case& c : cases) {
        s->stopSystem();
        s->setTmpMaxParticles(c.budget);
        EXPECT_EQ(s->totalParticles(), c.total) << c.budget;
        EXPECT_EQ(s->allocatedParticles(), c.allocated) << c.budget;
        EXPECT_TRUE(s->isActive()) << c.budget;
        EXPECT_EQ(s->elapsed(), 0) << c.budget;
        // After the reset, no particle left in the array is still alive.
        for (unsigned i = 0; i < s->particleCount(); ++i) EXPECT_LE(s->particles()[i].timeToLive, 0) << c.budget;
        for (int i = 0; i < 5; ++i) s->update(kDt);
        EXPECT_LE(s->particleCount(), s->totalParticles());
        EXPECT_LE(s->particleIndex(), s->allocatedParticles());
    }
}

TEST_F(ParticleBase, FinishedCommandRunsOnceWhenTheLastParticleDiesInALayerAndNotWithoutOne) {
    PlistValue d = fountain();
    // Emission lasts 0.1 s and every particle lives exactly 0.3 s, so all particles are dead well
    // before the 60 updates (1 s) end.
    d.set("duration", 0.1);
    d.set("particleLifespan", 0.3);
    d.set("particleLifespanVariance", 0.0);
    auto layer = CCNode::node();
    auto inLayer = systemFrom(d);
    auto loose = systemFrom(d);
    auto inLayerDone = makeRef<CountingCommand>();
    auto looseDone = makeRef<CountingCommand>();
    inLayer->setOnFinished(inLayerDone);
    loose->setOnFinished(looseDone);
    // Both systems are set to remove themselves when finished. Only `inLayer` has a parent, and
    // the checks below show the command running only for that one.
    for (auto* s : {inLayer.get(), loose.get()}) s->setAutoRemoveOnFinish(true);
    layer->addChild(inLayer.get());
    for (int i = 0; i < 60; ++i) {
        inLayer->update(kDt);
        loose->update(kDt);
    }
    EXPECT_EQ(inLayerDone->runs, 1);
    EXPECT_EQ(inLayer->parent(), nullptr) << "the finished system leaves its layer";
    EXPECT_EQ(layer->childrenCount(), 0u);
    // The loose system's particles all die too, yet its command never runs.
    EXPECT_EQ(looseDone->runs, 0);
    EXPECT_EQ(loose->particleCount(), 0u);
}
