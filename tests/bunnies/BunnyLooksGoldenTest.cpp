// The goal bunny's three looks as the game draws them: white, black dummy (secret) and the final
// level's, each skeleton placed under its bunny's body and shown a fixed time into one idle
// animation, compared with tests/bunnies/golden/bunny_looks.png (ZENT_UPDATE_GOLDEN=1 rewrites it).
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <filesystem>
#include <vector>

#include "core/RandomHelper.h"
#include "core/SimulationTimer.h"
#include "bunnies/Bunny.h"
#include "framework/CCLayer.h"
#include "framework/skeleton/SkeletonAnimation.h"
#include "level/LoaderTestSupport.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsShape.h"
#include "support/FreshGLView.h"
#include "support/GoldenImage.h"

namespace {

constexpr int kW = 300, kH = 180;

class BunnyLooks : public LoaderTest {};

TEST_F(BunnyLooks, WhiteBlackAndFinalBunnies) {
    GLView* view = testsupport::freshHeadlessView(kW, kH);
    ASSERT_TRUE(view) << "no headless GL context";
    beginLevel("bunny_looks");
    SimulationTimer::initializeLevel();
    RandomHelper::initializeLevel();
    world = makeRef<GameRunner>();

    struct Look {
        double x;
        bool secret;
        const char* level;
        const char* animation;
        float seconds;
    } looks[] = {
        {50, false, "level01", "kyykky", 0.5f},
        {150, true, "level01", "wiggle", 0.2f},
        {250, false, "final_final", "ff_bt_idle_3", 0.2f},
    };
    auto root = CCLayer::node();
    std::vector<RefPtr<Bunny>> bunnies;
    for (const Look& l : looks) {
        SCOPED_TRACE(l.animation);
        // The body's centre 42 above the ground line y = 20 (the final bunny's skeleton stands on it).
        cpBody* body = PhysicsBody::newBody(INFINITY, INFINITY);
        cpBodySetPosition(body, cpv(l.x, 62));
        const cpVect box[] = {cpv(-40, -50), cpv(-40, 50), cpv(40, 50), cpv(40, -50)};
        RefPtr<Bunny> b = Bunny::initWithBody(body, {PhysicsShape::newPolygon(body, box, 4, cpvzero)}, l.secret, l.level);
        ASSERT_TRUE(b->skeleton() && b->skeleton()->isLoaded());
        b->tick(1.0f / 60, world.get(), false);
        ASSERT_TRUE(b->skeleton()->setAnimationForTrack(0, l.animation, false));
        // Stepped by its own time scale, as the scheduler steps it.
        b->skeleton()->update(l.seconds / b->skeleton()->timeScale());
        root->addChild(b->skeleton());
        bunnies.push_back(b);
    }

    testsupport::pixelSpaceState(kW, kH);
    glClearColor(0.35f, 0.5f, 0.6f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    while (glGetError() != GL_NO_ERROR) {
    }
    root->visit();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    glFinish();
    testsupport::expectGolden(std::filesystem::path(ZENT_SOURCE_DIR) / "tests/bunnies/golden/bunny_looks.png", kW, kH,
                              view->readPixels(), 2);
    for (const auto& b : bunnies) b->skeleton()->removeFromParentAndCleanup(true);
}

}  // namespace
