// The creature's eye: blinking, lids, fear, following a target, bunny closeness, glow and death, driven
// step by step with the creature state given as values (as a replay drives it) and by level events;
// and pictures of the eye idle, afraid and blinking against committed images
// (tests/creature/golden/; ZENT_UPDATE_GOLDEN=1 rewrites them).
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "CreatureTestSupport.h"
#include "core/EventSystem.h"
#include "core/GameRunner.h"
#include "core/RandomHelper.h"
#include "core/SimulationTimer.h"
#include "creature/ZentSingleEye.h"
#include "effects/PopeyeParticleSystem.h"
#include "framework/CCLayer.h"
#include "framework/CCShaderCache.h"
#include "framework/CCSpriteFrameCache.h"
#include "framework/CCTextureCache.h"
#include "framework/ccGLStateCache.h"
#include "physics/PhysConstructBase.h"
#include "physics/PhysicsBody.h"
#include "platform/Files.h"
#include "platform/GLView.h"
#include "support/ContentBundle.h"
#include "support/FreshGLView.h"
#include "support/GoldenImage.h"
#include "support/HeadlessGL.h"

namespace {

// What the creature tells the eye in one step.
struct Zent {
    // The defaults describe a creature on the ground at (48, 48) with no speed and every flag off.
    // It is not flagged still, so a step with the defaults does not idle, and the bunny tests
    // place their bunnies relative to this point.
    cpVect pos = cpv(48, 48);
    cpVect v = cpvzero;
    cpVect relV = cpvzero;
    bool onGround = true;
    bool rope = false;
    bool ragdoll = false;
    bool still = false;
    bool deadly = false;
    bool shortening = false;
    // A deadly flight counts as about to end only when this is short: 0.1 raises fear in the fear
    // test, while 0.3 lets fear fall.
    float trajTime = 1;
    bool blink = false;
};

using RendererLayer = creaturetest::LayerRenderer;

// Each test starts the level systems and a fresh GameRunner. make() builds an eye that the event
// system can reach, because the tests fire events by name and then read the eye's state at once.
class EyeTest : public ::testing::Test {
protected:
    void SetUp() override {
        creaturetest::startLevelSystems();
        world = makeRef<GameRunner>();
    }
    // Torn down in the reverse of set-up: the eye, then the world, then the event system.
    void TearDown() override {
        eye.reset();
        world.reset();
        EventSystem::teardown();
    }
    // Called several times in one test, each time replacing the eye with a new one in its initial
    // state.
    void make() {
        eye = ZentSingleEye::init();
        // No idle blink unless a test asks for one.
        eye->setTimeToNextBlink(1000);
    }
    // Feeds the same creature state to every step. With no argument the defaults above are used,
    // so the creature is moving-flagless but not still.
    void steps(int n, const Zent& z = {}) {
        for (int i = 0; i < n; ++i)
            eye->tick(dt, z.pos, z.v, z.relV, z.onGround, z.rope, z.ragdoll, z.still, z.deadly, z.shortening,
                      z.trajTime, z.blink);
    }
    // Makes a body of mass 1 at the given point and spawns it under a name. Target events find it
    // by that name, and the type decides whether the eye counts it as a goal bunny (900 is used
    // for plain targets).
    RefPtr<PhysConstructBase> construct(const std::string& name, cpVect at, uint64_t type) {
        auto c = makeRef<PhysConstructBase>(type);
        cpBody* body = PhysicsBody::newBody(1, 1);
        cpBodySetPosition(body, at);
        c->setBody(body);
        c->setUniqueName(name);
        world->spawnPhysConstruct(c.get());
        return c;
    }

    // The game's fixed step, which every step count and timer expectation in these tests is built
    // on.
    const float dt = GameRunner::timeStep();
    RefPtr<GameRunner> world;
    RefPtr<ZentSingleEye> eye;
};

}  // namespace

// The blink turns from closing to opening on the 12th step, at a closedness of 1.2. It turns back
// to open on the 12th opening step.
TEST_F(EyeTest, ABlinkClosesForTwelveStepsAndOpensForTwelve) {
    make();
    EXPECT_EQ(eye->blinkState(), ZentSingleEye::kBlinkOpen);
    // The event acts at once, with no step needed.
    EventSystem::fire("ZENT_BLINK");
    EXPECT_EQ(eye->blinkState(), ZentSingleEye::kBlinkClosing);
    steps(11);
    EXPECT_EQ(eye->blinkState(), ZentSingleEye::kBlinkClosing);
    steps(1);
    EXPECT_EQ(eye->blinkState(), ZentSingleEye::kBlinkOpening);
    EXPECT_FLOAT_EQ(eye->blinkClosedness(), 1.2f);
    // Fully shut: both lids past the middle.
    EXPECT_FLOAT_EQ(eye->upperLidClosedness(), 1.2f);
    EXPECT_FLOAT_EQ(eye->lowerLidClosedness(), 1.2f);
    steps(11);
    EXPECT_EQ(eye->blinkState(), ZentSingleEye::kBlinkOpening);
    steps(1);
    EXPECT_EQ(eye->blinkState(), ZentSingleEye::kBlinkOpen);
    EXPECT_EQ(eye->blinkClosedness(), 0);
    // Opening draws the time to the next blink again, in [3, 5).
    EXPECT_GE(eye->timeToNextBlink(), 3);
    EXPECT_LT(eye->timeToNextBlink(), 5);

    // A jump or landing blinks too and says so to a recording (until the creature's step clears it).
    make();
    eye->onLanded();
    EXPECT_TRUE(eye->shouldBlink());
    EXPECT_EQ(eye->blinkState(), ZentSingleEye::kBlinkClosing);
    // A step with no creature clears the flag that a recording would have read.
    eye->tickWithZent(nullptr, dt);
    EXPECT_FALSE(eye->shouldBlink());
}

TEST_F(EyeTest, IdleBlinksComeOnTimeUnlessDisabled) {
    Zent standing;
    standing.still = true;
    make();
    // Idling starts after the first step's blink check; the countdown runs from the second step.
    eye->setTimeToNextBlink(3 * dt + dt / 2);
    steps(4, standing);
    EXPECT_EQ(eye->blinkState(), ZentSingleEye::kBlinkOpen);
    steps(1, standing);
    EXPECT_EQ(eye->blinkState(), ZentSingleEye::kBlinkClosing);

    // Moving, the countdown waits.
    make();
    // Half a step would run out on the first counted step if the creature were resting. The
    // relative speed of 100 keeps it from counting.
    eye->setTimeToNextBlink(dt / 2);
    steps(5, Zent{.relV = cpv(100, 0)});
    EXPECT_EQ(eye->blinkState(), ZentSingleEye::kBlinkOpen);

    make();
    EventSystem::fire("ZENT_DISABLE_AUTO_BLINK");
    eye->setTimeToNextBlink(dt / 2);
    steps(5, standing);
    EXPECT_EQ(eye->blinkState(), ZentSingleEye::kBlinkOpen);
    // With automatic blinks disabled, a blink asked for by event still happens.
    EventSystem::fire("ZENT_BLINK");
    steps(1, standing);
    EXPECT_EQ(eye->blinkState(), ZentSingleEye::kBlinkClosing);
}

TEST_F(EyeTest, LidsRestOpenWhenIdleHalfClosedWhenSlowAndSquintAtSpeed) {
    make();
    Zent standing;
    standing.still = true;
    steps(80, standing);  // over a second
    EXPECT_TRUE(eye->iddling());
    EXPECT_FLOAT_EQ(eye->upperLidClosedness(), 0.1f);
    EXPECT_FLOAT_EQ(eye->lowerLidClosedness(), 0.1f);

    make();
    // A relative speed of 100 is slow: the lids settle at 0.4 (upper) and 0.3 (lower).
    steps(100, Zent{.relV = cpv(100, 0)});
    EXPECT_FLOAT_EQ(eye->upperLidClosedness(), 0.4f);
    EXPECT_FLOAT_EQ(eye->lowerLidClosedness(), 0.3f);

    // Fast on the ground: 0.015 more per step, up to 0.8.
    steps(10, Zent{.relV = cpv(450, 0)});
    // Measured after 10 fast steps, while the closeness is still climbing, so the next step shows
    // the full 0.015.
    const float before = eye->currentCloseness();
    steps(1, Zent{.relV = cpv(450, 0)});
    EXPECT_NEAR(eye->currentCloseness() - before, 0.015f, 1e-6);
    // Sixty more steps are enough to reach the 0.8 cap, where it stays.
    steps(60, Zent{.relV = cpv(450, 0)});
    EXPECT_FLOAT_EQ(eye->currentCloseness(), 0.8f);
    EXPECT_FLOAT_EQ(eye->upperLidClosedness(), 0.8f);
    // Between 280 and 400 it holds.
    steps(5, Zent{.relV = cpv(300, 0)});
    EXPECT_FLOAT_EQ(eye->currentCloseness(), 0.8f);

    // Angry from events: closing even when resting.
    make();
    EventSystem::fire("ZENT_ANGRY");
    steps(60, standing);
    EXPECT_FLOAT_EQ(eye->currentCloseness(), 0.8f);
    EventSystem::fire("ZENT_NOT_ANGRY");
    // The closeness is reset by the event itself, before any step.
    EXPECT_EQ(eye->currentCloseness(), 0);
}

TEST_F(EyeTest, FearOpensTheEyeWideAndFades) {
    make();
    Zent flying;
    flying.onGround = false;
    EventSystem::fire("ZENT_FEAR");
    // One step in a flight that is not deadly: the event's 0.1 minus a safe flight's 0.08 leaves
    // 0.02.
    steps(1, flying);
    EXPECT_NEAR(eye->fearFactor(), 0.02f, 1e-6);  // +0.1 of the event, -0.08 of a safe flight
    // The event's rise is capped at 1 before a safe flight takes its 0.08 off: it settles at 0.92.
    steps(60, flying);
    EXPECT_NEAR(eye->fearFactor(), 0.92f, 1e-6);
    // Afraid and on a deadly flight: fully afraid, the eye wide open even through a blink.
    Zent deadly = flying;
    deadly.deadly = true;
    deadly.trajTime = 0.1f;
    steps(1, deadly);
    // One step of an afraid, deadly flight that is about to end sets the fear straight to 1.
    EXPECT_FLOAT_EQ(eye->fearFactor(), 1);
    // Six steps into a blink, both lids still read 0, because full fear holds the eye open.
    eye->blink();
    steps(6, deadly);
    EXPECT_EQ(eye->upperLidClosedness(), 0);
    EXPECT_EQ(eye->lowerLidClosedness(), 0);
    // The event zeroes both the fear and the lid closeness at once.
    EventSystem::fire("ZENT_NO_FEAR");
    EXPECT_EQ(eye->fearFactor(), 0);
    EXPECT_EQ(eye->currentCloseness(), 0);

    // A flight about to end in death: +0.1 per step in the air, none on the ground; ragdolls calm down.
    make();
    Zent doomed = flying;
    doomed.deadly = true;
    doomed.trajTime = 0.1f;
    // Four steps at +0.1 each give 0.4.
    steps(4, doomed);
    EXPECT_NEAR(eye->fearFactor(), 0.4f, 1e-6);
    // A trajectory time of 0.3 is no longer close to the end: the flight counts as safe and takes
    // 0.08 off (0.4 → 0.32).
    doomed.trajTime = 0.3f;
    steps(1, doomed);
    EXPECT_NEAR(eye->fearFactor(), 0.32f, 1e-6);
    // A ragdoll that is not on a deadly flight takes another 0.08 off (0.32 → 0.24).
    Zent fallen = flying;
    fallen.ragdoll = true;
    steps(1, fallen);
    EXPECT_NEAR(eye->fearFactor(), 0.24f, 1e-6);

    // Scripted lids are not opened by fear.
    EventSystem::fire("ZENT_SET_LID_SPEED", nullptr, "0.25");
    EventSystem::fire("ZENT_SET_LID_TARGET", nullptr, "0.5");
    EventSystem::fire("ZENT_NOT_ANGRY");  // lids' own closedness back to 0
    eye->setFearFactor(1);
    steps(1, flying);
    EXPECT_FLOAT_EQ(eye->upperLidClosedness(), 0.25f);
    steps(1, flying);
    EXPECT_FLOAT_EQ(eye->upperLidClosedness(), 0.5f);
    steps(2, flying);
    EXPECT_FLOAT_EQ(eye->upperLidClosedness(), 0.5f);
}

TEST_F(EyeTest, TargetsAreFollowedAndForgotten) {
    make();
    RefPtr<PhysConstructBase> lamp = construct("lamp", cpv(300, 48), 900);
    RefPtr<PhysConstructBase> door = construct("door", cpv(48, 300), 900);
    // A new target sets the follow timer to 0.8, and each step then takes dt off it.
    EventSystem::fire("ZENT_EYE_TARGET", nullptr, "lamp");
    EXPECT_EQ(eye->followedTarget(), lamp.get());
    EXPECT_FLOAT_EQ(eye->followTimer(), 0.8f);
    steps(10);
    EXPECT_NEAR(eye->followTimer(), 0.8f - 10 * dt, 1e-5);

    // A second target is switched to at once; the fast form always turns over its 0.3 s.
    EventSystem::fire("ZENT_EYE_TARGET", nullptr, "door");
    EXPECT_EQ(eye->followedTarget(), door.get());
    EXPECT_EQ(eye->followTimer(), 0);
    // The fast form sets both the timer and its maximum to 0.3.
    EventSystem::fire("ZENT_EYE_TARGET_FAST", nullptr, "lamp");
    EXPECT_EQ(eye->followedTarget(), lamp.get());
    EXPECT_FLOAT_EQ(eye->followTimer(), 0.3f);
    EXPECT_FLOAT_EQ(eye->maxFollowTime(), 0.3f);

    // A name the world lacks: look away over 0.8 s, then forget the target.
    EventSystem::fire("ZENT_EYE_TARGET", nullptr, "nowhere");
    EXPECT_EQ(eye->followTimer(), 0);
    EXPECT_FLOAT_EQ(eye->unfollowTimer(), 0.8f);
    // int(0.8/dt)+1 is the first step count whose total time passes 0.8 s, so one step fewer still
    // leaves the lamp followed.
    const int stepsToForget = int(0.8f / dt) + 1;
    steps(stepsToForget - 1);
    EXPECT_EQ(eye->followedTarget(), lamp.get());
    steps(1);
    EXPECT_EQ(eye->followedTarget(), nullptr);
}

// The farther bunny is 150 away and the nearer one is 100 below the eye. The nearer one gives the
// closeness of 0.5, and the pupil's vertical scale matches it.
TEST_F(EyeTest, TheNearestGoalBunnyNarrowsThePupil) {
    make();
    steps(1);
    EXPECT_EQ(eye->bunnyCloseness(), 0);
    RefPtr<PhysConstructBase> far = construct("far", cpv(48 + 150, 48), ZentSingleEye::kGoalBunnyType);
    RefPtr<PhysConstructBase> near = construct("near", cpv(48, 48 - 100), ZentSingleEye::kGoalBunnyType);
    steps(1);
    EXPECT_FLOAT_EQ(eye->bunnyCloseness(), 0.5f);
    EXPECT_FLOAT_EQ(eye->pupilYScale(), 0.5f);
    // Moving the creature far from both bunnies drops the closeness to 0 within one step.
    steps(1, Zent{.pos = cpv(1000, 1000)});
    EXPECT_EQ(eye->bunnyCloseness(), 0);
    // Eating, it is as if the bunny were in the eye.
    eye->onEatingStarted();
    steps(1, Zent{.pos = cpv(1000, 1000)});
    EXPECT_EQ(eye->bunnyCloseness(), 1);
    EXPECT_EQ(eye->eyeState(), ZentSingleEye::kStateEating);
}

TEST_F(EyeTest, PainHoldsTheBlinkOpenAndScalesThePupilToItsTarget) {
    make();
    // In pain mode a blink request leaves the eye open. The pupil scale moves toward 1.5 at a
    // speed of 6, which gives 1 + 6·dt from each call.
    eye->startPainMode();
    EventSystem::fire("ZENT_SET_PUPIL_TARGET_SCALE", nullptr, "1.5");
    EventSystem::fire("ZENT_SET_PUPIL_SCALE_SPEED", nullptr, "6");
    eye->blink();
    float scale = 1;
    for (int i = 0; i < 3; ++i) {
        const float next = eye->pupilScale(dt);
        EXPECT_EQ(eye->blinkState(), ZentSingleEye::kBlinkOpen);
        scale = next;
    }
    EXPECT_FLOAT_EQ(scale, 1 + 6 * dt);  // without a sprite the scale starts from 1 each time
    for (int i = 0; i < 20; ++i) {
        // Every pupil offset in pain mode stays shorter than 0.5.
        const cpVect o = eye->pupilOffset(dt);
        EXPECT_LT(cpvlength(o), 0.5);
    }
    eye->stopPainMode();
    EXPECT_FALSE(eye->painMode());
}

TEST_F(EyeTest, DeathHidesThePartsAndBurstsFromTheEye) {
    RendererLayer renderer;
    // The world must have a renderer layer, so that the burst emitter has a parent to join.
    world->setRendererDelegate(&renderer);
    make();
    // The step records the eye's last position (10, 20) and velocity (5, 0) in the air. Death
    // reads these values for the burst.
    steps(1, Zent{.pos = cpv(10, 20), .v = cpv(5, 0), .onGround = false});
    eye->onZentDied();
    EXPECT_EQ(eye->eyeState(), ZentSingleEye::kStateDead);
    EXPECT_EQ(eye->currentPupil(), nullptr);
    EXPECT_EQ(eye->currentEyeBackground(), nullptr);
    ASSERT_TRUE(eye->popEmitter());
    EXPECT_EQ(eye->popEmitter()->eyeCenter(), cpv(10, 20));
    EXPECT_EQ(eye->popEmitter()->eyeVelocity(), cpv(5, 0));
    EXPECT_EQ(eye->popEmitter()->popStartDir(), cpv(1, 0));
    EXPECT_TRUE(eye->popEmitter()->emittingEnabled());
    EXPECT_EQ(eye->popEmitter()->parent(), renderer.layer());
    // Cleared before the test ends, because the renderer is a local that dies while the world
    // lives on until TearDown.
    world->setRendererDelegate(nullptr);
}

TEST_F(EyeTest, EventNumbersThatDoNotParseReadAsZero) {
    make();
    for (const char* text : {"abc", "nan", "inf", ""}) {
        // Setting 0.3 before each bad text shows that the 0 comes from reading that text, not from
        // a value left over.
        EventSystem::fire("ZENT_SET_BLINK_SPEED", nullptr, "0.3");
        EventSystem::fire("ZENT_SET_BLINK_SPEED", nullptr, text);
        EXPECT_EQ(eye->blinkSpeed(), 0) << text;
    }
    // A number followed by other text reads as its leading number.
    EventSystem::fire("ZENT_SET_BLINK_SPEED", nullptr, "0.2 fast");
    EXPECT_FLOAT_EQ(eye->blinkSpeed(), 0.2f);
    EventSystem::fire("STOP_ZENT_DRAW");
    EXPECT_TRUE(eye->isHidden());
    EventSystem::fire("START_ZENT_DRAW");
    EXPECT_FALSE(eye->isHidden());
}

// ---------------------------------------------------------------- drawn

namespace {

// Pictures are drawn into a 96×96 headless view with the sprite content loaded.
class EyePictureTest : public EyeTest {
protected:
    static constexpr int kW = 96, kH = 96;

    // Skips when content is missing. The view and the content bundle are made before the base
    // set-up, and the world then renders into renderer_'s layer, where the eye's sprites are
    // added.
    void SetUp() override {
        ZENT_SKIP_WITHOUT_CONTENT();
        view_ = testsupport::freshHeadlessView(kW, kH);
        ASSERT_TRUE(view_) << "no headless GL context";
        bundle_.emplace(std::initializer_list<const char*>{"zent_parts.plist"});
        EyeTest::SetUp();
        world->setRendererDelegate(&renderer_);
    }
    void TearDown() override {
        // The world is missing when the set-up stopped early.
        if (world) world->setRendererDelegate(nullptr);
        EyeTest::TearDown();
        // The layer's sprites, the cached frames and textures, and the bundle are all released, so
        // that the next test loads everything afresh.
        renderer_.layer_->removeAllChildrenWithCleanup(true);
        CCSpriteFrameCache::sharedSpriteFrameCache()->removeSpriteFrames();
        CCTextureCache::sharedTextureCache()->removeAllTextures();
        bundle_.reset();
    }

    std::vector<uint8_t> draw() {
        testsupport::pixelSpaceState(kW, kH);
        ccGLBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glClearColor(0.2f, 0.3f, 0.25f, 1);
        // The stencil is cleared along with the colour, because the eye draws a stencil sprite.
        glClearStencil(0);
        glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        // Errors left by other tests' contexts are not this drawing's.
        while (glGetError() != GL_NO_ERROR) {
        }
        renderer_.layer_->visit();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        // Waits for the drawing to finish before the pixels are read back.
        glFinish();
        return view_->readPixels();
    }

    // Compares against tests/creature/golden/<name>.png with a tolerance of 2.
    void expectGolden(const std::string& name, const std::vector<uint8_t>& px) {
        testsupport::expectGolden(std::filesystem::path(ZENT_SOURCE_DIR) / "tests/creature/golden" / (name + ".png"), kW,
                                  kH, px, 2);
    }

    RendererLayer renderer_;
    GLView* view_ = nullptr;
    std::optional<testsupport::ContentBundle> bundle_;
};

}  // namespace

TEST_F(EyePictureTest, PartsJoinTheLayerOnTheFirstStep) {
    make();
    // The slit pupil is on the layer as soon as the eye is made. The other parts join only on the
    // first step.
    ASSERT_TRUE(eye->linePupil());
    EXPECT_EQ(eye->linePupil()->parent(), renderer_.layer());
    EXPECT_EQ(eye->currentPupil(), nullptr);
    steps(1);
    for (CCSprite* s : {eye->currentStencil(), eye->currentEyeBackground(), eye->currentPupil(),
                        eye->currentLowerLid(), eye->currentUpperLid()}) {
        ASSERT_TRUE(s);
        EXPECT_EQ(s->parent(), renderer_.layer());
    }
    // The stencil sits furthest back and the upper lid is drawn in front of it.
    EXPECT_EQ(eye->currentStencil()->zOrder(), -4);
    EXPECT_EQ(eye->currentUpperLid()->zOrder(), -1);
    // Hidden and shown again by events.
    EventSystem::fire("STOP_ZENT_DRAW");
    steps(1);
    EXPECT_FALSE(eye->currentPupil()->isVisible());
    // A hidden pupil stays hidden after drawing restarts, even though the eye's white shows again.
    EventSystem::fire("ZENT_HIDE_PUPIL");
    EventSystem::fire("START_ZENT_DRAW");
    steps(1);
    EXPECT_TRUE(eye->currentEyeBackground()->isVisible());
    EXPECT_FALSE(eye->currentPupil()->isVisible());
}

TEST_F(EyePictureTest, SlitPupilShowsNearAGoalBunny) {
    make();
    RefPtr<PhysConstructBase> near = construct("near", cpv(48 + 100, 48), ZentSingleEye::kGoalBunnyType);
    RefPtr<PhysConstructBase> far = construct("far", cpv(48, 48 + 180), ZentSingleEye::kGoalBunnyType);
    steps(1);
    // A goal bunny 100 away gives the slit pupil half opacity (127) and squashes the round pupil
    // to half its width.
    EXPECT_EQ(eye->linePupil()->opacity(), 127);
    EXPECT_FLOAT_EQ(float(eye->currentPupil()->scaleY()), float(eye->currentPupil()->scaleX()) * 0.5f);
}

TEST_F(EyePictureTest, FeastGlowRisesAndFallsOnShorten) {
    make();
    steps(1);
    eye->onFeastStarted();
    ASSERT_TRUE(eye->currentEffect());
    EXPECT_EQ(eye->currentEffect()->opacity(), 0);
    EXPECT_EQ(eye->eyeState(), ZentSingleEye::kStateFeast);
    // int(1.8/dt)+1 is the first step past 1.8 s of feast, the step on which the glow starts
    // rising.
    const int feastSteps = int(1.8f / dt) + 1;
    steps(feastSteps - 1);
    EXPECT_EQ(eye->eyeState(), ZentSingleEye::kStateFeast);
    steps(1);
    EXPECT_EQ(eye->eyeState(), ZentSingleEye::kStateGlowRising);
    steps(1);
    // After one rising step the glow is 7 and the pupil is 248, 255 minus the glow.
    EXPECT_EQ(eye->currentEffect()->opacity(), 7);
    EXPECT_EQ(eye->currentPupil()->opacity(), 248);
    // Too faint to end yet.
    eye->onShorten();
    EXPECT_EQ(eye->eyeState(), ZentSingleEye::kStateGlowRising);
    // Forty steps bring the glow to full (255) and hide the upper lid completely.
    steps(40);
    EXPECT_EQ(eye->currentEffect()->opacity(), 255);
    EXPECT_EQ(eye->currentUpperLid()->opacity(), 0);
    eye->onShorten();
    EXPECT_EQ(eye->eyeState(), ZentSingleEye::kStateGlowFalling);
    steps(1);
    EXPECT_EQ(eye->currentEffect()->opacity(), 247);
    steps(40);
    // Forty falling steps end the glow: the effect is removed and the pupil is fully opaque again.
    EXPECT_EQ(eye->eyeState(), ZentSingleEye::kStateNormal);
    EXPECT_EQ(eye->currentEffect(), nullptr);
    EXPECT_EQ(eye->currentPupil()->opacity(), 255);
}

TEST_F(EyePictureTest, IdleAfraidAndBlinking) {
    Zent standing;
    standing.still = true;
    make();
    steps(80, standing);
    expectGolden("eye_idle", draw());

    make();
    // The layer is emptied so that the previous eye's sprites do not show in the next picture.
    renderer_.layer_->removeAllChildrenWithCleanup(true);
    Zent doomed;
    doomed.onGround = false;
    doomed.v = cpv(200, -100);
    doomed.deadly = true;
    doomed.trajTime = 0.1f;
    eye.reset();
    make();
    // Twenty steps of a deadly flight that is about to end bring the fear to its full 1.
    steps(20, doomed);
    EXPECT_FLOAT_EQ(eye->fearFactor(), 1);
    expectGolden("eye_fear", draw());

    renderer_.layer_->removeAllChildrenWithCleanup(true);
    make();
    steps(30, Zent{.relV = cpv(100, 0)});
    EventSystem::fire("ZENT_BLINK");
    // Eight steps into a blink of 12 closing steps, the lids are caught part-way shut.
    steps(8, Zent{.relV = cpv(100, 0)});
    expectGolden("eye_blink", draw());
}

TEST_F(EyePictureTest, AFadeOnlyPlacesAndFadesTheParts) {
    make();
    steps(1);
    CCSprite* white = eye->currentEyeBackground();
    ASSERT_TRUE(white);
    // A fade of 0.5 gives each part an opacity of 127, and the eye's white is taken off the layer.
    eye->setOpacity(0.5f);
    EXPECT_TRUE(eye->fadeOut());
    EXPECT_EQ(white->parent(), nullptr);
    const float before = eye->bunnyCloseness();
    // A fading step only moves the parts to the creature's position. The bunny closeness and the
    // idle timer are left untouched.
    steps(3, Zent{.pos = cpv(20, 30)});
    for (CCSprite* s : {eye->currentPupil(), eye->currentUpperLid(), eye->currentLowerLid(), eye->linePupil(), white})
        EXPECT_EQ(s->opacity(), 127);
    // Placed where the creature is, with nothing else of the step run.
    EXPECT_EQ(eye->currentPupil()->positionInPixels(), CCPoint(20, 30));
    EXPECT_EQ(eye->bunnyCloseness(), before);
    EXPECT_EQ(eye->iddleTimer(), 0);
}
