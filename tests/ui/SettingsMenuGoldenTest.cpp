// The sound-settings menu fully open over the world map's bar, as a player sees it at 1024x768:
// the darkened screen, the title, the music/ambience switch in ambience, the music slider with
// "AMBIENCE" bright, and the effects and ambient sliders at their values. Run with
// ZENT_UPDATE_GOLDEN=1 to (re)write the picture in tests/ui/golden/.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

#include "app/Defaults.h"
#include "app/Localisations.h"
#include "audio/ZentDJ.h"
#include "core/EventSystem.h"
#include "framework/CCLayer.h"
#include "framework/CCMenu.h"
#include "framework/CCScene.h"
#include "framework/CCSpriteFrameCache.h"
#include "framework/CCTextureCache.h"
#include "platform/Files.h"
#include "support/ContentBundle.h"
#include "support/FreshGLView.h"
#include "support/GoldenImage.h"
#include "support/HeadlessGL.h"
#include "progress/SettingsData.h"
#include "ui/SettingsMenu.h"

namespace fs = std::filesystem;

class SettingsMenuPicture : public ::testing::Test {
protected:
    // Each test gets a 1024x768 headless view, a temporary documents folder named after the
    // process id, and fresh settings, music, language and display-size singletons. TearDown undoes
    // these steps and clears both image caches.
    static constexpr int kW = 1024, kH = 768;

    void SetUp() override {
        // The skip comes before anything is changed. TearDown sees view_ still null and returns
        // without undoing anything.
        if (!fs::exists(testsupport::contentDir() / "slider_viiva.png"))
            GTEST_SKIP() << "content bundle not generated (run scripts/content)";
        view_ = testsupport::freshHeadlessView(kW, kH);
        ASSERT_TRUE(view_) << "no headless GL context";
        bundle_.emplace();
        oldDocuments_ = Files::documentsDir();
        // The process id in the name keeps test processes running at the same time from sharing
        // one folder.
        docs_ = fs::temp_directory_path() / ("zent_settings_picture_" + std::to_string(::getpid()));
        fs::create_directories(docs_);
        Files::setDocumentsDir(docs_);
        // Resetting after the documents folder is switched keeps settings from an earlier test out
        // of the picture.
        SettingsData::resetInstance();
        ZentDJ::resetInstance();
        // Language 0 with no table.
        Localisations::setInstance(makeRef<Localisations>(0, std::nullopt));
        Defaults::initWithDisplaySize(CCSize(kW, kH));
        EventSystem::initializeEventSystem();
    }
    void TearDown() override {
        // A null view_ means SetUp stopped early, either skipped or with no GL context, so there
        // is nothing to undo.
        if (!view_) return;
        // The scene's children are cleaned up before the scene, menu and singletons they may use
        // are released.
        if (root_) root_->removeAllChildrenWithCleanup(true);
        root_.reset();
        menu_.reset();
        EventSystem::teardown();
        Defaults::clearDisplaySize();
        Localisations::setInstance(nullptr);
        SettingsData::resetInstance();
        ZentDJ::resetInstance();
        // The old documents folder is restored before the temporary one is deleted.
        Files::setDocumentsDir(oldDocuments_);
        fs::remove_all(docs_);
        // Emptying the texture and sprite-frame caches makes the next test load its images again
        // from its own bundle.
        CCTextureCache::sharedTextureCache()->removeAllTextures();
        CCSpriteFrameCache::sharedSpriteFrameCache()->removeSpriteFrames();
        bundle_.reset();
    }

    // A map-coloured backdrop and a bar of two buttons, the sound button opening the menu.
    void build() {
        root_ = CCScene::node();
        root_->addChild(CCLayerColor::layerWithColor(ccColor4B{92, 120, 84, 255}).get());
        auto ranks = ZentMenuButon::buttonWithDelegate(nullptr, "nappi_rankings.png", "musta_nappi_kk.png");
        auto sound = ZentMenuButon::buttonWithDelegate(nullptr, "nappi_sound_iso.png", "musta_nappi_kk.png");
        host_ = CCMenu::menuWithItems({ranks.get(), sound.get()});
        host_->setPosition(0, 0);
        ranks->setAnchorPoint(ccp(0, 0));
        ranks->setPosition(830, 20);
        sound->setAnchorPoint(ccp(0, 0));
        sound->setPosition(920, 20);
        root_->addChild(host_.get());
        menu_ = makeRef<SettingsMenu>();
        // The sound button is the opener and host_ is the host menu. The delegate is null because
        // nothing here counts closes.
        ASSERT_TRUE(menu_->initFrom(sound.get(), {}, host_.get(), nullptr));
        root_->addChild(menu_.get());
        menu_->openOverlay();
        // 25 ticks of 1/60 s, about 0.42 s, run the opening fade. Test 96 expects fadeTimer below
        // zero afterwards.
        for (int i = 0; i < 25; ++i) menu_->tick(1.0f / 60);
    }

    // Also serves as the flag that tells TearDown whether SetUp got far enough to need undoing.
    GLView* view_ = nullptr;
    // An optional, so the bundle is emplaced only after the skip check and released last in
    // TearDown.
    std::optional<testsupport::ContentBundle> bundle_;
    fs::path oldDocuments_, docs_;
    RefPtr<CCScene> root_;
    RefPtr<CCMenu> host_;
    RefPtr<SettingsMenu> menu_;
};

TEST_F(SettingsMenuPicture, OpenMenuWithAmbienceOnAndMovedSliders) {
    SettingsData* s = SettingsData::instance();
    // The settings are changed before build() so the menu reads these values when it is created.
    s->setAmbientMode(true);
    s->setEffectsVolN(40);
    s->setAmbientVolN(5);
    build();
    // Four controls: the switch at index 0 and three sliders.
    ASSERT_EQ(menu_->sliders().size(), 4u);
    EXPECT_LT(menu_->fadeTimer(), 0);
    const std::vector<uint8_t> px = testsupport::drawOnBlack(view_, root_.get(), kW, kH);
    testsupport::expectGolden(fs::path(ZENT_SOURCE_DIR) / "tests/ui/golden/settings_menu_open.png", kW, kH, px, 8);
}

// In every language the words of each row end left of its control and do not run into each
// other, whatever their translated widths.
TEST_F(SettingsMenuPicture, InEveryLanguageTheWordsStayClearOfTheControls) {
    // The full translation table. Every language below is built from it.
    const auto table = Files::readText(testsupport::contentDir() / "localisations_escaped.csv");
    ASSERT_TRUE(table);
    for (int language = 0; language < Localisations::kLanguageCount; ++language) {
        SCOPED_TRACE(language);
        Localisations::setInstance(makeRef<Localisations>(language, *table));
        // The previous language's scene is taken apart before build() replaces root_.
        if (root_) root_->removeAllChildrenWithCleanup(true);
        build();
        // Starts at 1 because index 0 is the switch, which is checked after the sliders.
        for (size_t i = 1; i < 4; ++i) {
            auto* s = dynamic_cast<SliderControl*>(menu_->sliders()[i].get());
            ASSERT_TRUE(s);
            const double barLeft = s->horizontalBar()->boundingBox().minX();
            EXPECT_LT(s->nameLabel()->boundingBox().maxX(), barLeft);
            EXPECT_GT(s->nameLabel()->boundingBox().size.width, 0);
            // Only the music row is dual: its music word, the slash in nameLabel and its ambience
            // word must stand left to right, all before the bar.
            if (auto* dual = dynamic_cast<DualModeSliderControl*>(s)) {
                const CCRect music = dual->leftText()->boundingBox(), slash = s->nameLabel()->boundingBox(),
                             ambience = dual->rightText()->boundingBox();
                EXPECT_GT(music.size.width, 0);
                EXPECT_LT(music.maxX(), slash.minX());
                EXPECT_LT(slash.maxX(), ambience.minX());
                EXPECT_LT(ambience.maxX(), barLeft);
            }
        }
        // The switch's two words must lie on either side of its outline.
        ToggleButton* t = menu_->toggle();
        EXPECT_LT(t->leftText()->boundingBox().maxX(), t->outline()->boundingBox().minX());
        EXPECT_GT(t->rightText()->boundingBox().minX(), t->outline()->boundingBox().maxX());
    }
}
