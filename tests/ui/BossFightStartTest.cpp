// The overlay that opens a boss fight: the pop-in, hold and flight of its words and hourglass timed by
// drawn frames, the darkness clearing over the world's ticks once the flight starts, and a picture of
// the held overlay at 1024x768. Run with ZENT_UPDATE_GOLDEN=1 to (re)write the picture in tests/ui/golden/.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "app/Defaults.h"
#include "app/Localisations.h"
#include "core/EventSystem.h"
#include "core/GameRunner.h"
#include "framework/CCActionManager.h"
#include "framework/CCDirector.h"
#include "framework/CCLabelBMFont.h"
#include "framework/CCLabelTTF.h"
#include "framework/CCLayer.h"
#include "framework/CCScene.h"
#include "framework/CCSpriteFrameCache.h"
#include "framework/CCTextureCache.h"
#include "framework/ccGLStateCache.h"
#include "support/ContentBundle.h"
#include "support/FreshGLView.h"
#include "support/GoldenImage.h"
#include "support/HeadlessGL.h"
#include "goals/GoalSettingsBase.h"
#include "render/AnimatedSprite.h"
#include "ui/AnimatedHourglass.h"
#include "ui/BossFightStartLayer.h"
#include "ui/CCSpriteWithAnimData.h"

namespace {

// The timer of a boss fight, whatever the running world.
class BossTimer : public LevelTimer {
public:
    // goalSet is assigned before init() runs, so the goals() override already returns the
    // 30-second boss-fight settings during init.
    static RefPtr<BossTimer> make() {
        auto t = makeRef<BossTimer>();
        t->goalSet = GoalSettingsBase::initBossFightWithTime(30.0f);
        t->init();
        return t;
    }
    RefPtr<GoalSettingsBase> goalSet;

protected:
    // These two overrides make the timer a boss fight with its own goals, whatever world is
    // running.
    bool levelIsBossFight() const override { return true; }
    GoalSettingsBase* goals() const override { return goalSet.get(); }
};

}  // namespace

// Fixture: a 1024x768 headless view and a scene holding an orange backdrop layer with the overlay
// above it at z 1001. The scene is entered so its children get onEnter before any frame is run.
class BossFightStart : public ::testing::Test {
protected:
    static constexpr int kW = 1024, kH = 768;
    // One drawn frame at 60 frames per second, used both as the action step and as the loop
    // increment in frames().
    static constexpr float kFrame = 1.0f / 60;

    void SetUp() override {
        // The skip check runs before any GL or bundle setup, so TearDown finds only null members
        // to reset.
        if (!std::filesystem::exists(testsupport::contentDir() / "hiekkakello_iso.png"))
            GTEST_SKIP() << "content bundle not generated (run scripts/content)";
        view_ = testsupport::freshHeadlessView(kW, kH);
        ASSERT_TRUE(view_) << "no headless GL context";
        bundle_.emplace();
        Defaults::initWithDisplaySize(CCSize(kW, kH));
        EventSystem::initializeEventSystem();
        // The overlay is given an ordinary level timer; only the last test uses the boss-fight
        // timer.
        timer_ = LevelTimer::node();
        root_ = CCScene::node();
        // The backdrop's red 200 and green 120 are what the pictures read: 200 once the overlay
        // has cleared, about 100 while it holds.
        root_->addChild(CCLayerColor::layerWithColor(ccColor4B{200, 120, 60, 255}).get());
        layer_ = BossFightStartLayer::initWithTimer(timer_.get());
        root_->addChild(layer_.get(), 1001);
        root_->onEnter();
    }
    void TearDown() override {
        // Actions are removed from the shared director's manager before the nodes go, so no action
        // outlives its target into the next test.
        CCDirector::sharedDirector()->actionManager()->removeAllActions();
        if (root_) {
            root_->onExit();
            root_->removeAllChildrenWithCleanup(true);
        }
        root_.reset();
        layer_.reset();
        timer_.reset();
        EventSystem::teardown();
        Defaults::clearDisplaySize();
        CCTextureCache::sharedTextureCache()->removeAllTextures();
        CCSpriteFrameCache::sharedSpriteFrameCache()->removeSpriteFrames();
        bundle_.reset();
    }

    // Drawn frames (the actions) with one world tick each, for `seconds`.
    void frames(float seconds) {
        // The 1e-4 margin absorbs float drift: for 0.2 s, t after twelve steps sits just below
        // 0.2, and without the margin a thirteenth frame would run.
        for (float t = 0; t < seconds - 1e-4f; t += kFrame) {
            CCDirector::sharedDirector()->actionManager()->update(kFrame);
            // Each frame advances the actions by kFrame and then ticks the layer once by the
            // game's fixed step, as the run loop does.
            layer_->tick(GameRunner::timeStep());
        }
    }

    std::vector<uint8_t> draw() { return testsupport::drawOnBlack(view_, root_.get(), kW, kH); }
    static const uint8_t* at(const std::vector<uint8_t>& px, int x, int y) {
        // Rows are read at kH - 1 - y, so y counts from the opposite edge to the buffer's row
        // order; each pixel is 4 bytes.
        return px.data() + (size_t(kH - 1 - y) * kW + size_t(x)) * 4;
    }

    GLView* view_ = nullptr;
    std::optional<testsupport::ContentBundle> bundle_;
    RefPtr<LevelTimer> timer_;
    RefPtr<CCScene> root_;
    RefPtr<BossFightStartLayer> layer_;
};

TEST_F(BossFightStart, PopsInHoldsAndFliesTheHourglassIntoTheTimersCorner) {
    CCNode* text = layer_->text();
    CCSpriteWithAnimData* glass = layer_->hourglass();
    ASSERT_TRUE(text);
    ASSERT_TRUE(glass);
    auto* label = dynamic_cast<CCLabelBMFont*>(text);
    ASSERT_TRUE(label) << "in English the words are a bitmap-font label";
    EXPECT_EQ(label->string(), "STAY ALIVE");
    EXPECT_EQ(label->fntFile(), "existence_54_b1.fnt");
    EXPECT_EQ(layer_->timer(), timer_.get());
    EXPECT_TRUE(layer_->tickInPausedMode());
    EXPECT_FALSE(layer_->isFinished());

    // Both points are given in iPhone coordinates and converted to this screen: the hourglass
    // starts at the first and flies to the timer's corner at the second.
    const CCPoint start = Defaults::screenPositionFromIPhoneCoords(CCPoint(240, 180));
    const CCPoint corner = Defaults::screenPositionFromIPhoneCoords(CCPoint(453.5f, 300));
    EXPECT_FLOAT_EQ(text->scale(), 0);
    EXPECT_FLOAT_EQ(glass->scale(), 0);
    EXPECT_FLOAT_EQ(glass->positionInPixels().x, start.x);
    EXPECT_FLOAT_EQ(layer_->opacity(), 1);

    frames(0.2f);
    // Traced over time: 0.2 s pops both to 1.3, 0.3 s settles them at 1.0, they hold past 1.05 s,
    // fly by 1.15 s and arrive by 1.4 s.
    EXPECT_NEAR(text->scale(), 1.3, 0.02);
    EXPECT_NEAR(glass->scale(), 1.3, 0.02);
    frames(0.1f);
    EXPECT_NEAR(text->scale(), 1.0, 0.02);
    frames(0.75f);  // 1.05 s: still holding
    EXPECT_NEAR(text->scale(), 1.0, 0.001);
    EXPECT_FALSE(layer_->fadeStarted());
    EXPECT_FLOAT_EQ(layer_->opacity(), 1);
    EXPECT_TRUE(glass->isVisible());

    frames(0.1f);  // 1.15 s: flying
    EXPECT_TRUE(layer_->fadeStarted());
    EXPECT_LT(layer_->opacity(), 1);
    EXPECT_LT(text->scale(), 1.0);
    EXPECT_TRUE(glass->isVisible());

    frames(0.25f);  // 1.4 s: arrived
    EXPECT_FALSE(glass->isVisible());
    EXPECT_NEAR(glass->positionInPixels().x, corner.x, 0.01);
    EXPECT_NEAR(glass->positionInPixels().y, corner.y, 0.01);
    EXPECT_NEAR(glass->scale(), 0.3, 0.001);
    EXPECT_FLOAT_EQ(text->scale(), 0);
    EXPECT_FLOAT_EQ(layer_->opacity(), 0);

    // Finished, it stays and draws nothing over the scene.
    const int drawsBefore = layer_->nOverlayDraws();
    // Once finished, the layer stays in the scene, but drawing leaves its draw count unchanged and
    // the backdrop's red 200 shows through.
    const std::vector<uint8_t> px = draw();
    EXPECT_EQ(layer_->nOverlayDraws(), drawsBefore);
    EXPECT_EQ(at(px, 20, 20)[0], 200);
}

TEST_F(BossFightStart, DarknessClearsOverTickTimeOnceTheFlightStartsEvenWithoutFrames) {
    // Ticks alone (a paused world still ticks the layer) change nothing before the flight.
    for (int i = 0; i < 120; ++i) layer_->tick(GameRunner::timeStep());
    EXPECT_FLOAT_EQ(layer_->opacity(), 1);

    layer_->startFade();
    EXPECT_FLOAT_EQ(layer_->fadeOutTimer(), 0.2f);
    layer_->tick(0.05f);
    // Opacity follows the remaining fade time over 0.2 s: after 0.05 s, 0.15 / 0.2 = 0.75; after
    // another 0.05 s, 0.5. The 0.5 s tick overshoots, and both values stop at 0.
    EXPECT_NEAR(layer_->opacity(), 0.75, 1e-5);
    layer_->tick(0.05f);
    EXPECT_NEAR(layer_->opacity(), 0.5, 1e-5);
    layer_->tick(0.5f);
    EXPECT_FLOAT_EQ(layer_->opacity(), 0);
    EXPECT_FLOAT_EQ(layer_->fadeOutTimer(), 0);
}

TEST_F(BossFightStart, HeldOverlayPicture) {
    // 0.6 s lies inside the hold, after the pop-in and before the flight at about 1.1 s.
    frames(0.6f);
    const std::vector<uint8_t> px = draw();
    EXPECT_EQ(layer_->nOverlayDraws(), 1);
    // The backdrop shows through the black at half strength.
    EXPECT_NEAR(at(px, 20, 20)[0], 100, 3);
    EXPECT_NEAR(at(px, 20, 20)[1], 60, 3);
    testsupport::expectGolden(std::filesystem::path(ZENT_SOURCE_DIR) / "tests/ui/golden/boss_fight_start_held.png", kW,
                              kH, px, 8);
}

TEST_F(BossFightStart, InAnotherLanguageTheWordsAreTheTranslatedSystemFontLabel) {
    RefPtr<Localisations> previous(Localisations::instance());
    Localisations::setInstance(makeRef<Localisations>(
        4, std::string("id===en===it===pt===fr===de***0===stay alive===a===b===c===bleib am leben")));
    // The text is chosen when the layer is built, so the table needs to be in place only for this
    // call and is restored right after.
    RefPtr<BossFightStartLayer> layer = BossFightStartLayer::initWithTimer(timer_.get());
    Localisations::setInstance(previous);
    auto* label = dynamic_cast<CCLabelTTF*>(layer->text());
    ASSERT_TRUE(label);
    EXPECT_EQ(label->string(), "BLEIB AM LEBEN");
    EXPECT_FLOAT_EQ(label->scale(), 0);
}

// The boss timer's own small hourglass is shown until the overlay enters, stays hidden while the
// big hourglass flies, and reappears once it has arrived.
TEST_F(BossFightStart, TimersSmallHourglassIsHiddenUntilTheBigOneHasArrived) {
    RefPtr<BossTimer> timer = BossTimer::make();
    ASSERT_TRUE(timer->hourglass());
    AnimatedSprite* small = timer->hourglass()->hourglassAnim();
    ASSERT_TRUE(small);
    EXPECT_TRUE(small->isVisible());
    RefPtr<BossFightStartLayer> layer = BossFightStartLayer::initWithTimer(timer.get());
    root_->addChild(layer.get(), 1002);
    layer->onEnter();
    EXPECT_FALSE(small->isVisible());
    // Only the action manager is stepped here, with no ticks, so the flight and the small
    // hourglass's return are driven by the actions alone.
    for (float t = 0; t < 1.25f; t += kFrame) CCDirector::sharedDirector()->actionManager()->update(kFrame);
    EXPECT_TRUE(layer->fadeStarted());
    EXPECT_FALSE(small->isVisible()) << "the big hourglass is still flying";
    for (float t = 0; t < 0.2f; t += kFrame) CCDirector::sharedDirector()->actionManager()->update(kFrame);
    EXPECT_FALSE(layer->hourglass()->isVisible());
    EXPECT_TRUE(small->isVisible());
}
