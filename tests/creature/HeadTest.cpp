// The creature's alternative face pieces: the head construct, the sprite-animated eyes and the
// drifting pupil.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cmath>
#include <filesystem>
#include <optional>

#include "CreatureTestSupport.h"
#include "core/EventSystem.h"
#include "core/GameRunner.h"
#include "core/RandomHelper.h"
#include "core/SimulationTimer.h"
#include "creature/Pupil.h"
#include "creature/Zent2.h"
#include "creature/ZentEyes.h"
#include "creature/ZentHead.h"
#include "framework/CCLayer.h"
#include "framework/CCShaderCache.h"
#include "framework/CCSpriteFrameCache.h"
#include "framework/CCTextureCache.h"
#include "framework/ccGLStateCache.h"
#include "physics/CollisionHandler.h"
#include "physics/PhysicsShape.h"
#include "platform/Files.h"
#include "platform/GLView.h"
#include "support/ContentBundle.h"
#include "support/FreshGLView.h"
#include "support/HeadlessGL.h"

// Checks the head's physics: one circle of radius 12 and mass 100 on a body at the given location,
// moment from cpMomentForCircle(100, 0, 12), collision type 703, group 702 and category 32, with
// both body and shape reporting the head as owner.
TEST(ZentHead, OneHeavyCircleOfTheCreaturesBodyType) {
    // Level systems start before the inner scope and the event system is torn down after it, so
    // the head and world drop their references before teardown.
    creaturetest::startLevelSystems();
    {
        RefPtr<GameRunner> world = makeRef<GameRunner>();
        RefPtr<ZentHead> head = ZentHead::initWithLocation(cpv(10, 20));
        ASSERT_TRUE(head);
        cpBody* body = head->body();
        ASSERT_TRUE(body);
        EXPECT_EQ(cpBodyGetPosition(body), cpv(10, 20));
        EXPECT_DOUBLE_EQ(cpBodyGetMass(body), 100);
        EXPECT_DOUBLE_EQ(cpBodyGetMoment(body), cpMomentForCircle(100, 0, 12, cpvzero));
        EXPECT_EQ(bodyOwner(body), head.get());
        ASSERT_EQ(head->shapes().size(), 1u);
        cpShape* shape = head->shapes()[0];
        EXPECT_DOUBLE_EQ(cpCircleShapeGetRadius(shape), 12);
        EXPECT_EQ(cpCircleShapeGetOffset(shape), cpvzero);
        EXPECT_EQ(cpShapeGetCollisionType(shape), 703u);
        EXPECT_EQ(cpShapeGetFilter(shape).group, cpGroup(702));
        EXPECT_EQ(cpShapeGetFilter(shape).categories, 32u);
        EXPECT_EQ(shapeOwner(shape), head.get());
        EXPECT_EQ(head->collisionType(), 703u);
        // In the world it stays where it was put: its step does nothing.
        world->spawnPhysConstruct(head.get());
        head->tick(GameRunner::timeStep(), world.get(), true);
        EXPECT_EQ(cpBodyGetPosition(body), cpv(10, 20));
        world->removeConstructFromSpace(head.get());
    }
    EventSystem::teardown();
}

namespace {

// Fixture giving each test a 64 by 64 headless GL view, the eye and part sprite sheets, and a
// world with a layer renderer as delegate holding a creature spawned at (100, 50); tests skip when
// content is absent.
class FacePiecesTest : public ::testing::Test {
protected:
    // The renderer delegate is set before the creature and any face piece is made, and the tests
    // expect their sprites parented to the renderer's layer.
    void SetUp() override {
        ZENT_SKIP_WITHOUT_CONTENT();
        view_ = testsupport::freshHeadlessView(64, 64);
        ASSERT_TRUE(view_) << "no headless GL context";
        bundle_.emplace(std::initializer_list<const char*>{"eye_animations.plist", "zent_parts.plist"});
        creaturetest::startLevelSystems();
        world_ = makeRef<GameRunner>();
        world_->setRendererDelegate(&renderer_);
        zent_ = Zent2::initAt(cpv(100, 50));
        world_->spawnPhysConstruct(zent_.get());
    }
    void TearDown() override {
        // Covers SetUp stopping early on the content or GL check, which leaves world or creature
        // unset.
        if (world_ && zent_) {
            zent_->onRemoveInWorld(world_.get());
            world_->removeConstructFromSpace(zent_.get());
        }
        zent_.reset();
        if (world_) world_->setRendererDelegate(nullptr);
        world_.reset();
        EventSystem::teardown();
        renderer_.layer_->removeAllChildrenWithCleanup(true);
        CCSpriteFrameCache::sharedSpriteFrameCache()->removeSpriteFrames();
        CCTextureCache::sharedTextureCache()->removeAllTextures();
        bundle_.reset();
    }

    creaturetest::LayerRenderer renderer_;
    GLView* view_ = nullptr;
    std::optional<testsupport::ContentBundle> bundle_;
    RefPtr<GameRunner> world_;
    RefPtr<Zent2> zent_;
};

}  // namespace

// New eyes hold four close animations and one die animation; the first shown blink sits on the
// renderer's layer and plays to its end and back without repeating.
TEST_F(FacePiecesTest, EyesBlinkUntilTheCreatureDiesThenShowDeathOnce) {
    RefPtr<ZentEyes> eyes = ZentEyes::initWithZent(zent_.get());
    ASSERT_EQ(eyes->closeAnimations().size(), 4u);
    ASSERT_TRUE(eyes->dieAnimation());
    AnimatedSprite* first = eyes->currentAnimation();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->parent(), renderer_.layer());
    EXPECT_TRUE(first->comeBackFromEnd());
    EXPECT_FALSE(first->isRepeating());

    // A blink runs to its end and back, and another takes its place.
    const float dt = GameRunner::timeStep();
    // Counts changes of the shown animation over 200 steps; every animation shown must be on the
    // renderer's layer, and at least two swaps are required.
    int swaps = 0;
    AnimatedSprite* shown = first;
    for (int i = 0; i < 200; ++i) {
        eyes->tick(dt);
        if (eyes->currentAnimation() != shown) ++swaps, shown = eyes->currentAnimation();
        EXPECT_EQ(shown->parent(), renderer_.layer());
    }
    EXPECT_GE(swaps, 2);
    // It rides the tentacle holder.
    ASSERT_TRUE(zent_->tentacleHolder());
    const cpVect holder = cpBodyGetPosition(zent_->tentacleHolder());
    // The shown sprite's x must match the tentacle holder body's x within 1e-6.
    EXPECT_NEAR(eyes->currentAnimation()->positionInPixels().x, holder.x, 1e-6);

    // After setCurrentState(2), a single tick starts the die animation and detaches the last blink
    // from its parent; the die animation then stays for 100 more ticks.
    zent_->setCurrentState(2);
    eyes->tick(dt);
    EXPECT_TRUE(eyes->deadStarted());
    EXPECT_EQ(eyes->currentAnimation(), eyes->dieAnimation());
    EXPECT_EQ(shown->parent(), nullptr);
    for (int i = 0; i < 100; ++i) eyes->tick(dt);
    EXPECT_EQ(eyes->currentAnimation(), eyes->dieAnimation());

    // Eyes made for a creature that is already dead show death at their first step.
    RefPtr<ZentEyes> late = ZentEyes::initWithZent(zent_.get());
    late->tick(dt);
    EXPECT_EQ(late->currentAnimation(), late->dieAnimation());
    // Releasing the second eyes must leave the first eyes' die animation on the layer.
    late.reset();
    EXPECT_EQ(eyes->dieAnimation()->parent(), renderer_.layer());
}

TEST_F(FacePiecesTest, PupilDriftsTowardsTheStareAtItsSpeed) {
    // The sprite starts at the creature position plus the given offset, (100, 50) + (0, 6) = (100,
    // 56); speed is 2, and a stare of (0, 1) later lands the offset on (0, 4), matching the 4
    // passed here.
    RefPtr<Pupil> pupil = Pupil::pupilWithFile("pupilli_13.png", cpv(0, 6), 4, zent_.get());
    ASSERT_TRUE(pupil);
    EXPECT_EQ(pupil->speed(), 2);
    EXPECT_EQ(pupil->positionInPixels(), CCPoint(100, 56));
    const float dt = GameRunner::timeStep();
    const double step = 2 * dt;  // about 0.028
    // One tick towards (1, 0) moves the offset by speed times dt along x, and the sprite moves by
    // the same amount.
    pupil->tick(dt, zent_.get(), cpv(1, 0));
    EXPECT_NEAR(pupil->pupilOffset().x, step, 1e-6);
    EXPECT_NEAR(pupil->positionInPixels().x, 100 + step, 1e-6);
    // Within one step of the target it lands exactly on it.
    pupil->setPupilOffset(cpv(0, 3.99));
    pupil->tick(dt, zent_.get(), cpv(0, 1));
    EXPECT_EQ(pupil->pupilOffset(), cpv(0, 4));
    EXPECT_EQ(pupil->positionInPixels(), CCPoint(100, 60));
    // A missing image file gives a null pupil.
    EXPECT_FALSE(Pupil::pupilWithFile("no_such_pupil.png", cpvzero, 4, zent_.get()));
}
