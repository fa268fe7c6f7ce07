// The goal star: images by size and look, opacity, and the award and fade-out animations.
#include <filesystem>

#include "framework/CCDirector.h"
#include "framework/CCScene.h"
#include "framework/GLTestSupport.h"
#include "platform/Files.h"
#include "ui/StarSprite.h"

// Tests run with the bundle folder set to the source tree's content and a freshly purged director,
// GL off, running an empty scene. frames(n) calls drawScene n times, which is what moves the
// star's actions forward in these tests.
class StarSpriteTest : public GLDrawTest {
protected:
    void SetUp() override {
        GLDrawTest::SetUp();
        // Saved so TearDown can restore it, including when the test is skipped.
        previousBundle_ = Files::bundleDir();
        const auto bundle = std::filesystem::path(ZENT_SOURCE_DIR) / "content";
        Files::setBundleDir(bundle);
        if (!std::filesystem::exists(bundle / "FIX_map_tahti_tyhja.png"))
            GTEST_SKIP() << "content bundle not generated (run scripts/content)";
        // Purging gives each test its own director and clock.
        CCDirector::purgeSharedDirector();
        director_ = CCDirector::sharedDirector();
        director_->setGLEnabled(false);
        scene_ = CCScene::node();
        director_->runWithScene(scene_);
        director_->drawScene();
    }
    void TearDown() override {
        // The scene reference is dropped before the director that runs it is purged.
        scene_ = nullptr;
        CCDirector::purgeSharedDirector();
        Files::setBundleDir(previousBundle_);
        GLDrawTest::TearDown();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) director_->drawScene();
    }
    std::filesystem::path previousBundle_;
    CCDirector* director_ = nullptr;
    RefPtr<CCScene> scene_;
};

TEST_F(StarSpriteTest, ImagesBySizeAndLook) {
    struct Case {
        int size;
        bool skull;
        const char* outline;
        const char* fill;
    } cases[] = {
        {0, false, "FIX_map_tahti_tyhja.png", "FIX_map_tahti_valkea.png"},
        {0, true, "dw_kallo_tyhja_5.png", "dw_kallo_taysi_5.png"},
        {1, false, "kentanjalkeen_tahti_tyhja_iso.png", "kentanjalkeen_tahti_valkea_iso.png"},
        {1, true, "dw_kallo_tyhja_1b.png", "dw_kallo_taysi_1.png"},
    };
    for (const Case& c : cases) {
        // Arguments: filled, max opacity, size and skull look.
        auto star = StarSprite::initFilled(true, 1.0f, c.size, c.skull);
        ASSERT_TRUE(star->outline() && star->fill()) << c.outline;
        // addImage returns the texture already cached for that file, so equal pointers mean the
        // sprite uses that image.
        EXPECT_EQ(star->outline()->texture(), CCTextureCache::sharedTextureCache()->addImage(c.outline));
        EXPECT_EQ(star->fill()->texture(), CCTextureCache::sharedTextureCache()->addImage(c.fill));
        // The fill draws above the outline. Z order 0 is left for the burst, as test 630 checks.
        EXPECT_EQ(star->outline()->zOrder(), 1);
        EXPECT_EQ(star->fill()->zOrder(), 2);
    }
    // Any other size has no images, and opacity calls on it change nothing.
    auto none = StarSprite::initFilled(true, 1.0f, 2);
    EXPECT_FALSE(none->outline());
    EXPECT_FALSE(none->fill());
    EXPECT_EQ(none->children().size(), 0u);
    none->setOpacity(10);
    none->hideOutline(true);
    none->fadeOut(0, 0.3f);
}

TEST_F(StarSpriteTest, OpacityFollowsMaxOpacityAndFilledFlag) {
    auto empty = StarSprite::initFilled(false, 0.5f, 0);
    // Max opacity 0.5 gives int(255 * 0.5) = 127. An unfilled star starts with its fill at 0.
    EXPECT_EQ(empty->outline()->opacity(), 127);
    EXPECT_EQ(empty->fill()->opacity(), 0);
    // Only the low 8 bits count; an unfilled star keeps its fill hidden.
    empty->setOpacity(256 + 40);
    EXPECT_EQ(empty->outline()->opacity(), 40);
    EXPECT_EQ(empty->fill()->opacity(), 0);

    auto full = StarSprite::initFilled(true, 0.5f, 0);
    EXPECT_EQ(full->fill()->opacity(), 127);
    full->setOpacity(200);
    EXPECT_EQ(full->fill()->opacity(), 200);
    full->hideOutline(true);
    EXPECT_EQ(full->outline()->opacity(), 0);
    full->hideOutline(false);
    // The outline comes back at its max opacity of 127, not the 200 set earlier.
    EXPECT_EQ(full->outline()->opacity(), 127);
}

// No GL is needed. For plain stars the secret flag overrides colour, while skulls keep their
// colour. Colours outside 0..2 give null.
TEST(StarSpriteSound, AwardSoundGroups) {
    struct Case {
        bool skull;
        int color;
        bool secret;
        const char* group;
    } cases[] = {
        {false, 0, false, "MENU_STAR_GOT_BRONZE"},   {false, 1, false, "MENU_STAR_GOT_SILVER"},
        {false, 2, false, "MENU_STAR_GOT_GOLD"},     {false, 0, true, "MENU_STAR_GOT_SECRET"},
        {false, 7, true, "MENU_STAR_GOT_SECRET"},    {true, 0, false, "MENU_STAR_GOT_BRONZE_DW"},
        {true, 1, true, "MENU_STAR_GOT_SILVER_DW"},  {true, 2, true, "MENU_STAR_GOT_GOLD_DW"},
        {false, 3, false, nullptr},                  {true, -1, false, nullptr},
    };
    for (const Case& c : cases) {
        const char* got = StarSprite::awardSoundGroup(c.skull, c.color, c.secret);
        EXPECT_STREQ(got, c.group) << c.skull << " " << c.color << " " << c.secret;
    }
}

TEST_F(StarSpriteTest, AwardGrowsTheFillAfterTheDelayWhileTheOutlineShrinks) {
    auto star = StarSprite::initFilled(false, 1.0f, 1);
    scene_->addChild(star.get());
    int bursts = 0;
    // The fill starts at scale 0 and full opacity. The callback counts the burst that comes when
    // the delay ends.
    StarSprite::fadeIn(0.5f, 0.5f, [&] { ++bursts; }, star->outline(), star->fill(), false, false, 1.5f, 0, false);
    EXPECT_EQ(star->fill()->scale(), 0);
    EXPECT_EQ(star->fill()->opacity(), 255);
    frames(29);  // still waiting
    EXPECT_EQ(bursts, 0);
    EXPECT_EQ(star->fill()->scale(), 0);
    EXPECT_EQ(star->outline()->scale(), 1);
    // The burst comes between frames 30 and 31 and fires only once.
    frames(2);
    EXPECT_EQ(bursts, 1);
    frames(30);
    // The fill ends at the given scale of 1.5 while the outline shrinks to 0.
    EXPECT_FLOAT_EQ(star->fill()->scale(), 1.5f);
    EXPECT_FLOAT_EQ(star->outline()->scale(), 0);
    EXPECT_EQ(bursts, 1);
}

TEST_F(StarSpriteTest, FadeOutAfterAnAwardShowsTheOutlineAndFadesTheFill) {
    auto star = StarSprite::initFilled(true, 0.8f, 0);
    scene_->addChild(star.get());
    star->hideOutline(true);
    star->fadeIn(0, 0.1f, true, false, 2, false, false);
    EXPECT_TRUE(star->filled());
    frames(3);  // the burst has been added
    bool burst = false;
    // Only the burst can be at z order 0, since the outline is at 1 and the fill at 2.
    for (CCNode* child : star->children()) burst = burst || child->zOrder() == 0;
    EXPECT_TRUE(burst);
    frames(10);
    star->fadeOut(0, 0.3f);
    // fadeOut shows the outline at once at 0.8 * 255 = 204.
    EXPECT_EQ(star->outline()->opacity(), 204);
    frames(9);
    EXPECT_GT(star->fill()->opacity(), 0);
    EXPECT_LT(star->fill()->opacity(), 255);
    frames(10);
    // After 19 frames the fill has finished fading to 0.
    EXPECT_EQ(star->fill()->opacity(), 0);
}
