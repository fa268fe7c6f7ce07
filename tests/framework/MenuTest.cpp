// Menus: which item a touch picks, selection while the finger moves, activation, disabled and
// hidden items, alignment, and priority against an overlay layer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/CCDirector.h"
#include "framework/CCMenu.h"
#include "framework/CCScene.h"
#include "framework/CCTouch.h"
#include "framework/CCTouchDispatcher.h"

namespace {

using Log = std::vector<std::string>;

// An item that logs what the menu tells it.
struct Button : CCMenuItem {
    // The name prefixes every log line, and the log is owned by the fixture.
    std::string name;
    Log* log = nullptr;
    // The base call comes first here, but after logging in activate, so "activate" always precedes
    // the item's "callback" in the log.
    void selected() override {
        CCMenuItem::selected();
        log->push_back(name + " selected");
    }
    void unselected() override {
        CCMenuItem::unselected();
        log->push_back(name + " unselected");
    }
    void activate() override {
        log->push_back(name + " activate");
        CCMenuItem::activate();
    }
};

class Menus : public ::testing::Test {
protected:
    // GL is off and the projection is 1024 by 768, so the menu's default position is the window
    // centre (512, 384); drawScene makes the scene the running one before tests add menus to it.
    void SetUp() override {
        CCDirector::purgeSharedDirector();
        d = CCDirector::sharedDirector();
        d->setGLEnabled(false);
        d->reshapeProjection(CCSize(1024, 768));
        scene = CCScene::node();
        d->runWithScene(scene);
        d->drawScene();
    }
    // The scene reference is dropped before the director is purged.
    void TearDown() override {
        scene = nullptr;
        CCDirector::purgeSharedDirector();
    }
    // Items default to 80 by 60; the callback captures the name by value and logs "<name>
    // callback".
    RefPtr<Button> button(const std::string& name, double w = 80, double h = 60) {
        auto b = makeRef<Button>();
        b->init();
        b->name = name;
        b->log = &log;
        b->setContentSize(CCSize(w, h));
        b->setBlock([this, name](CCMenuItem*) { log.push_back(name + " callback"); });
        return b;
    }
    // Touches are given in view coordinates (y down) like the platform delivers them.
    void tap(RefPtr<CCTouch>& t, double x, double yUp) { t->setTouchInfo(t->id(), x, 768 - yUp); }
    void began(CCTouch* t) { d->touchDispatcher()->touchesBegan({t}); }
    void moved(CCTouch* t) { d->touchDispatcher()->touchesMoved({t}); }
    void ended(CCTouch* t) { d->touchDispatcher()->touchesEnded({t}); }

    CCDirector* d = nullptr;
    RefPtr<CCScene> scene;
    Log log;
};

TEST_F(Menus, HorizontalAlignmentCentresTheRowOnTheMenu) {
    auto a = button("a", 80, 60), b = button("b", 40, 20);
    // Scale 2 makes b count as 80 wide and 40 tall in both alignments below.
    b->setScale(2);
    auto menu = CCMenu::menuWithItems({a.get(), b.get()});
    menu->alignItemsHorizontallyWithPadding(10);
    // Width 80 + 10 + 80 = 170, starting at -85.
    EXPECT_EQ(a->position(), ccp(-45, 0));
    EXPECT_EQ(b->position(), ccp(45, 0));
    menu->alignItemsVerticallyWithPadding(0);
    // Height 60 + 40 = 100, from +50 down.
    EXPECT_EQ(a->position(), ccp(0, 20));
    EXPECT_EQ(b->position(), ccp(0, -30));
    EXPECT_EQ(menu->position(), ccp(512, 384));
}

TEST_F(Menus, TapSelectsMovesAndActivatesTheItemUnderTheFinger) {
    auto a = button("a"), b = button("b");
    auto menu = CCMenu::menuWithItems({a.get(), b.get()});
    menu->alignItemsHorizontallyWithPadding(20);  // a spans x 412..492, b 512..592 (menu centre 512)
    scene->addChild(menu);
    // Adding the menu to a running scene registered it at the menu handler priority.
    EXPECT_EQ(d->touchDispatcher()->priorityOf(static_cast<CCTargetedTouchDelegate*>(menu.get())), kCCMenuHandlerPriority);

    auto t = makeRef<CCTouch>(1, 0, 0);
    // Items are 60 tall around y 384, spanning 354..414, so this touch lands on a; the moves go to
    // b, off both, and back to b, and the end activates b.
    tap(t, 450, 384);
    began(t);
    tap(t, 550, 400);
    moved(t);
    tap(t, 500, 500);  // off both items
    moved(t);
    tap(t, 560, 390);
    moved(t);
    ended(t);
    EXPECT_EQ(log, (Log{"a selected", "a unselected", "b selected", "b unselected", "b selected", "b unselected",
                        "b activate", "b callback"}));
    // After the end the menu returns to waiting.
    EXPECT_EQ(menu->state(), kCCMenuStateWaiting);

    log.clear();
    // With no item hit, the began handler does not claim the touch, so the end is not delivered to
    // the menu either.
    tap(t, 100, 100);  // misses: the menu does not claim it
    began(t);
    ended(t);
    EXPECT_TRUE(log.empty());
}

TEST_F(Menus, DisabledItemsStillGetTheCallsButDoNotRunTheirCallbackAndHiddenItemsAreSkipped) {
    auto a = button("a"), b = button("b");
    auto menu = CCMenu::menuWithItems({a.get(), b.get()});
    a->setPosition(ccp(0, 0));
    b->setPosition(ccp(0, 0));  // on top of each other
    scene->addChild(menu);
    // With both items in one spot, a is picked even while disabled: it is selected and activated
    // but its callback does not run; once hidden it is skipped and b takes the touch.
    a->setIsEnabled(false);
    auto t = makeRef<CCTouch>(1, 0, 0);
    tap(t, 512, 384);
    began(t);
    ended(t);
    EXPECT_EQ(log, (Log{"a selected", "a unselected", "a activate"}));

    log.clear();
    a->setVisible(false);
    began(t);
    ended(t);
    EXPECT_EQ(log, (Log{"b selected", "b unselected", "b activate", "b callback"}));
}

// The touch rectangle extends 17 points past each side of the content; the touch 10 points below
// and left of the item's corner falls only inside the grown rectangle.
TEST_F(Menus, ATouchRectangleGrownBeyondTheContentCatchesNearbyTouches) {
    auto a = button("a", 80, 60);
    a->setAnchorPoint(ccp(0, 0));
    auto menu = CCMenu::menuWithItems({a.get()});
    a->setPosition(ccp(0, 0));  // item corner at the menu centre (512, 384)
    scene->addChild(menu);
    const CCRect grown(-17, -17, 80 + 34, 60 + 34);
    a->setTouchRect(grown);
    EXPECT_EQ(a->rect(), grown);
    auto t = makeRef<CCTouch>(1, 0, 0);
    tap(t, 512 - 10, 384 - 10);
    began(t);
    ended(t);
    EXPECT_EQ(log, (Log{"a selected", "a unselected", "a activate", "a callback"}));
}

TEST_F(Menus, AnOverlayAtAHigherPrioritySwallowsUntilTheMenuIsRaisedAboveIt) {
    struct Overlay : CCLayer {
        Log* log;
        bool ccTouchBegan(CCTouch*, CCEvent*) override {
            log->push_back("overlay");
            return true;
        }
    };
    auto a = button("a");
    auto menu = CCMenu::menuWithItems({a.get()});
    scene->addChild(menu);
    auto overlay = makeRef<Overlay>();
    overlay->init();
    overlay->log = &log;
    overlay->setTouchMode(kCCTouchesOneByOne);
    // The overlay's -129 is served before the menu, as the first tap shows: it claims the touch
    // and the menu sees nothing.
    overlay->setTouchPriority(-129);
    overlay->setIsTouchEnabled(true);
    scene->addChild(overlay);

    auto t = makeRef<CCTouch>(1, 0, 0);
    tap(t, 512, 384);
    began(t);
    ended(t);
    // At -130 the menu is served first and claims the touch, so the overlay logs only once.
    menu->setHandlerPriority(-130);
    began(t);
    ended(t);
    EXPECT_EQ(log, (Log{"overlay", "a selected", "a unselected", "a activate", "a callback"}));
}

TEST_F(Menus, LeavingTheStageMidTouchUnselectsAndACallbackMayRemoveTheMenu) {
    auto a = button("a");
    auto menu = CCMenu::menuWithItems({a.get()});
    scene->addChild(menu);
    auto t = makeRef<CCTouch>(1, 0, 0);
    tap(t, 512, 384);
    began(t);
    // Removing the menu mid-touch unselects the item without activating it and clears its
    // callback; the later end reaches nothing.
    menu->removeFromParentAndCleanup(true);
    EXPECT_EQ(log, (Log{"a selected", "a unselected"}));
    EXPECT_FALSE(a->hasBlock()) << "clean-up drops the callback";
    ended(t);
    EXPECT_EQ(log.size(), 2u);

    log.clear();
    auto b = button("b");
    auto menu2 = CCMenu::menuWithItems({b.get()});
    scene->addChild(menu2);
    // The block captures menu2 by reference and releases the test's reference from inside the
    // callback, while the menu is still handling the end.
    b->setBlock([&](CCMenuItem*) {
        log.push_back("b callback");
        menu2->removeFromParentAndCleanup(true);
        menu2 = nullptr;
    });
    began(t);
    ended(t);
    EXPECT_EQ(log, (Log{"b selected", "b unselected", "b activate", "b callback"}));
    EXPECT_EQ(scene->childrenCount(), 0u);
}

TEST_F(Menus, SpriteItemsShowTheImageForTheirState) {
    auto normal = CCNode::node(), selected = CCNode::node(), disabled = CCNode::node();
    normal->setContentSize(CCSize(30, 10));
    int calls = 0;
    // The item takes its size from the normal image; exactly one of the three image nodes is
    // visible for each state.
    auto item = CCMenuItemSprite::itemWithNormalSprite(normal, selected, disabled, [&](CCMenuItem*) { ++calls; });
    EXPECT_EQ(item->contentSize(), CCSize(30, 10));
    auto visible = [&] {
        return std::string(normal->visible() ? "n" : "") + (selected->visible() ? "s" : "") + (disabled->visible() ? "d" : "");
    };
    EXPECT_EQ(visible(), "n");
    item->selected();
    EXPECT_EQ(visible(), "s");
    item->unselected();
    item->setIsEnabled(false);
    EXPECT_EQ(visible(), "d");
    // A disabled item's activate does not run the callback; after re-enabling it does, and the
    // normal image shows again.
    item->activate();
    EXPECT_EQ(calls, 0);
    item->setIsEnabled(true);
    item->activate();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(visible(), "n");
    CCMenu::node()->addChild(CCNode::node());  // not an item: refused with an error, no crash
}

}  // namespace
