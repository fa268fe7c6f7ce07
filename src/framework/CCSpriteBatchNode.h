#pragma once
// Draws all its sprite descendants (which share its texture) with one draw call through a
// texture atlas. `descendants` lists the sprites in atlas order; each sprite's atlas index is
// its place there, and the atlas order follows the draw order (z, then order of arrival, a
// sprite's negative-z children before it and the others after it).
#include <string>
#include <vector>

#include "framework/CCNode.h"
#include "framework/CCProtocols.h"
#include "framework/CCTextureAtlas.h"

class CCSprite;

constexpr unsigned kCCDefaultSpriteBatchCapacity = 29;

class CCSpriteBatchNode : public CCNode, public CCBlendProtocol {
public:
    CCSpriteBatchNode() = default;
    ~CCSpriteBatchNode() override;

    static RefPtr<CCSpriteBatchNode> batchNodeWithTexture(CCTexture2D* texture,
                                                          unsigned capacity = kCCDefaultSpriteBatchCapacity);
    // Null (with a logged error) when the image cannot be loaded.
    static RefPtr<CCSpriteBatchNode> batchNodeWithFile(const std::string& imageFile,
                                                       unsigned capacity = kCCDefaultSpriteBatchCapacity);
    virtual bool initWithTexture(CCTexture2D* texture, unsigned capacity);
    bool initWithFile(const std::string& imageFile, unsigned capacity);
    // Only the node's own initialisation.
    bool initSilently();

    CCTextureAtlas* textureAtlas() const { return textureAtlas_.get(); }
    void setTextureAtlas(CCTextureAtlas* atlas) { textureAtlas_ = atlas; }
    const std::vector<CCSprite*>& descendants() const { return descendants_; }
    CCTexture2D* texture() const { return textureAtlas_ ? textureAtlas_->texture() : nullptr; }
    void setTexture(CCTexture2D* texture);
    void setBlendFunc(const ccBlendFunc& f) override { blendFunc_ = f; }
    ccBlendFunc blendFunc() const override { return blendFunc_; }

    // ---- children (sprites only) ----
    void addChild(CCNode* child) override { addChild(child, child ? child->zOrder() : 0); }
    void addChild(CCNode* child, int z) override { addChild(child, z, child ? child->tag() : kCCNodeTagInvalid); }
    void addChild(CCNode* child, int z, int tag) override;
    void removeChild(CCNode* child, bool cleanup = true) override;
    void removeChildAtIndex(unsigned index, bool cleanup);
    void removeAllChildrenWithCleanup(bool cleanup = true) override;
    void reorderChild(CCNode* child, int z) override;
    // Brings the atlas order in line with the children's order when it has changed.
    void sortAllChildren() override;
    void reorderBatch(bool reorder) { reorderChildDirty_ = reorder; }

    // ---- atlas bookkeeping (used by sprites and subclasses) ----
    // Appends the sprite and its descendants at the end of the atlas.
    virtual void appendChild(CCSprite* sprite);
    // Puts the sprite into the atlas at `index` and its children where their z places them.
    virtual void insertChild(CCSprite* sprite, unsigned index);
    // Exchanges the sprites and quads at two atlas indices; the sprite now at `oldIndex` learns
    // its new index, the caller sets the other's.
    virtual void swap(unsigned oldIndex, unsigned newIndex);
    virtual void removeSpriteFromAtlas(CCSprite* sprite);
    // Grows the atlas by about a third, up to CCTextureAtlas::kMaxCapacity quads.
    void increaseAtlasCapacity();
    // The capacity an atlas of `capacity` quads grows to (the same once it is as large as it gets).
    static unsigned grownCapacity(unsigned capacity);
    // Whether the atlas holds all the quads 16-bit indices address: a sprite added now is not drawn.
    bool atlasIsFull() const;
    // Sprites the full atlas refused (said once per node, on the first).
    unsigned spritesNotDrawn() const { return spritesNotDrawn_; }
    void rebuildIndexInOrder(CCSprite* parent, unsigned* index);
    unsigned highestAtlasIndexInChild(CCSprite* sprite);
    unsigned lowestAtlasIndexInChild(CCSprite* sprite);
    // The atlas index a sprite added to its parent at z gets.
    unsigned atlasIndexForChild(CCSprite* sprite, int z);
    // Writes a sprite's quad at `index` without making it a child (labels and similar owners).
    virtual void insertQuadFromSprite(CCSprite* sprite, unsigned index);
    virtual void updateQuadFromSprite(CCSprite* sprite, unsigned index);

    void visit() override;
    void draw() override;

protected:
    void updateAtlasIndex(CCSprite* sprite, int* curIndex);
    void updateBlendFunc();
    // The set-up that follows making the atlas: blending after the texture, room for `capacity`
    // descendants, the program under `programKey`. False when there is no atlas.
    bool initWithAtlas(RefPtr<CCTextureAtlas> atlas, unsigned capacity, const std::string& programKey);
    // Takes a sprite the atlas had no room for out of the children again, so that the caller
    // sees it unparented.
    void releaseChildLeftOutOfAtlas(CCNode* child);

    // What a kind of atlas stores for a sprite; the descendant bookkeeping around it is shared.
    // Grows a full atlas; false (the sprite marked as not drawn, by refuseQuad) when it stays full.
    virtual bool makeRoomForQuad(CCSprite* sprite);
    // Marks a sprite the atlas has no room for as not drawn, and counts it; the first is logged.
    void refuseQuad(CCSprite* sprite);
    // Puts the sprite's geometry into the atlas at `index`, moving later entries up.
    virtual void insertSpriteIntoAtlas(CCSprite* sprite, unsigned index);
    // Exchanges the atlas entries at two indices.
    virtual void swapAtlasEntries(unsigned oldIndex, unsigned newIndex);
    // Takes the atlas entry at `index` out, if there is one.
    virtual void removeAtlasEntry(unsigned index);
    // What every batch node does before drawing its atlas: its program in use with the built-in
    // uniforms, the descendants' geometry brought up to date, its blend function set. False
    // (nothing done) without a program.
    bool prepareToDrawAtlas();

    RefPtr<CCTextureAtlas> textureAtlas_;
    ccBlendFunc blendFunc_;
    std::vector<CCSprite*> descendants_;  // atlas order; kept alive by the node tree
    bool reorderChildDirty_ = false;
    unsigned spritesNotDrawn_ = 0;
};
