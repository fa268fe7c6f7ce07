#pragma once
// The root layer of a level scene and its parallax layers. The camera moves the scroller so the
// world scrolls under the screen; plain children move with the world. The parallax layers are
// moved against the camera by a fixed share of its motion: a SpriteWrappingLayer around one node
// (what the level scene uses), or a ParallaxLayer tiling a horizontal strip of images (made only
// by the parallax loader).
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "framework/CCGeometry.h"
#include "framework/CCLayer.h"
#include "platform/Ref.h"

class CCSprite;
class PrallaxScroller;
class VectorWrapper;

// Per-image options of a tiled strip.
struct SpriteConfiguration {
    bool lightedSprite = false;
    uint32_t targetBuffer = 0;
};

class ParallaxLayer : public CCLayer {
public:
    ParallaxLayer() = default;
    ~ParallaxLayer() override;

    // A tiled strip of the given image files, left to right.
    static RefPtr<ParallaxLayer> initWithFileNames(const std::vector<std::string>& fileNames,
                                                   const std::map<std::string, SpriteConfiguration>& fileData,
                                                   int32_t zIndex, float ratioX, float ratioY);

    int32_t zIndex() const { return zIndex_; }
    float ratioX() const { return ratioX_; }
    float ratioY() const { return ratioY_; }
    const CCPoint& offset() const { return offset_; }
    void setOffset(const CCPoint& o) { offset_ = o; }
    PrallaxScroller* parentParallaxScroller() const { return parentParallaxScroller_.get(); }
    void setParentParallaxScroller(PrallaxScroller* s) { parentParallaxScroller_ = s; }
    VectorWrapper* v() const { return v_.get(); }
    void setV(VectorWrapper* v);
    bool isRepeating() const { return isRepeating_; }
    void setIsRepeating(bool r) { isRepeating_ = r; }
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    const std::vector<std::string>& spriteFiles() const { return spriteFiles_; }
    const std::vector<RefPtr<CCSprite>>& currentSprites() const { return currentSprites_; }
    int32_t currentFirstSpriteNdx() const { return currentFirstSpriteNdx_; }

    // ---- tiling (a wrapping layer answers no to every question) ----
    // Whether the strip's rows overlap the scroller (named apart from the node's own visibility).
    virtual bool stripVisible() const;
    int32_t left() const;
    int32_t right() const;
    int32_t limitSpriteIndex(int32_t index) const;
    int32_t lastSpriteIndex() const;
    RefPtr<CCSprite> spriteForFile(const std::string& file) const;
    RefPtr<CCSprite> spriteForIndex(int32_t index) const;
    virtual bool canSpawnToEndIn(PrallaxScroller* scroller) const;
    virtual bool canSpawnToBeginningIn(PrallaxScroller* scroller) const;
    virtual bool canCutFirst(PrallaxScroller* scroller) const;
    virtual bool canCutLast(PrallaxScroller* scroller) const;
    // Each makes and returns the new sprite (null when it cannot be made); the caller adds it as a
    // child.
    RefPtr<CCSprite> spawnToEnd();
    RefPtr<CCSprite> spawnToBeginning();
    RefPtr<CCSprite> cutFirst();
    RefPtr<CCSprite> cutLast();

protected:
    bool initLayer(int32_t zIndex, float ratioX, float ratioY);

    int32_t zIndex_ = 0;
    float ratioX_ = 0, ratioY_ = 0;
    CCPoint offset_;
    WeakRef<PrallaxScroller> parentParallaxScroller_;
    RefPtr<VectorWrapper> v_;
    std::vector<std::string> spriteFiles_;
    std::map<std::string, SpriteConfiguration> fileData_;
    std::vector<RefPtr<CCSprite>> currentSprites_;
    int32_t currentFirstSpriteNdx_ = -1;
    bool isRepeating_ = false;
    int32_t width_ = 0, height_ = 0;
};

// A parallax layer holding exactly one given node.
class SpriteWrappingLayer : public ParallaxLayer {
public:
    static RefPtr<SpriteWrappingLayer> initWithZIndex(int32_t zIndex, float ratioX, float ratioY);

    bool stripVisible() const override { return true; }
    bool canSpawnToEndIn(PrallaxScroller*) const override { return false; }
    bool canSpawnToBeginningIn(PrallaxScroller*) const override { return false; }
    bool canCutFirst(PrallaxScroller*) const override { return false; }
    bool canCutLast(PrallaxScroller*) const override { return false; }
};

class PrallaxScroller : public CCNode {
public:
    static RefPtr<PrallaxScroller> initWithWidth(float width, float height);

    const std::vector<RefPtr<ParallaxLayer>>& layers() const { return layers_; }

    // Wraps the node in a new SpriteWrappingLayer at z with the ratios; the layer starts at the
    // origin with the initial offset as its running offset.
    void addSprite(CCNode* node, int32_t zIndex, float ratioX, float ratioY, CCPoint initialOffset);
    // A tiled strip (parallax loader only).
    ParallaxLayer* addLayer(const std::vector<std::string>& fileNames,
                            const std::map<std::string, SpriteConfiguration>& imageTypes, int32_t zIndex,
                            float ratioX, float ratioY, bool repeating, CCPoint initialOffset);

    // After every camera step: moves each layer by -dp x its ratios, in the order of addition,
    // unless the clamped offset did not change.
    void onCameraMoved(CCPoint dp, CCPoint clampedPos);
    void moveLayer(ParallaxLayer* layer, CCPoint dp);
    void fillLayer(ParallaxLayer* layer);
    void trimLayer(ParallaxLayer* layer);
    // Moves the layers that have a velocity of their own.
    void tick(float dt);

private:
    std::vector<RefPtr<ParallaxLayer>> layers_;
};
