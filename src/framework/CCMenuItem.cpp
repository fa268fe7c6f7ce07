/*
 * Implements the base menu item and the sprite item. The base item stores a callback and
 * enabled/selected flags, and hit-tests with either its content rectangle or an explicit touch
 * rectangle. The sprite item keeps up to three image nodes as tagged children and shows at most
 * one of them at a time. Every sprite-item state change (select, unselect, enable) first runs the
 * base method and then updateImagesVisibility, so the flags are set before the shown image is
 * picked.
 */
#include "framework/CCMenuItem.h"

#include "platform/Log.h"

namespace {
// Distinct tags for the three image slots, passed to addChild so each image child carries the tag
// of its slot.
constexpr int kNormalTag = 0x1;
constexpr int kSelectedTag = 0x2;
constexpr int kDisabledTag = 0x3;
}  // namespace

RefPtr<CCMenuItem> CCMenuItem::itemWithBlock(Callback callback) {
    auto item = makeRef<CCMenuItem>();
    item->initWithBlock(std::move(callback));
    return item;
}

bool CCMenuItem::initWithBlock(Callback callback) {
    // Set before any content size exists; setContentSize recomputes the anchor in points later, so
    // the item ends up positioned by its centre.
    setAnchorPoint(ccp(0.5, 0.5));
    callback_ = std::move(callback);
    isEnabled_ = true;
    isSelected_ = false;
    return true;
}

void CCMenuItem::activate() {
    // A disabled item, or one with no callback, ignores activation.
    if (!isEnabled_ || !callback_) return;
    RefPtr<CCMenuItem> keep(this);  // the callback may remove the item
    // The callback is copied first because running it may call setBlock or trigger cleanup, either
    // of which would destroy callback_ while it is executing.
    Callback cb = callback_;
    cb(this);
}

void CCMenuItem::selected() { isSelected_ = true; }
void CCMenuItem::unselected() { isSelected_ = false; }

// With no touch rectangle, a 100x40 item is hit inside (0,0)-(100,40) in its own coordinates.
CCRect CCMenuItem::rect() { return hasTouchRect_ ? touchRect_ : CCRect(CCPointZero, contentSize_); }

void CCMenuItem::setTouchRect(const CCRect& r) {
    touchRect_ = r;
    hasTouchRect_ = true;
}

void CCMenuItem::cleanup() {
    callback_ = nullptr;
    CCNode::cleanup();
}

// ---- sprite items ----

RefPtr<CCMenuItemSprite> CCMenuItemSprite::itemWithNormalSprite(CCNode* normal, CCNode* selected, CCNode* disabled,
                                                                Callback callback) {
    auto item = makeRef<CCMenuItemSprite>();
    item->initWithNormalSprite(normal, selected, disabled, std::move(callback));
    return item;
}

bool CCMenuItemSprite::initWithNormalSprite(CCNode* normal, CCNode* selected, CCNode* disabled, Callback callback) {
    initWithBlock(std::move(callback));
    setNormalImage(normal);
    setSelectedImage(selected);
    setDisabledImage(disabled);
    // A missing normal image only produces a warning: the item keeps its previous content size
    // and, while enabled and unselected, shows no image.
    if (!normal) zlog::warn("CCMenuItemSprite: no normal image");
    return true;
}

void CCMenuItemSprite::replaceImage(RefPtr<CCNode>& slot, CCNode* image, int tag) {
    // Passing the node that is already in the slot changes nothing.
    if (slot.get() == image) return;
    if (image) {
        // An image that already has a parent is refused, and the slot keeps its old image.
        if (image->parent()) {
            zlog::error("CCMenuItemSprite: the image already has a parent");
            return;
        }
        // The new image is added before the old one is removed. It is anchored at its lower-left
        // corner so it covers the item from (0,0).
        addChild(image, 0, tag);
        image->setAnchorPoint(ccp(0, 0));
    }
    // The old image is removed with cleanup, which stops its actions and scheduled selectors.
    if (slot) removeChild(slot.get(), true);
    slot = image;
    updateImagesVisibility();
}

void CCMenuItemSprite::setNormalImage(CCNode* image) {
    replaceImage(normal_, image, kNormalTag);
    // The item's size follows the normal image; clearing the normal image leaves the size
    // unchanged.
    if (normal_) setContentSize(normal_->contentSize());
}

void CCMenuItemSprite::setSelectedImage(CCNode* image) { replaceImage(selected_, image, kSelectedTag); }
void CCMenuItemSprite::setDisabledImage(CCNode* image) { replaceImage(disabled_, image, kDisabledTag); }

void CCMenuItemSprite::updateImagesVisibility() {
    // Disabled shows the disabled image if there is one, otherwise the normal image. Selected
    // shows the selected image only while enabled. Example: enabled, selected and no selected
    // image, so the normal image stays shown.
    CCNode* shown = normal_.get();
    if (!isEnabled_) {
        if (disabled_) shown = disabled_.get();
    } else if (isSelected_ && selected_) {
        shown = selected_.get();
    }
    for (CCNode* n : {normal_.get(), selected_.get(), disabled_.get()})
        if (n) n->setVisible(n == shown);
}

void CCMenuItemSprite::selected() {
    CCMenuItem::selected();
    updateImagesVisibility();
}

void CCMenuItemSprite::unselected() {
    CCMenuItem::unselected();
    updateImagesVisibility();
}

void CCMenuItemSprite::setIsEnabled(bool enabled) {
    CCMenuItem::setIsEnabled(enabled);
    updateImagesVisibility();
}

void CCMenuItemSprite::setColor(const ccColor3B& c) {
    for (CCNode* n : {normal_.get(), selected_.get(), disabled_.get()})
        if (auto* p = dynamic_cast<CCRGBAProtocol*>(n)) p->setColor(c);
}

ccColor3B CCMenuItemSprite::color() const {
    // Colour is read only from the normal image; without a normal image that supports colour,
    // white is returned.
    if (auto* p = dynamic_cast<CCRGBAProtocol*>(normal_.get())) return p->color();
    return ccWHITE;
}

void CCMenuItemSprite::setOpacity(uint8_t o) {
    for (CCNode* n : {normal_.get(), selected_.get(), disabled_.get()})
        if (auto* p = dynamic_cast<CCRGBAProtocol*>(n)) p->setOpacity(o);
}

uint8_t CCMenuItemSprite::opacity() const {
    // As with colour, opacity is read only from the normal image, with 255 when it has none.
    if (auto* p = dynamic_cast<CCRGBAProtocol*>(normal_.get())) return p->opacity();
    return 255;
}
