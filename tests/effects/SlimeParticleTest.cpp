// Slime droplets and slime splashes without GL: the droplet pools and their limits, a droplet's
// flight, fade and return, droplets that repeat in a replay, the splash budgets and the busy pool,
// hard hits that ask for more blobs than the emitters hold, and the quads of both slime passes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/RandomHelper.h"
#include "core/SimulationTimer.h"
#include "effects/OnSlimeSplashParticles.h"
#include "effects/ParticleEmitterPool.h"
#include "effects/ParticlesLayer.h"
#include "effects/SlimeLayer.h"
#include "effects/SlimeParticleSystem.h"
#include "effects/SlimeParticles.h"
#include "framework/CCDirector.h"
#include "level/TextureStore.h"
#include "support/ContentBundle.h"
#include "support/WorldFixture.h"

namespace {

constexpr double kDt = 1.0 / 60.0;

}  // namespace

class SlimeDropletTest : public testsupport::WorldFixture {
protected:
    void SetUp() override {
        CCDirector::sharedDirector()->setGLEnabled(false);
        SimulationTimer::initializeLevel();
        RandomHelper::initializeLevel();
        SlimeParticles::initializeLevel();
        WorldFixture::SetUp();
        droplets = makeRef<SlimeParticles>();
        world->addTickable(droplets);
    }
    void TearDown() override {
        droplets.reset();
        WorldFixture::TearDown();
        CCDirector::sharedDirector()->setGLEnabled(true);
    }

    size_t resting(int color) const {
        switch (color) {
            case 0: return droplets->deadParticlePoolRed().size();
            case 1: return droplets->deadParticlePoolGreen().size();
            default: return droplets->deadParticlePoolBlue().size();
        }
    }

    RefPtr<SlimeParticles> droplets;
};

TEST_F(SlimeDropletTest, ShotsAreLimitedByTheirScaleTheColourPoolAndTheFlyingLimit) {
    EXPECT_EQ(SlimeParticles::instance(), droplets.get());
    for (int c = 0; c < 3; ++c) EXPECT_EQ(resting(c), 10u);
    EXPECT_EQ(droplets->deadParticlePoolRed()[0]->uniqueName(), "SYS_SLIME_PARTICLE_0");

    struct Shot {
        int count;
        float scale;
        bool big;
        int color;
        size_t flyingAfter;
    };
    const Shot shots[] = {
        {8, 0.5f, true, 0, 4},    // 8 x 0.5
        {8, 0.5f, false, 1, 4},   // a small shot throws no droplet
        {8, 2.0f, true, 0, 10},   // 16 asked, the 6 red droplets left are thrown
        {1, 1.0f, true, 0, 10},   // the eleventh red droplet is not thrown
        {20, 1.0f, true, 1, 20},  // ten green
        {20, 1.0f, true, 3, 20},  // no colour 3
        {20, 1.0f, true, -1, 20},
        {40, 1.0f, true, 2, 30},  // ten blue: 30 in the air
        {5, 1.0f, true, 2, 30},   // 30 - 30 = 0 more
    };
    int row = 0;
    for (const Shot& s : shots) {
        SCOPED_TRACE(row++);
        droplets->shootNParticles(s.count, cpv(0, 100), cpv(0, 1), s.scale, s.big, s.color);
        EXPECT_EQ(droplets->activeParticles().size(), s.flyingAfter);
    }
    for (int c = 0; c < 3; ++c) EXPECT_EQ(resting(c), 0u);
    // Odd scales throw nothing rather than misbehaving.
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), -1.0f})
        droplets->shootNParticles(5, cpvzero, cpv(1, 0), bad, true, 0);
    EXPECT_EQ(droplets->activeParticles().size(), 30u);
}

TEST_F(SlimeDropletTest, ADropletFliesFallsFadesAndRestsAgain) {
    droplets->shootParticleAt(cpv(0, 0), cpv(1, 0), 1, 2);
    ASSERT_EQ(droplets->activeParticles().size(), 1u);
    RefPtr<SlimeParticle> d = droplets->activeParticles()[0];
    const double speed = cpvlength(d->v());
    EXPECT_GE(speed, 300);
    EXPECT_LE(speed, 500);
    EXPECT_LE(std::fabs(cpvtoangle(d->v())), 0.6981317 + 1e-6) << "within 40 degrees of the direction";
    EXPECT_GE(d->timeToLive(), 2.7f - 1e-4);
    EXPECT_LE(d->timeToLive(), 3.3f + 1e-4);
    EXPECT_EQ(d->sprite()->opacity(), 255);
    EXPECT_TRUE(d->sprite()->isVisible());
    EXPECT_TRUE(d->notDeadly());
    EXPECT_EQ(cpShapeGetCollisionType(d->shape()), SlimeParticle::kCollisionType);
    // Outside a step the world adds it at once; during a step it would wait for the flush.
    EXPECT_EQ(cpBodyGetSpace(d->body()), world->space());
    EXPECT_EQ(cpShapeGetSpace(d->shape()), world->space());

    // One tick: its own pull of 500 and 1% of its speed lost.
    const cpVect v0 = cpBodyGetVelocity(d->body());
    world->tick(float(kDt), false);
    const cpVect v1 = cpBodyGetVelocity(d->body());
    EXPECT_LT(v1.y, v0.y) << "falls";
    EXPECT_LT(v1.x, v0.x);
    EXPECT_NEAR(d->pos().x, cpBodyGetPosition(d->body()).x, 1e-9);

    // It fades during its last 0.4 s and then rests again, out of the space.
    bool faded = false;
    int ticks = 0;
    while (!droplets->activeParticles().empty() && ticks < 1000) {
        world->tick(float(kDt), false);
        ++ticks;
        if (d->timeToLive() < 0.4f && d->timeToLive() > 0.05f) faded |= d->sprite()->opacity() < 255;
    }
    EXPECT_TRUE(faded);
    EXPECT_TRUE(droplets->activeParticles().empty());
    EXPECT_EQ(resting(2), 10u);
    EXPECT_FALSE(d->sprite()->isVisible());
    EXPECT_EQ(cpBodyGetSpace(d->body()), nullptr);
    EXPECT_EQ(cpShapeGetSpace(d->shape()), nullptr);
}

TEST_F(SlimeDropletTest, ShotsAtTheSameTimesRepeatInAReplay) {
    auto run = [&]() {
        std::vector<cpVect> velocities;
        std::vector<float> lives;
        for (int tick = 0; tick < 30; ++tick) {
            if (tick % 10 == 3) droplets->shootNParticles(6, cpv(5, 5), cpv(0, 1), 1.5f, true, tick % 3);
            world->tick(float(kDt), false);
        }
        for (const auto& d : droplets->activeParticles()) {
            velocities.push_back(d->v());
            lives.push_back(d->timeToLive());
        }
        return std::make_pair(velocities, lives);
    };
    const auto first = run();
    TearDown();
    // Other draws of the plain generator between the runs change nothing.
    RandomHelper::unsafeRandom();
    SetUp();
    const auto second = run();
    ASSERT_EQ(first.first.size(), 27u);  // three shots of 9, one per colour
    ASSERT_EQ(first.first.size(), second.first.size());
    for (size_t i = 0; i < first.first.size(); ++i) {
        EXPECT_EQ(first.first[i].x, second.first[i].x);
        EXPECT_EQ(first.first[i].y, second.first[i].y);
        EXPECT_EQ(first.second[i], second.second[i]);
    }
}

// ---------------------------------------------------------------- splashes

class SlimeSplashTest : public ::testing::Test {
protected:
    void SetUp() override {
        ZENT_SKIP_WITHOUT_CONTENT();
        CCDirector::sharedDirector()->setGLEnabled(false);
        bundle_.emplace();
        ParticleEmitterPool* pool = ParticleEmitterPool::instance();
        pool->poolEmittersFromFile("slime_splash.plist", 200, "slime_splash", 5,
                                   &ParticleEmitterGroup::makeEmitter<SlimeParticleSystem>);
        pool->poolEmittersFromFile("slime_splash.plist", 40, "slime_splash_small", 20,
                                   &ParticleEmitterGroup::makeEmitter<SlimeParticleSystem>);
        layer = ParticlesLayer::node();
    }
    void TearDown() override {
        if (!testsupport::hasContent()) return;  // skipped before SetUp started anything
        ParticleEmitterPool::instance()->tearDownLevel();
        layer.reset();
        bundle_.reset();
        CCDirector::sharedDirector()->setGLEnabled(true);
    }

    RefPtr<ParticlesLayer> layer;
    std::optional<testsupport::ContentBundle> bundle_;
};

TEST_F(SlimeSplashTest, BudgetsFollowTheImpactAndBusyPoolsShowNothing) {
    EXPECT_EQ(ParticlesLayer::instance(), layer.get());
    EXPECT_FALSE(OnSlimeSplashParticles::particlesOnFrom(cpvzero, cpv(0, 1), 0.19f));
    EXPECT_FALSE(OnSlimeSplashParticles::shootSmallParticlesFrom(cpvzero, cpv(0, 1), 0.19f));
    EXPECT_FALSE(OnSlimeSplashParticles::particlesOnFrom(cpvzero, cpv(0, 1), std::numeric_limits<float>::quiet_NaN()));

    BetterParticleSystem* big = OnSlimeSplashParticles::particlesOnFrom(cpv(50, 60), cpv(0, 1), 1.0f);
    ASSERT_TRUE(big);
    EXPECT_TRUE(dynamic_cast<SlimeParticleSystem*>(big));
    EXPECT_EQ(big->totalParticles(), 100u);
    EXPECT_EQ(big->parent(), layer.get());
    EXPECT_EQ(big->stencilMode(), 2);
    EXPECT_FLOAT_EQ(big->angle(), 90);
    EXPECT_EQ(big->sourcePosition(), CCPoint(50, 60));
    EXPECT_FLOAT_EQ(big->damping(), 0.995f);

    for (int i = 0; i < 20; ++i) {
        BetterParticleSystem* small = OnSlimeSplashParticles::shootSmallParticlesFrom(cpvzero, cpv(1, 0), 1.0f);
        ASSERT_TRUE(small) << i;
        EXPECT_EQ(small->totalParticles(), 5u);
    }
    EXPECT_FALSE(OnSlimeSplashParticles::shootSmallParticlesFrom(cpvzero, cpv(1, 0), 1.0f)) << "the 21st";
    EXPECT_EQ(layer->childrenCount(), 21u);

    // Without a particles layer nothing is taken from the pool.
    const size_t free = ParticleEmitterPool::instance()->group("slime_splash")->freeEmitters().size();
    layer.reset();
    EXPECT_FALSE(OnSlimeSplashParticles::particlesOnFrom(cpvzero, cpv(0, 1), 1.0f));
    EXPECT_EQ(ParticleEmitterPool::instance()->group("slime_splash")->freeEmitters().size(), free);
}

TEST_F(SlimeSplashTest, HardHitsStayInsideTheSlimeBuffers) {
    // An impact of 3000 points per second and worse asks for far more blobs than an emitter holds.
    for (float multiplier : {30.0f, 3000.0f, std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(multiplier);
        auto* s = dynamic_cast<SlimeParticleSystem*>(OnSlimeSplashParticles::particlesOnFrom(cpvzero, cpv(0, 1), multiplier));
        ASSERT_TRUE(s);
        EXPECT_EQ(s->capacity(), 200u);
        EXPECT_LE(s->totalParticles(), s->capacity());
        unsigned most = 0;
        for (int i = 0; i < 120 && s->parent(); ++i) {
            s->update(kDt);
            most = std::max(most, s->particleCount());
            EXPECT_LE(s->particleIndex(), s->capacity());
            s->draSecondPass(false);
            EXPECT_LE(s->lastDrawnQuads(), s->capacity());
        }
        EXPECT_GT(most, 50u);
        EXPECT_LE(most, s->capacity());
    }

    // A budget raised past the arrays by hand: the extra particles move but write no quads.
    auto s = makeRef<SlimeParticleSystem>();
    ASSERT_TRUE(s->initWithDictionary(TextureStore::fileAsDict("slime_splash.plist")));
    const unsigned capacity = s->capacity();
    s->setTmpMaxParticles(int32_t(capacity * 4));
    s->setDuration(kCCParticleDurationInfinity);
    s->setEmissionRate(5000);
    for (int i = 0; i < 30; ++i) {
        s->update(kDt);
        s->draSecondPass(true);
        EXPECT_LE(s->lastDrawnQuads(), capacity);
    }
    EXPECT_GT(s->particleCount(), capacity);
    EXPECT_EQ(s->capacity(), capacity);
    s->setTotalParticles(5);
    EXPECT_GT(s->totalParticles(), capacity) << "the slime system's own setter changes nothing";
}

TEST_F(SlimeSplashTest, QuadsOfBothPassesAndThePatternFixedToTheWorld) {
    auto s = makeRef<SlimeParticleSystem>();
    ASSERT_TRUE(s->initWithDictionary(TextureStore::fileAsDict("slime_splash.plist")));
    tCCParticle p;
    p.size = 10;
    p.color = {1, 0.5f, 0.25f, 1};
    ccV3F_C4B_T2F_T2F_Quad fill{}, outline{};
    s->updateQuad(&fill, &p, CCPoint(100, 200), 0);
    s->updateQuad(&outline, &p, CCPoint(100, 200), 1);
    EXPECT_EQ(fill.bl.vertices.x, 95);
    EXPECT_EQ(fill.bl.vertices.y, 195);
    EXPECT_EQ(fill.tr.vertices.x, 105);
    EXPECT_EQ(fill.tl.vertices.y, 205);
    EXPECT_EQ(outline.bl.vertices.x, 94) << "one unit larger on each side";
    EXPECT_EQ(outline.tr.vertices.y, 206);
    EXPECT_EQ(fill.br.colors.r, 255);
    EXPECT_EQ(fill.br.colors.g, 127);
    // The pattern spans size / 512 across the quad from its bottom-left corner's world position.
    const CCPoint base = SlimeLayer::calcSlimePatternTexCoordFromWorldPos(CCPoint(95, 195));
    EXPECT_FLOAT_EQ(fill.bl.texCoords2.u, float(base.x));
    EXPECT_FLOAT_EQ(fill.bl.texCoords2.v, float(base.y));
    EXPECT_FLOAT_EQ(fill.tr.texCoords2.u - fill.bl.texCoords2.u, 10.0f / 512);
    EXPECT_FLOAT_EQ(fill.tr.texCoords2.v - fill.bl.texCoords2.v, 10.0f / 512);
    // Standing still keeps the pattern; moving slides it.
    ccV3F_C4B_T2F_T2F_Quad again{}, moved{};
    s->updateQuad(&again, &p, CCPoint(100, 200), 0);
    s->updateQuad(&moved, &p, CCPoint(164, 200), 0);
    EXPECT_EQ(again.bl.texCoords2.u, fill.bl.texCoords2.u);
    EXPECT_NE(moved.bl.texCoords2.u, fill.bl.texCoords2.u);
}
