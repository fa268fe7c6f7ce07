// The replay menu fully open over the level-end menu's buttons, as a player sees it at 1024x768:
// the three rows stacked above the replay button with their labels to the right, the host's other
// buttons dimmed, the top-runs row grey for a run without gold. Run with ZENT_UPDATE_GOLDEN=1 to
// (re)write the picture in tests/replay/golden/.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>

#include "app/Defaults.h"
#include "app/Localisations.h"
#include "core/EventSystem.h"
#include "framework/CCLayer.h"
#include "framework/CCMenu.h"
#include "framework/CCScene.h"
#include "framework/CCSpriteFrameCache.h"
#include "framework/CCTexture2D.h"
#include "framework/CCTextureCache.h"
#include "replay/EveryplayIntegration.h"
#include "replay/ReplayMenu.h"
#include "services/VideoService.h"
#include "support/ContentBundle.h"
#include "support/FreshGLView.h"
#include "support/GoldenImage.h"
#include "support/HeadlessGL.h"

class ReplayMenuPicture : public ::testing::Test {
protected:
    static constexpr int kW = 1024, kH = 768;

    void SetUp() override {
        if (!std::filesystem::exists(testsupport::contentDir() / "watch_replay_iso.png"))
            GTEST_SKIP() << "content bundle not generated (run scripts/content)";
        // Textures in full colour, whatever an earlier test of the program left as the default.
        pixelFormat_ = CCTexture2D::defaultAlphaPixelFormat();
        CCTexture2D::setDefaultAlphaPixelFormat(kCCTexture2DPixelFormat_RGBA8888);
        CCTextureCache::sharedTextureCache()->removeAllTextures();
        view_ = testsupport::freshHeadlessView(kW, kH);
        ASSERT_TRUE(view_) << "no headless GL context";
        bundle_.emplace();
        Defaults::initWithDisplaySize(CCSize(kW, kH));
        EventSystem::initializeEventSystem();
        Localisations::setInstance(makeRef<Localisations>(0, std::nullopt));
        VideoService::setInstance(std::make_unique<LocalVideoService>("/nonexistent/top_videos.json"));
        EveryplayIntegration::resetState();
    }
    void TearDown() override {
        if (root_) root_->removeAllChildrenWithCleanup(true);
        root_.reset();
        menu_.reset();
        EveryplayIntegration::resetState();
        VideoService::setInstance(nullptr);
        Localisations::setInstance(nullptr);
        EventSystem::teardown();
        Defaults::clearDisplaySize();
        CCTextureCache::sharedTextureCache()->removeAllTextures();
        CCSpriteFrameCache::sharedSpriteFrameCache()->removeSpriteFrames();
        bundle_.reset();
        CCTexture2D::setDefaultAlphaPixelFormat(pixelFormat_);
    }

    // The level-end menu's bar (menu, replay, rankings, next) on a backdrop; the replay menu opened
    // from the replay button and faded in to the end.
    void buildOpen(bool gold) {
        root_ = CCScene::node();
        root_->addChild(CCLayerColor::layerWithColor(ccColor4B{48, 86, 104, 255}).get());
        auto next = ZentMenuButon::buttonWithDelegate(nullptr, "nappi_next.png", "musta_nappi_kk.png");
        auto ranks = ZentMenuButon::buttonWithDelegate(nullptr, "nappi_rankings.png", "musta_nappi_kk.png");
        auto replay = ZentMenuButon::buttonWithDelegate(nullptr, "xxx_nappi_replay.png", "musta_nappi_kk.png");
        auto host = CCMenu::menuWithItems({replay.get(), ranks.get(), next.get()});
        host->setPosition(0, 0);
        const double xs[] = {180, 512, 844};
        for (size_t i = 0; i < 3; ++i) host->children()[i]->setPosition(xs[i], 90);
        root_->addChild(host.get());

        menu_ = makeRef<ReplayMenu>();
        menu_->initFrom(replay.get(), {}, host.get(), nullptr, gold, true, true);
        root_->addChild(menu_.get());
        menu_->openOverlay();
        for (int i = 0; i < 40 && menu_->fadeTimer() >= 0; ++i) menu_->tick(0.85f / 60);
    }

    int pixelFormat_ = 0;
    GLView* view_ = nullptr;
    std::optional<testsupport::ContentBundle> bundle_;
    RefPtr<CCScene> root_;
    RefPtr<ReplayMenu> menu_;
};

TEST_F(ReplayMenuPicture, OpenOverTheLevelEndButtonsForARunWithoutGold) {
    buildOpen(false);
    ASSERT_LT(menu_->fadeTimer(), 0);
    const std::vector<uint8_t> px = testsupport::drawOnBlack(view_, root_.get(), kW, kH);
    testsupport::expectGolden(std::filesystem::path(ZENT_SOURCE_DIR) / "tests/replay/golden/replay_menu_open.png", kW,
                              kH, px, 8);
}
