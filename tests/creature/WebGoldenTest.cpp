// A picture of the creature drawn through its layer, against a committed picture (tests/creature/golden/;
// ZENT_UPDATE_GOLDEN=1 rewrites it, a mismatch writes the drawn one as golden_actual_<name>.png):
// the creature hanging on its rope while it pulls itself in, with the webs between body and knees and
// the bulges running along the rope.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "CreatureHazardSupport.h"
#include "audio/SoundSettings.h"
#include "core/RandomHelper.h"
#include "creature/Tentacle4.h"
#include "creature/TentacleBulger.h"
#include "creature/Zent2Layer.h"
#include "framework/CCLayer.h"
#include "framework/CCShaderCache.h"
#include "framework/CCSpriteFrameCache.h"
#include "framework/CCTexture2D.h"
#include "framework/CCTextureCache.h"
#include "framework/ccGLStateCache.h"
#include "platform/Files.h"
#include "render/CustomShaders.h"
#include "support/ContentBundle.h"
#include "support/FreshGLView.h"
#include "support/GoldenImage.h"
#include "support/HeadlessGL.h"

namespace {

const std::filesystem::path kGolden = std::filesystem::path(ZENT_SOURCE_DIR) / "tests" / "creature" / "golden";

class WebPicture : public hazardtest::HazardWorld {
protected:
    static constexpr int kW = 200, kH = 220;

    void SetUp() override {
        ZENT_SKIP_WITHOUT_CONTENT();
        view_ = testsupport::freshHeadlessView(kW, kH);
        ASSERT_TRUE(view_) << "no headless GL context";
        CustomShaders::loadCustomShaders();
        // The sheet's pixel format does not depend on what ran before.
        oldFormat_ = CCTexture2D::defaultAlphaPixelFormat();
        CCTexture2D::setDefaultAlphaPixelFormat(kCCTexture2DPixelFormat_RGBA8888);
        // No sound groups, as in a fresh program: a sound played when the rope grips draws from the
        // plain generator the bulges are placed with.
        oldSounds_ = SoundSettings::instance();
        SoundSettings::setInstance(nullptr);
        bundle_.emplace(std::initializer_list<const char*>{"zent_parts.plist"});
        HazardWorld::SetUp();
        front_ = CCLayer::node();
        world->setFrontMostLayer(front_.get());
    }
    void TearDown() override {
        if (!testsupport::hasContent()) return;  // skipped before SetUp started anything
        HazardWorld::TearDown();
        front_.reset();
        CCSpriteFrameCache::sharedSpriteFrameCache()->removeSpriteFrames();
        CCTextureCache::sharedTextureCache()->removeAllTextures();
        bundle_.reset();
        CCTexture2D::setDefaultAlphaPixelFormat(oldFormat_);
        SoundSettings::setInstance(oldSounds_);
        oldSounds_.reset();
    }

    GLView* view_ = nullptr;
    std::optional<testsupport::ContentBundle> bundle_;
    int oldFormat_ = 0;
    RefPtr<SoundSettings> oldSounds_;
    RefPtr<CCLayer> front_;
};

TEST_F(WebPicture, RopePulledInWithBulgesAndWebs) {
    RandomHelper::resetUnsafe();  // the bulges' sizes
    spawnFloorAndCreature(cpv(0, 150));
    RefPtr<MetalArea> ceiling = addBox(-300, 300, 340, 300, "ceiling");
    Edge* underside = ceiling->findEdgeWithNormal(cpv(0, -1), cpv(60, 300), 5);
    ASSERT_TRUE(underside);
    RefPtr<Zent2Layer> layer = Zent2Layer::init("test");
    zent->ninjaRopeAt(cpv(60, 300), underside);
    ticks(30);
    ASSERT_EQ(zent->ropeTentacles().size(), 1u);
    // A few pulls, each drawn frame moving the bulges along.
    for (int i = 0; i < 6; ++i) {
        zent->shorten();
        ticks(1);
        for (const auto& leg : zent->allTentacles())
            if (TentacleRepresentation* r = leg->representation()) r->updateRenderData();
        layer->draw();
    }
    ASSERT_TRUE(layer->pullVisualizer()->isVisible());

    testsupport::pixelSpaceState(kW, kH);
    kmGLTranslatef(60, -85, 0);  // world x -60..140, y 85..305
    glClearColor(0.55f, 0.6f, 0.7f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    while (glGetError() != GL_NO_ERROR) {
    }
    layer->visit();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    glFinish();
    testsupport::expectGolden(kGolden / "zent_rope_bulges_web.png", kW, kH, view_->readPixels(), 2);
}

}  // namespace
