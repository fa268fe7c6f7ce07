#pragma once
// Menu items: nodes that a CCMenu selects, unselects and activates as touches move over them.
#include <functional>

#include "framework/CCNode.h"
#include "framework/CCProtocols.h"

class CCMenuItem : public CCNode {
public:
    using Callback = std::function<void(CCMenuItem*)>;

    static RefPtr<CCMenuItem> itemWithBlock(Callback callback);
    // The item calls `callback` with itself when activated while enabled.
    bool initWithBlock(Callback callback);
    bool init() override { return initWithBlock(nullptr); }

    // A touch ended on the item: runs the callback when the item is enabled.
    virtual void activate();
    // A touch started on the item or moved back onto it.
    virtual void selected();
    // The touch left the item, ended or was cancelled.
    virtual void unselected();
    bool isSelected() const { return isSelected_; }

    bool isEnabled() const { return isEnabled_; }
    virtual void setIsEnabled(bool enabled) { isEnabled_ = enabled; }
    void setEnabled(bool enabled) { setIsEnabled(enabled); }

    void setBlock(Callback callback) { callback_ = std::move(callback); }
    bool hasBlock() const { return static_cast<bool>(callback_); }

    // The rectangle, in the item's own coordinates, that touches hit: the content rectangle
    // unless replaced with setTouchRect.
    virtual CCRect rect();
    void setTouchRect(const CCRect& r);
    void resetTouchRect() { hasTouchRect_ = false; }

    // Clean-up drops the callback, which may hold the item's owner.
    void cleanup() override;

protected:
    Callback callback_;
    bool isEnabled_ = true;
    bool isSelected_ = false;
    bool hasTouchRect_ = false;
    CCRect touchRect_;
};

// An item shown by one of three nodes (normally sprites): normal, selected and disabled. The
// content size is the normal image's. Colour and opacity go to every image that has them.
class CCMenuItemSprite : public CCMenuItem, public CCRGBAProtocol {
public:
    static RefPtr<CCMenuItemSprite> itemWithNormalSprite(CCNode* normal, CCNode* selected, CCNode* disabled = nullptr,
                                                         Callback callback = nullptr);
    bool initWithNormalSprite(CCNode* normal, CCNode* selected, CCNode* disabled, Callback callback);

    CCNode* normalImage() const { return normal_.get(); }
    void setNormalImage(CCNode* image);
    CCNode* selectedImage() const { return selected_.get(); }
    void setSelectedImage(CCNode* image);
    CCNode* disabledImage() const { return disabled_.get(); }
    void setDisabledImage(CCNode* image);

    void selected() override;
    void unselected() override;
    void setIsEnabled(bool enabled) override;

    void setColor(const ccColor3B& color) override;
    ccColor3B color() const override;
    void setOpacity(uint8_t opacity) override;
    uint8_t opacity() const override;

protected:
    void replaceImage(RefPtr<CCNode>& slot, CCNode* image, int tag);
    void updateImagesVisibility();

    RefPtr<CCNode> normal_, selected_, disabled_;
};
