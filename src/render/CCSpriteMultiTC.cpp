#include "render/CCSpriteMultiTC.h"

#include <GLES2/gl2.h>

#include <cmath>
#include <numbers>
#include <utility>

#include "framework/CCShaderCache.h"
#include "framework/CCSpriteBatchNode.h"
#include "framework/CCSpriteFrameCache.h"
#include "platform/Log.h"

RefPtr<CCSpriteMultiTC> CCSpriteMultiTC::spriteWithTexture(CCTexture2D* texture, const CCRect& rect, bool rotated) {
    auto s = makeRef<CCSpriteMultiTC>();
    return s->initWithTexture(texture, rect, rotated) ? s : nullptr;
}

RefPtr<CCSpriteMultiTC> CCSpriteMultiTC::spriteWithSpriteFrame(CCSpriteFrame* frame) {
    auto s = makeRef<CCSpriteMultiTC>();
    return s->initWithSpriteFrame(frame) ? s : nullptr;
}

RefPtr<CCSpriteMultiTC> CCSpriteMultiTC::spriteWithSpriteFrameName(const std::string& name) {
    auto s = makeRef<CCSpriteMultiTC>();
    return s->initWithSpriteFrameName(name) ? s : nullptr;
}

bool CCSpriteMultiTC::initWithTexture(CCTexture2D* texture, const CCRect& rect, bool rotated) {
    if (!initSilently()) return false;
    setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey("A8PositionTexture2Color"));
    recursiveDirty_ = false;
    setDirty(false);
    opacityModifyRGB_ = true;
    opacity_ = 255;
    colorUnmodified_ = ccWHITE;
    blendFunc_ = {GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
    flipX_ = flipY_ = false;
    setAnchorPoint(ccp(0.5, 0.5));
    offsetPosition_ = CCPointZero;
    hasChildren_ = false;
    batchNode_ = nullptr;
    quadMultiTC_ = {};
    const ccColor4B white{255, 255, 255, 255};
    quadMultiTC_.bl.colors = quadMultiTC_.br.colors = quadMultiTC_.tl.colors = quadMultiTC_.tr.colors = white;
    setTexture(texture);
    setTextureRect(rect, rotated, rect.size);
    setBatchNode(nullptr);
    return true;
}

ccV3F_C4B_T2F_T2F_Quad CCSpriteMultiTC::quadMultiTC() {
    updateSecondTextureCoors();
    return quadMultiTC_;
}

void CCSpriteMultiTC::updateSecondTextureCoors() {
    if (secondTexCoordsSet_) return;
    secondTexCoordsSet_ = true;
    const CCPoint p = position();
    const CCPoint a = anchorPointInPoints();
    const double sx = scaleX(), sy = scaleY();
    const double w = contentSize().width, h = contentSize().height;
    const float theta = float(-rotation() * std::numbers::pi / 180.0);
    const float c = std::cos(theta), s = std::sin(theta);
    auto corner = [&](double fx, double fy) {
        const double dx = (fx * w - a.x) * sx, dy = (fy * h - a.y) * sy;
        return ccTex2F{float((p.x + c * dx - s * dy) / 512.0), float((p.y + s * dx + c * dy) / 512.0)};
    };
    quadMultiTC_.bl.texCoords2 = corner(0, 0);
    quadMultiTC_.br.texCoords2 = corner(1, 0);
    quadMultiTC_.tl.texCoords2 = corner(0, 1);
    quadMultiTC_.tr.texCoords2 = corner(1, 1);
}

void CCSpriteMultiTC::placeUntransformed() {
    const float x1 = float(offsetPosition_.x), y1 = float(offsetPosition_.y);
    const float x2 = float(x1 + rect_.size.width), y2 = float(y1 + rect_.size.height);
    quadMultiTC_.bl.vertices = {x1, y1, 0};
    quadMultiTC_.br.vertices = {x2, y1, 0};
    quadMultiTC_.tl.vertices = {x1, y2, 0};
    quadMultiTC_.tr.vertices = {x2, y2, 0};
}

void CCSpriteMultiTC::setBatchNode(CCSpriteBatchNode* batchNode) {
    batchNode_ = batchNode;
    if (!batchNode) {
        atlasIndex_ = CCSpriteIndexNotInitialized;
        textureAtlas_ = nullptr;
        recursiveDirty_ = false;
        setDirty(false);
        placeUntransformed();
    } else {
        transformToBatch_ = CCAffineTransformIdentity;
        textureAtlas_ = batchNode->textureAtlas();
    }
}

void CCSpriteMultiTC::setTextureRect(const CCRect& rect, bool rotated, const CCSize& untrimmedSize) {
    rectRotated_ = rotated;
    setContentSize(untrimmedSize);
    setVertexRect(rect);
    setTextureCoords(rect);
    CCPoint relativeOffset = unflippedOffsetPositionFromCenter_;
    if (flipX_) relativeOffset.x = -relativeOffset.x;
    if (flipY_) relativeOffset.y = -relativeOffset.y;
    offsetPosition_.x = relativeOffset.x + (contentSize_.width - rect_.size.width) / 2;
    offsetPosition_.y = relativeOffset.y + (contentSize_.height - rect_.size.height) / 2;
    if (batchNode_)
        setDirty(true);
    else
        placeUntransformed();
}

void CCSpriteMultiTC::setTextureCoords(const CCRect& rect) {
    CCTexture2D* tex = batchNode_ && textureAtlas_ ? textureAtlas_->texture() : texture_.get();
    if (!tex) return;
    const double W = tex->pixelsWide(), H = tex->pixelsHigh();
    auto& q = quadMultiTC_;
    if (rectRotated_) {
        float left = float(rect.origin.x / W), right = float((rect.origin.x + rect.size.height) / W);
        float top = float(rect.origin.y / H), bottom = float((rect.origin.y + rect.size.width) / H);
        if (flipX_) std::swap(top, bottom);
        if (flipY_) std::swap(left, right);
        q.bl.texCoords = {left, top};
        q.br.texCoords = {left, bottom};
        q.tl.texCoords = {right, top};
        q.tr.texCoords = {right, bottom};
    } else {
        float left = float(rect.origin.x / W), right = float((rect.origin.x + rect.size.width) / W);
        float top = float(rect.origin.y / H), bottom = float((rect.origin.y + rect.size.height) / H);
        if (flipX_) std::swap(left, right);
        if (flipY_) std::swap(top, bottom);
        q.bl.texCoords = {left, bottom};
        q.br.texCoords = {right, bottom};
        q.tl.texCoords = {left, top};
        q.tr.texCoords = {right, top};
    }
}

void CCSpriteMultiTC::updateTransform() {
    updateSecondTextureCoors();
    if (isDirty()) {
        auto* parentSprite = dynamic_cast<CCSprite*>(parent_);
        const bool parentIsBatch = parent_ == static_cast<CCNode*>(batchNode_);
        if (!visible_ || (parent_ && !parentIsBatch && parentSprite && parentSprite->shouldBeHidden())) {
            quadMultiTC_.br.vertices = quadMultiTC_.tl.vertices = quadMultiTC_.tr.vertices =
                quadMultiTC_.bl.vertices = {0, 0, 0};
            shouldBeHidden_ = true;
        } else {
            shouldBeHidden_ = false;
            if (!parent_ || parentIsBatch || !parentSprite)
                transformToBatch_ = nodeToParentTransform();
            else
                transformToBatch_ = CCAffineTransformConcat(nodeToParentTransform(), parentSprite->transformToBatch());
            const CCAffineTransform& t = transformToBatch_;
            const double x1 = offsetPosition_.x, y1 = offsetPosition_.y;
            const double x2 = x1 + rect_.size.width, y2 = y1 + rect_.size.height;
            auto corner = [&](double x, double y) {
                return ccVertex3F{float(t.tx + x * t.a + y * t.c), float(t.ty + x * t.b + y * t.d), vertexZ_};
            };
            quadMultiTC_.bl.vertices = corner(x1, y1);
            quadMultiTC_.br.vertices = corner(x2, y1);
            quadMultiTC_.tl.vertices = corner(x1, y2);
            quadMultiTC_.tr.vertices = corner(x2, y2);
        }
        if (atlasIndex_ != CCSpriteIndexNotInitialized)
            if (auto* atlas = dynamic_cast<CCTextureAtlastMultiTC*>(textureAtlas_))
                atlas->updateMultiTCQuad(quadMultiTC_, atlasIndex_);
        recursiveDirty_ = false;
        setDirty(false);
    }
    if (hasChildren_)
        for (auto& child : children_)
            if (auto* s = dynamic_cast<CCSprite*>(child.get())) s->updateTransform();
}

void CCSpriteMultiTC::updateColor() {
    ccColor4B c{colorUnmodified_.r, colorUnmodified_.g, colorUnmodified_.b, opacity_};
    if (opacityModifyRGB_) {
        c.r = uint8_t(c.r * opacity_ / 255);
        c.g = uint8_t(c.g * opacity_ / 255);
        c.b = uint8_t(c.b * opacity_ / 255);
    }
    quadMultiTC_.bl.colors = quadMultiTC_.br.colors = quadMultiTC_.tl.colors = quadMultiTC_.tr.colors = c;
    if (batchNode_) {
        auto* atlas = dynamic_cast<CCTextureAtlastMultiTC*>(textureAtlas_);
        if (atlasIndex_ != CCSpriteIndexNotInitialized && atlas)
            atlas->updateMultiTCQuad(quadMultiTC_, atlasIndex_);
        else
            setDirty(true);
    }
}
