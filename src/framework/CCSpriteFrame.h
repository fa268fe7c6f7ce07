#pragma once
// One picture on a texture: the rectangle it occupies (possibly stored turned 90 degrees
// clockwise), the offset of the trimmed picture from the centre of the untrimmed one, and the
// untrimmed size. Content scale is 1, so points and pixels agree.
#include "framework/CCGeometry.h"
#include "framework/CCTexture2D.h"
#include "platform/Ref.h"

class CCSpriteFrame : public Ref {
public:
    // The rectangle is in texture pixels with y down; when `rotated` the picture is stored turned
    // 90 degrees clockwise and the rectangle's size is that of the upright picture.
    static RefPtr<CCSpriteFrame> frameWithTexture(CCTexture2D* texture, const CCRect& rect);
    static RefPtr<CCSpriteFrame> frameWithTexture(CCTexture2D* texture, const CCRect& rect, bool rotated,
                                                  const CCPoint& offset, const CCSize& originalSize);
    bool initWithTexture(CCTexture2D* texture, const CCRect& rect, bool rotated, const CCPoint& offset,
                         const CCSize& originalSize);

    const CCRect& rect() const { return rect_; }
    void setRect(const CCRect& r) { rect_ = r; }
    const CCRect& rectInPixels() const { return rect_; }
    bool isRotated() const { return rotated_; }
    void setRotated(bool r) { rotated_ = r; }
    const CCPoint& offset() const { return offset_; }
    void setOffset(const CCPoint& p) { offset_ = p; }
    const CCPoint& offsetInPixels() const { return offset_; }
    const CCSize& originalSize() const { return originalSize_; }
    void setOriginalSize(const CCSize& s) { originalSize_ = s; }
    const CCSize& originalSizeInPixels() const { return originalSize_; }
    CCTexture2D* texture() const { return texture_.get(); }
    void setTexture(CCTexture2D* t) { texture_ = t; }

private:
    RefPtr<CCTexture2D> texture_;
    CCRect rect_;
    bool rotated_ = false;
    CCPoint offset_;
    CCSize originalSize_;
};
