// The level-finished overlay: its hints and CONTINUE at their places, the award chosen from the
// run's results (title, sound, the 1.2 s wait, which stars show filled and how bright), the award's
// course over time until it has gone at 4.55 s, no award after a boss fight, and the slide away when
// it is hidden; and a picture of the overlay with its award shown, as a player sees it at 1024x768
// (ZENT_UPDATE_GOLDEN=1 rewrites it).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <set>

#include "app/Defaults.h"
#include "core/EventSystem.h"
#include "framework/CCActionManager.h"
#include "framework/CCDirector.h"
#include "framework/CCLabelBMFont.h"
#include "framework/CCLayer.h"
#include "framework/CCScene.h"
#include "framework/CCSpriteFrameCache.h"
#include "framework/CCTextureCache.h"
#include "level/LevelOrder2.h"
#include "support/ContentBundle.h"
#include "ui/FadeController.h"
#include "support/FreshGLView.h"
#include "support/GoldenImage.h"
#include "support/HeadlessGL.h"
#include "ui/CCSpriteWithAnimData.h"
#include "ui/LevelEndOverlayFixture.h"
#include "ui/LevelEndOverlays.h"
#include "progress/SavedStats.h"

namespace {

using testsupport::opacityOf;

// Progress whose goals were ever met as the test says.
class MetStats : public SavedStats {
public:
    bool bronzeGoalMet(const std::string&) override { return bronze; }
    bool silverGoalMet(const std::string&) override { return silver; }
    bool goldGoalMet(const std::string&) override { return gold; }
    bool bronze = false, silver = false, gold = false;
};

}  // namespace

class FinishHimOverlayTest : public testsupport::LevelEndOverlayFixture<FinishHimOverlay, MetStats> {
protected:
    FinishHimOverlayTest() : LevelEndOverlayFixture("new_record_korostus.png") {}

    // The run's results in the progress store.
    void results(bool worldRecord, bool record, bool bronzeFirst, bool silverFirst, bool goldFirst, bool secret) {
        stats_->setNewWorldRecordThisRun(worldRecord);
        stats_->setNewRecordThirRun(record);
        stats_->setBrozeGoalGotFirstTime(bronzeFirst);
        stats_->setSilverGoalGotFirstTime(silverFirst);
        stats_->setGoldGoalGotFirstTime(goldFirst);
        stats_->setSecretFound(secret);
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) overlay_->animateNewRecordSprites();
    }
};

TEST_F(FinishHimOverlayTest, HintsAndContinueAtTheirPlacesFadeInWhenShown) {
    overlay_ = FinishHimOverlay::node();
    EXPECT_EQ(FinishHimOverlay::current(), overlay_.get());
    EXPECT_TRUE(overlay_->buttonsEnabled());
    const std::pair<CCNode*, CCPoint> places[] = {{overlay_->menu(), {420, 45}},
                                                  {overlay_->continueLabel(), {420, 10}},
                                                  {overlay_->retryLabel(), {60, 10}},
                                                  {overlay_->threeFingers(), {60, 45}}};
    for (const auto& [node, at] : places) {
        ASSERT_NE(node, nullptr);
        const CCPoint want = Defaults::screenPositionFromIPhoneCoords(at);
        EXPECT_NEAR(node->positionInPixels().x, want.x, 0.01);
        EXPECT_NEAR(node->positionInPixels().y, want.y, 0.01);
        EXPECT_EQ(opacityOf(node), 0) << "hidden until the finish";
    }
    EXPECT_EQ(overlay_->menu()->zOrder(), 0);
    EXPECT_EQ(overlay_->threeFingers()->zOrder(), 2);
    EXPECT_NE(dynamic_cast<CCLabelBMFont*>(overlay_->continueLabel()), nullptr) << "English hints in the bitmap font";
    EXPECT_TRUE(overlay_->continueButton()->highlighted());
    EXPECT_EQ(overlay_->continueButton()->background()->color().r, 153);
    overlay_.reset();

    results(false, false, false, false, false, false);
    show();
    advance(0.235f / 2);
    EXPECT_NEAR(opacityOf(overlay_->continueButton()), 127, 3);
    advance(0.2f);
    for (CCNode* n : {overlay_->continueLabel(), overlay_->retryLabel(), static_cast<CCNode*>(overlay_->threeFingers()),
                      static_cast<CCNode*>(overlay_->continueButton())})
        EXPECT_EQ(opacityOf(n), 255);
    EXPECT_TRUE(overlay_->recordSprites().empty()) << "nothing new: no award";
    EXPECT_TRUE(overlay_->soundName().empty());
}

TEST_F(FinishHimOverlayTest, AwardChoice) {
    struct Case {
        const char* what;
        bool worldRecord, record, bronzeFirst, silverFirst, secret;
        int label;  // -1: no award
        const char* sound;
        float wait;
    } cases[] = {
        {"first finish with a world record", true, true, true, false, false, FinishHimOverlay::kNewWorldRecord,
         "FHM_WORLD_RECORD", 0},
        {"first finish", false, true, true, false, false, FinishHimOverlay::kLevelFinished, "FHM_PASSED", 1.2f},
        {"secret found beats a world record", true, true, false, true, true, FinishHimOverlay::kSecretFound,
         "FHM_SECRET_FOUND", 0},
        {"secret found alone waits", false, false, false, true, true, FinishHimOverlay::kSecretFound, "FHM_SECRET_FOUND",
         1.2f},
        {"silver first without the secret is no award", false, false, false, true, false, -1, "", 0},
        {"repeat with a personal best", false, true, false, false, false, FinishHimOverlay::kNewRecord,
         "FHM_NEW_RECORD", 0},
        {"repeat without anything new", false, false, false, false, false, -1, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        results(c.worldRecord, c.record, c.bronzeFirst, c.silverFirst, false, c.secret);
        show();
        EXPECT_FLOAT_EQ(overlay_->initialWaitTimer(), c.wait);
        EXPECT_EQ(overlay_->soundName(), c.sound);
        if (c.label < 0) {
            EXPECT_TRUE(overlay_->recordSprites().empty());
        } else {
            ASSERT_EQ(overlay_->recordSprites().size(), 5u);
            EXPECT_EQ(overlay_->recordSprites()[0].get(), overlay_->newRecordBG());
            EXPECT_EQ(overlay_->recordSprites()[1], overlay_->recordLabelOptions()[size_t(c.label)]);
            for (const auto& node : overlay_->recordSprites()) EXPECT_EQ(node->parent(), overlay_.get());
        }
        root_->removeAllChildrenWithCleanup(true);
        overlay_.reset();
    }
}

TEST_F(FinishHimOverlayTest, StarsShowWhatWasEverMetAndShineForWhatWasMetNow) {
    // Bronze met now, silver met before, gold never.
    stats_->bronze = true;
    stats_->silver = true;
    results(false, true, true, false, false, false);
    show();
    const auto& sprites = overlay_->recordSprites();
    ASSERT_EQ(sprites.size(), 5u);
    EXPECT_EQ(sprites[2], overlay_->bronzeStarOptions()[0]) << "filled";
    EXPECT_EQ(sprites[3], overlay_->silverStarOptions()[0]) << "filled";
    EXPECT_EQ(sprites[4], overlay_->goldStarOptions()[1]) << "outline";
    EXPECT_EQ(overlay_->bronzeStarOptions()[0]->finalOpacity(), 255);
    EXPECT_EQ(overlay_->silverStarOptions()[0]->finalOpacity(), FinishHimOverlay::kDimStarOpacity);
    EXPECT_EQ(overlay_->goldStarOptions()[1]->finalOpacity(), FinishHimOverlay::kDimStarOpacity);
    // The stars stand above the title, bronze to the left, silver highest, gold to the right.
    const CCPoint c = Defaults::screenPositionFromIPhoneCoords(CCPoint(240, 212.5f));
    const CCPoint bronze = overlay_->bronzeStarOptions()[0]->finalPos();
    const CCPoint silver = overlay_->silverStarOptions()[0]->finalPos();
    const CCPoint gold = overlay_->goldStarOptions()[1]->finalPos();
    EXPECT_NEAR(bronze.x, c.x - 61, 0.01);
    EXPECT_NEAR(bronze.y, c.y + 65, 0.01);
    EXPECT_NEAR(silver.y, c.y + 85, 0.01);
    EXPECT_NEAR(gold.x, c.x + 61, 0.01);
    for (const auto& node : sprites) {
        AnimData* data = FinishHimOverlay::animDataOf(node.get());
        ASSERT_NE(data, nullptr);
        EXPECT_NEAR(data->originalPos().x, c.x, 0.01);
        EXPECT_NEAR(data->originalPos().y, c.y, 0.01);
    }
}

TEST_F(FinishHimOverlayTest, AwardWaitsFliesOutSettlesFadesAndIsGoneAfter4Point55Seconds) {
    results(false, false, true, false, false, false);  // first finish: 1.2 s wait
    show();
    const auto& sprites = overlay_->recordSprites();
    ASSERT_EQ(sprites.size(), 5u);
    CCNode* bronze = sprites[2].get();
    const CCPoint c = FinishHimOverlay::animDataOf(bronze)->originalPos();
    const CCPoint end = FinishHimOverlay::animDataOf(bronze)->finalPos();

    frames(72);  // 1.2 s
    EXPECT_EQ(overlay_->soundName(), "FHM_PASSED") << "still waiting";
    for (const auto& n : sprites) EXPECT_EQ(opacityOf(n.get()), 0);
    // The wait counts down in steps of 1/60 s: it ends with the 72nd or, rounded, the 73rd frame.
    frames(1);
    if (!overlay_->soundName().empty()) frames(1);
    EXPECT_TRUE(overlay_->soundName().empty()) << "the sound plays as the award starts";

    // Half way out (t = 0.175 s): half the opacity, 0.6 of the way.
    frames(10);
    EXPECT_NEAR(overlay_->fadeTimer(), 11 / 60.0f, 1e-4);
    const float k = 1.2f * (10 / 60.0f) / 0.35f;
    EXPECT_NEAR(bronze->scale(), k, 1e-4);
    EXPECT_NEAR(bronze->positionInPixels().x, c.x + k * (end.x - c.x), 0.01);
    // Overshoot at t = 0.35 s, settled at 0.55 s, full until 1.05 s.
    frames(11);
    EXPECT_NEAR(bronze->scale(), 1.2, 0.03);
    frames(30);
    EXPECT_NEAR(bronze->scale(), 1.0, 1e-4);
    EXPECT_EQ(opacityOf(bronze), 255);
    EXPECT_NEAR(bronze->positionInPixels().y, end.y, 0.01);
    // Fading: at t = 2.8 s half of the way.
    frames(int((2.8f - overlay_->fadeTimer()) * 60));
    EXPECT_NEAR(opacityOf(bronze), 127, 4);
    // At t = 4.6 s every node is gone.
    frames(int((4.6f - overlay_->fadeTimer()) * 60) + 1);
    EXPECT_GE(overlay_->fadeTimer(), 4.6f);
    for (const auto& n : sprites) {
        EXPECT_EQ(opacityOf(n.get()), 0);
        EXPECT_EQ(n->scale(), 0);
    }
}

TEST_F(FinishHimOverlayTest, OnlyTheCurrentOverlayAnimatesWhenDrawnAndHideSlidesEverythingAway) {
    results(true, true, false, false, false, false);  // world record: no wait
    show();
    overlay_->draw();
    overlay_->draw();
    EXPECT_NEAR(overlay_->fadeTimer(), 2 / 60.0f, 1e-5) << "one step per drawn frame";
    const float x = overlay_->menu()->position().x;
    const float starX = overlay_->recordSprites()[2]->position().x;
    FinishHimOverlay::hideOverlay();
    EXPECT_EQ(FinishHimOverlay::current(), nullptr);
    overlay_->draw();
    EXPECT_NEAR(overlay_->fadeTimer(), 2 / 60.0f, 1e-5) << "a hidden overlay no longer animates";
    advance(0.235f + 0.001f);
    const float width = CCDirector::sharedDirector()->winSize().width;
    EXPECT_NEAR(overlay_->menu()->position().x, x - width, 0.5);
    EXPECT_NEAR(overlay_->recordSprites()[2]->position().x, starX - width, 0.5);
}

TEST_F(FinishHimOverlayTest, ContinueWithoutALevelSceneOpensNoMenuOnce) {
    // Without a level scene there is no menu to open, but CONTINUE still takes the overlay away,
    // once.
    results(false, false, false, false, false, false);
    show();
    overlay_->continuePressed();
    EXPECT_TRUE(overlay_->wasContinuePressed());
    EXPECT_EQ(FinishHimOverlay::current(), nullptr);
    EXPECT_EQ(overlay_->childrenCount(), 4u) << "menu, three hints; no level-end menu";
    overlay_->setButtonsEnabled(true);
    overlay_->continuePressed();
    EXPECT_EQ(overlay_->childrenCount(), 4u);
}

TEST_F(FinishHimOverlayTest, Picture) {
    stats_->bronze = true;
    stats_->gold = true;
    results(true, true, true, false, true, false);  // world record, bronze and gold won now
    show();
    advance(0.3f);
    frames(50);  // t = 0.83 s: the award stands
    const std::vector<uint8_t> px = testsupport::drawOnBlack(view_, root_.get(), kW, kH);
    testsupport::expectGolden(std::filesystem::path(ZENT_SOURCE_DIR) / "tests/ui/golden/finish_him_overlay.png", kW, kH,
                              px, 8);
}

TEST_F(FinishHimOverlayTest, ABossFightShowsNoAwardAndContinueFadesToTheMap) {
    // Outside a level scene the world's level has the empty name: the level order calls it a boss fight.
    RefPtr<LevelOrder2> order = LevelOrder2::loadFromWorldMap();
    ASSERT_TRUE(order);
    order->bossFights.insert("");
    results(true, true, true, false, false, false);
    show();
    EXPECT_TRUE(overlay_->recordSprites().empty()) << "no award in a boss fight";
    EXPECT_TRUE(overlay_->soundName().empty()) << "and no sound";
    RefPtr<FadeController> fade = FadeController::initNormal();
    overlay_->continuePressed();
    EXPECT_TRUE(overlay_->wasContinuePressed());
    EXPECT_TRUE(fade->fadingOut()) << "to the world map";
    EXPECT_EQ(overlay_->childrenCount(), 4u) << "no level-end menu";
    EXPECT_EQ(FinishHimOverlay::current(), nullptr);
    order->bossFights.erase("");
}
