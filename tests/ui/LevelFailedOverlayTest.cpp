// The level-failed overlay: its four nodes at their places fading in, the slide out when the
// three-finger touch hides it, the end-of-run tip texts and the rocking highlight action; and a
// picture of the overlay as a player sees it at 1024x768 (ZENT_UPDATE_GOLDEN=1 rewrites it).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>

#include "app/Defaults.h"
#include "core/EventSystem.h"
#include "framework/CCActionManager.h"
#include "framework/CCDirector.h"
#include "framework/CCLabelBMFont.h"
#include "framework/CCLayer.h"
#include "framework/CCScene.h"
#include "framework/CCSpriteFrameCache.h"
#include "framework/CCTextureCache.h"
#include "framework/ccGLStateCache.h"
#include "support/ContentBundle.h"
#include "support/FreshGLView.h"
#include "support/GoldenImage.h"
#include "support/HeadlessGL.h"
#include "ui/LevelEndOverlayFixture.h"
#include "ui/LevelEndOverlays.h"
#include "progress/SavedStats.h"

namespace {

using testsupport::opacityOf;

}  // namespace

// Tests the level-failed overlay on the shared fixture, which draws on the real content bundle and
// uses the plain SavedStats store. Each test either calls show() or builds overlays by hand, then
// drives fades and slides by advancing the action manager directly, so timing is exact and no
// frame loop runs. nodes() gives the four nodes in one fixed order, which the tests match against
// places, children and saved positions. The same file also checks the end-of-run tip texts, the
// rocking highlight action and a stored picture.
class LevelFailedOverlayTest : public testsupport::LevelEndOverlayFixture<LevelFailedOverlay, SavedStats> {
protected:
    // The tests run only when finger_three.png is in the content bundle; otherwise SetUp skips
    // them.
    LevelFailedOverlayTest() : LevelEndOverlayFixture("finger_three.png") {}

    // The order is retry, menu, one finger, three fingers, and the tests rely on it: places[i],
    // children()[i] and xs[i] line up by index.
    std::vector<CCNode*> nodes() const {
        return {overlay_->retryLabel(), overlay_->menuLabel(), overlay_->oneFinger(), overlay_->threeFingers()};
    }
};

TEST_F(LevelFailedOverlayTest, BuildsFourNodesAtTheirPlacesFadingIn) {
    show();
    ASSERT_EQ(LevelFailedOverlay::current(), overlay_.get());
    const std::vector<CCNode*> built = nodes();
    // These are iPhone-sized coordinates, scaled by Defaults to the 1024x768 display size that the
    // fixture set.
    const CCPoint places[] = {{60, 10}, {420, 10}, {60, 45}, {420, 45}};
    ASSERT_EQ(overlay_->children().size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(built[i], nullptr);
        EXPECT_EQ(overlay_->children()[i].get(), built[i]) << "children in the order retry, menu, one, three";
        const CCPoint want = Defaults::screenPositionFromIPhoneCoords(places[i]);
        EXPECT_NEAR(built[i]->positionInPixels().x, want.x, 0.01);
        EXPECT_NEAR(built[i]->positionInPixels().y, want.y, 0.01);
        EXPECT_EQ(opacityOf(built[i]), 0);
    }
    EXPECT_NE(dynamic_cast<CCLabelBMFont*>(built[0]), nullptr) << "English texts are bitmap-font labels";
    // Halfway through the 0.235 s fade, opacity has gone from 0 to about half of 255.
    advance(0.235f / 2);
    for (CCNode* n : built) EXPECT_NEAR(opacityOf(n), 127, 3);
    // The second half plus 1 ms lands just past the fade's end, so every node is at exactly 255.
    advance(0.235f / 2 + 0.001f);
    for (CCNode* n : built) EXPECT_EQ(opacityOf(n), 255);
}

TEST_F(LevelFailedOverlayTest, HideSlidesTheNodesOffToTheLeftAndForgetsTheOverlay) {
    show();
    // Advancing 0.3 s ends the 0.235 s fade-in first, so the recorded x values are the resting
    // places.
    advance(0.3f);
    std::vector<float> xs;
    for (CCNode* n : nodes()) xs.push_back(n->position().x);
    LevelFailedOverlay::hideOverlay();
    EXPECT_EQ(LevelFailedOverlay::current(), nullptr);
    // The slide-out takes 0.235 s and moves each node left by one window width, so each node ends
    // at its recorded x minus the width.
    advance(0.235f + 0.001f);
    const float width = CCDirector::sharedDirector()->winSize().width;
    for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(nodes()[i]->position().x, xs[i] - width, 0.5) << i;
    // Once forgotten, hiding again moves nothing.
    LevelFailedOverlay::hideOverlay();
    advance(0.3f);
    for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(nodes()[i]->position().x, xs[i] - width, 0.5) << i;
}

TEST_F(LevelFailedOverlayTest, AnOverlayNotShownIsForgottenWithoutMovingAndItsEndClearsTheCurrentOne) {
    // The overlay is never added to the scene or finalized, so hiding it only clears current() and
    // leaves every node where it was.
    overlay_ = LevelFailedOverlay::node();
    root_ = CCScene::node();
    root_->onEnter();
    const CCPoint before = overlay_->threeFingers()->position();
    LevelFailedOverlay::hideOverlay();
    EXPECT_EQ(LevelFailedOverlay::current(), nullptr);
    advance(0.3f);
    EXPECT_EQ(overlay_->threeFingers()->position().x, before.x);

    // The newest overlay becomes current. Releasing an older one leaves current() alone, and only
    // the end of the current one clears it.
    RefPtr<LevelFailedOverlay> older = LevelFailedOverlay::node();
    RefPtr<LevelFailedOverlay> newer = LevelFailedOverlay::node();
    older.reset();  // not the current one: the current one stays
    EXPECT_EQ(LevelFailedOverlay::current(), newer.get());
    newer.reset();
    EXPECT_EQ(LevelFailedOverlay::current(), nullptr);
}

TEST_F(LevelFailedOverlayTest, TipTextFollowsTheGoalsGotInTheRun) {
    struct Case {
        bool bronze, silver, gold;
        const char* text;
    } cases[] = {
        {true, true, true, "Awesome!"}, {true, false, true, "Great!"}, {true, true, false, "Good!"},
        {false, true, false, "Good!"},  {false, false, true, "Good!"}, {false, false, false, "Try again!"},
    };
    // From the table: all three goals give "Awesome!", bronze with gold gives "Great!", bronze
    // with silver or any single goal gives "Good!", and no goal gives "Try again!".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        stats_->setBrozeGoalGotFirstTime(c.bronze);
        stats_->setSilverGoalGotFirstTime(c.silver);
        stats_->setGoldGoalGotFirstTime(c.gold);
        EXPECT_EQ(LevelEndTipOverlay::tipText(), c.text);
    }
    // The tip node has two labels: the tip text, which starts at opacity 0, and the scaled hint.
    // show() and hide() keep both labels.
    RefPtr<LevelEndTipOverlay> tip = LevelEndTipOverlay::node();
    ASSERT_EQ(tip->children().size(), 2u);
    auto* text = dynamic_cast<CCLabelBMFont*>(tip->children()[0].get());
    auto* hint = dynamic_cast<CCLabelBMFont*>(tip->children()[1].get());
    ASSERT_TRUE(text && hint);
    EXPECT_EQ(hint->string(), "Tap to restart. Triple tap for menu.");
    EXPECT_FLOAT_EQ(hint->scale(), 0.7f);
    EXPECT_EQ(text->opacity(), 0);
    LevelEndTipOverlay::show();
    LevelEndTipOverlay::hide();
    EXPECT_EQ(tip->children().size(), 2u);
}

TEST(HighLightButtonAction, RocksItsTargetUntilStopped) {
    RefPtr<CCNode> node = CCNode::node();
    RefPtr<HighLightButtonAction> rock = HighLightButtonAction::action();
    rock->startWithTarget(node.get());
    // The phase grows by 4 per second and the rotation is sin(phase) × 10 degrees. For example,
    // after 0.1 s the phase is 0.4 and the rotation is about 3.89.
    const double steps[] = {0.1, 0.2, 0.5, 1.0};
    double phase = 0;
    for (double dt : steps) {
        rock->step(dt);
        phase += dt * 4;
        EXPECT_NEAR(rock->phase(), phase, 1e-5);
        EXPECT_NEAR(node->rotation(), std::sin(phase) * 10, 1e-3);
        // The action never ends by itself; it rocks until it is stopped.
        EXPECT_FALSE(rock->isDone());
    }
    rock->setPhase(0);
    rock->step(M_PI / 8);  // a quarter turn of the phase: the full 10 degrees
    EXPECT_NEAR(node->rotation(), 10, 1e-3);
}

TEST_F(LevelFailedOverlayTest, Picture) {
    show();
    advance(0.3f);
    // The scene is drawn after the fade has ended and compared with the stored picture at the
    // fixture's window size.
    const std::vector<uint8_t> px = draw();
    testsupport::expectGolden(std::filesystem::path(ZENT_SOURCE_DIR) / "tests/ui/golden/level_failed_overlay.png", kW,
                              kH, px, 8);
}
