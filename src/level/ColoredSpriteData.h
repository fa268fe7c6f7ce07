#pragma once
// A level sprite whose colour follows the level's depth colour, kept by the loader until it
// colours the sprites.
#include "framework/CCNode.h"
#include "platform/Ref.h"

class ColoredSpriteData : public Ref {
public:
    CCNode* sprite() const { return sprite_.get(); }
    void setSprite(CCNode* s) { sprite_ = s; }
    float zIndex() const { return zIndex_; }
    void setZIndex(float z) { zIndex_ = z; }
    float additionalSat() const { return additionalSat_; }
    void setAdditionalSat(float v) { additionalSat_ = v; }
    float additionalBrightness() const { return additionalBrightness_; }
    void setAdditionalBrightness(float v) { additionalBrightness_ = v; }

private:
    WeakRef<CCNode> sprite_;  // the sprite belongs to the scene graph
    float zIndex_ = 0, additionalSat_ = 0, additionalBrightness_ = 0;
};
