// The rankings menu fully open over the level-end menu, as a player sees it at 1024x768: the local
// leaderboard's top ten, the player's own line beyond them, and the video column with the video
// service's failure text (the local video service has no list). A second picture shows the video
// column filled. Run with ZENT_UPDATE_GOLDEN=1 to (re)write the pictures in tests/ui/golden/.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

#include "app/Defaults.h"
#include "app/Localisations.h"
#include "core/EventSystem.h"
#include "core/GameRunner.h"
#include "framework/CCLayer.h"
#include "framework/CCMenu.h"
#include "framework/CCScene.h"
#include "framework/CCSpriteFrameCache.h"
#include "framework/CCTextureCache.h"
#include "platform/Files.h"
#include "services/LocalGameCenter.h"
#include "support/ContentBundle.h"
#include "support/FreshGLView.h"
#include "support/GoldenImage.h"
#include "support/HeadlessGL.h"
#include "ui/HighScoresMenu.h"

namespace fs = std::filesystem;

// Each test builds the scene with build(), fills or fails the video column, runs the opening with
// openFully(), then renders the whole scene offscreen and compares the pixels with a stored
// picture.
class HighScoresPicture : public ::testing::Test {
protected:
    static constexpr int kW = 1024, kH = 768;
    static constexpr const char* kBoard = "lb_level01";

    // Order matters: the documents folder is redirected before the leaderboard service is created
    // with a file inside it, and the service is installed before initInstanceAuthenticating builds
    // the wrapper over it.
    void SetUp() override {
        if (!fs::exists(testsupport::contentDir() / "bt_gc_nappi_iso.png"))
            GTEST_SKIP() << "content bundle not generated (run scripts/content)";
        view_ = testsupport::freshHeadlessView(kW, kH);
        ASSERT_TRUE(view_) << "no headless GL context";
        bundle_.emplace();
        oldDocuments_ = Files::documentsDir();
        // The process id in the folder name keeps test processes that run at the same time from
        // sharing one leaderboard file.
        docs_ = fs::temp_directory_path() / ("zent_rankings_picture_" + std::to_string(::getpid()));
        fs::create_directories(docs_);
        Files::setDocumentsDir(docs_);
        Localisations::setInstance(makeRef<Localisations>(0, std::nullopt));
        Defaults::initWithDisplaySize(CCSize(kW, kH));
        EventSystem::initializeEventSystem();
        world_ = makeRef<GameRunner>();
        auto s = std::make_unique<LocalGameCenter>(docs_ / "leaderboards.json", "Me");
        // Ownership moves to GameCenterService, so this raw pointer stays usable only until
        // setInstance(nullptr) in TearDown.
        service_ = s.get();
        GameCenterService::setInstance(std::move(s));
        gc_ = GameCenterWrapper::initInstanceAuthenticating(nullptr, nullptr);
        // A filled board: fourteen players and the local player fourteenth.
        const char* names[] = {"Aino",  "Bartholomew Quigley-Smythe", "Chen",  "Dagny", "Emre",
                               "Fatima", "Grzegorz",                   "Hana", "Ivo",   "Jyrki",
                               "Kalle",  "Lumi",                       "Mateo", "Noor"};
        // Times run 2134, 2231, … up to 3395 for Noor; Mateo's is 3298, so the 3300 below beats
        // only Noor and puts the local player 14th, past the top ten.
        for (int i = 0; i < 14; ++i) service_->store().report(kBoard, names[i], 2134 + 97 * i);
        service_->store().report(kBoard, "Me", 3300);
    }
    // Undoes SetUp roughly in reverse: the level is torn down and the scene emptied before the
    // services it used are cleared, and the shared texture and frame caches are emptied before the
    // content bundle is released.
    void TearDown() override {
        if (!view_) return;
        if (gc_) gc_->teardownLevel();
        if (root_) root_->removeAllChildrenWithCleanup(true);
        root_.reset();
        menu_.reset();
        world_.reset();
        GameCenterService::setInstance(nullptr);
        EventSystem::teardown();
        Defaults::clearDisplaySize();
        Localisations::setInstance(nullptr);
        Files::setDocumentsDir(oldDocuments_);
        fs::remove_all(docs_);
        CCTextureCache::sharedTextureCache()->removeAllTextures();
        CCSpriteFrameCache::sharedSpriteFrameCache()->removeSpriteFrames();
        bundle_.reset();
    }

    // The level-end menu's backdrop and its bar of buttons; the rankings button opens the menu.
    void build() {
        root_ = CCScene::node();
        root_->addChild(CCLayerColor::layerWithColor(ccColor4B{28, 34, 44, 255}).get());
        // A null delegate gives buttons that do nothing when pressed; they are here to be drawn,
        // and the rankings button serves as the menu's opener.
        auto ranks = ZentMenuButon::buttonWithDelegate(nullptr, "nappi_rankings.png", "musta_nappi_kk.png");
        auto sound = ZentMenuButon::buttonWithDelegate(nullptr, "nappi_sound_iso.png", "musta_nappi_kk.png");
        auto next = ZentMenuButon::buttonWithDelegate(nullptr, "nappi_next.png", "musta_nappi_kk.png");
        host_ = CCMenu::menuWithItems({ranks.get(), sound.get(), next.get()});
        host_->setPosition(0, 0);
        const double xs[] = {300, 460, 620};
        for (size_t i = 0; i < 3; ++i) {
            // The cast relies on the CCMenu keeping its children in the order they were passed.
            auto* b = static_cast<ZentMenuButon*>(host_->children()[i].get());
            b->setAnchorPoint(ccp(0, 0));
            // With the anchor at the lower-left corner, each button's corner sits at y 30 and at x
            // 300, 460 or 620.
            b->setPosition(xs[i], 30);
        }
        root_->addChild(host_.get());
        menu_ = makeRef<HighScoresMenu>();
        // The null last argument means no host is told when the menu closes.
        ASSERT_TRUE(menu_->initFrom(ranks.get(), {}, host_.get(), nullptr));
        root_->addChild(menu_.get());
        menu_->openOverlay();
        // The menu is the receiver, so the board's answer fills the leaderboard column directly.
        gc_->loadNScores(10, kBoard, menu_.get());
    }
    void openFully() {
        // Thirty steps of the menu's own tick play out its opening; the world tick drives the
        // buttons' flash timers so they end in a fixed state.
        for (int i = 0; i < 30; ++i) {
            menu_->tick(GameRunner::timeStep());
            world_->tick(0, true);  // the buttons' flashes
        }
    }

    GLView* view_ = nullptr;
    std::optional<testsupport::ContentBundle> bundle_;
    fs::path oldDocuments_, docs_;
    RefPtr<GameRunner> world_;
    LocalGameCenter* service_ = nullptr;
    GameCenterWrapper* gc_ = nullptr;
    RefPtr<CCScene> root_;
    RefPtr<CCMenu> host_;
    RefPtr<HighScoresMenu> menu_;
};

TEST_F(HighScoresPicture, LocalBoardWithOwnLineAndNoVideos) {
    build();
    // Feeds the video column the failure path, so it shows the error text instead of lines.
    menu_->onLoadFailed();
    openFully();
    // The own line must be visible because the local player ranks 14th, past the ten lines.
    ASSERT_TRUE(menu_->ownRecord()->ndxLabel()->isVisible());
    const std::vector<uint8_t> px = testsupport::drawOnBlack(view_, root_.get(), kW, kH);
    testsupport::expectGolden(fs::path(ZENT_SOURCE_DIR) / "tests/ui/golden/rankings_local_board.png", kW, kH, px, 8);
}

TEST_F(HighScoresPicture, LocalBoardAndThreeVideos) {
    build();
    nlohmann::json list = nlohmann::json::array();
    const char* runners[] = {"speedzent", "Wren", "tentacular_tom"};
    for (int i = 0; i < 3; ++i)
        list.push_back({{"user", {{"username", runners[i]}}},
                        {"metadata", {{"level_time", 19870 + 2345 * i}}},
                        {"video_url", "https://videos.example/" + std::to_string(i)}});
    menu_->onTopVideosLoaded(list);
    openFully();
    const std::vector<uint8_t> px = testsupport::drawOnBlack(view_, root_.get(), kW, kH);
    testsupport::expectGolden(fs::path(ZENT_SOURCE_DIR) / "tests/ui/golden/rankings_with_videos.png", kW, kH, px, 8);
}
