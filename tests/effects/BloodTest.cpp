// Wounds and splatters: the wound's strength over its life and heart beat, its spray carrying the
// body's motion, its life in the world, and the blade's splatter (numbers and a golden picture).
#include <gtest/gtest.h>

#include <GLES2/gl2.h>
#include <chipmunk/chipmunk.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>

#include "core/EventSystem.h"
#include "core/GameRunner.h"
#include "effects/BetterParticleSystem.h"
#include "effects/BloodEmitter.h"
#include "effects/BloodSplat.h"
#include "framework/CCSpriteFrameCache.h"
#include "framework/CCTextureCache.h"
#include "physics/PhysicsBody.h"
#include "scene/GameSimulationLayer.h"
#include "support/ContentBundle.h"
#include "support/FreshGLView.h"
#include "support/GoldenImage.h"
#include "support/HeadlessGL.h"

namespace {

constexpr int kW = 64, kH = 64;
constexpr float kDt = 0.85f / 60.0f;

class Blood : public ::testing::Test {
protected:
    void SetUp() override {
        view_ = testsupport::freshHeadlessView(kW, kH);
        ASSERT_TRUE(view_) << "no headless GL context";
        bundle_.emplace();
        EventSystem::initializeEventSystem();
        world_ = makeRef<GameRunner>();
        root_ = CCNode::node();
        GameSimulationLayer::setRootLayer(root_.get());
        front_ = CCNode::node();
        world_->setBeforeZentLayer(front_.get());
        body_ = cpBodyNew(1, 1);
    }
    void TearDown() override {
        GameSimulationLayer::setRootLayer(nullptr);
        world_.reset();
        EventSystem::teardown();
        if (body_) cpBodyFree(body_);
        CCTextureCache::sharedTextureCache()->removeAllTextures();
        CCSpriteFrameCache::sharedSpriteFrameCache()->removeSpriteFrames();
        bundle_.reset();
    }
    // A wound on a system of known speed (60, variance 20) and rate (100 a second).
    RefPtr<BloodEmitter> wound(cpVect offset) {
        auto system = makeRef<BetterParticleSystem>();
        system->initWithTotalParticles(50);
        system->setSpeed(60);
        system->setSpeedVar(20);
        system->setEmissionRate(100);
        return BloodEmitter::initWithBody(body_, offset, system);
    }
    void tick(BloodEmitter* e, float seconds) {
        for (int i = 0, n = int(std::lround(seconds / kDt)); i < n; ++i) e->tick(kDt);
    }

    GLView* view_ = nullptr;
    std::optional<testsupport::ContentBundle> bundle_;
    RefPtr<GameRunner> world_;
    RefPtr<CCNode> root_, front_;
    cpBody* body_ = nullptr;
};

TEST_F(Blood, AWoundStartsFullAndJoinsTheWorld) {
    auto e = wound(cpv(10, 0));
    BetterParticleSystem* s = e->particleEmitter();
    EXPECT_EQ(s->parent(), root_.get());
    EXPECT_EQ(s->zOrder(), BloodEmitter::kZOrder);
    EXPECT_EQ(s->stencilMode(), 2);
    EXPECT_EQ(s->positionType(), kCCPositionTypeRelative);
    EXPECT_EQ(e->startSpeed(), 60);
    EXPECT_EQ(e->startEmissionRate(), 100);
    EXPECT_EQ(e->maxLifeTime(), 5);
    EXPECT_TRUE(e->useHeartBeat());
    EXPECT_GE(e->waveStage(), 0);
    EXPECT_LT(e->waveStage(), 2 * M_PI);
    const auto& ticking = world_->tickables();
    EXPECT_NE(std::find(ticking.begin(), ticking.end(), TickableHandle(e.get())), ticking.end());

    // Stopped, the world drops it at its next tick; when the owner lets go its drops leave the scene.
    e->stop();
    EXPECT_TRUE(e->isFinished());
    EXPECT_FALSE(s->isActive());
    world_->tick(kDt, false);
    EXPECT_EQ(std::find(world_->tickables().begin(), world_->tickables().end(), TickableHandle(e.get())),
              world_->tickables().end());
    e.reset();
    EXPECT_EQ(root_->children().size(), 0u);
}

TEST_F(Blood, TheHeartBeatGatesTheFlowAndLifeFadesIt) {
    auto e = wound(cpv(10, 0));
    BetterParticleSystem* s = e->particleEmitter();
    // Peak of the beat, a second into the wound's life: 4/5 of the full flow.
    e->setLifeTime(1);
    e->setWaveStage(float(M_PI / 2));
    e->updateEmitter(0);
    EXPECT_NEAR(s->emissionRate(), 80, 1e-3);
    EXPECT_NEAR(s->speedVar(), 16, 1e-3);
    // Half of every beat is silent.
    int silent = 0, n = 0;
    for (float t = 0; t < 2 * float(M_PI) / BloodEmitter::kHeartBeatSpeed; t += 0.01f, ++n) {
        e->updateEmitter(0.01f);
        silent += s->emissionRate() == 0 ? 1 : 0;
    }
    EXPECT_NEAR(double(silent) / n, 0.5, 0.03);

    // Without the beat: nothing after five seconds.
    e->setUseHeartBeat(false);
    e->setLifeTime(0);
    tick(e.get(), 5.1f);
    EXPECT_EQ(s->emissionRate(), 0);
    // A wound that starts to bleed slowly: full after five seconds, twice that after ten.
    auto slow = wound(cpv(10, 0));
    slow->setUseHeartBeat(false);
    slow->setLifeDir(-1);
    slow->setLifeTime(slow->maxLifeTime());
    slow->updateEmitter(0);
    EXPECT_EQ(slow->particleEmitter()->emissionRate(), 0);
    tick(slow.get(), 5);
    EXPECT_NEAR(slow->particleEmitter()->emissionRate(), 100, 0.5);
    tick(slow.get(), 5);
    EXPECT_NEAR(slow->particleEmitter()->emissionRate(), 200, 0.5);
}

TEST_F(Blood, TheSprayCarriesTheLimbsMotion) {
    // A limb turned by 90 degrees, moving right and spinning: the wound at (10, 0) of its frame sits
    // at (0, 10) from its centre, and moves at (5, 0) + spin.
    PhysicsBody::setPosition(body_, cpv(100, 50));
    PhysicsBody::setAngle(body_, M_PI / 2);
    PhysicsBody::setVelocity(body_, cpv(5, 0));
    PhysicsBody::setAngularVelocity(body_, 2);
    auto e = wound(cpv(10, 0));
    e->setUseHeartBeat(false);
    e->updateEmitter(0);
    BetterParticleSystem* s = e->particleEmitter();
    EXPECT_NEAR(s->sourcePosition().x, 100, 1e-4);
    EXPECT_NEAR(s->sourcePosition().y, 60, 1e-4);
    // Outward 60 along (0, 1) plus the wound's velocity (5, 0 + 10 x 2).
    EXPECT_NEAR(s->speed(), std::hypot(5, 80), 1e-3);
    EXPECT_NEAR(s->angle(), std::atan2(80, 5) * 180 / M_PI, 1e-3);

    // A fixed direction ignores the limb's rotation.
    e->setConstantDir(cpv(1, 0));
    e->updateEmitter(0);
    EXPECT_NEAR(s->sourcePosition().x, 110, 1e-4);
    EXPECT_NEAR(s->angle(), std::atan2(20, 65) * 180 / M_PI, 1e-3);

    // A wound at the centre has no outward direction: only the body's motion, no NaN.
    auto centre = wound(cpvzero);
    centre->setUseHeartBeat(false);
    centre->updateEmitter(0);
    EXPECT_NEAR(centre->particleEmitter()->speed(), 5, 1e-4);
    EXPECT_TRUE(std::isfinite(centre->particleEmitter()->angle()));

    // Taken out of its layer by its owner, the wound leaves the system alone.
    s->removeFromParentAndCleanup(true);
    PhysicsBody::setPosition(body_, cpv(0, 0));
    e->tick(kDt);
    EXPECT_NEAR(s->sourcePosition().x, 110, 1e-4);
}

TEST_F(Blood, SetColorGivesOneColourWithoutVariance) {
    auto e = wound(cpv(1, 0));
    e->setColor(255, 0, 127.9f, 255);
    const ccColor4F c = e->particleEmitter()->startColor();
    EXPECT_FLOAT_EQ(c.r, 1);
    EXPECT_FLOAT_EQ(c.g, 0);
    EXPECT_FLOAT_EQ(c.b, 127.0f / 255.0f);
    EXPECT_FLOAT_EQ(c.a, 1);
    EXPECT_FLOAT_EQ(e->particleEmitter()->endColor().b, 127.0f / 255.0f);
    EXPECT_FLOAT_EQ(e->particleEmitter()->startColorVar().r, 0);
    EXPECT_FLOAT_EQ(e->particleEmitter()->endColorVar().a, 0);
}

TEST_F(Blood, ASplatterFliesBackOffTheSurface) {
    ZENT_SKIP_WITHOUT_CONTENT();
    auto s = BloodSplat::spillBloodFrom(cpv(40, 30), cpv(100, 0), cpv(-1, 0));
    EXPECT_NEAR(std::fabs(s->angle()), 180, 1e-4);
    EXPECT_FLOAT_EQ(s->speed(), 50);
    EXPECT_FLOAT_EQ(s->speedVar(), 25);
    EXPECT_EQ(s->parent(), front_.get());
    EXPECT_TRUE(s->isAutoRemoveOnFinish());
    EXPECT_EQ(s->stencilMode(), 2);
    EXPECT_FLOAT_EQ(s->sourcePosition().x, 40);
    EXPECT_GT(s->totalParticles(), 0u) << "blood_splatter_new.plist is in the bundle";
    // Whatever the cut, the numbers stay finite.
    auto odd = BloodSplat::spillBloodFrom(cpv(0, 0), cpv(NAN, 1), cpvzero);
    EXPECT_TRUE(std::isfinite(odd->angle()));
    EXPECT_TRUE(std::isfinite(odd->speed()));
}

TEST_F(Blood, SplatterPicture) {
    ZENT_SKIP_WITHOUT_CONTENT();
    testsupport::pixelSpaceState(kW, kH);
    glClearColor(0.85f, 0.85f, 0.8f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    // A blade cut going down-right into a floor: the blood flies up and right.
    auto s = BloodSplat::spillBloodFrom(cpv(18, 14), cpv(160, -160), cpv(0, 1));
    s->removeFromParentAndCleanup(false);
    for (int i = 0; i < 24; ++i) s->update(1.0f / 60);
    ASSERT_GT(s->particleCount(), 10u);
    s->visit();
    glFinish();
    testsupport::expectGolden(std::filesystem::path(ZENT_SOURCE_DIR) / "tests/effects/golden/blood_splat.png", kW, kH,
                              view_->readPixels(), 0);
}

}  // namespace
