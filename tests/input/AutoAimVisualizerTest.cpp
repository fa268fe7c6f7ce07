// The aiming display around the creature, driven by the level controls on a real creature: the
// flash fan of a thrown rope (white, following the tapped point, at least +-4 degrees) and of a missed
// one (black, +-45 degrees, fixed), its fade over ten drawn frames and its 60 % look while a finger is
// held, the press line and walking sector of a held finger, the rope-pull hold that ends with the
// rope, the reach indicator in every level, the walking sectors' borders, and a picture of the fans
// and the walk and brake displays at 1024x768 (ZENT_UPDATE_GOLDEN=1 rewrites it).
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/EventSystem.h"
#include "core/GameRunner.h"
#include "core/RandomHelper.h"
#include "core/SimulationTimer.h"
#include "creature/CreatureMotionSupport.h"
#include "creature/Tentacle4.h"
#include "creature/Zent2.h"
#include "framework/CCLayer.h"
#include "framework/CCTextureAtlas.h"
#include "framework/CCTextureCache.h"
#include "input/AutoAimVisualizer.h"
#include "input/TapOnlyControls.h"
#include "input/TapWorldFixture.h"
#include "physics/ChipmunkHelper.h"
#include "render/CustomShaders.h"
#include "support/ContentBundle.h"
#include "support/FreshGLView.h"
#include "support/GoldenImage.h"
#include "support/HeadlessGL.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

using testsupport::Finger;

// Draws a visualiser as the creature layer does, placed so that the world point `world` shows at
// the node's position.
class AimHost : public CCNode {
public:
    static RefPtr<AimHost> at(AutoAimVisualizer* aim, CCPoint screen, cpVect world) {
        RefPtr<AimHost> h = makeRef<AimHost>();
        h->init();
        h->aim = aim;
        h->setPositionInPixels(CCPoint(screen.x - world.x, screen.y - world.y));
        return h;
    }
    void draw() override {
        glEnable(GL_BLEND);
        ccGLBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        aim->draw();
    }
    RefPtr<AutoAimVisualizer> aim;
};

class AutoAimTest : public testsupport::TapWorldFixture {
protected:
    static constexpr int kW = 1024, kH = 768;

    void SetUp() override {
        view_ = testsupport::freshHeadlessView(kW, kH, testsupport::FreshCaches::None);
        ASSERT_TRUE(view_) << "no headless GL context";
        CustomShaders::loadCustomShaders();
        bundle_.emplace();
        buildWorld();
        aim = AutoAimVisualizer::init("j_tutorial_10");
    }
    void TearDown() override {
        aim = nullptr;
        destroyWorld();
        CCTextureCache::sharedTextureCache()->removeAllTextures();
        bundle_.reset();
    }

    // Each world step is followed by one drawn frame of the display.
    void afterStep() override { drawFrame(); }
    // One drawn frame of the display (in pixel space: the creature near the lower left); answers
    // its draw calls.
    unsigned drawFrame() {
        testsupport::pixelSpaceState(kW, kH);
        ccGLBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        const unsigned before = ccDrawCallCount();
        aim->draw();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        return ccDrawCallCount() - before;
    }
    // Alpha of the flash fan's rim vertex j (1..360).
    float rim(int j) { return aim->autoAimFlash()->colors()[j].a; }

    GLView* view_ = nullptr;
    std::optional<testsupport::ContentBundle> bundle_;
    RefPtr<AutoAimVisualizer> aim;
};

}  // namespace

TEST(AutoAimSectors, WalkSectorBorders) {
    const float deg = float(kPi / 180);
    const std::vector<std::pair<float, int>> cases = {
        {0, 0},           {19.9f * deg, 0},  {-19.9f * deg, 0}, {0.34906584f, 1},  {-0.34906584f, 3},
        {90 * deg, 1},    {-90 * deg, 3},    {159.9f * deg, 1}, {2.7925268f, 1},   {-2.7925268f, 3},
        {160.1f * deg, 2}, {-160.1f * deg, 2}, {float(kPi), 2},
    };
    for (auto [angle, sector] : cases) EXPECT_EQ(AutoAimVisualizer::walkSectorFrom(angle), sector) << angle;
}

TEST_F(AutoAimTest, BuiltFanLinesAndSector) {
    EXPECT_EQ(AutoAimVisualizer::instance(), aim.get());
    EXPECT_EQ(AutoAimReceiver::instance(), aim.get());
    EXPECT_TRUE(aim->visualisationsEnabled());
    SimpleRenderData* fan = aim->autoAimFlash();
    ASSERT_EQ(fan->nVerts(), 362);
    // Rim vertex i + 1 at radius 200 and i + 180 degrees; the last two close the fan.
    for (int i : {0, 90, 179, 180, 270, 358}) {
        const double a = (i + 180) * kPi / 180;
        EXPECT_NEAR(fan->verts()[i + 1].x, 200 * std::cos(a), 1e-3) << i;
        EXPECT_NEAR(fan->verts()[i + 1].y, 200 * std::sin(a), 1e-3) << i;
    }
    EXPECT_FLOAT_EQ(fan->verts()[360].x, -200);
    EXPECT_FLOAT_EQ(fan->verts()[361].x, 0);
    EXPECT_EQ(aim->autoAimMissFlash()->nVerts(), 91);
    EXPECT_NEAR(aim->autoAimMissFlash()->verts()[1].y, 200 * std::sin(-kPi / 4), 1e-3);
    EXPECT_EQ(aim->walkX()->nVerts(), 8);
    EXPECT_FLOAT_EQ(aim->walkX()->colors()[1].a, 0);
    EXPECT_FLOAT_EQ(aim->pressLine()->colors()[0].a, 0) << "the press line fades in from the creature";
    EXPECT_FLOAT_EQ(aim->pressLine()->colors()[1].a, 1);
    EXPECT_FLOAT_EQ(aim->walkHighlight()->colors()[0].a, 1) << "the sector fades out from the centre";
    EXPECT_FLOAT_EQ(aim->walkHighlight()->colors()[5].a, 0);

    // A new level's visualiser takes over the registration; a destroyed one leaves none.
    RefPtr<AutoAimVisualizer> next = AutoAimVisualizer::init("level01");
    EXPECT_EQ(AutoAimVisualizer::instance(), next.get());
    EXPECT_FALSE(next->visualisationsEnabled());
    next = nullptr;
    EXPECT_EQ(AutoAimVisualizer::instance(), nullptr);
}

TEST_F(AutoAimTest, AThrownRopeFlashesWhiteTowardsTheTappedPointAndFadesInTenFrames) {
    steps(2);
    const cpVect tapped = cpv(60, 170);
    RefPtr<Finger> f = down(tapped.x, tapped.y);
    controls->onInputEnded(f.get());
    ASSERT_FALSE(zent->ropeTentacles().empty());
    EXPECT_FALSE(aim->prevRopeFailed());
    EXPECT_FLOAT_EQ(aim->flashTimer(), AutoAimVisualizer::kFlashTime);
    EXPECT_FLOAT_EQ(aim->currentColor().r, 1);
    EXPECT_FLOAT_EQ(aim->currentColor().a, 1);
    EXPECT_TRUE(cpveql(aim->currentTarget(), tapped));
    EXPECT_GE(aim->currentSectorAngle(), AutoAimVisualizer::kMinSectorAngle);
    EXPECT_LE(aim->currentSectorAngle(), 0.7853982f);

    // The lit arc: n degrees either side of the fan's direction 0, n from the sector angle.
    EXPECT_GT(drawFrame(), 0u);
    const int n = int(aim->currentSectorAngle() / float(2 * kPi) * 359);
    const float first = rim(180);
    EXPECT_NEAR(first, (0.18f - 1 / 60.0f) / 0.18f, 1e-4);
    EXPECT_FLOAT_EQ(rim(180 - n), first);
    EXPECT_FLOAT_EQ(rim(180 + n), first);
    EXPECT_FLOAT_EQ(rim(179 - n), 0);
    EXPECT_FLOAT_EQ(rim(181 + n), 0);
    // The fan keeps pointing at the tapped point while the creature moves.
    const cpVect z = zent->pos();
    EXPECT_NEAR(aim->currentDir(), std::atan2(tapped.y - z.y, tapped.x - z.x), 1e-5);

    // Linear fade: ten drawn frames in all, then nothing is drawn.
    for (int frame = 2; frame <= 10; ++frame) {
        EXPECT_EQ(drawFrame(), 1u) << frame;
        EXPECT_NEAR(rim(180), (0.18f - frame / 60.0f) / 0.18f, 1e-4) << frame;
    }
    EXPECT_EQ(drawFrame(), 0u);
    EXPECT_LE(aim->flashTimer(), 0);
}

TEST_F(AutoAimTest, AMissedThrowFlashesBlackAndStaysWhereTheTapWas) {
    cpBodySetPosition(zent->body(), cpv(0, 900));
    steps(2);
    const cpVect z = zent->pos();
    RefPtr<Finger> f = down(-300, 1100);
    controls->onInputEnded(f.get());
    ASSERT_TRUE(zent->ropeTentacles().empty());
    EXPECT_TRUE(aim->prevRopeFailed());
    EXPECT_FLOAT_EQ(aim->currentColor().r, 0);
    EXPECT_FLOAT_EQ(aim->currentColor().a, 1);
    EXPECT_FLOAT_EQ(aim->currentSectorAngle(), 0.7853982f);
    const float dir = float(std::atan2(1100 - z.y, -300 - z.x));
    EXPECT_NEAR(aim->currentDir(), dir, 1e-5);
    // The creature falls on; the fan still points as the tap was made.
    steps(3);
    EXPECT_NEAR(aim->currentDir(), dir, 1e-5);
    const int n = int(0.7853982f / float(2 * kPi) * 359);
    EXPECT_EQ(n, 44);
    EXPECT_GT(rim(180 - 44), 0);
    EXPECT_FLOAT_EQ(rim(180 - 45), 0);
}

TEST_F(AutoAimTest, AHeldFingerShowsTheLineAndSectorAndDimsTheFlash) {
    settle();
    RefPtr<Finger> f = down(300, 10);
    steps(20);
    ASSERT_TRUE(aim->isPressing());
    EXPECT_EQ(aim->pressMode(), AutoAimVisualizer::kPressWalk);
    const cpVect z = zent->pos();
    SimpleRenderData* line = aim->pressLine();
    EXPECT_NEAR(line->verts()[0].x, z.x, 1e-3) << "from the creature";
    EXPECT_NEAR(line->verts()[0].y, z.y, 1e-3);
    EXPECT_FLOAT_EQ(line->verts()[1].x, 300) << "to the finger";
    EXPECT_FLOAT_EQ(line->verts()[1].y, 10);
    // A finger to the right of an upward normal lights the right-hand sector: -70..+70 degrees about it.
    const cpVect n = zent->meanSurfaceNormal();
    ASSERT_EQ(AutoAimVisualizer::walkSectorFrom(ChipmunkHelper::angleFrom(n, cpvsub(cpv(300, 10), z))), 3);
    const float f0 = float(cpvtoangle(n));
    const ccVertex2F v1 = aim->walkHighlight()->verts()[1];
    EXPECT_NEAR(std::atan2(v1.y, v1.x), f0 - float(kPi / 2) - 1.2217305f, 1e-4);
    EXPECT_NEAR(std::hypot(v1.x, v1.y), 200, 1e-3);
    EXPECT_EQ(drawFrame(), 2u) << "the line and the sector";

    // A rope flash while the finger is held shows at 60 %.
    aim->onRopeSucceededTowards(cpv(z.x + 100, z.y + 100), cpv(z.x + 100, z.y + 100));
    drawFrame();
    EXPECT_NEAR(rim(180), 0.6f * (0.18f - 1 / 60.0f) / 0.18f, 1e-4);

    controls->onInputEnded(f.get());
    EXPECT_FALSE(aim->isPressing()) << "the hold's end ends the press display";
    EXPECT_EQ(drawFrame(), 1u) << "only the flash";
}

TEST_F(AutoAimTest, AFingerAboveTheCreatureBrakes) {
    settle();
    RefPtr<Finger> f = down(zent->pos().x, 120);
    steps(20);
    ASSERT_TRUE(aim->isPressing());
    EXPECT_EQ(aim->pressMode(), AutoAimVisualizer::kPressBrake);
    // The sector straight along the normal, +-20 degrees.
    const float f0 = float(cpvtoangle(zent->meanSurfaceNormal()));
    const ccVertex2F v1 = aim->walkHighlight()->verts()[1];
    EXPECT_NEAR(std::atan2(v1.y, v1.x), f0 - 0.34906584f, 1e-4);
    controls->onInputEnded(f.get());
}

TEST_F(AutoAimTest, ARopePullHoldDrawsNothingAndEndsWithTheRope) {
    steps(2);
    RefPtr<Finger> f = down(0, 170);
    steps(20);
    ASSERT_FALSE(zent->ropeTentacles().empty());
    ASSERT_TRUE(aim->isPressing());
    EXPECT_EQ(aim->pressMode(), AutoAimVisualizer::kPressPull);
    const cpVect grab = zent->ropeTentacles().front()->grabPosition();
    EXPECT_NEAR(aim->pressLine()->verts()[0].x, grab.x, 1e-3) << "the line starts where the rope holds";
    EXPECT_NEAR(aim->pressLine()->verts()[0].y, grab.y, 1e-3);
    EXPECT_EQ(drawFrame(), 0u) << "no line or sector while pulling, and the flash is over";
    zent->releaseNinjaRopes();
    drawFrame();
    EXPECT_FALSE(aim->isPressing()) << "the rope is gone: pressing ends";
    controls->onInputEnded(f.get());
}

TEST_F(AutoAimTest, TheReachIndicatorFollowsTheCreatureInEveryLevel) {
    for (const char* level : {"j_tutorial_01", "level02"}) {
        SCOPED_TRACE(level);
        TearDown();
        SetUp();
        aim = AutoAimVisualizer::init(level);
        CCSprite* reach = zent->reachSprite();
        ASSERT_TRUE(reach);
        steps(2);
        EXPECT_EQ(int(reach->opacity()), 76) << "in the air";
        settle();
        EXPECT_EQ(int(reach->opacity()), 25) << "holding on";
        zent->commitSuicide();
        drawFrame();
        EXPECT_EQ(int(reach->opacity()), 0) << "dying";
    }
    // Outside the tutorial levels nothing is drawn, though reports still arrive.
    aim->onRopeFailedTowards(cpv(0, 500));
    EXPECT_EQ(drawFrame(), 0u);
}

TEST_F(AutoAimTest, Picture) {
    settle();
    const cpVect z = zent->pos();
    std::vector<RefPtr<AutoAimVisualizer>> shown;
    for (int i = 0; i < 4; ++i) shown.push_back(AutoAimVisualizer::init("j_tutorial_08"));
    // A rope that caught 25 degrees off the tap; a missed throw up and to the left; a walk to the
    // right; a brake with the finger above.
    shown[0]->onRopeSucceededTowards(cpvadd(z, cpv(80, 150)), cpvadd(z, cpvrotate(cpv(80, 150), cpvforangle(-0.44))));
    shown[1]->onRopeFailedTowards(cpvadd(z, cpv(-100, 150)));
    shown[2]->onWalkTouchAt(cpvadd(z, cpv(170, -20)), false);
    shown[3]->onWalkTouchAt(cpvadd(z, cpv(0, 160)), true);
    const CCPoint places[] = {CCPoint(260, 500), CCPoint(760, 500), CCPoint(260, 160), CCPoint(760, 160)};
    RefPtr<CCLayerColor> root = CCLayerColor::layerWithColor(ccColor4B{48, 86, 104, 255});
    for (int i = 0; i < 4; ++i) root->addChild(AimHost::at(shown[size_t(i)].get(), places[i], z).get());
    std::vector<uint8_t> px = testsupport::drawOnBlack(view_, root.get(), kW, kH);
    // The window shows colours only: the alpha left by blending is not part of the picture.
    for (size_t i = 3; i < px.size(); i += 4) px[i] = 255;
    testsupport::expectGolden(std::filesystem::path(ZENT_SOURCE_DIR) / "tests/input/golden/auto_aim.png", kW, kH, px,
                              8);
}
