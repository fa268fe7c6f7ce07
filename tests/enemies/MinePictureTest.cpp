// What the mine, the coin and a fairy show on the world's enemies layer, drawn headless and compared
// with a golden picture (tests/enemies/golden/; ZENT_UPDATE_GOLDEN=1 rewrites it).
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <filesystem>
#include <optional>
#include <vector>

#include "EnemyTestSupport.h"
#include "enemies/Bouncer.h"
#include "goals/Coin.h"
#include "enemies/Fairy.h"
#include "enemies/SpriteAnimationWrapper.h"
#include "framework/CCTextureCache.h"
#include "support/ContentBundle.h"
#include "support/FreshGLView.h"
#include "support/GoldenImage.h"
#include "support/HeadlessGL.h"

namespace {

using namespace enemytest;

// The size of the headless view, of the drawing space and of the golden picture, in pixels.
constexpr int kW = 160, kH = 96;

class MinePicture : public EnemyWorld {
protected:
    // Drops every cached texture and the bundle after the world is gone, so the next test starts
    // with no textures from this bundle.
    void TearDown() override {
        EnemyWorld::TearDown();
        CCTextureCache::sharedTextureCache()->removeAllTextures();
        bundle_.reset();
    }
    std::optional<testsupport::ContentBundle> bundle_;
};

TEST_F(MinePicture, MineCoinAndFairyOnTheEnemiesLayer) {
    ZENT_SKIP_WITHOUT_CONTENT();
    GLView* view = testsupport::freshHeadlessView(kW, kH);
    ASSERT_TRUE(view) << "no headless GL context";
    bundle_.emplace();
    auto mine = spawn(Bouncer::initAt(cpv(35, 50), cpv(1, 0)));
    auto coin = spawn(Coin::initAt(cpv(85, 50)));
    auto fairy = spawn(Fairy::initAt(cpv(130, 50), false));
    // The first tick lets the world take the constructs in. The angle and position fixed after it
    // are then drawn from the second tick.
    ticks(1);
    PhysicsBody::setAngle(mine->body(), M_PI / 4);  // its spin is random: a fixed turn for the picture
    // Puts the fairy back at its starting place, since it drifts during the first tick.
    PhysicsBody::setPosition(fairy->body(), cpv(130, 50));
    ticks(1);
    EXPECT_NE(mine->animation()->texture(), nullptr) << "FIX_miina.png is in the bundle";
    EXPECT_EQ(mine->animation()->parent(), renderer.layer());
    // The sprite turns the opposite way to the body, in degrees: π/4 gives -45.
    EXPECT_NEAR(mine->animation()->rotation(), -45, 1e-3);
    ASSERT_EQ(coin->sprites().size(), 1u);
    EXPECT_EQ(coin->sprites()[0]->parent(), renderer.layer());
    EXPECT_EQ(fairy->sprite()->parent(), renderer.layer());

    testsupport::pixelSpaceState(kW, kH);
    glClearColor(0.15f, 0.2f, 0.3f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // Clears errors left over from earlier GL calls, so the check after visit sees only errors
    // from the drawing.
    while (glGetError() != GL_NO_ERROR) {
    }
    renderer.layer()->visit();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    glFinish();
    // Allows a difference of 2 when comparing with the golden picture.
    testsupport::expectGolden(std::filesystem::path(ZENT_SOURCE_DIR) / "tests/enemies/golden/mine_coin_fairy.png", kW,
                              kH, view->readPixels(), 2);
}

}  // namespace
