/*
 * Draws a textured quad, either by itself or as one slot in a sprite batch node's texture atlas.
 * Every factory and init path ends in initWithTexture(texture, rect, rotated), which resets the
 * defaults, picks the texture-and-colour shader, then sets texture, rectangle and batch state in
 * that order. The texture rectangle and frame offset give the content size, offsetPosition_ and
 * the quad's corners and texture coordinates, while the colour setters rewrite the quad's colours.
 * Inside a batch node the transform and visibility setters only mark the sprite dirty, and
 * updateTransform later rebuilds the quad and writes it to the atlas; outside one, draw() uploads
 * and draws the quad itself.
 */
#include "framework/CCSprite.h"

#include <GLES2/gl2.h>

#include <cstddef>

#include "framework/CCAnimationCache.h"
#include "framework/CCGLProgram.h"
#include "framework/CCShaderCache.h"
#include "framework/CCSpriteBatchNode.h"
#include "framework/CCSpriteFrameCache.h"
#include "framework/CCTextureCache.h"
#include "framework/ccGLStateCache.h"
#include "platform/Log.h"

CCSprite::~CCSprite() = default;

// A sprite with no texture and a zero rectangle; draw() does nothing until a texture is set.
RefPtr<CCSprite> CCSprite::node() {
    auto s = makeRef<CCSprite>();
    s->init();
    return s;
}

// Each factory returns null when its init fails, with the reason already logged.
RefPtr<CCSprite> CCSprite::spriteWithTexture(CCTexture2D* texture) {
    auto s = makeRef<CCSprite>();
    return s->initWithTexture(texture) ? s : nullptr;
}

RefPtr<CCSprite> CCSprite::spriteWithTexture(CCTexture2D* texture, const CCRect& rect) {
    auto s = makeRef<CCSprite>();
    return s->initWithTexture(texture, rect) ? s : nullptr;
}

RefPtr<CCSprite> CCSprite::spriteWithSpriteFrame(CCSpriteFrame* frame) {
    auto s = makeRef<CCSprite>();
    return s->initWithSpriteFrame(frame) ? s : nullptr;
}

RefPtr<CCSprite> CCSprite::spriteWithSpriteFrameName(const std::string& name) {
    auto s = makeRef<CCSprite>();
    return s->initWithSpriteFrameName(name) ? s : nullptr;
}

RefPtr<CCSprite> CCSprite::spriteWithFile(const std::string& file) {
    auto s = makeRef<CCSprite>();
    return s->initWithFile(file) ? s : nullptr;
}

RefPtr<CCSprite> CCSprite::spriteWithFile(const std::string& file, const CCRect& rect) {
    auto s = makeRef<CCSprite>();
    return s->initWithFile(file, rect) ? s : nullptr;
}

bool CCSprite::init() { return initWithTexture(nullptr, CCRectZero, false); }

// Runs only the node's init; the sprite defaults, shader, texture and quad are not set up.
bool CCSprite::initSilently() { return CCNode::init(); }

bool CCSprite::initWithTexture(CCTexture2D* texture) {
    if (!texture) {
        zlog::error("CCSprite: no texture");
        return false;
    }
    // The rectangle covers the whole texture by its content size, e.g. a 64x32 texture gives (0,
    // 0, 64, 32).
    return initWithTexture(texture, CCRect(0, 0, texture->contentSize().width, texture->contentSize().height));
}

bool CCSprite::initWithTexture(CCTexture2D* texture, const CCRect& rect) {
    return initWithTexture(texture, rect, false);
}

bool CCSprite::initWithTexture(CCTexture2D* texture, const CCRect& rect, bool rotated) {
    if (!CCNode::init()) return false;
    // Defaults come first because they clear batchNode_, so setTexture passes its batch check and
    // updateBlendFunc picks from the texture; setTextureRect needs the texture in place, and
    // setBatchNode(nullptr) places the quad and resets the atlas state.
    setSpriteDefaults();
    resetQuad(quad_);
    setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColor));
    setTexture(texture);
    setTextureRect(rect, rotated, rect.size);
    setBatchNode(nullptr);
    return true;
}

void CCSprite::setSpriteDefaults() {
    batchNode_ = nullptr;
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
}

bool CCSprite::initWithSpriteFrame(CCSpriteFrame* frame) {
    if (!frame) {
        zlog::error("CCSprite: no sprite frame");
        return false;
    }
    // The frame's trimmed rectangle first becomes the content size; setDisplayFrame then applies
    // the frame's offset and untrimmed size.
    if (!initWithTexture(frame->texture(), frame->rect(), frame->isRotated())) return false;
    setDisplayFrame(frame);
    return true;
}

bool CCSprite::initWithSpriteFrameName(const std::string& name) {
    CCSpriteFrame* frame = CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(name);
    if (!frame) {
        zlog::error("CCSprite: sprite frame \"{}\" is not loaded", name);
        return false;
    }
    return initWithSpriteFrame(frame);
}

bool CCSprite::initWithFile(const std::string& file) {
    // The texture cache loads the file or returns a texture it already holds.
    CCTexture2D* tex = CCTextureCache::sharedTextureCache()->addImage(file);
    if (!tex) return false;  // logged by the cache
    return initWithTexture(tex);
}

bool CCSprite::initWithFile(const std::string& file, const CCRect& rect) {
    CCTexture2D* tex = CCTextureCache::sharedTextureCache()->addImage(file);
    if (!tex) return false;
    return initWithTexture(tex, rect);
}

// ---- texture, rectangle, frame ----

void CCSprite::setTexture(CCTexture2D* texture) {
    // Inside a batch node only the batch's own texture, or null, is accepted; anything else is
    // refused and the sprite is left unchanged.
    if (batchNode_ && texture && batchNode_->texture() != texture) {
        zlog::error("CCSprite: a sprite in a batch node must use the batch node's texture");
        return;
    }
    // The blend function is reworked when the texture changes or is set to null; setting the same
    // texture again does nothing.
    if (texture_.get() != texture) {
        texture_ = texture;
        updateBlendFunc();
    } else if (!texture) {
        updateBlendFunc();
    }
}

void CCSprite::updateBlendFunc() {
    if (batchNode_) return;  // the batch node's blend function applies
    // Without a texture, or with straight alpha, the source is weighted by its alpha and colours
    // are not scaled by opacity; premultiplied textures use GL_ONE with premultiplied quad
    // colours.
    if (!texture_ || !texture_->hasPremultipliedAlpha()) {
        blendFunc_ = {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
        setOpacityModifyRGB(false);
    } else {
        blendFunc_ = {GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
        setOpacityModifyRGB(true);
    }
}

void CCSprite::setTextureRect(const CCRect& rect) { setTextureRect(rect, false, rect.size); }

// The content size is the untrimmed size while the vertices cover only the trimmed rectangle;
// offsetPosition_ centres that rectangle in the content and adds the frame offset, mirrored by the
// flip flags. Example: untrimmed 100x80, rect 60x40, offset (5, -3) gives (5 + 20, -3 + 20) = (25,
// 17), and with flipX (15, 17).
void CCSprite::setTextureRect(const CCRect& rect, bool rotated, const CCSize& untrimmedSize) {
    rectRotated_ = rotated;
    setContentSize(untrimmedSize);
    setVertexRect(rect);
    setTextureCoords(rect);

    CCPoint relativeOffset = unflippedOffsetPositionFromCenter_;
    if (flipX_) relativeOffset.x = -relativeOffset.x;
    if (flipY_) relativeOffset.y = -relativeOffset.y;
    offsetPosition_.x = relativeOffset.x + (contentSize_.width - rect_.size.width) / 2;
    offsetPosition_.y = relativeOffset.y + (contentSize_.height - rect_.size.height) / 2;

    // Inside a batch node the quad waits for updateTransform; on its own the sprite places the
    // quad now.
    if (batchNode_)
        setDirty(true);
    else
        placeUntransformedQuad();
}

void CCSprite::setTextureCoords(const CCRect& rect) { fillTextureCoords(quad_, rect); }

void CCSprite::setDisplayFrame(CCSpriteFrame* frame) {
    if (!frame) return;
    // Stored before setTextureRect, which reads it to compute offsetPosition_.
    unflippedOffsetPositionFromCenter_ = frame->offset();
    CCTexture2D* newTexture = frame->texture();
    if (newTexture != texture_.get()) setTexture(newTexture);
    rectRotated_ = frame->isRotated();
    setTextureRect(frame->rect(), rectRotated_, frame->originalSize());
}

RefPtr<CCSpriteFrame> CCSprite::displayFrame() const {
    // A new frame is built from the current state, with the content size given as the original
    // size.
    return CCSpriteFrame::frameWithTexture(texture_.get(), rect_, rectRotated_, unflippedOffsetPositionFromCenter_,
                                           contentSize_);
}

bool CCSprite::isFrameDisplayed(CCSpriteFrame* frame) const {
    // Only rectangle, texture and offset are compared; rotation and original size are not.
    return frame && frame->rect() == rect_ && frame->texture() == texture_.get() &&
           frame->offset() == unflippedOffsetPositionFromCenter_;
}

void CCSprite::setDisplayFrameWithAnimationName(const std::string& animationName, int frameIndex) {
    CCAnimation* anim = CCAnimationCache::sharedAnimationCache()->animationByName(animationName);
    if (!anim) {
        zlog::error("CCSprite: animation \"{}\" not found", animationName);
        return;
    }
    const auto& frames = anim->frames();
    // Negative and past-the-end indices are refused with a log, and the current frame stays.
    if (frameIndex < 0 || size_t(frameIndex) >= frames.size()) {
        zlog::error("CCSprite: animation \"{}\" has no frame {}", animationName, frameIndex);
        return;
    }
    setDisplayFrame(frames[size_t(frameIndex)]->spriteFrame());
}

void CCSprite::setFlipX(bool flip) {
    if (flipX_ == flip) return;
    flipX_ = flip;
    // Setting the current rectangle again recomputes offsetPosition_ with the new flag and
    // rebuilds the quad.
    setTextureRect(rect_, rectRotated_, contentSize_);
}

void CCSprite::setFlipY(bool flip) {
    if (flipY_ == flip) return;
    flipY_ = flip;
    setTextureRect(rect_, rectRotated_, contentSize_);
}

// ---- colour ----

ccColor4B CCSprite::quadColor() const {
    // Opacity always goes into alpha; with opacityModifyRGB_ set the colour is scaled too, using
    // integer division: (200, 100, 50) at opacity 128 gives (100, 50, 25).
    ccColor4B c{colorUnmodified_.r, colorUnmodified_.g, colorUnmodified_.b, opacity_};
    if (opacityModifyRGB_) {
        // Premultiplied colour follows the opacity.
        c.r = uint8_t(c.r * opacity_ / 255);
        c.g = uint8_t(c.g * opacity_ / 255);
        c.b = uint8_t(c.b * opacity_ / 255);
    }
    return c;
}

void CCSprite::updateColor() {
    const ccColor4B c = quadColor();
    quad_.bl.colors = quad_.br.colors = quad_.tl.colors = quad_.tr.colors = c;
    // A sprite with an atlas slot writes its quad there at once; one without a slot yet is marked
    // dirty so updateTransform writes it later. Outside a batch, draw() uploads the changed quad.
    if (batchNode_) {
        if (atlasIndex_ != CCSpriteIndexNotInitialized && textureAtlas_)
            textureAtlas_->updateQuad(&quad_, atlasIndex_);
        else
            setDirty(true);
    }
}

void CCSprite::setColor(const ccColor3B& color) {
    colorUnmodified_ = color;
    updateColor();
}

void CCSprite::setOpacity(uint8_t opacity) {
    opacity_ = opacity;
    updateColor();
}

void CCSprite::setOpacityModifyRGB(bool modify) {
    // An unchanged flag skips the recolouring.
    if (opacityModifyRGB_ == modify) return;
    opacityModifyRGB_ = modify;
    updateColor();
}

// ---- batch node ----

void CCSprite::setBatchNode(CCSpriteBatchNode* batchNode) {
    batchNode_ = batchNode;
    // Leaving a batch drops the atlas slot and dirty flags and puts the quad back in local
    // coordinates for draw(); joining one starts from the identity transform and keeps the batch
    // node's atlas for quad writes.
    if (!batchNode) {
        atlasIndex_ = CCSpriteIndexNotInitialized;
        textureAtlas_ = nullptr;
        recursiveDirty_ = false;
        setDirty(false);
        placeUntransformedQuad();
    } else {
        transformToBatch_ = CCAffineTransformIdentity;
        textureAtlas_ = batchNode->textureAtlas();
    }
}

void CCSprite::setDirtyRecursively(bool dirty) {
    recursiveDirty_ = dirty;
    setDirty(dirty);
    if (hasChildren_)
        for (auto& child : children_)
            if (auto* s = dynamic_cast<CCSprite*>(child.get())) s->setDirtyRecursively(true);
}

void CCSprite::setDirtyRecursivelyIfInBatch() {
    // Does nothing outside a batch node or when the sprite is already marked, which also stops the
    // walk down a subtree that is already marked.
    if (batchNode_ && !recursiveDirty_) {
        recursiveDirty_ = true;
        setDirty(true);
        if (hasChildren_) setDirtyRecursively(true);
    }
}

bool CCSprite::updateTransformToBatch() {
    auto* parentSprite = dynamic_cast<CCSprite*>(parent_);
    const bool parentIsBatch = parent_ == static_cast<CCNode*>(batchNode_);
    // A sprite is hidden when it is invisible or its sprite parent, other than the batch node
    // itself, is hidden; a hidden sprite keeps its old transformToBatch_. Otherwise the transform
    // is chained onto the parent sprite's to map into the batch node's space, so the parent has to
    // be updated first.
    shouldBeHidden_ = !visible_ || (parent_ && !parentIsBatch && parentSprite && parentSprite->shouldBeHidden_);
    if (shouldBeHidden_) return false;
    if (!parent_ || parentIsBatch || !parentSprite)
        transformToBatch_ = nodeToParentTransform();
    else
        transformToBatch_ = CCAffineTransformConcat(nodeToParentTransform(), parentSprite->transformToBatch_);
    return true;
}

void CCSprite::updateChildTransforms() {
    if (hasChildren_)
        for (auto& child : children_)
            if (auto* s = dynamic_cast<CCSprite*>(child.get())) s->updateTransform();
}

void CCSprite::updateTransform() {
    if (isDirty()) {
        // Only dirty sprites rebuild the quad from the transform and write it to their atlas slot;
        // children are visited either way, so a dirty child under a clean parent is still updated.
        placeInBatch(quad_);
        if (textureAtlas_ && atlasIndex_ != CCSpriteIndexNotInitialized) textureAtlas_->updateQuad(&quad_, atlasIndex_);
        recursiveDirty_ = false;
        setDirty(false);
    }
    updateChildTransforms();
}

// ---- children ----

void CCSprite::addChild(CCNode* child, int z, int tag) {
    if (!child) return;
    // Inside a batch node a child must be a sprite on the batch's texture; once the node accepts
    // it, it is appended to the batch and the batch is marked for reordering.
    if (batchNode_) {
        auto* sprite = dynamic_cast<CCSprite*>(child);
        if (!sprite) {
            zlog::error("CCSprite: a sprite in a batch node only takes sprites as children");
            return;
        }
        if (sprite->texture() && sprite->texture() != textureAtlas_->texture()) {
            zlog::error("CCSprite: a child in a batch node must use the batch node's texture");
            return;
        }
        CCNode::addChild(child, z, tag);
        if (child->parent() != this) return;  // refused by the node
        batchNode_->appendChild(sprite);
        batchNode_->reorderBatch(true);
    } else {
        CCNode::addChild(child, z, tag);
    }
    // hasChildren_ caches whether children_ is empty, letting the dirty and transform walks skip
    // the loop.
    hasChildren_ = !children_.empty();
}

void CCSprite::removeChild(CCNode* child, bool cleanup) {
    // The atlas slot is freed before the node removal, while the child's parent still points here
    // for the check.
    if (batchNode_)
        if (auto* s = dynamic_cast<CCSprite*>(child); s && s->parent() == this) batchNode_->removeSpriteFromAtlas(s);
    CCNode::removeChild(child, cleanup);
    hasChildren_ = !children_.empty();
}

void CCSprite::removeAllChildrenWithCleanup(bool cleanup) {
    if (batchNode_)
        for (auto& child : std::vector<RefPtr<CCNode>>(children_))
            if (auto* s = dynamic_cast<CCSprite*>(child.get())) batchNode_->removeSpriteFromAtlas(s);
    CCNode::removeAllChildrenWithCleanup(cleanup);
    hasChildren_ = false;
}

void CCSprite::reorderChild(CCNode* child, int z) {
    // A null child or an unchanged z order does nothing, so the batch is not reordered for no
    // reason.
    if (!child || child->zOrder() == z) return;
    CCNode::reorderChild(child, z);
    if (batchNode_) batchNode_->reorderBatch(true);
}

// ---- transform setters mark the quad dirty ----

void CCSprite::setPosition(const CCPoint& p) {
    // This setter and the ones below change the node transform and, inside a batch node, mark the
    // sprite and its sprite children dirty so updateTransform rebuilds their quads; outside a
    // batch node they add nothing.
    CCNode::setPosition(p);
    setDirtyRecursivelyIfInBatch();
}
void CCSprite::setRotation(double degrees) {
    CCNode::setRotation(degrees);
    setDirtyRecursivelyIfInBatch();
}
void CCSprite::setScale(double s) {
    CCNode::setScale(s);
    setDirtyRecursivelyIfInBatch();
}
void CCSprite::setScaleX(double s) {
    CCNode::setScaleX(s);
    setDirtyRecursivelyIfInBatch();
}
void CCSprite::setScaleY(double s) {
    CCNode::setScaleY(s);
    setDirtyRecursivelyIfInBatch();
}
void CCSprite::setSkewX(double degrees) {
    CCNode::setSkewX(degrees);
    setDirtyRecursivelyIfInBatch();
}
void CCSprite::setSkewY(double degrees) {
    CCNode::setSkewY(degrees);
    setDirtyRecursivelyIfInBatch();
}
void CCSprite::setAnchorPoint(const CCPoint& p) {
    CCNode::setAnchorPoint(p);
    setDirtyRecursivelyIfInBatch();
}
void CCSprite::setIgnoreAnchorPointForPosition(bool v) {
    // Refused inside a batch node, and the setting stays as it was.
    if (batchNode_) {
        zlog::warn("CCSprite: ignoreAnchorPointForPosition is not supported inside a batch node");
        return;
    }
    CCNode::setIgnoreAnchorPointForPosition(v);
}
void CCSprite::setVisible(bool v) {
    // Visibility marks the sprite dirty as well, since updateTransformToBatch derives
    // shouldBeHidden_ from it.
    CCNode::setVisible(v);
    setDirtyRecursivelyIfInBatch();
}

// ---- drawing on its own ----

void CCSprite::draw() {
    // In a batch node the batch draws the quad, so the sprite draws nothing here; without a
    // texture or a shader there is nothing to draw.
    if (batchNode_ || !texture_) return;
    CCGLProgram* program = shaderProgram();
    if (!program) return;
    program->use();
    program->setUniformsForBuiltins();
    ccGLBlendFunc(blendFunc_.src, blendFunc_.dst);
    ccGLBindTexture2D(texture_->name());
    // Binding vertex array 0 sends the attribute pointers below to the default vertex array state.
    ccGLBindVAO(0);
    // The quad lives in the sprite's own buffer object, uploaded again only when it changed.
    vertexBuffer_.bindWithData(&quad_, sizeof quad_);
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_PosColorTex);
    constexpr GLsizei stride = sizeof(ccV3F_C4B_T2F);
    // With the buffer bound, the pointer arguments are byte offsets into it: base is null, so each
    // one is a field's offset inside a vertex, and stride steps over one whole vertex.
    const uint8_t* base = nullptr;
    glVertexAttribPointer(kCCVertexAttrib_Position, 3, GL_FLOAT, GL_FALSE, stride,
                          base + offsetof(ccV3F_C4B_T2F, vertices));
    glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, stride,
                          base + offsetof(ccV3F_C4B_T2F, texCoords));
    glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          base + offsetof(ccV3F_C4B_T2F, colors));
    // The quad's four vertices are drawn as a strip of two triangles.
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    // Unbinding leaves GL_ARRAY_BUFFER at 0, so later draws that pass client-memory pointers are
    // not read as buffer offsets.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    ccAddDrawCalls(1);
}
