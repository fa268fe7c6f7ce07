#pragma once
// A layer of menu items that takes touches one at a time at the menu priority (-128) and
// swallows the ones that start on it. The touched item is picked among the visible items, enabled
// or not: the item decides what a touch on a disabled item does (the base item does nothing).
#include <initializer_list>
#include <vector>

#include "framework/CCLayer.h"
#include "framework/CCMenuItem.h"

constexpr int kCCMenuHandlerPriority = -128;

enum tCCMenuState {
    kCCMenuStateWaiting,
    kCCMenuStateTrackingTouch,
};

class CCMenu : public CCLayer, public CCRGBAProtocol {
public:
    static RefPtr<CCMenu> node();
    static RefPtr<CCMenu> menuWithItems(std::initializer_list<CCMenuItem*> items);
    static RefPtr<CCMenu> menuWithArray(const std::vector<CCMenuItem*>& items);
    bool initWithArray(const std::vector<CCMenuItem*>& items);
    bool init() override { return initWithArray({}); }

    // Only menu items can be children of a menu.
    void addChild(CCNode* child) override;
    void addChild(CCNode* child, int z) override;
    void addChild(CCNode* child, int z, int tag) override;

    // Places the items in a row or a column centred on the menu's position.
    void alignItemsVertically() { alignItemsVerticallyWithPadding(5); }
    void alignItemsVerticallyWithPadding(double padding);
    void alignItemsHorizontally() { alignItemsHorizontallyWithPadding(5); }
    void alignItemsHorizontallyWithPadding(double padding);

    // The menu's touch priority (default -128).
    void setHandlerPriority(int priority) { setTouchPriority(priority); }
    int handlerPriority() const { return touchPriority(); }

    bool isEnabled() const { return enabled_; }
    void setIsEnabled(bool on) { enabled_ = on; }
    void setEnabled(bool on) { enabled_ = on; }
    tCCMenuState state() const { return state_; }
    CCMenuItem* selectedItem() const { return selectedItem_.get(); }

    void registerWithTouchDispatcher() override;
    bool ccTouchBegan(CCTouch* touch, CCEvent* event) override;
    void ccTouchMoved(CCTouch* touch, CCEvent* event) override;
    void ccTouchEnded(CCTouch* touch, CCEvent* event) override;
    void ccTouchCancelled(CCTouch* touch, CCEvent* event) override;
    void onExit() override;

    // The visible item under the touch, or null.
    CCMenuItem* itemForTouch(CCTouch* touch);

    void setColor(const ccColor3B& color) override;
    ccColor3B color() const override { return color_; }
    void setOpacity(uint8_t opacity) override;
    uint8_t opacity() const override { return opacity_; }

protected:
    RefPtr<CCMenuItem> selectedItem_;
    tCCMenuState state_ = kCCMenuStateWaiting;
    bool enabled_ = true;
    ccColor3B color_{255, 255, 255};
    uint8_t opacity_ = 255;
};
