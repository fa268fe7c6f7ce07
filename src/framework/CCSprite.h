#pragma once
// A textured rectangle: a texture rectangle (possibly stored rotated), flips, colour and
// opacity, a blend function. Drawn on its own, or as one quad of a CCSpriteBatchNode's atlas:
// then the sprite computes its quad in the batch node's space (transformToBatch) whenever it is
// dirty and stores it at its atlas index.
#include <string>
#include <utility>

#include "framework/CCNode.h"
#include "framework/CCProtocols.h"
#include "framework/CCSpriteFrame.h"
#include "framework/CCTexture2D.h"
#include "framework/CCTextureAtlas.h"
#include "framework/CCVertexBuffer.h"

class CCSpriteBatchNode;

// Atlas index of a sprite that has no slot in an atlas.
constexpr unsigned CCSpriteIndexNotInitialized = 0xffffffffu;

class CCSprite : public CCNode, public CCRGBAProtocol, public CCBlendProtocol {
public:
    CCSprite() = default;
    ~CCSprite() override;

    // Factories; null (with a logged error) when the image or frame cannot be had.
    static RefPtr<CCSprite> node();
    static RefPtr<CCSprite> spriteWithTexture(CCTexture2D* texture);
    static RefPtr<CCSprite> spriteWithTexture(CCTexture2D* texture, const CCRect& rect);
    static RefPtr<CCSprite> spriteWithSpriteFrame(CCSpriteFrame* frame);
    static RefPtr<CCSprite> spriteWithSpriteFrameName(const std::string& name);
    static RefPtr<CCSprite> spriteWithFile(const std::string& file);
    static RefPtr<CCSprite> spriteWithFile(const std::string& file, const CCRect& rect);

    bool init() override;
    // Only the node's own initialisation: none of the sprite's defaults are set.
    bool initSilently();
    bool initWithTexture(CCTexture2D* texture);
    bool initWithTexture(CCTexture2D* texture, const CCRect& rect);
    // The designated initialiser.
    virtual bool initWithTexture(CCTexture2D* texture, const CCRect& rect, bool rotated);
    bool initWithSpriteFrame(CCSpriteFrame* frame);
    bool initWithSpriteFrameName(const std::string& name);
    bool initWithFile(const std::string& file);
    bool initWithFile(const std::string& file, const CCRect& rect);

    // ---- texture and frame ----
    CCTexture2D* texture() const { return texture_.get(); }
    virtual void setTexture(CCTexture2D* texture);
    // Sets the rectangle (texture pixels, y down) with its own size as untrimmed size.
    void setTextureRect(const CCRect& rect);
    virtual void setTextureRect(const CCRect& rect, bool rotated, const CCSize& untrimmedSize);
    const CCRect& textureRect() const { return rect_; }
    bool isTextureRectRotated() const { return rectRotated_; }
    virtual void setDisplayFrame(CCSpriteFrame* frame);
    // The frame now shown (a new frame object describing it).
    RefPtr<CCSpriteFrame> displayFrame() const;
    bool isFrameDisplayed(CCSpriteFrame* frame) const;
    // Shows frame `index` of a named animation from the shared animation cache.
    void setDisplayFrameWithAnimationName(const std::string& animationName, int frameIndex);

    bool isFlipX() const { return flipX_; }
    bool isFlipY() const { return flipY_; }
    void setFlipX(bool flip);
    void setFlipY(bool flip);

    // ---- colour ----
    void setColor(const ccColor3B& color) override;
    ccColor3B color() const override { return colorUnmodified_; }
    void setOpacity(uint8_t opacity) override;
    uint8_t opacity() const override { return opacity_; }
    void setOpacityModifyRGB(bool modify) override;
    bool doesOpacityModifyRGB() const override { return opacityModifyRGB_; }
    bool isOpacityModifyRGB() const { return opacityModifyRGB_; }
    const ccColor3B& displayedColor() const { return colorUnmodified_; }
    uint8_t displayedOpacity() const { return opacity_; }
    void setBlendFunc(const ccBlendFunc& f) override { blendFunc_ = f; }
    ccBlendFunc blendFunc() const override { return blendFunc_; }

    // ---- batch node internals ----
    CCSpriteBatchNode* batchNode() const { return batchNode_; }
    virtual void setBatchNode(CCSpriteBatchNode* batchNode);
    CCTextureAtlas* textureAtlas() const { return textureAtlas_; }
    void setTextureAtlas(CCTextureAtlas* atlas) { textureAtlas_ = atlas; }
    unsigned atlasIndex() const { return atlasIndex_; }
    void setAtlasIndex(unsigned index) { atlasIndex_ = index; }
    bool isDirty() const { return dirty_; }
    virtual void setDirty(bool dirty) { dirty_ = dirty; }
    bool isRecursiveDirty() const { return recursiveDirty_; }
    // Marks this sprite and its sprite descendants dirty.
    virtual void setDirtyRecursively(bool dirty);
    const ccV3F_C4B_T2F_Quad& quad() const { return quad_; }
    const CCPoint& offsetPosition() const { return offsetPosition_; }
    const CCPoint& unflippedOffsetPositionFromCenter() const { return unflippedOffsetPositionFromCenter_; }
    const CCAffineTransform& transformToBatch() const { return transformToBatch_; }
    bool shouldBeHidden() const { return shouldBeHidden_; }
    bool hasChildren() const { return hasChildren_; }
    // Recomputes the quad in the batch node's space when dirty and stores it in the atlas.
    virtual void updateTransform();

    // ---- node overrides ----
    void addChild(CCNode* child) override { CCNode::addChild(child); }
    void addChild(CCNode* child, int z) override { CCNode::addChild(child, z); }
    void addChild(CCNode* child, int z, int tag) override;
    void removeChild(CCNode* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup = true) override;
    void reorderChild(CCNode* child, int z) override;
    void setPosition(const CCPoint& p) override;
    using CCNode::setPosition;
    void setRotation(double degrees) override;
    void setScale(double s) override;
    void setScaleX(double s) override;
    void setScaleY(double s) override;
    void setSkewX(double degrees) override;
    void setSkewY(double degrees) override;
    void setAnchorPoint(const CCPoint& p) override;
    void setIgnoreAnchorPointForPosition(bool v) override;
    void setVisible(bool v) override;
    void draw() override;

protected:
    // Fills the texture coordinates of the quad for a rectangle in texture pixels.
    virtual void setTextureCoords(const CCRect& rect);
    virtual void setVertexRect(const CCRect& rect) { rect_ = rect; }
    // Writes colour and opacity into the four vertices.
    virtual void updateColor();
    // Places the quad of a sprite outside a batch node: the untransformed rectangle. A sprite
    // that draws from a quad of its own places that one instead.
    virtual void placeUntransformedQuad() { placeUntransformed(quad_); }
    // Blend function and opacity-modifies-RGB follow the texture's premultiplied alpha.
    void updateBlendFunc();
    void setDirtyRecursivelyIfInBatch();

    // ---- quad set-up, shared with sprites that keep a wider quad of their own ----
    // The templates fill any quad whose tl, bl, tr and br vertices have `vertices`, `colors`
    // and `texCoords`.

    // The state every designated initialiser starts from: no batch node, not dirty, white and
    // opaque with premultiplied colour, unflipped, anchored at the centre.
    void setSpriteDefaults();
    // Clears the quad and makes its four vertices white.
    template <class Quad>
    static void resetQuad(Quad& q);
    // The colour of each vertex: colour and opacity, the colour premultiplied when the opacity
    // modifies it.
    ccColor4B quadColor() const;
    // Texture coordinates of a rectangle in texture pixels (stored rotated or not, flipped or
    // not) on the texture the sprite draws with.
    template <class Quad>
    void fillTextureCoords(Quad& q, const CCRect& rect) const;
    // The rectangle at the offset position, untransformed.
    template <class Quad>
    void placeUntransformed(Quad& q) const;
    // Whether the sprite is shown in its batch node (it is visible and its parent sprite is not
    // hidden), kept in shouldBeHidden_; when shown, transformToBatch_ is brought up to date.
    bool updateTransformToBatch();
    // The rectangle through the transform to the batch node, or every corner at the origin when
    // the sprite is hidden.
    template <class Quad>
    void placeInBatch(Quad& q);
    // Brings the child sprites' quads up to date.
    void updateChildTransforms();

    // Batch node state.
    CCTextureAtlas* textureAtlas_ = nullptr;  // the batch node's atlas; not kept
    unsigned atlasIndex_ = CCSpriteIndexNotInitialized;
    CCSpriteBatchNode* batchNode_ = nullptr;  // not kept: the batch node is an ancestor
    bool dirty_ = false;
    bool recursiveDirty_ = false;
    bool hasChildren_ = false;
    bool shouldBeHidden_ = false;
    CCAffineTransform transformToBatch_;

    // Drawing.
    ccBlendFunc blendFunc_;
    RefPtr<CCTexture2D> texture_;
    CCRect rect_;
    bool rectRotated_ = false;
    CCPoint offsetPosition_;
    CCPoint unflippedOffsetPositionFromCenter_;
    ccV3F_C4B_T2F_Quad quad_{};
    CCVertexBuffer vertexBuffer_;  // the quad as last drawn on its own (not in a batch)

    uint8_t opacity_ = 255;
    ccColor3B colorUnmodified_ = ccWHITE;
    bool opacityModifyRGB_ = false;
    bool flipX_ = false;
    bool flipY_ = false;
};

template <class Quad>
void CCSprite::resetQuad(Quad& q) {
    q = {};
    const ccColor4B white{255, 255, 255, 255};
    q.bl.colors = q.br.colors = q.tl.colors = q.tr.colors = white;
}

template <class Quad>
void CCSprite::fillTextureCoords(Quad& q, const CCRect& rect) const {
    CCTexture2D* tex = batchNode_ && textureAtlas_ ? textureAtlas_->texture() : texture_.get();
    if (!tex) return;
    const double W = tex->pixelsWide(), H = tex->pixelsHigh();
    float left, right, top, bottom;
    if (rectRotated_) {
        left = float(rect.origin.x / W);
        right = float((rect.origin.x + rect.size.height) / W);
        top = float(rect.origin.y / H);
        bottom = float((rect.origin.y + rect.size.width) / H);
        if (flipX_) std::swap(top, bottom);
        if (flipY_) std::swap(left, right);
        q.bl.texCoords = {left, top};
        q.br.texCoords = {left, bottom};
        q.tl.texCoords = {right, top};
        q.tr.texCoords = {right, bottom};
    } else {
        left = float(rect.origin.x / W);
        right = float((rect.origin.x + rect.size.width) / W);
        top = float(rect.origin.y / H);
        bottom = float((rect.origin.y + rect.size.height) / H);
        if (flipX_) std::swap(left, right);
        if (flipY_) std::swap(top, bottom);
        q.bl.texCoords = {left, bottom};
        q.br.texCoords = {right, bottom};
        q.tl.texCoords = {left, top};
        q.tr.texCoords = {right, top};
    }
}

template <class Quad>
void CCSprite::placeUntransformed(Quad& q) const {
    const float x1 = float(offsetPosition_.x), y1 = float(offsetPosition_.y);
    const float x2 = float(x1 + rect_.size.width), y2 = float(y1 + rect_.size.height);
    q.bl.vertices = {x1, y1, 0};
    q.br.vertices = {x2, y1, 0};
    q.tl.vertices = {x1, y2, 0};
    q.tr.vertices = {x2, y2, 0};
}

template <class Quad>
void CCSprite::placeInBatch(Quad& q) {
    if (!updateTransformToBatch()) {
        q.br.vertices = q.tl.vertices = q.tr.vertices = q.bl.vertices = {0, 0, 0};
        return;
    }
    const CCAffineTransform& t = transformToBatch_;
    const double x1 = offsetPosition_.x, y1 = offsetPosition_.y;
    const double x2 = x1 + rect_.size.width, y2 = y1 + rect_.size.height;
    auto corner = [&](double x, double y) {
        return ccVertex3F{float(t.tx + x * t.a + y * t.c), float(t.ty + x * t.b + y * t.d), vertexZ_};
    };
    q.bl.vertices = corner(x1, y1);
    q.br.vertices = corner(x2, y1);
    q.tl.vertices = corner(x1, y2);
    q.tr.vertices = corner(x2, y2);
}
