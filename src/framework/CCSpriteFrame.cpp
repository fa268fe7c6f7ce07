/*
 * Makes sprite frames. The short factory treats the whole rectangle as the untrimmed picture, with
 * no rotation and no offset. Initialisation only stores its arguments and always returns true.
 */
#include "framework/CCSpriteFrame.h"

RefPtr<CCSpriteFrame> CCSpriteFrame::frameWithTexture(CCTexture2D* texture, const CCRect& rect) {
    return frameWithTexture(texture, rect, false, CCPointZero, rect.size);
}

RefPtr<CCSpriteFrame> CCSpriteFrame::frameWithTexture(CCTexture2D* texture, const CCRect& rect, bool rotated,
                                                      const CCPoint& offset, const CCSize& originalSize) {
    auto f = makeRef<CCSpriteFrame>();
    // The result of initWithTexture is not checked because it cannot fail.
    f->initWithTexture(texture, rect, rotated, offset, originalSize);
    return f;
}

bool CCSpriteFrame::initWithTexture(CCTexture2D* texture, const CCRect& rect, bool rotated, const CCPoint& offset,
                                    const CCSize& originalSize) {
    texture_ = texture;
    rect_ = rect;
    rotated_ = rotated;
    offset_ = offset;
    originalSize_ = originalSize;
    return true;
}
