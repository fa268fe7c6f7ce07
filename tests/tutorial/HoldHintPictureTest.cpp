// The first tutorial level's hold hint as a new player sees it on arriving: a second after the level
// has started, a finger with a ripple shows a hold ahead of the creature, under the walking lesson.
// The hint is found in the drawn frame: the frame is drawn again with the finger and its ripple
// hidden, and the pixels that differ lie at the fingertip's place on the screen. The frame is kept
// as tests/tutorial/golden/tutorial01_hold_hint.png.
#include <algorithm>

#include "core/GameRunner.h"
#include "framework/CCDirector.h"
#include "tutorial/TapAnimater.h"
#include "tutorial/TutorialAppFixture.h"

namespace {

class HoldHintPicture : public testsupport::TutorialAppFixture {
protected:
    HoldHintPicture() : TutorialAppFixture("hold-hint") {}

    // The frame as the window shows it, drawn without a world step (the director paused).
    std::vector<uint8_t> still() {
        CCDirector* director = CCDirector::sharedDirector();
        director->pause();
        std::vector<uint8_t> px = grab();
        director->resume();
        return px;
    }
};

TEST_F(HoldHintPicture, TheFirstTutorialLevelShowsItsHoldHintAheadOfTheCreature) {
    if (!std::filesystem::exists(contentDir() / "j_tutorial_01.cpd")) GTEST_SKIP() << "no tutorial content";
    ASSERT_NO_FATAL_FAILURE(startLevelHeadless(kW, kH, "j_tutorial_01"));
    HoldAnimater* hint = nullptr;
    for (const TickableHandle& t : layer()->game()->tickables())
        if (auto* h = dynamic_cast<HoldAnimater*>(t.get()); h && h->ID() == "hint_hold_walk") hint = h;
    ASSERT_NE(hint, nullptr) << "the level has its walking hint";
    ASSERT_NE(hint->finger(), nullptr);
    EXPECT_EQ(hint->finger()->opacity(), 0) << "hidden until it starts";
    // A second of the level's time, then the finger fades in over 0.3 s and the ripple spreads.
    ASSERT_TRUE(framesUntil(200, [&] { return hint->particleEffect()->emittingEnabled(); }));
    frames(40);
    ASSERT_TRUE(hint->particleEffect()->emittingEnabled()) << "the hold lasts 1.2 s";
    ASSERT_EQ(hint->finger()->opacity(), 75);

    const std::vector<uint8_t> shown = still();
    testsupport::expectGolden(std::filesystem::path(ZENT_SOURCE_DIR) / "tests" / "tutorial" / "golden" / "tutorial01_hold_hint.png", kW,
                 kH, shown, 8);
    hint->finger()->setVisible(false);
    hint->particleEffect()->setVisible(false);
    const std::vector<uint8_t> hidden = still();
    hint->finger()->setVisible(true);
    hint->particleEffect()->setVisible(true);

    // Where the fingertip is drawn: the finger's anchor, on the screen in pixels (y down).
    CCSprite* finger = hint->finger();
    const CCSize size = finger->contentSize();
    const CCPoint tip = finger->convertToWorldSpace(CCPoint(size.width * 0.05, size.height * 0.95));
    const SDL_Point tipPx = windowPoint(tip);
    ASSERT_TRUE(tipPx.x > 0 && tipPx.x < kW && tipPx.y > 0 && tipPx.y < kH) << "the fingertip is on the screen";
    int changed = 0, nearTip = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const size_t i = (size_t(y) * kW + x) * 4;
            int d = 0;
            for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(int(shown[i + c]) - int(hidden[i + c])));
            if (d < 6) continue;
            ++changed;
            if (std::abs(x - tipPx.x) < 80 && std::abs(y - tipPx.y) < 80) ++nearTip;
        }
    EXPECT_GT(nearTip, 300) << "the finger and its ripple show at the fingertip";
    EXPECT_GT(nearTip * 10, changed * 8) << "and hardly anywhere else";
}

}  // namespace
