// Pictures of the eye burst (the ring, then blown out) and of wind streaks across an area, drawn
// headless and compared with golden images.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/RandomHelper.h"
#include "effects/PopeyeParticleSystem.h"
#include "effects/WindEmitter.h"
#include "framework/ccGLStateCache.h"
#include "ParticleSupport.h"
#include "platform/GLView.h"
#include "support/ContentBundle.h"
#include "support/FreshGLView.h"
#include "support/GoldenImage.h"
#include "support/HeadlessGL.h"

namespace {

constexpr int kW = 128, kH = 96;
constexpr double kDt = 1.0 / 60.0;

class SpecialParticlePictures : public ::testing::Test {
protected:
    void SetUp() override {
        ZENT_SKIP_WITHOUT_CONTENT();
        view_ = testsupport::freshHeadlessView(kW, kH);
        ASSERT_TRUE(view_) << "no headless GL context";
        bundle_.emplace();
        RandomHelper::resetUnsafe();
    }
    void TearDown() override {
        if (!testsupport::hasContent()) return;  // skipped before SetUp started anything
        CCTextureCache::sharedTextureCache()->removeAllTextures();
        bundle_.reset();
    }

    std::vector<uint8_t> draw(CCNode* node) {
        return effectstest::drawOnClearedView(view_, kW, kH, node, 0.15f, 0.2f, 0.3f);
    }

    void expectGolden(const std::string& name, const std::vector<uint8_t>& px) {
        effectstest::expectEffectsGolden(name, kW, kH, px);
    }

    GLView* view_ = nullptr;
    std::optional<testsupport::ContentBundle> bundle_;
};

}  // namespace

TEST_F(SpecialParticlePictures, EyeBurst) {
    RefPtr<PopeyeParticleSystem> burst = PopeyeParticleSystem::burstWithBufferedFile(PopeyeParticleSystem::kFile);
    ASSERT_TRUE(burst->texture());
    burst->setEyeCenter(cpv(64, 48));
    burst->setEyeVelocity(cpv(20, 0));
    burst->setPopStartDir(cpv(1, 0));
    // The ring's sizes and lives come from the global generator as other code left it.
    ccParticleRandomSeed(7);
    burst->update(kDt);
    expectGolden("eye_burst_ring", draw(burst.get()));
    for (int i = 0; i < 12; ++i) burst->update(kDt);
    expectGolden("eye_burst_blown", draw(burst.get()));
}

TEST_F(SpecialParticlePictures, WindStreaks) {
    // An area of 700 x 500 points, drawn at 128 / 700 of its size.
    RefPtr<WindEmitter> wind = WindEmitter::startWindAt(cpv(0, 250), 700, 500, cpv(1, 0));
    ASSERT_TRUE(wind && wind->texture());
    ASSERT_GT(wind->particleCount(), 60u);
    wind->setScale(128.0 / 700);
    expectGolden("wind_streaks", draw(wind.get()));
}
