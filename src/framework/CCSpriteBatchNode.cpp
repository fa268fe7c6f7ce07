/*
 * Keeps a texture atlas with one quad per sprite below this node and draws them all in a single
 * call. descendants_ follows atlas order, and each sprite's atlas index is kept at its position
 * there. addChild places a sprite and its sprite subtree through appendChild, and removeChild
 * takes them out through removeSpriteFromAtlas. A change of z order only sets reorderChildDirty_.
 * The next visit then calls sortAllChildren, which gives indices in draw order and swaps quads to
 * match. draw has each child sprite rewrite its own quad before drawQuads.
 */
#include "framework/CCSpriteBatchNode.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <utility>

#include "framework/CCGLProgram.h"
#include "framework/CCMatrixStack.h"
#include "framework/CCShaderCache.h"
#include "framework/CCSprite.h"
#include "framework/CCTextureCache.h"
#include "framework/ccGLStateCache.h"
#include "platform/Log.h"

// Sprites do not keep their batch node, so each one is detached before this node goes away.
CCSpriteBatchNode::~CCSpriteBatchNode() {
    for (CCSprite* s : descendants_) s->setBatchNode(nullptr);
}

// Null when initialisation fails, for example when there is no texture.
RefPtr<CCSpriteBatchNode> CCSpriteBatchNode::batchNodeWithTexture(CCTexture2D* texture, unsigned capacity) {
    auto b = makeRef<CCSpriteBatchNode>();
    return b->initWithTexture(texture, capacity) ? b : nullptr;
}

RefPtr<CCSpriteBatchNode> CCSpriteBatchNode::batchNodeWithFile(const std::string& imageFile, unsigned capacity) {
    auto b = makeRef<CCSpriteBatchNode>();
    return b->initWithFile(imageFile, capacity) ? b : nullptr;
}

// Sets up no atlas, so draw returns at once until an atlas is given.
bool CCSpriteBatchNode::initSilently() { return CCNode::init(); }

bool CCSpriteBatchNode::initWithTexture(CCTexture2D* texture, unsigned capacity) {
    if (!CCNode::init()) return false;
    if (!texture) {
        zlog::error("CCSpriteBatchNode: no texture");
        return false;
    }
    return initWithAtlas(CCTextureAtlas::textureAtlasWithTexture(texture, capacity), capacity,
                         kCCShader_PositionTextureColor);
}

// Starts from the premultiplied-alpha blend. updateBlendFunc then switches to straight alpha for a
// texture without premultiplied alpha. The blend is set even when the atlas is null and false is
// returned.
bool CCSpriteBatchNode::initWithAtlas(RefPtr<CCTextureAtlas> atlas, unsigned capacity, const std::string& programKey) {
    blendFunc_ = {GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
    textureAtlas_ = std::move(atlas);
    if (!textureAtlas_) return false;
    updateBlendFunc();
    descendants_.reserve(capacity);
    setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(programKey));
    return true;
}

bool CCSpriteBatchNode::initWithFile(const std::string& imageFile, unsigned capacity) {
    CCTexture2D* tex = CCTextureCache::sharedTextureCache()->addImage(imageFile);
    if (!tex) return false;  // logged by the cache
    return initWithTexture(tex, capacity);
}

// Leaves blendFunc_ as it is when the texture is premultiplied or absent.
void CCSpriteBatchNode::updateBlendFunc() {
    CCTexture2D* tex = texture();
    if (tex && !tex->hasPremultipliedAlpha()) blendFunc_ = {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
}

// Does nothing without an atlas.
void CCSpriteBatchNode::setTexture(CCTexture2D* texture) {
    if (!textureAtlas_) return;
    textureAtlas_->setTexture(texture);
    updateBlendFunc();
}

// ---- children ----

void CCSpriteBatchNode::addChild(CCNode* child, int z, int tag) {
    auto* sprite = dynamic_cast<CCSprite*>(child);
    if (!sprite) {
        zlog::error("CCSpriteBatchNode: only sprites can be children of a batch node");
        return;
    }
    if (!textureAtlas_) return;
    // Textures are compared by their GL name. A sprite with no texture is accepted.
    if (sprite->texture() && sprite->texture()->name() != textureAtlas_->texture()->name()) {
        zlog::error("CCSpriteBatchNode: a child sprite must use the batch node's texture");
        return;
    }
    CCNode::addChild(child, z, tag);
    if (child->parent() != this) return;  // refused by the node
    // Adds the sprite and its sprite descendants to the atlas.
    appendChild(sprite);
    // A sprite the full atlas refused is no child: it would be placed and updated past the atlas.
    releaseChildLeftOutOfAtlas(child);
}

// refuseQuad marks a sprite left without a slot with CCSpriteIndexNotInitialized. Only the child
// itself is checked, not its descendants.
void CCSpriteBatchNode::releaseChildLeftOutOfAtlas(CCNode* child) {
    auto* sprite = static_cast<CCSprite*>(child);
    if (sprite && sprite->parent() == this && sprite->atlasIndex() == CCSpriteIndexNotInitialized) {
        CCNode::removeChild(child, true);
        sprite->setBatchNode(nullptr);
    }
}

// A null child or an unchanged z is ignored. Otherwise the atlas is re-sorted on the next visit.
void CCSpriteBatchNode::reorderChild(CCNode* child, int z) {
    if (!child || child->zOrder() == z) return;
    CCNode::reorderChild(child, z);
    reorderChildDirty_ = true;
}

void CCSpriteBatchNode::removeChild(CCNode* child, bool cleanup) {
    auto* sprite = dynamic_cast<CCSprite*>(child);
    if (!sprite || sprite->parent() != this) return;
    // Keeps the sprite alive for the rest of the method, whatever the node's removal does with its
    // reference.
    RefPtr<CCNode> keep(child);
    removeSpriteFromAtlas(sprite);
    CCNode::removeChild(child, cleanup);
}

// An index past the children is ignored.
void CCSpriteBatchNode::removeChildAtIndex(unsigned index, bool cleanup) {
    if (index < children_.size()) removeChild(children_[index].get(), cleanup);
}

void CCSpriteBatchNode::removeAllChildrenWithCleanup(bool cleanup) {
    // Sprites are detached before the node drops them.
    for (CCSprite* s : descendants_) s->setBatchNode(nullptr);
    CCNode::removeAllChildrenWithCleanup(cleanup);
    descendants_.clear();
    if (textureAtlas_) textureAtlas_->removeAllQuads();
}

void CCSpriteBatchNode::sortAllChildren() {
    if (!reorderChildDirty_) return;
    // Children are kept in order by the node; the atlas follows them.
    for (auto& child : children_) child->sortAllChildren();
    // Indices are handed out from 0 in the order the sprites are drawn.
    int index = 0;
    for (auto& child : children_)
        if (auto* s = dynamic_cast<CCSprite*>(child.get())) updateAtlasIndex(s, &index);
    reorderChildDirty_ = false;
}

// Sprites with negative z come before their parent, then the parent, then sprites with z of 0 or
// more. For a sprite S with children A (z -1) and B (z 0) and curIndex 0: A gets 0, S gets 1, B
// gets 2, and curIndex ends at 3.
void CCSpriteBatchNode::updateAtlasIndex(CCSprite* sprite, int* curIndex) {
    auto place = [&](CCSprite* s) {
        const unsigned oldIndex = s->atlasIndex();
        s->setAtlasIndex(unsigned(*curIndex));
        s->setOrderOfArrival(0);
        // The quad and the descendants_ entry move along with the index. The sprite that held
        // curIndex goes to the old slot.
        if (oldIndex != unsigned(*curIndex)) swap(oldIndex, unsigned(*curIndex));
        ++*curIndex;
    };
    const auto& kids = sprite->children();
    if (kids.empty()) {
        place(sprite);
        return;
    }
    bool needNewIndex = true;
    if (kids.front()->zOrder() >= 0) {  // every child is drawn after the sprite
        place(sprite);
        needNewIndex = false;
    }
    for (auto& child : kids) {
        auto* cs = dynamic_cast<CCSprite*>(child.get());
        if (!cs) continue;
        // The first child with z of 0 or more comes right after its parent.
        if (needNewIndex && cs->zOrder() >= 0) {
            place(sprite);
            needNewIndex = false;
        }
        updateAtlasIndex(cs, curIndex);
    }
    if (needNewIndex) place(sprite);  // every child is drawn before the sprite
}

void CCSpriteBatchNode::swap(unsigned oldIndex, unsigned newIndex) {
    // Indices outside descendants_ are ignored.
    if (oldIndex >= descendants_.size() || newIndex >= descendants_.size()) return;
    swapAtlasEntries(oldIndex, newIndex);
    // The caller has already given the moving sprite newIndex. Here the sprite that sat there
    // takes oldIndex.
    descendants_[newIndex]->setAtlasIndex(oldIndex);
    std::swap(descendants_[oldIndex], descendants_[newIndex]);
}

// The quads are changed through the raw pointer, so the atlas is marked dirty by hand.
void CCSpriteBatchNode::swapAtlasEntries(unsigned oldIndex, unsigned newIndex) {
    ccV3F_C4B_T2F_Quad* quads = textureAtlas_->quads();
    std::swap(quads[oldIndex], quads[newIndex]);
    textureAtlas_->setDirty(true);
}

// Grows by a third, rounded down, and is capped at kMaxCapacity. For example, 29 becomes 30*4/3 =
// 40, and 2 becomes 4.
unsigned CCSpriteBatchNode::grownCapacity(unsigned capacity) {
    return std::min((capacity + 1) * 4 / 3, CCTextureAtlas::kMaxCapacity);
}

void CCSpriteBatchNode::increaseAtlasCapacity() {
    const unsigned quantity = grownCapacity(textureAtlas_->capacity());
    // Once the cap is reached, growing gives nothing and the capacity stays.
    if (quantity <= textureAtlas_->capacity()) return;  // as large as it gets
    zlog::debug("CCSpriteBatchNode: growing atlas from {} to {} quads", textureAtlas_->capacity(), quantity);
    if (!textureAtlas_->resizeCapacity(quantity))
        zlog::error("CCSpriteBatchNode: atlas cannot grow to {} quads", quantity);
}

// Also true when there is no atlas.
bool CCSpriteBatchNode::atlasIsFull() const {
    return !textureAtlas_ || textureAtlas_->totalQuads() >= CCTextureAtlas::kMaxCapacity;
}

void CCSpriteBatchNode::refuseQuad(CCSprite* sprite) {
    // The counter counts every refused sprite, but only the first one is logged.
    if (spritesNotDrawn_++ == 0)
        zlog::error("CCSpriteBatchNode: atlas is full at {} quads; sprites past it are not drawn",
                    textureAtlas_ ? textureAtlas_->capacity() : 0);
    sprite->setAtlasIndex(CCSpriteIndexNotInitialized);
}

bool CCSpriteBatchNode::makeRoomForQuad(CCSprite* sprite) {
    // Grows only when every slot is taken. True when a free slot exists afterwards.
    if (textureAtlas_->totalQuads() == textureAtlas_->capacity()) increaseAtlasCapacity();
    if (textureAtlas_->totalQuads() < textureAtlas_->capacity()) return true;
    refuseQuad(sprite);
    return false;
}

void CCSpriteBatchNode::insertSpriteIntoAtlas(CCSprite* sprite, unsigned index) {
    // Copied into a local, since insertQuad takes a non-const pointer.
    ccV3F_C4B_T2F_Quad quad = sprite->quad();
    textureAtlas_->insertQuad(&quad, index);
}

void CCSpriteBatchNode::removeAtlasEntry(unsigned index) {
    if (index < textureAtlas_->totalQuads()) textureAtlas_->removeQuadAtIndex(index);
}

// The sprite goes to the end of the atlas, and its children follow it depth-first whatever their
// z. The reorder flag set here has the next visit put them in draw order. A refused sprite still
// keeps its batch node and dirty flag, and its children are not added.
void CCSpriteBatchNode::appendChild(CCSprite* sprite) {
    reorderChildDirty_ = true;
    sprite->setBatchNode(this);
    sprite->setDirty(true);
    if (!makeRoomForQuad(sprite)) return;
    descendants_.push_back(sprite);
    const unsigned index = unsigned(descendants_.size() - 1);
    sprite->setAtlasIndex(index);
    insertSpriteIntoAtlas(sprite, index);
    for (auto& child : sprite->children())
        if (auto* cs = dynamic_cast<CCSprite*>(child.get())) appendChild(cs);
}

void CCSpriteBatchNode::insertChild(CCSprite* sprite, unsigned index) {
    sprite->setBatchNode(this);
    sprite->setAtlasIndex(index);
    sprite->setDirty(true);
    if (!makeRoomForQuad(sprite)) return;
    // The index is clamped to the end of descendants_. Every sprite after the new one moves up by
    // one.
    index = std::min<unsigned>(index, unsigned(descendants_.size()));
    sprite->setAtlasIndex(index);
    insertSpriteIntoAtlas(sprite, index);
    descendants_.insert(descendants_.begin() + index, sprite);
    for (size_t i = index + 1; i < descendants_.size(); ++i)
        descendants_[i]->setAtlasIndex(descendants_[i]->atlasIndex() + 1);
    for (auto& child : sprite->children())
        if (auto* cs = dynamic_cast<CCSprite*>(child.get())) insertChild(cs, atlasIndexForChild(cs, cs->zOrder()));
}

void CCSpriteBatchNode::removeSpriteFromAtlas(CCSprite* sprite) {
    // The atlas entry is removed by the sprite's stored index, but only when the sprite is found
    // in descendants_. Later sprites move down by one, so removing index 2 of 5 turns indices 3
    // and 4 into 2 and 3.
    const unsigned index = sprite->atlasIndex();
    auto it = std::find(descendants_.begin(), descendants_.end(), sprite);
    if (it != descendants_.end()) {
        removeAtlasEntry(index);
        it = descendants_.erase(it);
        for (; it != descendants_.end(); ++it) (*it)->setAtlasIndex((*it)->atlasIndex() - 1);
    }
    sprite->setBatchNode(nullptr);
    for (auto& child : sprite->children())
        if (auto* cs = dynamic_cast<CCSprite*>(child.get())) removeSpriteFromAtlas(cs);
}

// Gives indices in draw order: children with negative z, then the parent, then the rest. The batch
// node itself takes no index.
void CCSpriteBatchNode::rebuildIndexInOrder(CCSprite* parent, unsigned* index) {
    for (auto& child : parent->children())
        if (auto* cs = dynamic_cast<CCSprite*>(child.get()); cs && cs->zOrder() < 0) rebuildIndexInOrder(cs, index);
    if (parent != static_cast<CCNode*>(this)) {
        parent->setAtlasIndex(*index);
        ++*index;
    }
    for (auto& child : parent->children())
        if (auto* cs = dynamic_cast<CCSprite*>(child.get()); cs && cs->zOrder() >= 0) rebuildIndexInOrder(cs, index);
}

// Follows the last child down, level by level, to a sprite without children or whose last child is
// not a sprite, and returns that sprite's index.
unsigned CCSpriteBatchNode::highestAtlasIndexInChild(CCSprite* sprite) {
    const auto& kids = sprite->children();
    if (kids.empty()) return sprite->atlasIndex();
    auto* last = dynamic_cast<CCSprite*>(kids.back().get());
    return last ? highestAtlasIndexInChild(last) : sprite->atlasIndex();
}

// Same walk as highestAtlasIndexInChild, but through first children.
unsigned CCSpriteBatchNode::lowestAtlasIndexInChild(CCSprite* sprite) {
    const auto& kids = sprite->children();
    if (kids.empty()) return sprite->atlasIndex();
    auto* first = dynamic_cast<CCSprite*>(kids.front().get());
    return first ? lowestAtlasIndexInChild(first) : sprite->atlasIndex();
}

// Index at which a sprite with order z is to be inserted. Under a parent sprite at index 5, a
// first child with z -1 gets 5 and one with z 0 gets 6. A sprite that follows a sibling of the
// same sign comes right after that sibling's deepest last descendant. A sprite that follows a
// negative sibling comes right after the parent.
unsigned CCSpriteBatchNode::atlasIndexForChild(CCSprite* sprite, int z) {
    CCNode* parent = sprite->parent();
    if (!parent) return 0;
    const auto& brothers = parent->children();
    size_t childIndex = 0;
    while (childIndex < brothers.size() && brothers[childIndex].get() != sprite) ++childIndex;
    const bool ignoreParent = parent == static_cast<CCNode*>(this);
    // When the sprite is not among its brothers, childIndex equals the count, and the last brother
    // counts as previous.
    CCSprite* previous = childIndex > 0 && childIndex <= brothers.size()
                             ? dynamic_cast<CCSprite*>(brothers[childIndex - 1].get())
                             : nullptr;
    if (ignoreParent) {
        if (childIndex == 0 || !previous) return 0;
        return highestAtlasIndexInChild(previous) + 1;
    }
    auto* p = dynamic_cast<CCSprite*>(parent);
    if (!p) return 0;
    if (childIndex == 0 || !previous) return z < 0 ? p->atlasIndex() : p->atlasIndex() + 1;
    if ((previous->zOrder() < 0 && z < 0) || (previous->zOrder() >= 0 && z >= 0))
        return highestAtlasIndexInChild(previous) + 1;
    return p->atlasIndex() + 1;
}

void CCSpriteBatchNode::insertQuadFromSprite(CCSprite* sprite, unsigned index) {
    if (!sprite) return;
    // Grows until the index fits and a slot is free. Returns without inserting when growth stops.
    while (index >= textureAtlas_->capacity() || textureAtlas_->capacity() == textureAtlas_->totalQuads()) {
        const unsigned before = textureAtlas_->capacity();
        increaseAtlasCapacity();
        if (textureAtlas_->capacity() == before) return;
    }
    // Neither adds the sprite to descendants_ nor moves other sprites' indices. updateTransform
    // writes the real quad into the inserted slot.
    sprite->setBatchNode(this);
    sprite->setAtlasIndex(index);
    ccV3F_C4B_T2F_Quad quad = sprite->quad();
    textureAtlas_->insertQuad(&quad, index);
    sprite->setDirty(true);
    sprite->updateTransform();
}

// Overwrites the slot at index instead of inserting, so only the index has to fit within the
// capacity.
void CCSpriteBatchNode::updateQuadFromSprite(CCSprite* sprite, unsigned index) {
    if (!sprite) return;
    while (index >= textureAtlas_->capacity()) {
        const unsigned before = textureAtlas_->capacity();
        increaseAtlasCapacity();
        if (textureAtlas_->capacity() == before) return;
    }
    sprite->setBatchNode(this);
    sprite->setAtlasIndex(index);
    sprite->setDirty(true);
    sprite->updateTransform();
}

// ---- drawing ----

void CCSpriteBatchNode::visit() {
    if (!visible_) return;
    // Children are not visited one by one, since draw renders every sprite quad of the atlas.
    // Sorting comes first so that quad order follows z before the quads are drawn.
    kmGLPushMatrix();
    sortAllChildren();
    transform();
    draw();
    kmGLPopMatrix();
    setOrderOfArrival(0);
}

// False without a shader program, and then nothing is drawn.
bool CCSpriteBatchNode::prepareToDrawAtlas() {
    CCGLProgram* program = shaderProgram();
    if (!program) return false;
    program->use();
    program->setUniformsForBuiltins();
    // Each direct child sprite rewrites its quad in the atlas when dirty.
    for (auto& child : children_)
        if (auto* s = dynamic_cast<CCSprite*>(child.get())) s->updateTransform();
    ccGLBlendFunc(blendFunc_.src, blendFunc_.dst);
    return true;
}

// An absent or empty atlas draws nothing.
void CCSpriteBatchNode::draw() {
    if (!textureAtlas_ || textureAtlas_->totalQuads() == 0) return;
    if (prepareToDrawAtlas()) textureAtlas_->drawQuads();
}
