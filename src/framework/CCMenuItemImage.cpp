/*
 * Builds a sprite item from image file paths. Each non-empty path is loaded as a sprite, and the
 * resulting nodes are handed to the sprite item's initializer, which adds them as children.
 */
#include "framework/CCMenuItemImage.h"

#include "framework/CCSprite.h"
#include "platform/Log.h"

RefPtr<CCMenuItemImage> CCMenuItemImage::itemWithNormalImage(const std::string& normal, const std::string& selected,
                                                             Callback callback) {
    // An empty disabled path means no disabled image.
    return itemWithNormalImage(normal, selected, "", std::move(callback));
}

RefPtr<CCMenuItemImage> CCMenuItemImage::itemWithNormalImage(const std::string& normal, const std::string& selected,
                                                             const std::string& disabled, Callback callback) {
    auto item = makeRef<CCMenuItemImage>();
    // Initialization fails only when the normal image cannot be loaded.
    if (!item->initWithNormalImage(normal, selected, disabled, std::move(callback))) return nullptr;
    return item;
}

bool CCMenuItemImage::initWithNormalImage(const std::string& normal, const std::string& selected,
                                          const std::string& disabled, Callback callback) {
    RefPtr<CCSprite> n = CCSprite::spriteWithFile(normal);
    if (!n) {
        zlog::error("CCMenuItemImage: cannot load the normal image '{}'", normal);
        return false;
    }
    // A selected or disabled path that fails to load yields a null sprite, which is treated the
    // same as giving no image.
    RefPtr<CCSprite> s = selected.empty() ? nullptr : CCSprite::spriteWithFile(selected);
    RefPtr<CCSprite> d = disabled.empty() ? nullptr : CCSprite::spriteWithFile(disabled);
    // The local RefPtrs keep the sprites alive until the slots and the child list take their own
    // references.
    return initWithNormalSprite(n.get(), s.get(), d.get(), std::move(callback));
}
