// Pictures of a slime splash in the particles layer: the fill pass of every system first, then the
// outlines, which show only outside all fills. Drawn headless over an empty slime buffer and compared
// with golden images.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "effects/ParticlesLayer.h"
#include "effects/SlimeLayer.h"
#include "effects/SlimeParticleSystem.h"
#include "framework/CCTextureCache.h"
#include "level/TextureStore.h"
#include "platform/GLView.h"
#include "render/CustomShaders.h"
#include "ParticleSupport.h"
#include "support/ContentBundle.h"
#include "support/FreshGLView.h"
#include "support/GoldenImage.h"
#include "support/HeadlessGL.h"

namespace {

constexpr int kW = 128, kH = 96;
constexpr double kDt = 1.0 / 60.0;

class SlimeParticlePictures : public ::testing::Test {
protected:
    void SetUp() override {
        ZENT_SKIP_WITHOUT_CONTENT();
        view_ = testsupport::freshHeadlessView(kW, kH);
        ASSERT_TRUE(view_) << "no headless GL context";
        CustomShaders::loadCustomShaders();
        bundle_.emplace();
        slime_ = SlimeLayer::node();
        SlimeLayer::setSlimeColor(SlimeLayer::defaultSlimeColor());
        layer_ = ParticlesLayer::node();
    }
    void TearDown() override {
        if (!testsupport::hasContent()) return;  // skipped before SetUp started anything
        if (layer_) layer_->removeAllChildrenWithCleanup(true);
        layer_.reset();
        slime_.reset();
        CCTextureCache::sharedTextureCache()->removeAllTextures();
        bundle_.reset();
    }

    // A splash of `n` blobs thrown up from `from`, run for `frames` updates.
    RefPtr<SlimeParticleSystem> splash(CCPoint from, int n, int frames) {
        auto s = makeRef<SlimeParticleSystem>();
        EXPECT_TRUE(s->initWithDictionary(TextureStore::fileAsDict("slime_splash.plist")));
        s->setPositionType(kCCPositionTypeRelative);
        s->setPosition(CCPoint(0, 0));
        s->setSourcePosition(from);
        s->setAngle(90);
        s->setTmpMaxParticles(n);
        for (int i = 0; i < frames; ++i) s->update(kDt);
        return s;
    }

    std::vector<uint8_t> draw() {
        testsupport::pixelSpaceState(kW, kH);
        // An empty slime buffer: every blob is drawn in its plain slime colour.
        if (slime_) slime_->clean();
        return effectstest::drawOnClearedView(view_, kW, kH, layer_.get(), 0.25f, 0.3f, 0.35f);
    }

    void expectGolden(const std::string& name, const std::vector<uint8_t>& px) {
        effectstest::expectEffectsGolden(name, kW, kH, px);
    }

    GLView* view_ = nullptr;
    std::optional<testsupport::ContentBundle> bundle_;
    RefPtr<SlimeLayer> slime_;
    RefPtr<ParticlesLayer> layer_;
};

}  // namespace

TEST_F(SlimeParticlePictures, TwoSplashesShareOneOutline) {
    RefPtr<SlimeParticleSystem> a = splash(CCPoint(50, 20), 40, 14);
    RefPtr<SlimeParticleSystem> b = splash(CCPoint(78, 20), 40, 14);
    ASSERT_GT(a->particleCount(), 10u);
    layer_->addChild(a.get(), 0);
    layer_->addChild(b.get(), 0);
    const std::vector<uint8_t> px = draw();
    expectGolden("slime_splash", px);
    EXPECT_EQ(a->lastDrawnQuads(), a->particleCount());
}
