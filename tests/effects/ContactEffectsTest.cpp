// The creature's contact effects in a world with the bundled particle files, without GL: landing
// bursts by crash speed (direction, budget, soft landings, a very hard landing that must stay inside
// its buffers), grab bursts, step bursts by speed, side and leg, the shared-system proxies.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "core/SimulationTimer.h"
#include "effects/OnCrashParticles.h"
#include "effects/OnGrabParticles.h"
#include "effects/OnStepParticles.h"
#include "effects/ParticleEmitterPool.h"
#include "effects/RunSmoke.h"
#include "effects/SharedParticleSystemProxy.h"
#include "framework/CCDirector.h"
#include "replay/SavedZentState.h"
#include "support/ContentBundle.h"
#include "support/WorldFixture.h"

namespace {

// One display frame, passed to update when a particle system is advanced by hand, as the burst and
// proxy checks below do.
constexpr double kDt = 1.0 / 60.0;
// The step passed to tick on the step particles and the proxies; it is kept apart from kDt because
// those objects are ticked with the world's step rather than with a display frame.
constexpr float kWorldStep = 0.85f / 60.0f;

}  // namespace

// Sets up a world with the bundled content and GL drawing turned off, so particle systems are
// built and updated but never drawn. The fixture's layer becomes the world's before-zent layer,
// which is where crash bursts, grab bursts and step systems are expected to be parented.
class ContactEffects : public testsupport::WorldFixture {
protected:
    void SetUp() override {
        ZENT_SKIP_WITHOUT_CONTENT();
        // GL stays off for the whole test and is switched back on as the last step of TearDown, so
        // that later tests in the same process can draw.
        CCDirector::sharedDirector()->setGLEnabled(false);
        bundle = std::make_unique<testsupport::ContentBundle>();
        WorldFixture::SetUp();
        layer = CCNode::node();
        world->setBeforeZentLayer(layer.get());
        // Fills the named emitter groups for the level, so every emitter in each group starts
        // free; ACrashAtAnyImpactSpeedStaysInsideItsBuffers calls this again to free them between
        // speeds.
        ParticleEmitterPool::instance()->initializeLevel();
    }
    void TearDown() override {
        if (!testsupport::hasContent()) return;  // skipped before SetUp started anything
        // Teardown runs in the reverse order of SetUp: the pool first, then the world, then the
        // bundle.
        ParticleEmitterPool::instance()->tearDownLevel();
        WorldFixture::TearDown();
        bundle.reset();
        CCDirector::sharedDirector()->setGLEnabled(true);
    }
    // May return null for an unknown name, which is why the first test asserts on each group
    // before it counts emitters.
    static ParticleEmitterGroup* group(const char* name) { return ParticleEmitterPool::instance()->group(name); }

    std::unique_ptr<testsupport::ContentBundle> bundle;
    RefPtr<CCNode> layer;
};

TEST_F(ContactEffects, TheCreatureGroupsAreMadeFromTheBundledFiles) {
    for (const char* name : {"on_crash", "on_grab", "run_smoke", "run_rock"}) ASSERT_TRUE(group(name)) << name;
    EXPECT_EQ(group("on_crash")->emitterCount(), 5u);
    EXPECT_EQ(group("on_grab")->emitterCount(), 5u);
    EXPECT_EQ(group("run_smoke")->emitterCount(), 2u);
    EXPECT_EQ(group("run_rock")->emitterCount(), 2u);
}

TEST_F(ContactEffects, CrashBurstsFollowTheCrashSpeedAndBounceOffTheSurface) {
    const cpVect up = cpv(0, 1);
    // Soft landings take no emitter.
    EXPECT_FALSE(OnCrashParticles::particlesOnCrashAt(cpv(10, 20), up, cpv(0, -230), cpv(0, -230)));
    EXPECT_FALSE(OnCrashParticles::particlesOnCrashAt(cpv(10, 20), up, cpv(0, NAN), cpv(0, -230)));
    EXPECT_EQ(group("on_crash")->freeEmitters().size(), 5u);

    // Straight down onto a floor at 600: the full burst straight up, below the crash point.
    RefPtr<BetterParticleSystem> full = OnCrashParticles::particlesOnCrashAt(cpv(10, 20), up, cpv(0, -600), cpv(0, -600));
    ASSERT_TRUE(full);
    EXPECT_EQ(full->parent(), layer.get());
    EXPECT_EQ(full->totalParticles(), 300u);
    EXPECT_FLOAT_EQ(full->speed(), 120);
    EXPECT_FLOAT_EQ(full->speedVar(), 60);
    EXPECT_FLOAT_EQ(full->life(), 0.8f);
    EXPECT_FLOAT_EQ(full->lifeVar(), 0.4f);
    EXPECT_NEAR(full->angle(), 90, 1e-4);
    EXPECT_EQ(full->sourcePosition(), CCPoint(10, -10));
    EXPECT_EQ(full->posVar(), CCPoint(-50, 0));
    EXPECT_EQ(full->gravity(), CCPointZero);
    EXPECT_EQ(full->stencilMode(), 2);

    // Coming in from the left at an angle onto a wall facing left: the burst leaves mirrored.
    const cpVect vb = cpv(400, -300);
    // The approach (400, -300) mirrored off the left-facing normal gives (-400, -300), whose angle
    // is 180 + atan2(3, 4), about 216.9 degrees. The budget uses the crash speed along the normal:
    // 120 + 180 * 170 / 370 = 202.
    RefPtr<BetterParticleSystem> wall = OnCrashParticles::particlesOnCrashAt(cpv(0, 0), cpv(-1, 0), cpv(400, 0), vb);
    ASSERT_TRUE(wall);
    EXPECT_NEAR(wall->angle(), 180 + std::atan2(3.0, 4.0) * 180 / M_PI, 1e-3);
    EXPECT_EQ(wall->posVar(), CCPoint(0, -50));
    EXPECT_EQ(wall->totalParticles(), unsigned(120 + 180 * (400 - 230) / 370.0f));

    // Five emitters: the sixth crash within one burst's life shows nothing.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(OnCrashParticles::particlesOnCrashAt(cpvzero, up, cpv(0, -500), cpv(0, -500)));
    EXPECT_FALSE(OnCrashParticles::particlesOnCrashAt(cpvzero, up, cpv(0, -500), cpv(0, -500)));
}

// The visual replay gets every landing, also the soft ones that show nothing: its playback runs the
// same burst again and decides there what is shown.
TEST_F(ContactEffects, EveryLandingIsRecordedForTheVisualReplayEvenWithoutABurst) {
    // Any recording left over from earlier is dropped first, so the current frame starts with no
    // crashes in it.
    SavedZentState::cancelRecording();
    SavedZentState::startSavingReplay();
    SavedZentState* frame = SavedZentState::currentFrame();
    ASSERT_TRUE(frame);
    const cpVect up = cpv(0, 1);
    // The landings at 100 and at 230 show no burst but are still recorded, while the NaN landing
    // is not. The record therefore holds three entries, each keeping both the crash velocity and
    // the velocity before the collision.
    EXPECT_FALSE(OnCrashParticles::particlesOnCrashAt(cpv(1, 2), up, cpv(0, -100), cpv(30, -100)));
    EXPECT_FALSE(OnCrashParticles::particlesOnCrashAt(cpv(3, 4), up, cpv(0, -230), cpv(0, -230)));
    EXPECT_TRUE(OnCrashParticles::particlesOnCrashAt(cpv(5, 6), up, cpv(0, -500), cpv(0, -500)));
    // A landing that could not be written and read back is left out of the record (and shows nothing).
    EXPECT_FALSE(OnCrashParticles::particlesOnCrashAt(cpv(7, 8), up, cpv(0, NAN), cpv(0, -230)));
    const std::vector<CrashParticlesState>& recorded = frame->crashParticles();
    ASSERT_EQ(recorded.size(), 3u);
    EXPECT_EQ(recorded[0].pos.x, 1);
    EXPECT_EQ(recorded[0].crashV.y, -100);
    EXPECT_EQ(recorded[0].vBeforeCollision.x, 30);
    EXPECT_EQ(recorded[1].pos.x, 3);
    EXPECT_EQ(recorded[2].pos.x, 5);
    EXPECT_EQ(recorded[2].normal.y, 1);
    // Stopped here so that crashes in later tests are not written into this replay.
    SavedZentState::cancelRecording();
}

TEST_F(ContactEffects, ACrashAtAnyImpactSpeedStaysInsideItsBuffers) {
    for (float speed : {3000.0f, 1.0e7f, std::numeric_limits<float>::infinity()}) {
        // Resetting the pool for each speed keeps earlier bursts from holding emitters.
        ParticleEmitterPool::instance()->initializeLevel();
        RefPtr<BetterParticleSystem> burst =
            OnCrashParticles::particlesOnCrashAt(cpv(5, 5), cpv(0, 1), cpv(0, -speed), cpv(0, -speed));
        // An infinite crash speed returns null. The finite huge speeds still get a burst, but its
        // budget may exceed neither the system's allocation nor kMaxParticles. At 3000 it comes to
        // 120 + 180 * 2770 / 370 = 1467.
        if (!std::isfinite(speed)) {
            EXPECT_FALSE(burst) << "an unusable crash speed shows nothing";
            continue;
        }
        ASSERT_TRUE(burst) << speed;
        EXPECT_LE(burst->totalParticles(), burst->allocatedParticles()) << speed;
        EXPECT_LE(burst->totalParticles(), CCParticleSystem::kMaxParticles) << speed;
        if (speed == 3000.0f) {
            EXPECT_EQ(burst->totalParticles(), 1467u) << "the budget grows past 300";
        }
        // Runs until the burst leaves its parent, for at most 120 frames. On every frame both the
        // live count and the write index must stay within the allocation.
        for (int i = 0; i < 120 && burst->parent(); ++i) {
            burst->update(kDt);
            ASSERT_LE(burst->particleCount(), burst->allocatedParticles()) << speed;
            ASSERT_LE(burst->particleIndex(), burst->allocatedParticles()) << speed;
        }
    }
}

TEST_F(ContactEffects, GrabBurstsLeaveHalfwayBetweenTheNormalAndTheMirroredApproach) {
    // The normal points at 90 degrees and the resulting burst at 67.5 degrees, half of the way
    // between the normal and the mirrored approach.
    RefPtr<BetterParticleSystem> grab = OnGrabParticles::particlesOnCrabAt(cpv(100, 50), cpv(0, 150), cpv(0, 1));
    ASSERT_TRUE(grab);
    EXPECT_EQ(grab->parent(), layer.get());
    EXPECT_EQ(grab->sourcePosition(), CCPoint(100, 50));
    EXPECT_NEAR(grab->angle(), 90 - 22.5, 1e-4) << "approach from up-left: the burst leans right";
    EXPECT_TRUE(grab->isActive());
    EXPECT_EQ(grab->stencilMode(), 0);
    // The burst ends and its emitter is free again.
    for (int i = 0; i < 300 && grab->parent(); ++i) grab->update(kDt);
    EXPECT_EQ(grab->parent(), nullptr);
    EXPECT_EQ(group("on_grab")->freeEmitters().size(), 5u);
}

TEST_F(ContactEffects, StepBurstsDependOnSpeedSideAndLeg) {
    // Smoke and rocks are each a single shared system in the layer. Smoke does not emit by itself
    // and is not removed when it is empty, because step proxies shoot into it particle by
    // particle.
    RefPtr<OnStepParticles> steps = OnStepParticles::init();
    ASSERT_TRUE(steps->smoke() && steps->rocks());
    EXPECT_EQ(steps->smoke()->parent(), layer.get());
    EXPECT_EQ(steps->rocks()->parent(), layer.get());
    EXPECT_FALSE(steps->smoke()->emittingEnabled());
    EXPECT_FALSE(steps->smoke()->isAutoRemoveOnFinish());

    struct Case {
        float speed;
        bool clockwise;
        int ndx;
        int smoke, rocks;
        float angle, rockSpeed;
    };
    // In these cases 140 gives nothing and 200 gives rocks only, while 218 and 300 give both
    // kinds. Legs 4 and 2 aim at 20 degrees and legs 3 and 5 at 135. Counter-clockwise mirrors the
    // angle to 180 minus it. Rock speed is |speed| * 150 / 217 for legs 4 and 2, and |speed| * 100
    // / 217 for legs 3 and 5.
    const Case cases[] = {
        {140, true, 4, 0, 0, 0, 0},
        {-200, true, 4, 0, 1, 20, 200 * 150 / 217.0f},
        {218, true, 3, 1, 1, 135, 218 * 100 / 217.0f},
        {-300, false, 2, 1, 1, 180 - 20, 300 * 150 / 217.0f},
        {300, false, 5, 1, 1, 180 - 135, 300 * 100 / 217.0f},
    };
    for (const Case& c : cases) {
        // Nothing is ticked between cases, so the proxies from earlier cases are still active;
        // only the difference in the counts is checked.
        const int smokeBefore = steps->activeSmokeShooters().count();
        const int rocksBefore = steps->activeRockShooters().count();
        steps->shootParticlesOnStepAt(cpv(7, 0), cpv(0, 1), c.speed, c.clockwise, c.ndx);
        EXPECT_EQ(steps->activeSmokeShooters().count() - smokeBefore, c.smoke) << c.speed;
        EXPECT_EQ(steps->activeRockShooters().count() - rocksBefore, c.rocks) << c.speed;
        if (c.rocks) {
            // The check relies on firstObj being the shooter the current case just added, because
            // the older ones are still in the list.
            auto* rock = static_cast<SharedParticleSystemProxyWithAngleAndSpeed*>(steps->activeRockShooters().firstObj());
            // Wraps the difference into [-180, 180], so 160 and -200 count as the same angle.
            EXPECT_NEAR(std::remainder(rock->angle() - c.angle, 360.0), 0, 1e-3) << c.speed << " " << c.ndx;
            EXPECT_FLOAT_EQ(rock->speed(), c.rockSpeed) << c.speed;
            EXPECT_EQ(rock->pos(), cpv(7, 0));
        }
    }
}

TEST_F(ContactEffects, StepProxiesShootOneParticleATickAndAreReusedAfterTheirBurst) {
    RefPtr<OnStepParticles> steps = OnStepParticles::init();
    // 101 steps within three ticks: the 101st shows no burst of either kind.
    for (int i = 0; i < 101; ++i) steps->shootParticlesOnStepAt(cpv(i, 0), cpv(0, 1), 300, true, 4);
    EXPECT_EQ(steps->activeSmokeShooters().count(), 100);
    EXPECT_EQ(steps->activeRockShooters().count(), 100);
    EXPECT_EQ(steps->idleSmokeShooters(), 0u);
    for (int tick = 1; tick <= 3; ++tick) {
        steps->tick(kWorldStep);
        const unsigned shot = unsigned(std::min(tick, 3) * 100);
        // After each tick there is one particle per active proxy, capped at the rocks system's
        // totalParticles.
        EXPECT_EQ(steps->rocks()->particleCount(), std::min(shot, steps->rocks()->totalParticles())) << tick;
    }
    // The third tick shot the last particle and ended every burst; the rocks' system was full for
    // its second hundred, which still counted.
    EXPECT_EQ(steps->activeSmokeShooters().count(), 0);
    EXPECT_EQ(steps->activeRockShooters().count(), 0);
    EXPECT_EQ(steps->idleSmokeShooters(), 100u);
    EXPECT_EQ(steps->idleRockShooters(), 100u);
    EXPECT_EQ(steps->rocks()->particlesThisTimeStep(), 200);
}

TEST_F(ContactEffects, AProxyPlacesTheSharedSystemBeforeEachParticle) {
    RefPtr<OnStepParticles> steps = OnStepParticles::init();
    BetterParticleSystem* rocks = steps->rocks();
    ASSERT_TRUE(rocks);
    // Two proxies share one system and are ticked in turn. The system's particles therefore
    // alternate a, b, a, b, each placed at its own proxy's position just before it is shot.
    auto a = SharedParticleSystemProxyWithAngleAndSpeed::initWithNParticlesToShoot(3, 0.01f, rocks);
    auto b = SharedParticleSystemProxyWithAngleAndSpeed::initWithNParticlesToShoot(3, 0.01f, rocks);
    a->setPos(cpv(-100, 0));
    a->setAngle(0);
    a->setSpeed(50);
    b->setPos(cpv(100, 0));
    b->setAngle(180);
    b->setSpeed(80);
    bool aDone = false, bDone = false;
    for (int tick = 0; tick < 3; ++tick) {
        aDone = a->tick(kWorldStep);
        bDone = b->tick(kWorldStep);
    }
    EXPECT_TRUE(aDone && bDone) << "finished on the third tick";
    // Once a proxy has shot its three particles its count drops to -1, and tick keeps returning
    // true from then on.
    EXPECT_EQ(a->nParticlesToShoot(), -1);
    EXPECT_TRUE(a->tick(kWorldStep)) << "and on every later one";
    ASSERT_EQ(rocks->particleCount(), 6u);
    for (unsigned i = 0; i < 6; ++i) {
        const tCCParticle& p = rocks->particles()[i];
        const bool fromA = i % 2 == 0;
        EXPECT_NEAR(p.pos.x, fromA ? -100 : 100, 1e-9) << i;
        // An angle of 0 sends a's particles towards +x and an angle of 180 sends b's towards -x.
        EXPECT_LT(fromA ? -p.modeA.dir.x : p.modeA.dir.x, 0) << "particle " << i << " flies its proxy's way";
    }
}

TEST_F(ContactEffects, RunSmokeJoinsTheWorldBehindTheCreatureAndStaysQuietWithoutOne) {
    // Unlike the crash bursts, the run smoke emitter is parented to the world's behind-zent layer
    // with a relative position type. Because it is created outside the world's step, it is added
    // to the tickables at once.
    RefPtr<RunSmoke> smoke = RunSmoke::initWithEmitterSettings("run_smoke.plist");
    BetterParticleSystem* emitter = smoke->particleEmitter();
    ASSERT_TRUE(emitter);
    EXPECT_EQ(emitter->parent(), world->behindZentLayer());
    EXPECT_EQ(emitter->stencilMode(), 2);
    EXPECT_EQ(emitter->positionType(), kCCPositionTypeRelative);
    bool ticked = false;
    for (const auto& t : world->tickables()) ticked |= t.get() == smoke.get();
    EXPECT_TRUE(ticked) << "outside the world's step the smoke joins the tickables at once";
    // A tick with no creature on a surface leaves emission switched off.
    smoke->tick(kWorldStep);
    EXPECT_FALSE(emitter->emittingEnabled()) << "no creature on a surface";
}
