// Sprites that follow a construct's body: offset and initial rotation, parallax, fades, and the
// simple construct ticking its sprite.
#include <cmath>

#include "RenderTestSupport.h"
#include "core/EventSystem.h"
#include "scene/PanCamera.h"
#include "framework/CCSpriteFrameCache.h"
#include "core/GameRunner.h"
#include "physics/SimpleConstruct.h"
#include "render/AnimatedSprite.h"
#include "render/BodyFollowingSprite.h"
#include "render/CCSpriteBatchNodeMultiTC.h"
#include "render/CustomShaders.h"

using namespace rendertest;

namespace {

class ShiftedCamera : public PanCamera {
public:
    CCPoint offset;
    CCPoint cameraOffset() override { return offset; }
    CCPoint cameraStartPos() override { return CCPointZero; }
};

std::string fixture(const std::string& name) { return std::string(ZENT_SOURCE_DIR) + "/tests/framework/fixtures/" + name; }

// A construct whose body stands at `pos`, turned by `degrees`.
RefPtr<SimpleConstruct> constructAt(cpVect pos, double degrees, CCNode* sprite = nullptr) {
    cpBody* body = cpBodyNew(1, 1);
    cpBodySetPosition(body, pos);
    cpBodySetAngle(body, degrees * M_PI / 180);
    return makeRef<SimpleConstruct>(5, body, std::vector<cpShape*>{}, sprite);
}

}  // namespace

class BodyFollowingSpriteTest : public GLRenderTest {
protected:
    void SetUp() override {
        GLRenderTest::SetUp();
        CustomShaders::loadCustomShaders();
        CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile(fixture("test_sheet.plist"));
        EventSystem::initializeEventSystem();
    }
    void TearDown() override {
        PanCamera::setInstance(nullptr);
        EventSystem::teardown();
        CCSpriteFrameCache::sharedSpriteFrameCache()->removeSpriteFrames();
        CCTextureCache::sharedTextureCache()->removeAllTextures();
        GLRenderTest::TearDown();
    }
    CCSpriteFrame* frame(const char* name) {
        return CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(name);
    }
};

TEST_F(BodyFollowingSpriteTest, OffsetTurnsWithTheBodyAndInitialRotationAddsToIt) {
    auto construct = constructAt(cpv(100, 100), 90);
    auto s = BodyFollowingPatchSprite::spriteWithSpriteFrame(frame("red.png"));
    ASSERT_TRUE(s);
    s->setOffset(cpv(10, 0));
    s->setInitialRot(cpv(1, 0));
    s->tick(0, construct.get());
    EXPECT_NEAR(s->position().x, 100, 1e-9);
    EXPECT_NEAR(s->position().y, 110, 1e-9);
    EXPECT_NEAR(s->rotation(), -90, 1e-4);

    // An initial rotation of 90 degrees on a body turned by 90 gives 180.
    s->setInitialRot(cpv(0, 1));
    s->tick(0, construct.get());
    EXPECT_NEAR(std::fabs(s->rotation()), 180, 1e-4);
}

TEST_F(BodyFollowingSpriteTest, ParallaxByDepthForThePlainSpriteOnly) {
    ShiftedCamera camera;
    camera.offset = CCPoint(100, 0);
    PanCamera::setInstance(&camera);
    auto construct = constructAt(cpv(50, 50), 0);
    auto parent = CCNode::node();

    struct Case {
        int z;
        double shiftX;
    } cases[] = {{500, 0}, {2000, 2}, {-500, -5}, {-100, 0}};
    for (const Case& c : cases) {
        auto s = BodyFollowingSprite::spriteWithFile("red.png");
        ASSERT_TRUE(s);
        s->setZ(c.z);
        parent->addChild(s.get(), c.z);
        s->tick(0, construct.get());
        EXPECT_NEAR(s->position().x, 50 + c.shiftX, 1e-9) << "z " << c.z;
        EXPECT_NEAR(s->position().y, 50, 1e-9) << "z " << c.z;
    }
    EXPECT_NEAR(BodyFollowingSprite::calcSpeedForZ(2000).x, 0.02, 1e-12);
    EXPECT_NEAR(BodyFollowingSprite::calcSpeedForZ(-500).y, -0.05, 1e-12);

    // Neither the patch sprite nor the multi-texture-coordinate sprite shifts.
    auto patch = BodyFollowingPatchSprite::spriteWithSpriteFrame(frame("red.png"));
    auto wide = BodyFollowingBatchSpriteMultiTC::spriteWithSpriteFrame(frame("red.png"));
    ASSERT_TRUE(wide);
    patch->setZ(2000);
    wide->setZ(2000);
    parent->addChild(patch.get(), 2000);
    parent->addChild(wide.get(), 2000);
    patch->tick(0, construct.get());
    wide->tick(0, construct.get());
    EXPECT_NEAR(patch->position().x, 50, 1e-9);
    EXPECT_NEAR(wide->position().x, 50, 1e-9);
}

TEST_F(BodyFollowingSpriteTest, FadesRunHalfASecondOfWorldTime) {
    auto construct = constructAt(cpv(0, 0), 0);
    auto s = BodyFollowingSprite::spriteWithFile("red.png");
    s->setOpacity(200);
    s->fadeInAt("LIGHTS_ON");
    s->fadeOutAt("LIGHTS_OFF");
    EXPECT_EQ(s->opacity(), 0);
    s->tick(0.25f, construct.get());
    EXPECT_EQ(s->opacity(), 0);  // nothing before the event

    EventSystem::fire("LIGHTS_ON");
    s->tick(0.25f, construct.get());
    EXPECT_EQ(s->opacity(), 100);
    EventSystem::fire("LIGHTS_ON");  // during its own fade: ignored
    EXPECT_NEAR(s->fadeInTimer(), 0.25f, 1e-6);
    s->tick(0.125f, construct.get());
    EXPECT_EQ(s->opacity(), 150);

    // A fade-out cuts the fade-in short and goes down from the opacity reached.
    EventSystem::fire("LIGHTS_OFF");
    EXPECT_EQ(s->fadeInTimer(), 0);
    s->tick(0.25f, construct.get());
    EXPECT_EQ(s->opacity(), 127);
    s->tick(0.3f, construct.get());
    EXPECT_EQ(s->opacity(), 0);
    EXPECT_EQ(s->fadeTimer(), 0);

    // Fading in again ends at the opacity the sprite had when the fade-in was asked for.
    EventSystem::fire("LIGHTS_ON");
    for (int i = 0; i < 30; ++i) s->tick(1 / 60.0f, construct.get());
    EXPECT_EQ(s->opacity(), 200);
}

TEST_F(BodyFollowingSpriteTest, SimpleConstructTicksItsSpriteWithOffsetAndInitialRotation) {
    auto s = BodyFollowingPatchSprite::spriteWithSpriteFrame(frame("arrow.png"));
    s->setOffset(cpv(0, 20));
    s->setInitialRot(cpv(0, -1));
    auto construct = constructAt(cpv(30, 40), 0, s.get());
    // Placed at creation already.
    EXPECT_NEAR(s->position().x, 30, 1e-9);
    EXPECT_NEAR(s->position().y, 60, 1e-9);
    EXPECT_NEAR(s->rotation(), 90, 1e-4);

    cpBodySetPosition(construct->body(), cpv(60, 40));
    cpBodySetAngle(construct->body(), M_PI / 2);
    construct->onTick(1 / 60.0f, false);  // not moved, not always active: stays
    EXPECT_NEAR(s->position().x, 30, 1e-9);
    construct->onTick(1 / 60.0f, true);
    EXPECT_NEAR(s->position().x, 40, 1e-9);
    EXPECT_NEAR(s->position().y, 40, 1e-9);
    EXPECT_NEAR(s->rotation(), 0, 1e-4);

    // A plain sprite is put on the body.
    auto plain = CCSprite::spriteWithSpriteFrameName("red.png");
    auto other = constructAt(cpv(5, 6), 30, plain.get());
    EXPECT_NEAR(plain->position().x, 5, 1e-9);
    EXPECT_NEAR(plain->rotation(), -30, 1e-4);
}

// Three sprites on one body (plain, patch, and one in a two-texture-coordinate batch), each with
// its own offset and initial rotation, drawn at two poses of the body as it moves and turns.
TEST_F(BodyFollowingSpriteTest, GoldenMovingTurningBody) {
    auto construct = constructAt(cpv(30, 30), 0);
    auto plain = BodyFollowingSprite::spriteWithFile("arrow.png");
    auto patch = BodyFollowingPatchSprite::spriteWithSpriteFrame(frame("arrow_rot.png"));
    auto wide = BodyFollowingBatchSpriteMultiTC::spriteWithSpriteFrame(frame("arrow.png"));
    ASSERT_TRUE(plain && patch && wide);
    plain->setOffset(cpv(-14, 0));
    plain->setInitialRot(cpv(0, 1));
    patch->setOffset(cpv(0, 0));
    wide->setOffset(cpv(14, 4));
    wide->setInitialRot(cpv(std::cos(M_PI / 4), std::sin(M_PI / 4)));
    auto batch = CCSpriteBatchNodeMultiTC::batchNodeWithTexture(wide->texture(), 4);
    batch->addChild(wide.get());

    const struct {
        cpVect pos;
        double degrees;
    } poses[] = {{cpv(28, 32), 0}, {cpv(66, 30), 60}};
    for (const auto& p : poses) {
        cpBodySetPosition(construct->body(), p.pos);
        cpBodySetAngle(construct->body(), p.degrees * M_PI / 180);
        for (BodyFollowingSpriteProtocol* s : {static_cast<BodyFollowingSpriteProtocol*>(plain.get()),
                                               static_cast<BodyFollowingSpriteProtocol*>(patch.get()),
                                               static_cast<BodyFollowingSpriteProtocol*>(wide.get())})
            s->tick(1 / 60.0f, construct.get());
        plain->visit();
        patch->visit();
        batch->visit();
    }
    expectGolden("body_following_moving_turning", flipRows(readRect(0, 0, kWidth, kHeight), kWidth, kHeight), kWidth,
                 kHeight);
}

// The box the camera test measures is the content size at the origin (neither position nor
// rotation enter it), or, for the cascading sprite, that size from its parent's position.
TEST_F(BodyFollowingSpriteTest, InScreenAsksTheCameraAndIsFalseWithoutOne) {
    auto s = BodyFollowingSprite::spriteWithFile("red.png");
    auto wide = BodyFollowingBatchSpriteMultiTC::spriteWithSpriteFrame(frame("red.png"));
    auto cascade = CascadingSprite::spriteWithFile(fixture("particle_dot.png"), 7);
    ASSERT_TRUE(s && wide && cascade);
    EXPECT_EQ(cascade->cascadeBuffer(), 7u);
    EXPECT_FALSE(s->inScreen());
    EXPECT_FALSE(wide->inScreen());
    EXPECT_FALSE(cascade->inScreen());

    auto camera = PanCamera::initWithWorldBoundary(CCRect(0, 0, 100000, 100000));
    camera->setLimitToWorldBoundary(false);
    auto world = makeRef<GameRunner>();
    auto parent = CCNode::node();
    parent->addChild(cascade.get());
    parent->setPositionInPixels(CCPoint(10, 10));
    s->setPositionInPixels(CCPoint(50000, 50000));  // the position does not count

    camera->forceCameraPos(CCPoint(20, 20));
    EXPECT_TRUE(s->inScreen());
    EXPECT_TRUE(wide->inScreen());
    EXPECT_TRUE(cascade->inScreen());

    camera->forceCameraPos(CCPoint(20000, 20000));
    EXPECT_FALSE(s->inScreen());
    EXPECT_FALSE(wide->inScreen());
    EXPECT_FALSE(cascade->inScreen());
    world = nullptr;
}
