// Sub-menu overlays: they swallow the touches under them, close on a tap outside their active area
// with the host told once at the end of the fade, dim the host's items and sprites, move their own
// menus ahead of or behind themselves, and fan their rows out of the opening button.
#include <cmath>

#include "MenuButtonSupport.h"
#include "framework/CCMenu.h"
#include "framework/CCSprite.h"
#include "ui/MenuOverlay.h"
#include "ui/OverlayRow.h"
#include "ui/StarSprite.h"

using menutest::MenuFixture;
using menutest::mouse;

namespace {

// An overlay with one button row, as the settings and high-score menus build theirs; it records
// what reaches its hooks.
class RowOverlay : public MenuOverlay {
public:
    static RefPtr<RowOverlay> make(ZentMenuButon* from, const std::vector<RefPtr<CCNode>>& hide, CCMenu* host,
                                   MenuOverlayHost* parent, int* rowTaps) {
        auto o = makeRef<RowOverlay>();
        o->initFrom(from, hide, host, parent);
        o->organizer = OverlaySpriteOrganizer::init();
        o->organizer->setSpriteLayer(o.get());
        o->row = ButtonRow::rowFrom(CCPoint(150, 150), CCPoint(400, 500), "nappi_sound_iso.png", "SOUND", 1.0f,
                                    [rowTaps](CCMenuItem*) { ++*rowTaps; });
        o->organizer->addOverlaySprite(o->row.get());
        o->updateOverlay(o->fadeTimer());
        return o;
    }
    void updateOverlay(float time) override { organizer->tick(1 - time / kFadeTime); }
    std::vector<CCMenu*> buttons() override { return {row->menu()}; }
    void hideOverlay() override {
        MenuOverlay::hideOverlay();
        ++hidden;
    }
    void onTouchDown(TouchInput*) override { ++downs; }
    void onDrag(TouchInput*) override { ++drags; }
    void onTouchUp(TouchInput*) override { ++ups; }

    RefPtr<OverlaySpriteOrganizer> organizer;
    RefPtr<ButtonRow> row;
    int hidden = 0, downs = 0, drags = 0, ups = 0;
};

}  // namespace

class MenuOverlayFixture : public MenuFixture {
protected:
    void SetUp() override {
        MenuFixture::SetUp();
        if (skipped) return;
        auto count = [this](CCMenuItem*) { ++hostTaps; };
        opener = ZentMenuButon::buttonWithDelegate(count, "nappi_sound_iso.png", "musta_nappi_kk.png");
        other = ZentMenuButon::buttonWithDelegate(count, "nappi_next.png", "musta_nappi_kk.png");
        hostMenu = CCMenu::menuWithItems({opener.get(), other.get()});
        hostMenu->setPosition(0, 0);
        opener->setAnchorPoint(ccp(0, 0));
        opener->setPosition(100, 100);
        other->setAnchorPoint(ccp(0, 0));
        other->setPosition(300, 100);
        scene->addChild(hostMenu.get());
        star = CCSprite::spriteWithFile("pikkutahti1.png");
        scene->addChild(star.get());
        overlay = RowOverlay::make(opener.get(), {star}, hostMenu.get(), nullptr, &rowTaps);
    }
    void TearDown() override {
        overlay.reset();
        MenuFixture::TearDown();
    }
    // Opens the overlay as a host does, and runs its fade to the end.
    void open() {
        scene->addChild(overlay.get());
        overlay->openOverlay();
        fade();
    }
    int fade(int maxTicks = 40) {
        int n = 0;
        const bool in = overlay->fadingIn();
        while (n < maxTicks && (in ? overlay->fadeTimer() >= 0 : overlay->fadeTimer() <= MenuOverlay::kFadeTime)) {
            overlay->tick(GameRunner::timeStep());
            ++n;
        }
        return n;
    }
    // A window click (y down) at a point of the game's screen (y up).
    void clickAt(double x, double y) { click(int(x), kH - int(y)); }

    RefPtr<ZentMenuButon> opener, other;
    RefPtr<CCMenu> hostMenu;
    RefPtr<CCSprite> star;
    RefPtr<RowOverlay> overlay;
    int hostTaps = 0, rowTaps = 0;
};

TEST_F(MenuOverlayFixture, SwallowsTouchesUnderItWhileItsOwnButtonsWork) {
    clickAt(330, 130);
    EXPECT_EQ(hostTaps, 1);  // the host's button works before the overlay opens

    open();
    EXPECT_EQ(overlay->touchPriority(), MenuOverlay::kOverlayPriority);
    EXPECT_EQ(overlay->row->menu()->handlerPriority(), MenuOverlay::kOpenButtonsPriority);
    // The row's button, at its resting place, comes before the overlay.
    ZentMenuButon* rowButton = overlay->row->button();
    const CCPoint p = rowButton->convertToWorldSpace(CCPoint(20, 20));
    clickAt(p.x, p.y);
    EXPECT_EQ(rowTaps, 1);
    EXPECT_TRUE(overlay->fadingIn());  // a press on its own button does not close it
    EXPECT_EQ(overlay->ups, 0);

    // A click on the host's button under it reaches the overlay only, and closes it.
    clickAt(330, 130);
    EXPECT_EQ(hostTaps, 1);
    EXPECT_EQ(overlay->downs, 1);
    EXPECT_FALSE(overlay->fadingIn());
    EXPECT_EQ(sounds->count("SUB_MENU_CLOSING"), 1);
    // While it closes its own menu is behind it.
    EXPECT_EQ(overlay->row->menu()->handlerPriority(), kCCMenuHandlerPriority);
    clickAt(p.x, p.y);
    EXPECT_EQ(rowTaps, 1);

    const float from = overlay->fadeTimer();  // closing starts where the opening fade stopped
    const int n = fade();
    EXPECT_EQ(overlay->hidden, 1);
    EXPECT_EQ(overlay->row->menu()->handlerPriority(), MenuOverlay::kOpenButtonsPriority);
    EXPECT_GT(from + n * GameRunner::timeStep(), 0.3f);
    EXPECT_LE(from + (n - 1) * GameRunner::timeStep(), 0.3f + 1e-5f);
    for (int i = 0; i < 5; ++i) overlay->tick(GameRunner::timeStep());
    EXPECT_EQ(overlay->hidden, 1);  // told once

    // The host takes it out: touches reach the host again.
    overlay->removeFromParent();
    clickAt(330, 130);
    EXPECT_EQ(hostTaps, 2);
}

TEST_F(MenuOverlayFixture, ActiveAreaKeepsItOpenAndPassesTheTapOn) {
    overlay->setActiveArea(BBWrapper::wrap(cpBBNew(500, 300, 700, 400)).get());
    open();
    clickAt(600, 350);
    EXPECT_TRUE(overlay->fadingIn());
    EXPECT_EQ(overlay->ups, 1);
    EXPECT_EQ(sounds->count("SUB_MENU_CLOSING"), 0);
    clickAt(700, 400);  // the edges are inside
    EXPECT_EQ(overlay->ups, 2);
    clickAt(701, 350);
    EXPECT_FALSE(overlay->fadingIn());
    EXPECT_EQ(overlay->ups, 2);
    EXPECT_EQ(sounds->count("SUB_MENU_CLOSING"), 1);
}

TEST_F(MenuOverlayFixture, WithAButtonPressedTouchEndsAreIgnored) {
    open();
    overlay->setButtonPressed(true);
    feed.send(director, {mouse(SDL_MOUSEBUTTONDOWN, 800, 100)});
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.x = 810;
    move.motion.y = 120;
    move.motion.state = SDL_BUTTON_LMASK;
    feed.send(director, {move});
    feed.send(director, {mouse(SDL_MOUSEBUTTONUP, 810, 120)});
    EXPECT_EQ(overlay->downs, 1);
    EXPECT_EQ(overlay->drags, 1);
    EXPECT_EQ(overlay->ups, 0);
    EXPECT_TRUE(overlay->fadingIn());
    EXPECT_EQ(sounds->count("SUB_MENU_CLOSING"), 0);
}

TEST_F(MenuOverlayFixture, DimsTheHostWhileOpenAndGivesEverythingBack) {
    EXPECT_EQ(overlay->row->menu()->handlerPriority(), kCCMenuHandlerPriority);  // before any fade
    other->tick(0.01f);
    open();
    EXPECT_EQ(other->opacity(), 50);
    EXPECT_EQ(star->opacity(), 15);
    EXPECT_EQ(opener->opacity(), 255);
    EXPECT_TRUE(other->onBackground());
    EXPECT_FALSE(opener->onBackground());
    EXPECT_GT(overlay->opacity(), 1.0f);  // one frame past full
    EXPECT_LT(overlay->opacity(), 1.0f + GameRunner::timeStep() / 0.3f + 1e-5f);

    // A tap half way through a second opening closes from where it stands, in about half the time.
    overlay->removeFromParent();
    overlay->onTap(nullptr);
    fade();
    scene->addChild(overlay.get());
    overlay->openOverlay();
    for (int i = 0; i < 11; ++i) overlay->tick(GameRunner::timeStep());
    EXPECT_TRUE(overlay->onTap(nullptr));
    const int back = fade();
    EXPECT_LE(back, 12);
    EXPECT_EQ(overlay->hidden, 2);
    EXPECT_EQ(other->opacity(), 255);
    EXPECT_EQ(star->opacity(), 255);
    EXPECT_FALSE(other->onBackground());
}

// The level-end menu hands its goal stars to its sub-menus with its texts: their images dim too.
TEST_F(MenuOverlayFixture, DimsTheHostsStarIconsWithTheirImages) {
    RefPtr<StarSprite> met = StarSprite::initFilled(true, 1.0f, 1);
    RefPtr<StarSprite> unmet = StarSprite::initFilled(false, 1.0f, 1);
    ASSERT_TRUE(met->outline() && met->fill());
    scene->addChild(met.get());
    scene->addChild(unmet.get());
    overlay = RowOverlay::make(opener.get(), {met, unmet}, hostMenu.get(), nullptr, &rowTaps);
    open();
    EXPECT_EQ(met->outline()->opacity(), 15);
    EXPECT_EQ(met->fill()->opacity(), 15);
    EXPECT_EQ(unmet->outline()->opacity(), 15);
    EXPECT_EQ(unmet->fill()->opacity(), 0) << "an unmet star's fill stays hidden";
    overlay->onTap(nullptr);
    fade();
    EXPECT_EQ(met->fill()->opacity(), 255);
    EXPECT_EQ(unmet->outline()->opacity(), 255);
    EXPECT_EQ(unmet->fill()->opacity(), 0);
}

TEST(OverlayRows, NodesTravelFromTheOriginAndGrow) {
    auto row = OverlayRow::rowFrom(CCPoint(100, 50), CCPoint(300, 250));
    auto a = CCSprite::node();
    auto b = CCSprite::node();
    row->addNode(a.get(), CCPoint(0, 0));
    row->addNode(b.get(), CCPoint(80, 6));
    auto layer = CCNode::node();
    auto organizer = OverlaySpriteOrganizer::init();
    organizer->setSpriteLayer(layer.get());
    organizer->addOverlaySprite(row.get());
    ASSERT_EQ(layer->children().size(), 2u);
    EXPECT_EQ(layer->children()[1].get(), b.get());  // in the order added

    struct Case {
        float p;
        CCPoint a, b;
        int opacity;
    } cases[] = {
        {0, {100, 50}, {100, 50}, 0},
        {0.5f, {200, 150}, {240, 153}, 63},
        {1, {300, 250}, {380, 256}, 255},
    };
    for (const Case& c : cases) {
        if (c.p > 0) organizer->tick(c.p);  // p 0 is where onAdd left them
        EXPECT_NEAR(a->position().x, c.a.x, 1e-4) << c.p;
        EXPECT_NEAR(a->position().y, c.a.y, 1e-4) << c.p;
        EXPECT_NEAR(b->position().x, c.b.x, 1e-4) << c.p;
        EXPECT_NEAR(b->position().y, c.b.y, 1e-4) << c.p;
        EXPECT_EQ(b->opacity(), c.opacity) << c.p;
        EXPECT_FLOAT_EQ(b->scale(), c.p);
    }
}

TEST(OverlayRows, BoxContainsItsEdges) {
    auto box = BBWrapper::wrap(cpBBNew(-1, 2, 3, 4));
    EXPECT_TRUE(box->containsPoint(-1, 2));
    EXPECT_TRUE(box->containsPoint(3, 4));
    EXPECT_FALSE(box->containsPoint(3.01, 3));
    EXPECT_FALSE(box->containsPoint(0, 1.99));
    EXPECT_EQ(box->bb().r, 3);
}
