// The game's menu button: press and release fades, the disabled look and click, toggling, flashes,
// the dimming under a sub-menu, its touch rectangle, its life in the world's tickables, clicks
// through the touch dispatcher, and the flash sequence.
#include <algorithm>
#include <cstdlib>

#include "MenuButtonSupport.h"
#include "framework/CCMenu.h"
#include "ui/ButtonFlashSequence.h"
#include "ui/ZentMenuButon.h"

using menutest::MenuFixture;

namespace {

int bg(ZentMenuButon* b) { return b->background()->opacity(); }

size_t timesListed(GameRunner* world, ZentMenuButon* b) {
    return static_cast<size_t>(std::count_if(world->tickables().begin(), world->tickables().end(),
                                             [&](const TickableHandle& t) { return t.get() == b; }));
}

}  // namespace

class MenuButton : public MenuFixture {
protected:
    RefPtr<ZentMenuButon> make(CCMenuItem::Callback cb = nullptr) {
        return ZentMenuButon::buttonWithDelegate(std::move(cb), "nappi_next.png", "musta_nappi_kk.png");
    }
    // The button in a menu of the running scene, its lower-left corner at (100, 100).
    RefPtr<CCMenu> showInMenu(ZentMenuButon* b) {
        RefPtr<CCMenu> menu = CCMenu::menuWithItems({b});
        menu->setPosition(0, 0);
        b->setAnchorPoint(ccp(0, 0));
        b->setPosition(100, 100);
        scene->addChild(menu.get());
        return menu;
    }
};

TEST_F(MenuButton, MadeFromItsTwoImages) {
    auto b = make();
    ASSERT_TRUE(b->sprite() && b->background());
    EXPECT_EQ(b->contentSize().width, b->background()->contentSize().width);
    EXPECT_GT(b->contentSize().width, 0);
    EXPECT_EQ(bg(b.get()), 0);
    EXPECT_EQ(b->children().at(0).get(), b->background());  // the highlight behind the image
    EXPECT_EQ(b->targetScale(), 1.0f);

    // Without its background picture the button is as large as its image, so it can be pressed.
    auto noBackground = ZentMenuButon::buttonWithDelegate(nullptr, "nappi_next.png", "no_such_bg.png");
    EXPECT_EQ(noBackground->contentSize().width, b->sprite()->contentSize().width);
    EXPECT_GT(noBackground->contentSize().height, 0);

    // A missing image leaves an empty, working button.
    auto missing = ZentMenuButon::buttonWithDelegate(nullptr, "no_such_image.png", "no_such_bg.png");
    ASSERT_TRUE(missing->sprite());
    missing->tick(0.1f);
    EXPECT_EQ(missing->contentSize().width, 0);
}

TEST_F(MenuButton, AQuickPressRisesAndFallsBackWithoutAJump) {
    auto b = make();
    b->selected();
    std::vector<int> seen;
    for (int i = 0; i < 5; ++i) {
        b->tick(0.01f);
        seen.push_back(bg(b.get()));
    }
    EXPECT_NEAR(seen.back(), 51, 1);  // half way after 0.05 s: 0.2 of full
    b->unselected();
    for (int i = 0; i < 8; ++i) {
        b->tick(0.01f);
        seen.push_back(bg(b.get()));
    }
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_LE(std::abs(seen[i] - seen[i - 1]), 11) << "step " << i;
    EXPECT_LE(*std::max_element(seen.begin(), seen.end()), 52);
    EXPECT_EQ(seen.back(), 0);

    // Held long enough, the background reaches 0.4.
    b->selected();
    for (int i = 0; i < 12; ++i) b->tick(0.01f);
    EXPECT_EQ(bg(b.get()), 102);
}

TEST_F(MenuButton, ToggledAndFlashingBackgrounds) {
    auto b = make();
    b->setToggled(true);
    b->tick(0.01f);
    EXPECT_EQ(bg(b.get()), 102);
    b->selected();
    for (int i = 0; i < 12; ++i) b->tick(0.01f);
    EXPECT_EQ(bg(b.get()), 204);  // pressed and toggled
    b->unselected();
    for (int i = 0; i < 12; ++i) b->tick(0.01f);
    EXPECT_EQ(bg(b.get()), 102);

    // A flash replaces the sum: up to 0.4 in 0.05 s with the button swollen by 0.12, then back.
    b->setTargetScale(2.0f);
    b->flash();
    struct Step {
        float dt;
        int opacity;
        float scale;
    } steps[] = {{0.025f, 51, 2.06f}, {0.025f, 102, 2.12f}, {0.2f, 51, 2.06f}, {0.2f, 0, 2.0f}};
    for (const Step& s : steps) {
        b->tick(s.dt);
        EXPECT_NEAR(bg(b.get()), s.opacity, 1);
        EXPECT_NEAR(b->scale(), s.scale, 1e-3);
    }
    b->tick(0.01f);
    EXPECT_EQ(bg(b.get()), 102);  // flash over: the toggled level again
    b->setToggled(false);
    b->tick(0.01f);
    EXPECT_EQ(bg(b.get()), 0);
}

TEST_F(MenuButton, AHighlightedButtonBreathesAndDimsUnderAnOverlay) {
    auto b = make();
    b->highlight();
    b->tick(0.01f);  // the rest fade ends at the pulse's low level
    EXPECT_EQ(bg(b.get()), 25);
    b->tick(0.2f);
    EXPECT_NEAR(bg(b.get()), int(0.25f * 255), 1);
    EXPECT_NEAR(b->scale(), 1.05, 1e-3);
    b->tick(0.3f);  // past the top: held at 0.4
    EXPECT_EQ(bg(b.get()), 102);
    EXPECT_NEAR(b->scale(), 1.1, 1e-3);
    b->tick(0.45f);  // down to the bottom: held at 0.1, rest scale
    EXPECT_EQ(bg(b.get()), 25);
    EXPECT_NEAR(b->scale(), 1.0, 1e-3);
    b->tick(0.5f);  // and up to the top again
    EXPECT_EQ(bg(b.get()), 102);

    // An overlay opens: the background fades to nothing within 0.5 s and stays dark.
    b->enterMenuBackground();
    b->tick(0.25f);
    EXPECT_NEAR(bg(b.get()), 51, 1);
    b->tick(0.3f);
    EXPECT_EQ(bg(b.get()), 0);
    b->tick(1.0f);
    EXPECT_EQ(bg(b.get()), 0);
    // Closed again: back in to the pulse's low level over 0.5 s.
    b->returnFromMenuBackground();
    b->tick(0.25f);
    EXPECT_NEAR(bg(b.get()), int(0.05f * 255), 1);
    b->tick(0.25f);
    EXPECT_NEAR(bg(b.get()), int(0.1f * 255), 1);
}

TEST_F(MenuButton, ExtraTouchAreaGrowsTheRectangleEachTime) {
    auto b = make();
    b->setContentSize(CCSize(80, 60));
    b->setExtraTouchArea(17);
    CCRect r = b->rect();
    EXPECT_EQ(r.origin.x, -17);
    EXPECT_EQ(r.origin.y, -17);
    EXPECT_EQ(r.size.width, 114);
    EXPECT_EQ(r.size.height, 94);
    b->setExtraTouchArea(1);
    EXPECT_EQ(b->rect().size.width, 116);
}

TEST_F(MenuButton, ClickRunsTheCallbackWithTheClickSound) {
    int calls = 0;
    ZentMenuButon* got = nullptr;
    auto b = make([&](CCMenuItem* item) {
        ++calls;
        got = static_cast<ZentMenuButon*>(item);
    });
    b->setTargetScale(1.5f);
    auto menu = showInMenu(b.get());
    click(130, kH - 130);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(got, b.get());
    EXPECT_EQ(sounds->count("BUTTON_CLICK"), 1);
    EXPECT_EQ(sounds->count("BUTTON_DISABLED_CLICK"), 0);
    EXPECT_FALSE(b->currentlyPressed());
    EXPECT_EQ(b->currentActions().size(), 1u);  // the swell back to the rest scale

    click(400, kH - 400);  // beside it
    EXPECT_EQ(calls, 1);

    // Disabled: grey, no swell, the disabled click instead of the callback.
    b->setIsEnabled(false);
    EXPECT_EQ(b->sprite()->color().r, 76);
    feed.send(director, {menutest::mouse(SDL_MOUSEBUTTONDOWN, 130, kH - 130)});
    EXPECT_FALSE(b->currentlyPressed());
    EXPECT_EQ(b->currentActions().size(), 1u);  // no swell started
    feed.send(director, {menutest::mouse(SDL_MOUSEBUTTONUP, 130, kH - 130)});
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(sounds->count("BUTTON_DISABLED_CLICK"), 1);
    EXPECT_EQ(b->scale(), 1.5f);
    b->setIsEnabled(true);
    EXPECT_EQ(b->sprite()->color().r, 255);
}

TEST_F(MenuButton, TicksWithTheWorldWhileInTheScene) {
    int calls = 0;
    auto b = make([&](CCMenuItem*) { ++calls; });
    auto menu = showInMenu(b.get());
    EXPECT_TRUE(b->ticking());
    EXPECT_EQ(timesListed(world.get(), b.get()), 1u);
    b->flash();
    ticks(1);  // paused world: menus still animate
    EXPECT_LT(b->flashTimer(), ZentMenuButon::kFlashTime);
    EXPECT_GT(bg(b.get()), 0);

    // Out and straight back in: still listed once.
    menu->removeFromParentAndCleanup(false);
    scene->addChild(menu.get());
    ticks(1);
    EXPECT_EQ(timesListed(world.get(), b.get()), 1u);

    // Out of the scene: the world lets go of it, and it no longer animates.
    scene->removeChild(menu.get(), true);
    EXPECT_FALSE(b->ticking());
    ticks(1);
    EXPECT_EQ(timesListed(world.get(), b.get()), 0u);
    b->flash();
    ticks(3);
    EXPECT_EQ(b->flashTimer(), ZentMenuButon::kFlashTime);

    // Shown again, it joins again; the callback survived the clean-up.
    scene->addChild(menu.get());
    EXPECT_EQ(timesListed(world.get(), b.get()), 1u);
    click(130, kH - 130);
    EXPECT_EQ(calls, 1);
}

TEST_F(MenuButton, WithoutAWorldItNeitherRegistersNorAnimates) {
    GameRunner::cleanup();
    auto b = make();
    auto menu = showInMenu(b.get());
    EXPECT_FALSE(b->ticking());
}

TEST_F(MenuButton, FlashSequenceFlashesInTurnAndLeavesTheWorld) {
    auto empty = ButtonFlashSequence::init();
    empty->launchSequence();
    EXPECT_TRUE(empty->isFinished());

    auto a = make(), b = make();
    auto seq = ButtonFlashSequence::init();
    seq->addButtonToSequence(a.get(), 0.4f);
    seq->addButtonToSequence(b.get(), 0.07f);
    EXPECT_EQ(seq->nextButton(), a.get());
    ticks(5);
    EXPECT_EQ(a->flashTimer(), 0);  // not launched yet
    seq->launchSequence();

    const float dt = GameRunner::timeStep();
    int tick = 0, aAt = -1, bAt = -1, doneAt = -1;
    while (tick < 100 && doneAt < 0) {
        ticks(1);
        ++tick;
        if (aAt < 0 && a->flashTimer() > 0) aAt = tick;
        if (bAt < 0 && b->flashTimer() > 0) bAt = tick;
        if (seq->isFinished()) doneAt = tick;
    }
    EXPECT_EQ(aAt, int(0.4f / dt) + 1);
    EXPECT_EQ(bAt - aAt, int(0.07f / dt) + 1);
    EXPECT_EQ(doneAt, bAt + 1);
    ticks(1);
    for (auto& t : world->tickables()) EXPECT_NE(t.get(), static_cast<Tickable*>(seq.get()));
}
