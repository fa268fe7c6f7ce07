#pragma once
// A level-end overlay as the level scene shows it, on a headless 1024x768 view with the bundled
// content: the display size set, a fresh event system, a progress store of the test's own kind, and
// the overlay in a scene over the level's backdrop colour at z 999, drawn on black for pictures.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/Defaults.h"
#include "core/EventSystem.h"
#include "framework/CCActionManager.h"
#include "framework/CCDirector.h"
#include "framework/CCLayer.h"
#include "framework/CCScene.h"
#include "framework/CCSpriteFrameCache.h"
#include "framework/CCTextureCache.h"
#include "support/ContentBundle.h"
#include "support/FreshGLView.h"
#include "support/GoldenImage.h"
#include "support/HeadlessGL.h"
#include "progress/SavedStats.h"

namespace testsupport {

// A node's opacity, or -1 for a node without one.
inline int opacityOf(CCNode* node) {
    auto* rgba = dynamic_cast<CCRGBAProtocol*>(node);
    return rgba ? rgba->opacity() : -1;
}

// Overlay: the overlay class (with node() and finalizeOverlay()); Stats: the progress store installed
// for the test. The content is taken for generated when `marker` is in the bundle.
template <class Overlay, class Stats>
class LevelEndOverlayFixture : public ::testing::Test {
protected:
    static constexpr int kW = 1024, kH = 768;

    explicit LevelEndOverlayFixture(std::string marker) : marker_(std::move(marker)) {}

    void SetUp() override {
        view_ = freshHeadlessView(kW, kH);
        ASSERT_TRUE(view_) << "no headless GL context";
        if (!std::filesystem::exists(contentDir() / marker_))
            GTEST_SKIP() << "content bundle not generated (run scripts/content)";
        bundle_.emplace();
        Defaults::initWithDisplaySize(CCSize(kW, kH));
        EventSystem::initializeEventSystem();
        stats_ = std::make_unique<Stats>();
        SavedStats::setInstance(stats_.get());
    }
    void TearDown() override {
        CCDirector::sharedDirector()->actionManager()->removeAllActions();
        if (root_) root_->removeAllChildrenWithCleanup(true);
        root_.reset();
        overlay_.reset();
        SavedStats::setInstance(nullptr);
        stats_.reset();
        EventSystem::teardown();
        Defaults::clearDisplaySize();
        CCTextureCache::sharedTextureCache()->removeAllTextures();
        CCSpriteFrameCache::sharedSpriteFrameCache()->removeSpriteFrames();
        bundle_.reset();
    }

    // The overlay shown as the level scene shows it: in the running scene at z 999.
    void show() {
        overlay_ = Overlay::node();
        root_ = CCScene::node();
        root_->addChild(CCLayerColor::layerWithColor(ccColor4B{48, 86, 104, 255}).get());
        overlay_->finalizeOverlay();
        root_->addChild(overlay_.get(), 999);
        root_->onEnter();
    }
    static void advance(float seconds) { CCDirector::sharedDirector()->actionManager()->update(seconds); }
    // The scene drawn on black, RGBA rows from the top.
    std::vector<uint8_t> draw() { return drawOnBlack(view_, root_.get(), kW, kH); }

    GLView* view_ = nullptr;
    std::optional<ContentBundle> bundle_;
    std::unique_ptr<Stats> stats_;
    RefPtr<CCScene> root_;
    RefPtr<Overlay> overlay_;

private:
    std::string marker_;
};

}  // namespace testsupport
