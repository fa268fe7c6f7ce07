/*
 * A menu is a full-window layer that accepts only menu items as children and follows one touch at
 * a time as a targeted delegate at kCCMenuHandlerPriority. ccTouchBegan selects the first visible
 * item under the touch, and ccTouchMoved switches the selection as the touch crosses items.
 * ccTouchEnded unselects and activates the item still selected; cancel and onExit only unselect.
 * state_ and selectedItem_ carry the tracking state from one of these calls to the next.
 */
#include "framework/CCMenu.h"

#include "framework/CCDirector.h"
#include "framework/CCTouch.h"
#include "framework/CCTouchDispatcher.h"
#include "platform/Log.h"

RefPtr<CCMenu> CCMenu::node() { return menuWithArray({}); }

RefPtr<CCMenu> CCMenu::menuWithItems(std::initializer_list<CCMenuItem*> items) {
    return menuWithArray(std::vector<CCMenuItem*>(items));
}

RefPtr<CCMenu> CCMenu::menuWithArray(const std::vector<CCMenuItem*>& items) {
    auto m = makeRef<CCMenu>();
    m->initWithArray(items);
    return m;
}

bool CCMenu::initWithArray(const std::vector<CCMenuItem*>& items) {
    CCLayer::init();
    // The fields are set directly; because touchEnabled_ is true, onEnter registers the menu when
    // it starts running.
    touchMode_ = kCCTouchesOneByOne;
    touchPriority_ = kCCMenuHandlerPriority;
    swallowsTouches_ = true;
    touchEnabled_ = true;
    enabled_ = true;
    // The menu covers the window and sits at its centre; items are placed relative to that.
    const CCSize s = CCDirector::sharedDirector()->winSize();
    ignoreAnchorPointForPosition_ = true;
    setAnchorPoint(ccp(0.5, 0.5));
    setContentSize(s);
    setPosition(ccp(s.width / 2, s.height / 2));
    // The z order follows array order starting at 0; null entries are skipped and take no z.
    int z = 0;
    for (CCMenuItem* item : items) {
        if (item) addChild(item, z++);
    }
    selectedItem_ = nullptr;
    state_ = kCCMenuStateWaiting;
    return true;
}

void CCMenu::addChild(CCNode* child) {
    if (!child) return;
    addChild(child, child->zOrder(), child->tag());
}

void CCMenu::addChild(CCNode* child, int z) {
    if (!child) return;
    addChild(child, z, child->tag());
}

// All the addChild overloads lead here; anything that is not a CCMenuItem is logged and dropped.
void CCMenu::addChild(CCNode* child, int z, int tag) {
    if (!dynamic_cast<CCMenuItem*>(child)) {
        zlog::error("CCMenu::addChild: only menu items can be added to a menu");
        return;
    }
    CCLayer::addChild(child, z, tag);
}

// The column is centred on the menu origin. Example: two items of height 40 with padding 10 give a
// total of 90 and y starting at 45, which places them at 25 and -25.
void CCMenu::alignItemsVerticallyWithPadding(double padding) {
    double height = -padding;
    for (auto& c : children_) height += c->contentSize().height * c->scaleY() + padding;
    double y = height / 2.0;
    for (auto& c : children_) {
        const double h = c->contentSize().height * c->scaleY();
        c->setPosition(ccp(0, y - h / 2.0));
        y -= h + padding;
    }
}

// Items run left to right, centred on the origin the same way the vertical layout centres its
// column.
void CCMenu::alignItemsHorizontallyWithPadding(double padding) {
    double width = -padding;
    for (auto& c : children_) width += c->contentSize().width * c->scaleX() + padding;
    double x = -width / 2.0;
    for (auto& c : children_) {
        const double w = c->contentSize().width * c->scaleX();
        c->setPosition(ccp(x + w / 2.0, 0));
        x += w + padding;
    }
}

// This always registers a targeted delegate, whatever touchMode_ holds.
void CCMenu::registerWithTouchDispatcher() {
    CCTouchDispatcher* d = CCDirector::sharedDirector()->touchDispatcher();
    d->addTargetedDelegate(this, touchPriority_, swallowsTouches_);
    registered_ = true;
    registeredWith_ = d;
}

CCMenuItem* CCMenu::itemForTouch(CCTouch* touch) {
    // The touch is converted from view to GL coordinates, then into each item's node space, and
    // tested against the item's rect().
    const CCPoint location = CCDirector::sharedDirector()->convertToGL(touch->locationInView());
    // In child order: where touch rectangles overlap, the first item wins.
    for (auto& child : children_) {
        auto* item = dynamic_cast<CCMenuItem*>(child.get());
        if (!item || !item->visible()) continue;
        const CCPoint local = item->convertToNodeSpace(location);
        if (item->rect().containsPoint(local)) return item;
    }
    return nullptr;
}

bool CCMenu::ccTouchBegan(CCTouch* touch, CCEvent*) {
    // A false return leaves the touch to later delegates. The menu refuses while already tracking,
    // or when it or any ancestor is hidden or it is disabled.
    if (state_ != kCCMenuStateWaiting || !visible_ || !enabled_ || !touch) return false;
    for (CCNode* p = parent_; p; p = p->parent())
        if (!p->visible()) return false;
    selectedItem_ = itemForTouch(touch);
    if (!selectedItem_) return false;
    state_ = kCCMenuStateTrackingTouch;
    // The local RefPtr keeps the item referenced while its callback runs.
    RefPtr<CCMenuItem> item = selectedItem_;
    item->selected();
    return true;
}

void CCMenu::ccTouchMoved(CCTouch* touch, CCEvent*) {
    if (state_ != kCCMenuStateTrackingTouch) return;
    RefPtr<CCMenuItem> current(itemForTouch(touch));
    // Moving onto empty space unselects the item and clears the selection, but tracking continues,
    // so moving back onto an item selects it again.
    if (current == selectedItem_) return;
    RefPtr<CCMenuItem> old = selectedItem_;
    if (old) old->unselected();
    selectedItem_ = current;
    if (current) current->selected();
}

void CCMenu::ccTouchEnded(CCTouch*, CCEvent*) {
    if (state_ != kCCMenuStateTrackingTouch) return;
    // The state and selection are reset before activate, so the activation callback sees a waiting
    // menu.
    state_ = kCCMenuStateWaiting;
    RefPtr<CCMenuItem> item = selectedItem_;
    selectedItem_ = nullptr;
    if (item) {
        item->unselected();
        item->activate();
    }
}

void CCMenu::ccTouchCancelled(CCTouch*, CCEvent*) {
    if (state_ != kCCMenuStateTrackingTouch) return;
    state_ = kCCMenuStateWaiting;
    RefPtr<CCMenuItem> item = selectedItem_;
    selectedItem_ = nullptr;
    if (item) item->unselected();
}

void CCMenu::onExit() {
    // The dispatcher is unregistered right after this, so no end or cancel will arrive for the
    // current touch; unselecting here keeps the item from staying highlighted.
    if (state_ == kCCMenuStateTrackingTouch) {
        if (RefPtr<CCMenuItem> item = selectedItem_) item->unselected();
        state_ = kCCMenuStateWaiting;
        selectedItem_ = nullptr;
    }
    CCLayer::onExit();
}

void CCMenu::setColor(const ccColor3B& c) {
    color_ = c;
    // Only children that implement CCRGBAProtocol receive the colour; items added later do not get
    // it.
    for (auto& child : children_)
        if (auto* p = dynamic_cast<CCRGBAProtocol*>(child.get())) p->setColor(c);
}

void CCMenu::setOpacity(uint8_t o) {
    opacity_ = o;
    for (auto& child : children_)
        if (auto* p = dynamic_cast<CCRGBAProtocol*>(child.get())) p->setOpacity(o);
}
