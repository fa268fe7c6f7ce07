// A ragdoll bunny's limb strips as the scene draws them behind the creature: the body, and the legs,
// hands and ears bent along their limbs, one ear flung out of its rest direction. Drawn headless and
// compared with a golden picture (tests/bunnies/golden/; ZENT_UPDATE_GOLDEN=1 rewrites it).
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <filesystem>
#include <optional>
#include <vector>

#include "RagdollTestWorld.h"
#include "bunnies/DeformedLimbRenderer.h"
#include "framework/CCLayer.h"
#include "framework/CCSprite.h"
#include "framework/CCTextureCache.h"
#include "physics/PhysicsBody.h"
#include "render/SimpleRenderData.h"
#include "support/ContentBundle.h"
#include "support/FreshGLView.h"
#include "support/GoldenImage.h"

namespace {

using namespace ragdolltest;

constexpr int kW = 96, kH = 104;

class RagdollPicture : public RagdollWorld {
protected:
    void TearDown() override {
        RagdollWorld::TearDown();
        CCTextureCache::sharedTextureCache()->removeAllTextures();
        bundle_.reset();
    }
    std::optional<testsupport::ContentBundle> bundle_;
};

TEST_F(RagdollPicture, LimbStripsBentAlongTheLimbs) {
    ZENT_SKIP_WITHOUT_CONTENT();
    GLView* view = testsupport::freshHeadlessView(kW, kH);
    ASSERT_TRUE(view) << "no headless GL context";
    bundle_.emplace(std::initializer_list<const char*>{"whitebunny_mini.plist", "game_objects.plist"});
    makeBunny(cpv(48, 50));
    hangRoot();
    ticks(20);
    PhysicsBody::setAngularVelocity(limb("leftEar2")->body(), 40);
    PhysicsBody::setAngularVelocity(limb("rightLeg")->body(), 30);
    ticks(4);

    // Every strip has its picture from the bundle and sits behind the creature.
    ASSERT_EQ(bunny->renderers().size(), 7u);
    for (const auto& r : bunny->renderers()) {
        ASSERT_NE(r->texture(), nullptr);
        EXPECT_NE(r->texture()->texture(), nullptr);
        EXPECT_EQ(r->parent(), world->behindZentLayer());
        EXPECT_EQ(r->zOrder(), DeformedLimbRenderer::kZOrder);
    }
    // The limb pictures are flipped; the body's is not.
    EXPECT_FALSE(bunny->renderers()[0]->texture()->isFlipX());
    EXPECT_TRUE(bunny->renderers()[3]->texture()->isFlipX());
    // The ear's strip follows its three limbs: from the first limb's start to the last limb's end.
    const ccVertex2F* v = bunny->renderers()[5]->srd()->verts();
    const cpVect earStart = limb("leftEar1")->startPos(), earEnd = limb("leftEar3")->endPos();
    EXPECT_NEAR((v[0].x + v[1].x) / 2, earStart.x, 0.05);
    EXPECT_NEAR((v[0].y + v[1].y) / 2, earStart.y, 0.05);
    EXPECT_NEAR((v[8].x + v[9].x) / 2, earEnd.x, 0.05);
    EXPECT_NEAR((v[8].y + v[9].y) / 2, earEnd.y, 0.05);

    testsupport::pixelSpaceState(kW, kH);
    glClearColor(0.3f, 0.45f, 0.35f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    world->behindZentLayer()->visit();
    glFinish();
    testsupport::expectGolden(std::filesystem::path(ZENT_SOURCE_DIR) / "tests/bunnies/golden/ragdoll_bunny_limbs.png",
                              kW, kH, view->readPixels(), 2);
}

}  // namespace
