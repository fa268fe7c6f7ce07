// Escape or the right mouse button while the credits roll, at each of their pages: the final boss
// level is played headless through the platform's run loop with its recorded run fed to the player's
// controls, the bunny is caught and the level is finished, the credits roll; once a page's title
// stands in the middle of the window (frames counted by the credits' own column), the give-up goes
// through SDL's event queue as a player's key or button. The ending follows as when the credits are
// left to run: the black covers the credits, the closing picture is painted in the middle of the
// window and held, then the world map opens. No "Loading" text shows on the way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "framework/CCDirector.h"
#include "framework/CCLabelTTF.h"
#include "framework/CCTextureCache.h"
#include "game/WholeGameDriver.h"
#include "replay/ReplaySlotFiles.h"
#include "tutorial/FinalFadeController.h"
#include "tutorial/TutorialAppFixture.h"
#include "ui/FinishHimOverlay.h"
#include "ui/CreditsScreen.h"
#include "worldmap/DrawnMapControls.h"

namespace {

constexpr const char* kLevel = "final_boss_test_4";
constexpr int kW = 320, kH = 200;

enum class Leave { Escape, RightButton, Continue };

struct PageCase {
    const char* name;
    size_t section;  // the page: a text section of the credits' column
    Leave how;
};

void PrintTo(const PageCase& c, std::ostream* os) { *os << c.name; }

class CreditsGiveUp : public testsupport::TutorialAppFixture, public ::testing::WithParamInterface<PageCase> {
protected:
    CreditsGiveUp() : TutorialAppFixture("credits-give-up") {}
    void SetUp() override {
        TutorialAppFixture::SetUp();
        if (IsSkipped()) return;
        if (!std::filesystem::exists(recordedRun()) || !std::filesystem::exists(contentDir() / FinalFadeController::kClosingPicture))
            GTEST_SKIP() << "content bundle not generated";
    }
    static std::filesystem::path recordedRun() { return contentDir() / (std::string(kLevel) + "_recorded_run.data"); }
    static FinalFadeController* fade() { return dynamic_cast<FinalFadeController*>(FadeController::instance()); }
    static CreditsScreen* credits() {
        CCNode* scene = CCDirector::sharedDirector()->runningScene();
        if (!scene) return nullptr;
        for (const auto& child : scene->children())
            if (auto* c = dynamic_cast<CreditsScreen*>(child.get())) return c;
        return nullptr;
    }
    // The "Loading" text of the fade layer is on screen.
    static bool loadingShown(FadeController* f) {
        CCNode* text = f->loadingText();
        return text && text->parent() && text->isVisible() && !f->loadingTextHidden() && f->opacity() > 0;
    }
};

TEST_P(CreditsGiveUp, LeadsToTheClosingPictureInTheMiddleAndThenTheMap) {
    const PageCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(startLevelHeadless(kW, kH, kLevel));
    ASSERT_TRUE(controlsOnStage());
    startRunLoop();
    GameSimulationLayer* live = layer();
    auto* controls = dynamic_cast<TapOnlyControls*>(live->defaultController());
    ASSERT_NE(controls, nullptr);
    FinalFadeController* f = fade();
    ASSERT_NE(f, nullptr);
    CreditsScreen* roll = credits();
    ASSERT_NE(roll, nullptr);

    // The recorded run, as the player made it, to the catch and the finished level.
    ReplaySlotFiles::SlotRead read = ReplaySlotFiles::readSlotFile(recordedRun());
    ASSERT_EQ(read.outcome, ReplaySlotFiles::SlotRead::Outcome::Commands) << read.error;
    const int64_t end = AppDelegate::replayEndTick(read.commands);
    wholegame::RecordedRunFeeder feeder(std::move(read.commands));
    for (int guard = 0; guard < int(end) + 1200 && !roll->enabled(); ++guard) {
        if (!feeder.done()) feeder.feed(controls, tick());
        ASSERT_NO_FATAL_FAILURE(step());
        ASSERT_EQ(layer(), live) << "the level changed at step " << tick();
    }
    ASSERT_TRUE(roll->enabled()) << "the credits never rolled";
    ASSERT_TRUE(live->levelFinished() || live->game()->playingFinished()) << "the level is finished";

    // On to the page: its title in the middle of the window (the column moves a step a frame), or
    // the ending's own start when the page would come later.
    ASSERT_LT(c.section, roll->scrollingItems().size());
    CreditsSection* page = roll->scrollingItems()[c.section].get();
    ASSERT_NE(dynamic_cast<TextSection*>(page), nullptr) << "a page is a text section";
    const float middle = float(CCDirector::sharedDirector()->winSizeInPixels().height) / 2;
    while (page->positionInPixels().y < middle && !f->theEndStarted()) {
        ASSERT_NO_FATAL_FAILURE(step());
        ASSERT_FALSE(roll->fadeCalled());
    }
    const bool early = !f->theEndStarted();

    // The give-up, as a player's key or button through SDL's queue.
    switch (c.how) {
    case Leave::Escape: ASSERT_NO_FATAL_FAILURE(key(SDLK_ESCAPE)); break;
    case Leave::RightButton: ASSERT_NO_FATAL_FAILURE(click(SDL_Point{kW / 2, kH / 2}, SDL_BUTTON_RIGHT)); break;
    case Leave::Continue: {
        // The finished level's CONTINUE, clicked where it is drawn.
        FinishHimOverlay* overlay = live->finishHimOverlay();
        ASSERT_TRUE(overlay && overlay->parent() && overlay->continueButton());
        CCNode* button = overlay->continueButton();
        const CCSize size = button->contentSize();
        ASSERT_NO_FATAL_FAILURE(click(windowPoint(button->convertToWorldSpace(CCPoint(size.width / 2, size.height / 2)))));
        break;
    }
    }
    ASSERT_TRUE(f->theEndStarted()) << "leaving starts the ending";
    if (early) { EXPECT_TRUE(f->fadingOut()) << "from the credits to black"; }
    EXPECT_GT(f->zOrder(), roll->zOrder()) << "the ending's black covers the credits";

    bool painted = false, held = false, mapShown = false;
    for (int i = 0; i < 3000; ++i) {
        ASSERT_NO_FATAL_FAILURE(step());
        if (DrawnMapControls::instance()) {
            mapShown = true;
            break;
        }
        ASSERT_EQ(fade(), f) << "the level's scene stays until the map";
        ASSERT_FALSE(loadingShown(f)) << "\"Loading\" at frame " << i << " after the give-up";
        ASSERT_FALSE(roll->fadeCalled()) << "the credits left on their own";
        if (f->brushesFinished() && !painted) {
            painted = true;
            // What is drawn: the closing picture, whole, at full strength, in the middle of the
            // window, over a black that covers everything else of the scene.
            CCSprite* picture = f->brushedTitle();
            ASSERT_NE(picture, nullptr);
            EXPECT_EQ(picture->texture(), CCTextureCache::sharedTextureCache()->textureForKey(FinalFadeController::kClosingPicture));
            EXPECT_GE(f->opacity(), 1.0f);
            for (const auto& child : CCDirector::sharedDirector()->runningScene()->children())
                if (child.get() != f && child->isVisible()) { EXPECT_LT(child->zOrder(), f->zOrder()); }
            // Its margins left and right, above and below, are equal.
            const std::vector<uint8_t> px = grab();
            int left = kW, right = -1, top = kH, bottom = -1;
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x) {
                    const uint8_t* p = &px[(size_t(y) * kW + size_t(x)) * 4];
                    if (p[0] + p[1] + p[2] < 60) continue;
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
            ASSERT_GE(right, left) << "nothing drawn";
            EXPECT_NEAR(left, kW - 1 - right, 2) << "margins left " << left << ", right " << kW - 1 - right;
            EXPECT_NEAR(top, kH - 1 - bottom, 2) << "margins top " << top << ", bottom " << kH - 1 - bottom;
        }
        held = held || f->brushFadeStarted();
    }
    EXPECT_TRUE(painted) << "the closing picture was painted";
    EXPECT_TRUE(held) << "and held";
    EXPECT_TRUE(mapShown) << "then the map";
}

// The credits' pages, from their first to the one showing when the ending starts by itself; Escape,
// the right button and the finished level's CONTINUE take turns.
INSTANTIATE_TEST_SUITE_P(Pages, CreditsGiveUp,
                         ::testing::Values(PageCase{"CreditsEscape", 0, Leave::Escape},
                                           PageCase{"CreditsContinue", 0, Leave::Continue},
                                           PageCase{"SoundsMusicRightButton", 4, Leave::RightButton},
                                           PageCase{"LastPageEscape", 10, Leave::Escape}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
