// A sub-menu overlay fully open over its host, as a player sees it at 1024x768: the darkened
// screen, the host's dimmed buttons and star, the opening button at full strength, and three
// button rows and a loading row at their places. Run with ZENT_UPDATE_GOLDEN=1 to (re)write the
// picture in tests/ui/golden/.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "app/Defaults.h"
#include "core/EventSystem.h"
#include "framework/CCLayer.h"
#include "framework/CCMenu.h"
#include "framework/CCScene.h"
#include "framework/CCSpriteFrameCache.h"
#include "framework/CCTextureCache.h"
#include "framework/ccGLStateCache.h"
#include "support/ContentBundle.h"
#include "support/FreshGLView.h"
#include "support/GoldenImage.h"
#include "support/HeadlessGL.h"
#include "ui/MenuOverlay.h"
#include "ui/OverlayRow.h"

namespace {

class RowsOverlay : public MenuOverlay {
public:
    // Turns the fade timer into row progress: at the start of opening the timer is kFadeTime,
    // giving 0 with every row at the opening button; at 0 it gives 1 with the rows at their
    // places; half the fade gives 0.5.
    void updateOverlay(float time) override { organizer->tick(1 - time / kFadeTime); }
    // Each row's menu, in row order, so the overlay can move their touch priority ahead of or
    // behind itself.
    std::vector<CCMenu*> buttons() override {
        std::vector<CCMenu*> out;
        for (auto& r : rows) out.push_back(r->menu());
        return out;
    }
    RefPtr<OverlaySpriteOrganizer> organizer;
    std::vector<RefPtr<ButtonRow>> rows;
};

}  // namespace

class MenuOverlayPicture : public ::testing::Test {
protected:
    static constexpr int kW = 1024, kH = 768;

    void SetUp() override {
        if (!std::filesystem::exists(testsupport::contentDir() / "musta_nappi_kk.png"))
            GTEST_SKIP() << "content bundle not generated (run scripts/content)";
        view_ = testsupport::freshHeadlessView(kW, kH);
        // Without a headless GL context the test fails here instead of drawing nothing.
        ASSERT_TRUE(view_) << "no headless GL context";
        bundle_.emplace();
        Defaults::initWithDisplaySize(CCSize(kW, kH));
        EventSystem::initializeEventSystem();
        build();
    }
    void TearDown() override {
        // Cleans the scene's children before the overlay is released, then empties the texture and
        // sprite-frame caches so the next test loads its images again from a fresh bundle.
        if (root_) root_->removeAllChildrenWithCleanup(true);
        root_.reset();
        overlay_.reset();
        EventSystem::teardown();
        Defaults::clearDisplaySize();
        CCTextureCache::sharedTextureCache()->removeAllTextures();
        CCSpriteFrameCache::sharedSpriteFrameCache()->removeSpriteFrames();
        bundle_.reset();
    }

    // The host: a backdrop, a star and a bar of three buttons, the sound button opening the overlay.
    void build() {
        root_ = CCScene::node();
        // The backdrop's blue value 104 is what both tests read at (20, 400).
        root_->addChild(CCLayerColor::layerWithColor(ccColor4B{48, 86, 104, 255}).get());
        star_ = CCSprite::spriteWithFile("pikkutahti1.png");
        star_->setPosition(900, 680);
        star_->setScale(2);
        root_->addChild(star_.get());
        auto next = ZentMenuButon::buttonWithDelegate(nullptr, "nappi_next.png", "musta_nappi_kk.png");
        auto ranks = ZentMenuButon::buttonWithDelegate(nullptr, "nappi_rankings.png", "musta_nappi_kk.png");
        auto sound = ZentMenuButon::buttonWithDelegate(nullptr, "nappi_sound_iso.png", "musta_nappi_kk.png");
        // The menu's child order is ranks, sound, next, so the loop below puts ranks at x 300,
        // sound at 460 and next at 620, all at y 60.
        host_ = CCMenu::menuWithItems({ranks.get(), sound.get(), next.get()});
        host_->setPosition(0, 0);
        const double xs[] = {300, 460, 620};
        for (size_t i = 0; i < 3; ++i) {
            auto* b = static_cast<ZentMenuButon*>(host_->children()[i].get());
            b->setAnchorPoint(ccp(0, 0));
            b->setPosition(xs[i], 60);
        }
        root_->addChild(host_.get());

        overlay_ = makeRef<RowsOverlay>();
        // The sound button opens the overlay and stays at full strength; the star and the host
        // menu's other buttons are what it dims.
        overlay_->initFrom(sound.get(), {star_}, host_.get(), nullptr);
        overlay_->setDrawBlack(true);
        overlay_->organizer = OverlaySpriteOrganizer::init();
        overlay_->organizer->setSpriteLayer(overlay_.get());
        const CCPoint origin = sound->position();
        const char* images[] = {"nappi_sound_iso.png", "nappi_rankings.png", "nappi_video.png"};
        const char* texts[] = {"SOUND", "RANKINGS", "VIDEO"};
        for (int i = 0; i < 3; ++i) {
            // Each row travels from the sound button's position to (380, 520 - 120 i): y 520, 400
            // and 280 for the three rows.
            auto row = ButtonRow::rowFrom(origin, CCPoint(380, 520 - 120 * i), images[i], texts[i], 0.8f, nullptr);
            overlay_->rows.push_back(row);
            overlay_->organizer->addOverlaySprite(row.get());
        }
        // The third row's button is toggled and ticked once so its background already shows the
        // toggled level in the picture.
        overlay_->rows[2]->button()->setToggled(true);
        overlay_->rows[2]->button()->tick(0.01f);
        overlay_->organizer->addOverlaySprite(LoadingRow::rowFrom(origin, CCPoint(700, 520)).get());
        // Places the rows at their starting progress before the first tick or draw.
        overlay_->updateOverlay(overlay_->fadeTimer());
        root_->addChild(overlay_.get());
        overlay_->openOverlay();
    }

    void openFully() {
        // Ticks of 0.85/60 s until the fade timer falls below zero; the cap of 40 ticks, about
        // 0.57 s in all, keeps the loop finite if the timer never gets there.
        for (int i = 0; i < 40 && overlay_->fadeTimer() >= 0; ++i) overlay_->tick(0.85f / 60);
    }

    std::vector<uint8_t> draw() { return testsupport::drawOnBlack(view_, root_.get(), kW, kH); }

    // Pixel (x, y), y up.
    static const uint8_t* at(const std::vector<uint8_t>& px, int x, int y) {
        // The drawn rows run from the top down, so a y-up point maps to row kH - 1 - y, 4 bytes a
        // pixel: (20, 400) is at offset (367 * 1024 + 20) * 4.
        return px.data() + (size_t(kH - 1 - y) * kW + size_t(x)) * 4;
    }

    GLView* view_ = nullptr;
    std::optional<testsupport::ContentBundle> bundle_;
    RefPtr<CCScene> root_;
    RefPtr<CCSprite> star_;
    RefPtr<CCMenu> host_;
    RefPtr<RowsOverlay> overlay_;
};

TEST_F(MenuOverlayPicture, OpenOverlayWithRowsOverItsHost) {
    openFully();
    const std::vector<uint8_t> px = draw();
    // The darkening is drawn as a single black quad.
    EXPECT_EQ(overlay_->nQuadDraws(), 1);
    // The backdrop shows through the black at 20 %.
    EXPECT_NEAR(at(px, 20, 400)[2], int(104 * 0.2), 4);
    // Compares the whole frame with the stored picture, allowing a difference of 8 per value.
    testsupport::expectGolden(std::filesystem::path(ZENT_SOURCE_DIR) / "tests/ui/golden/menu_overlay_open.png", kW, kH,
                              px, 8);
}

TEST_F(MenuOverlayPicture, WithoutTheBlackQuadNothingDarkens) {
    overlay_->setDrawBlack(false);
    openFully();
    const std::vector<uint8_t> px = draw();
    EXPECT_EQ(overlay_->nQuadDraws(), 0);
    // Without the quad the backdrop's blue reaches the screen unchanged.
    EXPECT_EQ(at(px, 20, 400)[2], 104);
}
