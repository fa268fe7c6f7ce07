// What the state-machine enemies show: each state's sprite on the world's enemies layer, placed on
// the body and turned with it, drawn headless and compared with a golden picture
// (tests/enemies/golden/; ZENT_UPDATE_GOLDEN=1 rewrites it).
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <filesystem>
#include <optional>
#include <vector>

#include "EnemyTestSupport.h"
#include "enemies/SMFlyingShredder.h"
#include "enemies/SMWalkingRoach.h"
#include "framework/CCTextureCache.h"
#include "support/ContentBundle.h"
#include "support/FreshGLView.h"
#include "support/GoldenImage.h"
#include "support/HeadlessGL.h"

namespace {

using namespace enemytest;

constexpr int kW = 160, kH = 96;

class EnemyPictures : public EnemyWorld {
protected:
    void TearDown() override {
        EnemyWorld::TearDown();
        CCTextureCache::sharedTextureCache()->removeAllTextures();
        bundle_.reset();
    }
    std::vector<uint8_t> draw(CCNode* node) {
        testsupport::pixelSpaceState(kW, kH);
        glClearColor(0.15f, 0.2f, 0.3f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        while (glGetError() != GL_NO_ERROR) {
        }
        node->visit();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        glFinish();
        return view_->readPixels();
    }
    GLView* view_ = nullptr;
    std::optional<testsupport::ContentBundle> bundle_;
};

TEST_F(EnemyPictures, RoachesAndAShredderOnTheEnemiesLayer) {
    ZENT_SKIP_WITHOUT_CONTENT();
    view_ = testsupport::freshHeadlessView(kW, kH);
    ASSERT_TRUE(view_) << "no headless GL context";
    bundle_.emplace();
    // A roach standing on a floor, one turned a quarter (as on a wall), and a spinning shredder.
    spawnMetal({Box{0, 0, 160, 20}}, {cpv(0, 0), cpv(0, 20), cpv(160, 20), cpv(160, 0)}, "floor");
    auto roach = spawn(SMWalkingRoach::initAt(cpv(30, 30)));
    auto turned = spawn(SMRollingRoach::initAt(cpv(70, 60)));
    auto shredder = spawn(SMFlyingShredder::initAt(cpv(125, 55), cpvzero, -1, false));
    ticks(1);
    PhysicsBody::setAngle(turned->body(), M_PI / 2);
    PhysicsBody::setVelocity(turned->body(), cpvzero);
    ticks(9);
    for (StateMachineEnemy* e : {static_cast<StateMachineEnemy*>(roach), static_cast<StateMachineEnemy*>(turned),
                                 static_cast<StateMachineEnemy*>(shredder)}) {
        ASSERT_NE(e->sprite(), nullptr);
        EXPECT_NE(e->sprite()->texture(), nullptr) << e->sprite()->file() << " is in the bundle";
        EXPECT_EQ(e->sprite()->parent(), renderer.layer());
        EXPECT_NEAR(e->sprite()->positionInPixels().x, e->pos().x, 1e-3);
    }
    EXPECT_NEAR(shredder->sprite()->rotation(), -cpBodyGetAngle(shredder->body()) * 180 / M_PI, 1e-3);
    testsupport::expectGolden(std::filesystem::path(ZENT_SOURCE_DIR) / "tests/enemies/golden/enemy_sprites.png", kW,
                              kH, draw(renderer.layer()), 2);
}

}  // namespace
