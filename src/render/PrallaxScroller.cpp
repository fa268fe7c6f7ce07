/*
 * Moves parallax layers inside a scroller node and keeps each tiled strip stocked with sprites
 * around the scroller's width. A ParallaxLayer keeps its file list, a running offset and a window
 * of sprites in currentSprites_, ordered left to right, and currentFirstSpriteNdx_ names the file
 * of the first one. Camera steps (onCameraMoved) and a layer's own velocity (tick) both go through
 * moveLayer. moveLayer shifts the layer, then fillLayer spawns sprites at either end and trimLayer
 * cuts those past either edge. A SpriteWrappingLayer refuses every spawn and cut, so only its node
 * moves.
 */
#include "render/PrallaxScroller.h"

#include <algorithm>

#include "core/VectorWrapper.h"
#include "framework/CCSprite.h"
#include "platform/Log.h"
#include "render/AnimatedSprite.h"

// ---------------------------------------------------------------- ParallaxLayer

ParallaxLayer::~ParallaxLayer() = default;

bool ParallaxLayer::initLayer(int32_t zIndex, float ratioX, float ratioY) {
    if (!CCLayer::init()) return false;
    zIndex_ = zIndex;
    ratioX_ = ratioX;
    ratioY_ = ratioY;
    return true;
}

void ParallaxLayer::setV(VectorWrapper* v) { v_ = v; }

RefPtr<ParallaxLayer> ParallaxLayer::initWithFileNames(const std::vector<std::string>& fileNames,
                                                       const std::map<std::string, SpriteConfiguration>& fileData,
                                                       int32_t zIndex, float ratioX, float ratioY) {
    auto layer = makeRef<ParallaxLayer>();
    if (!layer->initLayer(zIndex, ratioX, ratioY)) return nullptr;
    layer->spriteFiles_ = fileNames;
    layer->fileData_ = fileData;
    layer->currentFirstSpriteNdx_ = -1;
    // Each file is loaded here only to measure it: width_ sums the widths of the images that load
    // and height_ keeps the tallest. A file that fails to load is left out of both.
    for (const std::string& file : fileNames) {
        RefPtr<CCSprite> s = layer->spriteForFile(file);
        if (!s) continue;
        const CCSize size = s->contentSizeInPixels();
        layer->width_ += int32_t(size.width);
        layer->height_ = std::max(layer->height_, int32_t(size.height));
    }
    return layer;
}

RefPtr<CCSprite> ParallaxLayer::spriteForFile(const std::string& file) const {
    // A lit image is a cascading sprite that remembers the texture it is meant to draw into.
    auto it = fileData_.find(file);
    RefPtr<CCSprite> sprite;
    if (it != fileData_.end() && it->second.lightedSprite)
        sprite = CascadingSprite::spriteWithFile(file, it->second.targetBuffer);
    else
        sprite = CCSprite::spriteWithFile(file);
    if (!sprite) {
        zlog::error("ParallaxLayer: image '{}' of a tiled strip cannot be loaded", file);
        return nullptr;
    }
    // With a zero anchor a sprite's position is its left edge, which left(), right() and the spawn
    // placements rely on.
    sprite->setAnchorPoint(CCPointZero);
    return sprite;
}

RefPtr<CCSprite> ParallaxLayer::spriteForIndex(int32_t index) const {
    if (index < 0 || size_t(index) >= spriteFiles_.size()) return nullptr;
    return spriteForFile(spriteFiles_[size_t(index)]);
}

int32_t ParallaxLayer::limitSpriteIndex(int32_t index) const {
    const int32_t n = int32_t(spriteFiles_.size());
    if (n == 0) return 0;
    // Repeating strips wrap with a non-negative remainder: with 3 files, -1 gives 2 and 4 gives 1.
    // Other strips clamp, so -1 gives 0 and 5 gives 2.
    if (isRepeating_) {
        if (index == 0) return 0;
        int32_t r = index % n;
        return r < 0 ? r + n : r;
    }
    return std::clamp(index, 0, n - 1);
}

int32_t ParallaxLayer::lastSpriteIndex() const {
    if (currentSprites_.empty()) return currentFirstSpriteNdx_;
    return limitSpriteIndex(currentFirstSpriteNdx_ + int32_t(currentSprites_.size()) - 1);
}

// Edges are sprite x plus the layer's offset, truncated to whole pixels. An empty strip reports
// its offset.
int32_t ParallaxLayer::left() const {
    if (currentSprites_.empty()) return int32_t(offset_.x);
    return int32_t(currentSprites_.front()->position().x + offset_.x);
}

int32_t ParallaxLayer::right() const {
    if (currentSprites_.empty()) return int32_t(offset_.x);
    const CCSprite* last = currentSprites_.back().get();
    return int32_t(last->position().x + last->contentSizeInPixels().width + offset_.x);
}

bool ParallaxLayer::stripVisible() const {
    PrallaxScroller* scroller = parentParallaxScroller();
    if (!scroller) return true;
    // The strip is hidden only when its rows lie wholly above the scroller's height or below zero.
    // Without a parent scroller it counts as visible.
    return !(offset_.y > scroller->contentSize().height || offset_.y + height_ < 0);
}

bool ParallaxLayer::canSpawnToEndIn(PrallaxScroller* scroller) const {
    if (!scroller || spriteFiles_.empty()) return false;
    const double w = scroller->contentSize().width;
    if (!currentSprites_.empty()) {
        if (isRepeating_) return right() <= w;
        // A non-repeating strip stops at its last file even when space remains.
        return right() <= w && lastSpriteIndex() < int32_t(spriteFiles_.size()) - 1;
    }
    if (isRepeating_) return true;
    // An empty non-repeating strip may start only if its full span overlaps the scroller: offset
    // -500 with width_ 400 ends at -100, so the answer is no.
    return int32_t(offset_.x) + width_ >= 0 && int32_t(offset_.x) <= w;
}

bool ParallaxLayer::canSpawnToBeginningIn(PrallaxScroller* scroller) const {
    if (!scroller || currentSprites_.empty()) return false;
    if (isRepeating_) return left() >= 0;
    // Nothing is spawned before an empty strip, because spawnToEnd places the first sprite. A
    // non-repeating strip cannot go before file 0.
    return left() >= 0 && currentFirstSpriteNdx_ > 0;
}

bool ParallaxLayer::canCutFirst(PrallaxScroller* scroller) const {
    if (!scroller || currentSprites_.empty()) return false;
    const CCSprite* first = currentSprites_.front().get();
    // True once the first sprite's right edge has passed left of zero.
    return first->position().x + first->contentSizeInPixels().width + offset_.x < 0;
}

bool ParallaxLayer::canCutLast(PrallaxScroller* scroller) const {
    if (!scroller || currentSprites_.empty()) return false;
    // Subtracting the last sprite's width gives its left edge, which must lie beyond the
    // scroller's width.
    return right() - currentSprites_.back()->contentSizeInPixels().width > scroller->contentSize().width;
}

RefPtr<CCSprite> ParallaxLayer::spawnToEnd() {
    if (spriteFiles_.empty()) return nullptr;
    if (!currentSprites_.empty()) {
        const CCSprite* last = currentSprites_.back().get();
        RefPtr<CCSprite> s = spriteForIndex(limitSpriteIndex(lastSpriteIndex() + 1));
        if (!s) return nullptr;
        s->setPosition(last->position().x + last->contentSizeInPixels().width, last->position().y);
        currentSprites_.push_back(s);
        return s;
    }
    const int32_t ox = int32_t(offset_.x);
    // With a negative offset the first sprite is the last file, placed so the strip ends at offset
    // plus width_. For example, offset -100, width_ 600 and a 200-wide image put it at x 300.
    const int32_t index = ox < 0 ? int32_t(spriteFiles_.size()) - 1 : 0;
    RefPtr<CCSprite> s = spriteForIndex(index);
    if (!s) return nullptr;
    const double x = ox < 0 ? double(int32_t(offset_.x + width_ - s->contentSizeInPixels().width)) : double(ox);
    s->setPosition(x, double(int32_t(offset_.y)));
    currentFirstSpriteNdx_ = index;
    currentSprites_.push_back(s);
    return s;
}

RefPtr<CCSprite> ParallaxLayer::spawnToBeginning() {
    if (currentSprites_.empty()) return nullptr;
    const CCSprite* first = currentSprites_.front().get();
    const int32_t index = limitSpriteIndex(currentFirstSpriteNdx_ - 1);
    RefPtr<CCSprite> s = spriteForIndex(index);
    if (!s) return nullptr;
    currentFirstSpriteNdx_ = index;
    s->setPosition(first->position().x - s->contentSizeInPixels().width, first->position().y);
    // Inserting at the front keeps currentSprites_ in left-to-right order, matching the new first
    // index.
    currentSprites_.insert(currentSprites_.begin(), s);
    return s;
}

RefPtr<CCSprite> ParallaxLayer::cutFirst() {
    if (currentSprites_.empty()) return nullptr;
    RefPtr<CCSprite> s = currentSprites_.front();
    currentSprites_.erase(currentSprites_.begin());
    // Dropping the front moves the first index on by one, wrapped or clamped. cutLast needs no
    // such update because the last index is derived from the first index and the count.
    currentFirstSpriteNdx_ = limitSpriteIndex(currentFirstSpriteNdx_ + 1);
    return s;
}

RefPtr<CCSprite> ParallaxLayer::cutLast() {
    if (currentSprites_.empty()) return nullptr;
    RefPtr<CCSprite> s = currentSprites_.back();
    currentSprites_.pop_back();
    return s;
}

// ---------------------------------------------------------------- SpriteWrappingLayer

RefPtr<SpriteWrappingLayer> SpriteWrappingLayer::initWithZIndex(int32_t zIndex, float ratioX, float ratioY) {
    auto layer = makeRef<SpriteWrappingLayer>();
    if (!layer->initLayer(zIndex, ratioX, ratioY)) return nullptr;
    return layer;
}

// ---------------------------------------------------------------- PrallaxScroller

RefPtr<PrallaxScroller> PrallaxScroller::initWithWidth(float width, float height) {
    auto s = makeRef<PrallaxScroller>();
    if (!s->init()) return nullptr;
    s->setContentSize(CCSize(width, height));
    s->setAnchorPoint(ccp(0.5, 0.5));
    s->setIgnoreAnchorPointForPosition(true);
    return s;
}

void PrallaxScroller::addSprite(CCNode* node, int32_t zIndex, float ratioX, float ratioY, CCPoint initialOffset) {
    if (!node) return;
    RefPtr<SpriteWrappingLayer> layer = SpriteWrappingLayer::initWithZIndex(zIndex, ratioX, ratioY);
    if (!layer) return;
    // The wrapping layer is never filled or trimmed; its node only moves with the layer.
    layer->addChild(node);
    layer->setParentParallaxScroller(this);
    layer->setOffset(initialOffset);
    layers_.emplace_back(layer);
    addChild(layer.get(), zIndex);
}

ParallaxLayer* PrallaxScroller::addLayer(const std::vector<std::string>& fileNames,
                                         const std::map<std::string, SpriteConfiguration>& imageTypes,
                                         int32_t zIndex, float ratioX, float ratioY, bool repeating,
                                         CCPoint initialOffset) {
    RefPtr<ParallaxLayer> layer = ParallaxLayer::initWithFileNames(fileNames, imageTypes, zIndex, ratioX, ratioY);
    if (!layer) return nullptr;
    // The parent, repeat flag and offset are set before fillLayer because its spawn checks read
    // all three.
    layer->setParentParallaxScroller(this);
    layer->setIsRepeating(repeating);
    layer->setOffset(initialOffset);
    layers_.emplace_back(layer);
    fillLayer(layer.get());
    addChild(layer.get(), zIndex);
    return layer.get();
}

void PrallaxScroller::onCameraMoved(CCPoint dp, CCPoint clampedPos) {
    (void)clampedPos;
    // A zero step returns early, and so does a NaN one, since the comparison is then false.
    if (!(dp.x * dp.x + dp.y * dp.y > 0)) return;
    // A layer moved here may not change the list, but keep the walk safe if it does.
    std::vector<RefPtr<ParallaxLayer>> layers = layers_;
    for (auto& layer : layers)
        moveLayer(layer.get(), CCPoint(-dp.x * layer->ratioX(), -dp.y * layer->ratioY()));
}

void PrallaxScroller::moveLayer(ParallaxLayer* layer, CCPoint dp) {
    if (!layer) return;
    layer->setOffset(layer->offset() + dp);
    layer->setPositionInPixels(layer->positionInPixels() + dp);
    fillLayer(layer);
    trimLayer(layer);
}

void PrallaxScroller::fillLayer(ParallaxLayer* layer) {
    if (!layer) return;
    // Each spawn covers at least one image's width; the strip's image count bounds a pass over
    // the scroller, so a strip of zero-width images cannot spin here.
    const size_t limit = 4 + size_t(contentSize().width) + layer->spriteFiles().size();
    for (size_t i = 0; i < limit && layer->canSpawnToEndIn(this); ++i) {
        RefPtr<CCSprite> s = layer->spawnToEnd();
        if (!s) break;
        // A sprite on an invisible strip still joins currentSprites_ but is not added as a child,
        // which is why trimming checks for a parent.
        if (layer->stripVisible()) layer->addChild(s.get());
    }
    for (size_t i = 0; i < limit && layer->canSpawnToBeginningIn(this); ++i) {
        RefPtr<CCSprite> s = layer->spawnToBeginning();
        if (!s) break;
        if (layer->stripVisible()) layer->addChild(s.get());
    }
}

void PrallaxScroller::trimLayer(ParallaxLayer* layer) {
    if (!layer) return;
    // Each cut removes one sprite and an empty strip cannot be cut, so both loops end.
    while (layer->canCutFirst(this)) {
        RefPtr<CCSprite> s = layer->cutFirst();
        if (s && s->parent()) s->removeFromParentAndCleanup(true);
    }
    while (layer->canCutLast(this)) {
        RefPtr<CCSprite> s = layer->cutLast();
        if (s && s->parent()) s->removeFromParentAndCleanup(true);
    }
}

// Only layers with a velocity move here, by v times dt, with the same fill and trim as a camera
// move. For example, v (30, 0) and dt 0.5 move a layer by 15 in x.
void PrallaxScroller::tick(float dt) {
    std::vector<RefPtr<ParallaxLayer>> layers = layers_;
    for (auto& layer : layers)
        if (VectorWrapper* v = layer->v()) moveLayer(layer.get(), CCPoint(v->v().x * dt, v->v().y * dt));
}
