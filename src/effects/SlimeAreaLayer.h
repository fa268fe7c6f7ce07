#pragma once
// The layer that draws the slime areas along the level's surfaces. The least the level scene needs
// until slime is built: an empty layer made from the outlines and the edge sprite, following the camera.
#include <vector>

#include "framework/CCLayer.h"
#include "framework/CCSprite.h"

class SurfaceOutline;

class SlimeAreaLayer : public CCLayer {
public:
    static RefPtr<SlimeAreaLayer> initWithOutlines(const std::vector<RefPtr<SurfaceOutline>>& outlines, CCSprite* sprite) {
        RefPtr<SlimeAreaLayer> l = makeRef<SlimeAreaLayer>();
        l->CCLayer::init();
        l->nOutlines_ = outlines.size();
        l->sprite_ = sprite;
        return l;
    }
    using CCLayer::init;
    void onCameraMoved(CCPoint delta, CCPoint clampedPos) { (void)delta, offset_ = clampedPos; }

private:
    size_t nOutlines_ = 0;
    RefPtr<CCSprite> sprite_;
    CCPoint offset_;
};
