#pragma once
// A stand-in highlight that follows the creature: a faint outline sprite at the creature's place
// shifted by where the camera stands.
#include "framework/CCLayer.h"
#include "framework/CCSprite.h"

class MockSurfaceHighlightLayer : public CCLayer {
public:
    static RefPtr<MockSurfaceHighlightLayer> node();
    bool init() override;
    void draw() override;
    void updateSpritePos();
    // The camera's notice: the clamped camera position becomes the offset.
    void onCameraMoved(CCPoint cameraPos, CCPoint clampedPos);

    CCPoint offset() const { return offset_; }
    void setOffset(CCPoint o) { offset_ = o; }
    CCSprite* outline() const { return outline_.get(); }
    void setOutline(CCSprite* s) { outline_ = s; }

private:
    CCPoint offset_;
    RefPtr<CCSprite> outline_;
};
