// A landing burst and a grab burst from the bundled particle files drawn on the headless GL view,
// against a golden picture; and a particle shot after the last update is not drawn until the next.
#include <gtest/gtest.h>

#include <memory>

#include "effects/OnCrashParticles.h"
#include "effects/OnGrabParticles.h"
#include "effects/ParticleEmitterPool.h"
#include "framework/CCDirector.h"
#include "framework/CCTextureAtlas.h"
#include "framework/ccGLStateCache.h"
#include "render/ShaderWarmUp.h"
#include "support/ContentBundle.h"
#include "support/FreshGLView.h"
#include "support/GoldenImage.h"
#include "support/WorldFixture.h"

namespace {

constexpr double kDt = 1.0 / 60.0;
constexpr int kW = 160, kH = 120;

bool isBackground(const uint8_t* p) { return p[0] == 51 && p[1] == 51 && p[2] == 64; }

int countDrawn(const std::vector<uint8_t>& px) {
    int n = 0;
    for (size_t i = 0; i < px.size(); i += 4) n += isBackground(&px[i]) ? 0 : 1;
    return n;
}

}  // namespace

class ContactEffectsPicture : public testsupport::WorldFixture {
protected:
    void SetUp() override {
        ZENT_SKIP_WITHOUT_CONTENT();
        view = testsupport::freshHeadlessView(kW, kH);
        ASSERT_TRUE(view) << "no headless GL context";
        bundle = std::make_unique<testsupport::ContentBundle>();
        WorldFixture::SetUp();
        layer = CCNode::node();
        world->setBeforeZentLayer(layer.get());
        ParticleEmitterPool::instance()->initializeLevel();
    }
    void TearDown() override {
        if (!testsupport::hasContent()) return;  // skipped before SetUp started anything
        ParticleEmitterPool::instance()->tearDownLevel();
        WorldFixture::TearDown();
        bundle.reset();
    }

    std::vector<uint8_t> draw() {
        testsupport::pixelSpaceState(kW, kH);
        glClearColor(0.2f, 0.2f, 0.25f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        while (glGetError() != GL_NO_ERROR) {
        }
        layer->visit();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        glFinish();
        return view->readPixels();
    }
    void updateAll(int frames) {
        for (int i = 0; i < frames; ++i) {
            const std::vector<RefPtr<CCNode>> children = layer->children();
            for (const auto& c : children) c->update(kDt);
        }
    }

    GLView* view = nullptr;
    std::unique_ptr<testsupport::ContentBundle> bundle;
    RefPtr<CCNode> layer;
};

TEST_F(ContactEffectsPicture, LandingAndGrabBursts) {
    ASSERT_TRUE(OnCrashParticles::particlesOnCrashAt(cpv(60, 40), cpv(0, 1), cpv(0, -500), cpv(120, -500)));
    ASSERT_TRUE(OnGrabParticles::particlesOnCrabAt(cpv(120, 110), cpv(90, 40), cpv(0, -1)));
    updateAll(12);
    testsupport::expectGolden(std::filesystem::path(ZENT_SOURCE_DIR) / "tests/effects/golden/contact_bursts.png", kW, kH,
                              draw(), 2);
}

TEST_F(ContactEffectsPicture, AParticleShotAfterTheUpdateWaitsForTheNextOne) {
    RefPtr<BetterParticleSystem> rocks = ParticleEmitterPool::instance()->emitterFromPool("run_rock");
    ASSERT_TRUE(rocks && rocks->texture());
    rocks->setEmittingEnabled(false);
    rocks->setStartSize(12);
    rocks->setStartSizeVar(0);
    rocks->setSpeed(0);
    rocks->setSpeedVar(0);
    rocks->setGravity(CCPointZero);
    layer->addChild(rocks.get());
    rocks->update(kDt);
    rocks->setSourcePosition(CCPoint(80, 60));
    ASSERT_TRUE(rocks->shootParticle());
    EXPECT_EQ(countDrawn(draw()), 0) << "no quad yet";
    rocks->update(kDt);
    EXPECT_GT(countDrawn(draw()), 50) << "placed by the update";
}

TEST_F(ContactEffectsPicture, AnEmptySystemDrawsOneQuadOnlyInTheLoadsWarmUp) {
    // A burst that comes in play is empty at load: the warm-up still draws it once, into its own
    // target, so that its drawing code is built then; in frames it draws nothing until it has
    // particles.
    RefPtr<BetterParticleSystem> rocks = ParticleEmitterPool::instance()->emitterFromPool("run_rock");
    ASSERT_TRUE(rocks && rocks->texture());
    rocks->setEmittingEnabled(false);
    layer->addChild(rocks.get());
    rocks->update(kDt);
    ccResetDrawCallCount();
    EXPECT_EQ(countDrawn(draw()), 0);
    EXPECT_EQ(ccDrawCallCount(), 0u);
    ASSERT_TRUE(ShaderWarmUp::drawOffscreen(layer.get()));
    EXPECT_EQ(ccDrawCallCount(), 1u);
    ccResetDrawCallCount();
    EXPECT_EQ(countDrawn(draw()), 0) << "the warm-up's quad stays in its own target";
    EXPECT_EQ(ccDrawCallCount(), 0u);
}
