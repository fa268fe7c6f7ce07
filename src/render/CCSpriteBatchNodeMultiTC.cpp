/*
 * Builds a sprite batch node whose atlas holds wide quads with a second texture coordinate per
 * vertex, and draws all of them in one call with a shading texture on unit 1. The factories run
 * initWithTexture, which makes a CCTextureAtlastMultiTC and hands it to the base together with the
 * program key. The base's child handling then calls back into makeRoomForQuad,
 * insertSpriteIntoAtlas and swapAtlasEntries, so every quad write lands in the wide array. draw
 * lets the base prepare the atlas, then binds the second texture, or a lazily made white texel,
 * before drawing the quads.
 */
#include "render/CCSpriteBatchNodeMultiTC.h"

#include <GLES2/gl2.h>

#include <utility>

#include "framework/CCGLProgram.h"
#include "framework/CCShaderCache.h"
#include "framework/CCTextureCache.h"
#include "framework/ccGLStateCache.h"
#include "platform/Log.h"

// Null when initialisation fails, so a caller must check the result before adding children.
RefPtr<CCSpriteBatchNodeMultiTC> CCSpriteBatchNodeMultiTC::batchNodeWithTexture(CCTexture2D* texture,
                                                                                unsigned capacity) {
    auto b = makeRef<CCSpriteBatchNodeMultiTC>();
    return b->initWithTexture(texture, capacity) ? b : nullptr;
}

// Same pattern as batchNodeWithTexture: null when initWithFile answers false.
RefPtr<CCSpriteBatchNodeMultiTC> CCSpriteBatchNodeMultiTC::batchNodeWithFile(const std::string& imageFile,
                                                                             unsigned capacity) {
    auto b = makeRef<CCSpriteBatchNodeMultiTC>();
    return b->initWithFile(imageFile, capacity) ? b : nullptr;
}

bool CCSpriteBatchNodeMultiTC::initWithTexture(CCTexture2D* texture, unsigned capacity) {
    // The base node is set up before the texture is checked. A false from either step makes the
    // factory return null.
    if (!initSilently()) return false;
    if (!texture) {
        zlog::error("CCSpriteBatchNodeMultiTC: no texture");
        return false;
    }
    // The capacity goes both to the atlas and to the base. The key names the program used to draw
    // every child.
    return initWithAtlas(CCTextureAtlastMultiTC::textureAtlasWithTexture(texture, capacity), capacity,
                         "A8PositionTexture2Color");
}

CCTextureAtlastMultiTC* CCSpriteBatchNodeMultiTC::textureAtlasMultiTC() const {
    // Only this class makes the atlas, and always of the wide kind.
    return static_cast<CCTextureAtlastMultiTC*>(textureAtlas_.get());
}

// A null child passes the type check and goes to the base unchanged.
void CCSpriteBatchNodeMultiTC::addChild(CCNode* child, int z, int tag) {
    if (child && !dynamic_cast<CCSpriteMultiTC*>(child)) {
        zlog::error("CCSpriteBatchNodeMultiTC: only multi-texture-coordinate sprites can be children");
        return;
    }
    CCSpriteBatchNode::addChild(child, z, tag);
}

// The base asks this before placing a quad. It answers true when a free slot already exists or can
// be made.
bool CCSpriteBatchNodeMultiTC::makeRoomForQuad(CCSprite* sprite) {
    CCTextureAtlastMultiTC* atlas = textureAtlasMultiTC();
    if (atlas->totalQuads() < atlas->capacity()) return true;
    // Growth counts only when the new capacity is larger, the resize succeeds and a free slot
    // results. If grownCapacity returns the same value, the code falls through to refusal.
    const unsigned quantity = grownCapacity(atlas->capacity());
    // A failed growth is logged by the atlas.
    if (quantity > atlas->capacity() && atlas->resizeCapacity(quantity) && atlas->totalQuads() < atlas->capacity())
        return true;
    // The sprite is handed to refuseQuad, and false tells the caller not to insert its quad.
    refuseQuad(sprite);
    return false;
}

// A sprite that is not a CCSpriteMultiTC still takes a slot, filled with an all-zero quad, so the
// slots stay aligned with the base's ordering.
void CCSpriteBatchNodeMultiTC::insertSpriteIntoAtlas(CCSprite* sprite, unsigned index) {
    auto* wide = dynamic_cast<CCSpriteMultiTC*>(sprite);
    // quadMultiTC computes the second coordinates on its first call, so inserting the quad fixes
    // them at the sprite's current place.
    textureAtlasMultiTC()->insertMultiTCQuad(wide ? wide->quadMultiTC() : ccV3F_C4B_T2F_T2F_Quad{}, index);
}

// Swaps directly in the wide array. quadsMultiTC() also marks the atlas dirty, so the swap is
// uploaded on the next draw.
void CCSpriteBatchNodeMultiTC::swapAtlasEntries(unsigned oldIndex, unsigned newIndex) {
    ccV3F_C4B_T2F_T2F_Quad* quads = textureAtlasMultiTC()->quadsMultiTC();
    std::swap(quads[oldIndex], quads[newIndex]);
}

void CCSpriteBatchNodeMultiTC::appendChild(CCSprite* sprite) {
    // Ignored when there is no sprite or no atlas (for example after a failed init).
    if (sprite && textureAtlas_) CCSpriteBatchNode::appendChild(sprite);
}

void CCSpriteBatchNodeMultiTC::insertChild(CCSprite* sprite, unsigned index) {
    if (sprite && textureAtlas_) CCSpriteBatchNode::insertChild(sprite, index);
}

void CCSpriteBatchNodeMultiTC::bindSecondTexture(CCGLProgram* program) {
    CCTexture2D* second = secondTexture_.get();
    if (!second) {
        // The white texel is made once and kept in white_. If initWithData fails, white_ stays
        // null and creation is tried again on the next draw.
        if (!white_) {
            const unsigned char texel[4] = {255, 255, 255, 255};
            auto t = makeRef<CCTexture2D>();
            if (t->initWithData(texel, kCCTexture2DPixelFormat_RGBA8888, 1, 1, CCSize(1, 1))) {
                t->setAliasTexParameters();  // one texel: the cheapest filter reads the same
                white_ = t;
            }
        }
        second = white_.get();
    }
    // Binds texture name 0 on unit 1 when even the white texel could not be made.
    ccGLBindTexture2DN(1, second ? second->name() : 0);
    // Unit 0 is made active again, so later binds of the sheet texture land on unit 0.
    ccGLActiveTexture(GL_TEXTURE0);
    program->setUniformLocationWith1i(program->uniformLocationForName("CC_Texture1"), 1);
}

void CCSpriteBatchNodeMultiTC::draw() {
    // An empty or missing atlas draws nothing and binds nothing.
    if (!textureAtlas_ || textureAtlas_->totalQuads() == 0) return;
    if (!prepareToDrawAtlas()) return;
    // Binding happens after the base has prepared the atlas and before the draw call that samples
    // both units.
    bindSecondTexture(shaderProgram());
    textureAtlas_->drawQuads();
}
