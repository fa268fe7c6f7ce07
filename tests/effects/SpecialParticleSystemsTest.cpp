// The systems with their own emission, without GL: the eye burst's ring and its blow-out, wind
// streaks sized to their area, and grouped systems shared by launchers on moving bodies.
#include <gtest/gtest.h>

#include <chipmunk/chipmunk.h>

#include <cmath>
#include <optional>

#include "effects/BParticleSystemWithMultiColor.h"
#include "effects/GroupedParticleSystem.h"
#include "effects/PopeyeParticleSystem.h"
#include "effects/WindEmitter.h"
#include "framework/CCDirector.h"
#include "level/TextureStore.h"
#include "physics/PhysicsBody.h"
#include "support/ContentBundle.h"

namespace {

// The step handed to every update; the expected positions and velocities below are computed from
// the same value, so they stay consistent if it changes.
constexpr double kDt = 1.0 / 60.0;

}  // namespace

// Turns GL off for each test and keeps a content bundle alive while it runs; TearDown releases the
// bundle before turning GL back on, the reverse of SetUp's order.
class SpecialParticles : public ::testing::Test {
protected:
    void SetUp() override {
        CCDirector::sharedDirector()->setGLEnabled(false);
        bundle_.emplace();
    }
    void TearDown() override {
        bundle_.reset();
        CCDirector::sharedDirector()->setGLEnabled(true);
    }
    std::optional<testsupport::ContentBundle> bundle_;
};

// Even index 2k gives π/50 + k·π/25 and the next odd index gives its negative, so index 49 (k =
// 24) lands at −49π/50, just short of −π.
TEST_F(SpecialParticles, RingAnglesAlternateAroundTheBackOfTheEye) {
    const struct {
        int ndx;
        double angle;
    } cases[] = {{0, M_PI / 50}, {1, -M_PI / 50}, {2, M_PI / 50 + M_PI / 25}, {3, -(M_PI / 50 + M_PI / 25)},
                 {48, M_PI / 50 + 24 * M_PI / 25}, {49, -(M_PI / 50 + 24 * M_PI / 25)}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(PopeyeParticleSystem::angleForNdx(c.ndx), c.angle) << c.ndx;
}

TEST_F(SpecialParticles, EyeBurstPlacesItsRingThenBlowsItOut) {
    ZENT_SKIP_WITHOUT_CONTENT();
    RefPtr<PopeyeParticleSystem> burst = PopeyeParticleSystem::burstWithBufferedFile(PopeyeParticleSystem::kFile);
    // Fifty particles make the whole ring, and a damping of 0.97 scales each particle's velocity
    // once per update.
    ASSERT_EQ(burst->allocatedParticles(), 50u);
    EXPECT_FLOAT_EQ(burst->damping(), 0.97f);
    const cpVect center = cpv(100, 50), v = cpv(30, -12);
    burst->setEyeCenter(center);
    burst->setEyeVelocity(v);
    burst->setPopStartDir(cpv(1, 0));
    // The burst adds all its particles itself during update, so shooting one from outside reports
    // false.
    EXPECT_FALSE(burst->shootParticle()) << "nothing is added from outside";

    // The first update both places the ring and moves every particle by one step.
    burst->update(kDt);
    ASSERT_EQ(burst->particleCount(), 50u);
    // Every particle moved by the same step from its place on the ring.
    const CCPoint g = burst->gravity();
    // The velocity after one update is the eye's velocity plus one step of gravity, times the
    // damping; without gravity this would be 0.97 × (30, −12) = (29.1, −11.64).
    const cpVect dir1 = cpvmult(cpv(v.x + g.x * kDt, v.y + g.y * kDt), double(burst->damping()));
    std::vector<cpVect> onRing;
    for (unsigned i = 0; i < 50; ++i) {
        const tCCParticle& p = burst->particles()[i];
        // Taking one step of that velocity back off the position gives where the particle was put,
        // which must be 10 from the eye's center.
        const cpVect at = cpvsub(cpv(p.pos.x, p.pos.y), cpvmult(dir1, kDt));
        EXPECT_NEAR(cpvdist(at, center), 10, 1e-6) << i;
        EXPECT_NEAR(p.modeA.dir.x, dir1.x, 1e-9);
        EXPECT_NEAR(p.color.r, 253 / 255.0, 1e-6);
        onRing.push_back(cpvsub(at, center));
    }
    // The ring starts on both sides of the direction opposite to the start direction.
    EXPECT_NEAR(cpvtoangle(onRing[0]), M_PI + M_PI / 50 - 2 * M_PI, 1e-9);
    // With the start direction at angle 0, the ring begins at π, offset by ±π/50; index 0 is π +
    // π/50, which cpvtoangle reports as that minus 2π.
    EXPECT_NEAR(cpvtoangle(onRing[1]), M_PI - M_PI / 50, 1e-9);

    // The second update is the blow-out, and it pops every particle at once.
    burst->update(kDt);
    EXPECT_EQ(burst->nPoppedParticles(), 50);
    for (unsigned i = 0; i < 50; ++i) {
        const tCCParticle& p = burst->particles()[i];
        // What the blow added: undo this update's damping and gravity, and the velocity it had.
        const cpVect added = cpvsub(cpv(p.modeA.dir.x / burst->damping() - g.x * kDt, p.modeA.dir.y / burst->damping() - g.y * kDt), dir1);
        // Each particle gets an outward kick of between 50 and 250 in length.
        EXPECT_GE(cpvlength(added), 50 - 1e-3) << i;
        EXPECT_LE(cpvlength(added), 250 + 1e-3) << i;
        // A dot product of 1 between the unit kick and the unit ring offset means the kick points
        // straight away from the eye's center.
        EXPECT_NEAR(cpvdot(cpvnormalize(added), cpvnormalize(onRing[i])), 1, 1e-6) << "straight outwards, " << i;
    }
    // Blown once: later updates only slow them down.
    const double before = cpvlength(cpv(burst->particles()[7].modeA.dir.x, burst->particles()[7].modeA.dir.y));
    // From here on only damping and gravity act, so particle 7's speed has to drop.
    burst->update(kDt);
    EXPECT_EQ(burst->particleCount(), 50u);
    const double after = cpvlength(cpv(burst->particles()[7].modeA.dir.x, burst->particles()[7].modeA.dir.y));
    EXPECT_LT(after, before);
}

// The particle budget scales with area against 700 × 100: twice both sides gives four times the
// file's maximum, and half the width gives half of it. A width of zero or less gives no particles,
// and a huge area is capped at the system maximum.
TEST_F(SpecialParticles, WindStreaksAreSizedToTheirArea) {
    ZENT_SKIP_WITHOUT_CONTENT();
    const PlistValue& file = TextureStore::fileAsDict(WindEmitter::kFile);
    ASSERT_TRUE(file.isDict());
    const unsigned fileMax = unsigned(file.get("maxParticles").asInt());
    const float speed = file.get("speed").asFloat();
    ASSERT_GT(fileMax, 0u);
    const struct {
        float w, h;
        cpVect dir;
        unsigned budget;
    } cases[] = {{700, 100, cpv(1, 0), fileMax}, {1400, 200, cpv(0, 1), fileMax * 4}, {350, 100, cpv(-1, 0), fileMax / 2},
                 {0, 100, cpv(1, 0), 0}, {-700, 100, cpv(1, 0), 0}, {1e9f, 1e9f, cpv(1, 0), CCParticleSystem::kMaxParticles}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.w);
        RefPtr<WindEmitter> wind = WindEmitter::startWindAt(cpv(10, 20), c.w, c.h, c.dir);
        ASSERT_TRUE(wind);
        EXPECT_EQ(wind->totalParticles(), c.budget);
        // Zero, negative and huge areas only have their budget checked.
        if (c.w <= 0 || c.w > 1e6f) continue;
        // Each streak lives just long enough to cross the width at the file's speed, for example
        // 700 / speed for the first case.
        EXPECT_NEAR(wind->life(), c.w / speed, 1e-3);
        // The emission angle is the wind direction in degrees, so (0, 1) gives 90.
        EXPECT_FLOAT_EQ(wind->angle(), float(cpvtoangle(c.dir) * 180 / M_PI));
        // The position spread is half the height along the wind's perpendicular: (0, 50) for wind
        // along +x with height 100, and (−100, 0) for wind along +y with height 200.
        EXPECT_NEAR(wind->posVar().x, -c.h / 2 * c.dir.y, 1e-6);
        EXPECT_NEAR(wind->posVar().y, c.h / 2 * c.dir.x, 1e-6);
        EXPECT_EQ(wind->positionType(), kCCPositionTypeRelative);
        EXPECT_EQ(wind->sourcePosition(), CCPoint(10, 20));
        EXPECT_EQ(wind->stencilMode(), 2);
        // Pre-run: the streaks already fill the area, each lying along the wind.
        EXPECT_GT(wind->particleCount(), c.budget / 2);
        for (unsigned i = 0; i < wind->particleCount(); ++i)
            EXPECT_FLOAT_EQ(wind->particles()[i].rotation, -wind->angle());
        ASSERT_EQ(wind->nColorStops(), 4);
        // The fades take the first and last 100 points of the width; for w = 700 the stops sit at
        // 1/7 and 6/7 of a particle's life.
        EXPECT_FLOAT_EQ(wind->colorStopsAges()[1], 100 / c.w);
        EXPECT_FLOAT_EQ(wind->colorStopsAges()[2], 1 - 100 / c.w);
        EXPECT_EQ(wind->colorStops()[1].a, 1);
    }
}

// The stops given here are framed by the file's start colour at age 0 and its end colour at age 1,
// which makes four stops.
TEST_F(SpecialParticles, MultiColourSystemFramesItsStopsWithTheFileColours) {
    RefPtr<BParticleSystemWithMultiColor> s = BParticleSystemWithMultiColor::particleWithBufferedFile(
        "wind.plist", {ColorStop::colorStop({1, 0, 0, 1}, 0.3f), ColorStop::colorStop({0, 1, 0, 1}, 0.6f)});
    ASSERT_EQ(s->nColorStops(), 4);
    EXPECT_EQ(s->colorStopsAges(), (std::vector<float>{0, 0.3f, 0.6f, 1}));
    EXPECT_EQ(s->colorStops()[0].a, s->startColor().a);
    EXPECT_EQ(s->colorStops()[1].r, 1);
    EXPECT_EQ(s->colorStops()[3].a, s->endColor().a);
}

// Owns a chipmunk space and every body made with bodyAt, and skips the whole test without content
// before anything is created.
class GroupedParticles : public SpecialParticles {
protected:
    void SetUp() override {
        ZENT_SKIP_WITHOUT_CONTENT();
        SpecialParticles::SetUp();
        space = cpSpaceNew();
    }
    void TearDown() override {
        if (!testsupport::hasContent()) return;  // skipped before SetUp started anything
        for (cpBody* b : bodies) {
            // A test can take a body out of the space itself, and removing it a second time is not
            // allowed, so only bodies still in a space are removed before being freed.
            if (cpBodyGetSpace(b)) cpSpaceRemoveBody(space, b);
            PhysicsBody::freeBody(b);
        }
        // The space is freed only after all its bodies are gone.
        cpSpaceFree(space);
        SpecialParticles::TearDown();
    }
    cpBody* bodyAt(cpVect p, double angle) {
        cpBody* b = PhysicsBody::newBody(1, 1);
        cpBodySetPosition(b, p);
        cpBodySetAngle(b, angle);
        cpSpaceAddBody(space, b);
        bodies.push_back(b);
        return b;
    }
    cpSpace* space = nullptr;
    std::vector<cpBody*> bodies;
};

TEST_F(GroupedParticles, LaunchersShootFromTheirBodiesAndComeBackWhenDone) {
    // Two launchers share one pool of 100 particles.
    RefPtr<GroupedParticleSystem> s = GroupedParticleSystem::initWithNMaxLaunchers(2, 100, "slime_splash.plist");
    ASSERT_EQ(s->allocatedParticles(), 100u);
    EXPECT_EQ(s->unUsedLaunchers().size(), 2u);
    cpBody* a = bodyAt(cpv(100, 0), M_PI / 2);
    cpBody* b = bodyAt(cpv(-50, 0), 0);
    s->startEmittingFrom(a, cpv(10, 0), cpv(1, 0), 12, 0.1f);
    s->startEmittingFrom(b, cpvzero, cpv(1, 0), 1000, 100);
    // Both launchers are busy at this point.
    s->startEmittingFrom(b, cpvzero, cpv(1, 0), 5, 1);
    EXPECT_EQ(s->launchers().size(), 2u) << "a third request while both run is dropped";
    EXPECT_TRUE(s->unUsedLaunchers().empty());

    s->update(kDt);
    // The first launcher: 12 over 0.1 s gives 2 per 1/60 s, born at its offset turned with the body.
    ASSERT_GE(s->particleCount(), 2u);
    // Twelve over 0.1 s works out to 2 per step; rounding may move the count by one.
    EXPECT_NEAR(s->launchers()[0]->nParticlesShot(), 2, 1);

    // The second body leaves the space: its launcher is idle after the next update.
    cpSpaceRemoveBody(space, b);
    s->update(kDt);
    EXPECT_EQ(s->launchers().size(), 1u);
    EXPECT_EQ(s->unUsedLaunchers().size(), 1u);
    // Eight updates at 2 per step are more than enough to shoot all 12.
    for (int i = 0; i < 6; ++i) s->update(kDt);
    EXPECT_TRUE(s->launchers().empty()) << "all 12 shot";
    EXPECT_EQ(s->unUsedLaunchers().size(), 2u);
    // The source is the body's position (100, 0) plus the offset (10, 0) turned by the body's π/2,
    // which is (100, 10); the angle is the direction (1, 0) turned the same way, which is 90
    // degrees.
    EXPECT_NEAR(s->sourcePosition().x, 100, 1e-9);
    EXPECT_NEAR(s->sourcePosition().y, 10, 1e-9);
    EXPECT_FLOAT_EQ(s->angle(), 90);

    // Nothing to shoot: dropped.
    s->startEmittingFrom(a, cpvzero, cpv(1, 0), 0, 1);
    // A count of 0 or no body at all makes a request that is never given a launcher.
    s->startEmittingFrom(nullptr, cpvzero, cpv(1, 0), 5, 1);
    EXPECT_TRUE(s->launchers().empty());
}

TEST_F(GroupedParticles, ALauncherCountsWhatIsDueNotWhatIsLeft) {
    cpBody* body = bodyAt(cpvzero, 0);
    RefPtr<GroupedParticleSystem> s = GroupedParticleSystem::initWithNMaxLaunchers(2, 20, "slime_splash.plist");
    ParticleLauncher l;
    l.startWith(body, cpvzero, cpv(1, 0), 30, 0.01f);
    const int k = l.tick(float(kDt), s.get());
    // 30 over 0.01 s is 3000 a second, so one 1/60 s step is due 50, more than the 30 that remain.
    EXPECT_NEAR(k, 50, 1);
    EXPECT_TRUE(l.finished());
    // All at once when there is no time to spread them over.
    l.startWith(body, cpvzero, cpv(1, 0), 7, 0);
    // A duration of 0 shoots the whole count in the first tick.
    EXPECT_EQ(l.tick(float(kDt), s.get()), 7);

    // A full system stops adding; the launchers still count their particles as shot.
    s->startEmittingFrom(body, cpvzero, cpv(1, 0), 30, 0.01f);
    s->startEmittingFrom(body, cpvzero, cpv(1, 0), 30, 0.01f);
    s->update(kDt);
    // The first launcher is due 50 and fills the pool of 20 on its own.
    EXPECT_EQ(s->particleCount(), 20u);
    EXPECT_EQ(s->unUsedLaunchers().size(), 1u) << "the first finished; the second was never reached";
}
