// The vignette corners: placed in the four corners and mirrored, faded by 0.05 per drawn frame, and
// flashing outwards on a touch only while they show.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/Defaults.h"
#include "framework/audio/AudioEngine.h"
#include "platform/Files.h"
#include "ui/Vignettes.h"

namespace {

class VignetteTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(std::filesystem::path(ZENT_SOURCE_DIR) / "content" / "uncontrollable_vignet.png"))
            GTEST_SKIP() << "content bundle not generated (run scripts/content)";
        AudioEngine::startSilent();
        previousBundle_ = Files::bundleDir();
        Files::setBundleDir(std::filesystem::path(ZENT_SOURCE_DIR) / "content");
        Defaults::initWithDisplaySize(CCSize(1024, 768));
    }
    void TearDown() override {
        Defaults::clearDisplaySize();
        if (!previousBundle_.empty()) Files::setBundleDir(previousBundle_);
    }
    std::filesystem::path previousBundle_;
};

}  // namespace

TEST_F(VignetteTest, CornersArePlacedAndMirrored) {
    RefPtr<Vignettes> v = Vignettes::init(false);
    ASSERT_EQ(v->vignettes().size(), 4u);
    EXPECT_EQ(v->soundSource(), nullptr);
    const CCPoint a = Defaults::screenPositionFromIPhoneCoords(ccp(40, 40));
    const CCPoint b = Defaults::screenPositionFromIPhoneCoords(ccp(440, 280));
    const struct {
        CCPoint pos;
        bool flipX, flipY;
    } expected[] = {{a, false, false}, {ccp(b.x, a.y), true, false}, {ccp(a.x, b.y), false, true}, {b, true, true}};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        CCSprite* s = v->vignettes()[i].get();
        EXPECT_EQ(s->position().x, expected[i].pos.x);
        EXPECT_EQ(s->position().y, expected[i].pos.y);
        EXPECT_EQ(s->isFlipX(), expected[i].flipX);
        EXPECT_EQ(s->isFlipY(), expected[i].flipY);
        EXPECT_EQ(s->opacity(), 0);
    }
    EXPECT_NE(Vignettes::init(true)->soundSource(), nullptr);
}

TEST_F(VignetteTest, FadesInAndOutInTwentyFrames) {
    RefPtr<Vignettes> v = Vignettes::init(false);
    v->fadeIn();
    for (int i = 0; i < 19; ++i) v->draw();
    EXPECT_LT(v->currentOpacity(), 1.0f);
    v->draw();
    EXPECT_NEAR(v->currentOpacity(), 1.0f, 1e-5);
    v->draw();  // past the end: the fade stops
    EXPECT_EQ(v->dFade(), 0.0f);
    EXPECT_EQ(v->vignettes()[0]->opacity(), 255);

    // Fading in when already shown: full again, and stopped on the first frame.
    v->setVignetteOpacity(1);
    v->fadeIn();
    v->draw();
    EXPECT_EQ(v->currentOpacity(), 1.0f);
    EXPECT_EQ(v->dFade(), 0.0f);

    v->fadeOut();
    for (int i = 0; i < 21; ++i) v->draw();
    EXPECT_EQ(v->currentOpacity(), 0.0f);
    EXPECT_EQ(v->dFade(), 0.0f);
}

TEST_F(VignetteTest, TouchFlashesOnlyWhileShown) {
    for (bool withSound : {false, true}) {
        SCOPED_TRACE(withSound ? "with sound" : "without sound");
        RefPtr<Vignettes> v = Vignettes::init(withSound);
        v->onTap();  // hidden: nothing
        EXPECT_EQ(v->flashTimer(), 0.0f);
        v->draw();
        EXPECT_EQ(v->vignettes()[0]->scale(), 1.0);

        v->setVignetteOpacity(0.5f);
        v->onTap();
        EXPECT_EQ(v->flashTimer(), Vignettes::kFlashTime);
        v->draw();
        const double first = v->vignettes()[3]->scale();
        EXPECT_GT(first, 1.25);
        EXPECT_LE(first, 1.3);
        // Back to the normal size after 0.3 s of frames.
        for (int i = 0; i < 17; ++i) v->draw();
        EXPECT_NEAR(v->vignettes()[3]->scale(), 1.0, 1e-5);
    }
}

// On any window shape each corner picture reaches past the window's corner (its dark corner and
// the two edges it shades lie outside the window) while its clear edges lie inside: the corners
// cover the window to its edges with no hard edge inside it; the flash still scales them by 1.3.
// The picture keeps its full alpha depth, so its gradient shows no steps.
TEST_F(VignetteTest, CornersCoverAnyWindowShape) {
    RefPtr<Vignettes> v = Vignettes::init(false);
    ASSERT_EQ(v->vignettes().size(), 4u);
    ASSERT_NE(v->vignettes()[0]->texture(), nullptr);
    EXPECT_EQ(v->vignettes()[0]->texture()->pixelFormat(), kCCTexture2DPixelFormat_RGBA8888);
    for (CCSize area : {CCSize(1024, 768), CCSize(1920, 1080), CCSize(1280, 800), CCSize(1366, 768), CCSize(768, 1024)}) {
        SCOPED_TRACE(std::to_string(int(area.width)) + "x" + std::to_string(int(area.height)));
        v->setCoverSize(area);
        for (size_t i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            CCSprite* s = v->vignettes()[i].get();
            const double half = s->contentSize().width * s->scale() / 2;
            // The window's nearest corner, and the picture's extent towards it and away from it.
            const bool right = s->isFlipX(), top = s->isFlipY();
            const double outX = right ? s->position().x + half - area.width : half - s->position().x;
            const double outY = top ? s->position().y + half - area.height : half - s->position().y;
            const double inX = right ? area.width - (s->position().x - half) : s->position().x + half;
            const double inY = top ? area.height - (s->position().y - half) : s->position().y + half;
            EXPECT_GT(outX, 0) << "the picture's outer edge is outside the window";
            EXPECT_GT(outY, 0);
            EXPECT_LT(inX, area.width / 2) << "its clear edge is inside the window";
            EXPECT_LT(inY, area.height / 2);
        }
    }
    v->setCoverSize(CCSize(1920, 1080));
    const double base = v->cornerScale();
    EXPECT_NEAR(base, 1.875, 1e-6);
    v->setVignetteOpacity(1);
    v->onTap();
    v->draw();
    EXPECT_GT(v->vignettes()[0]->scale(), 1.25 * base);
    for (int i = 0; i < 18; ++i) v->draw();
    EXPECT_NEAR(v->vignettes()[0]->scale(), base, 1e-5);
}
