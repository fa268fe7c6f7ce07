#pragma once
// The four darkened screen corners shown while the player's control is taken away. A touch while
// they show makes them flash outwards (and, for a node made with sound, plays "BTW_LOCKED_TOUCH"),
// telling the player that touches are not taken just now. The node advances itself once per drawn
// frame, whatever the world does.
#include <vector>

#include "audio/ZetSoundSource.h"
#include "framework/CCNode.h"
#include "framework/CCSprite.h"
#include "framework/CCTexture2D.h"

class Vignettes : public CCNode {
public:
    static constexpr float kFadeStep = 0.05f;   // opacity change per frame while fading
    static constexpr float kFlashTime = 0.3f;   // seconds the flash after a touch lasts
    static constexpr float kFrameTime = 1.0f / 60.0f;

    static RefPtr<Vignettes> init(bool withSound);
    using CCNode::init;

    // Lays the corners out to cover a w x h area from the node's origin: each corner picture is
    // scaled with the area's larger side ratio to the 1024 x 768 screen, so its dark corner stays
    // outside the area and its clear edges inside, at any shape. The area is the screen in the
    // units the node is drawn in, unless an owner that draws in other units gives its own.
    void setCoverSize(CCSize size);
    CCSize coverSize() const { return coverSize_; }
    // The corners' scale when they are not flashing.
    float cornerScale() const { return cornerScale_; }

    void fadeIn() { dFade_ = kFadeStep; }
    void fadeOut() { dFade_ = -kFadeStep; }
    void setVignetteOpacity(float opacity);
    float currentOpacity() const { return currentOpacity_; }
    float dFade() const { return dFade_; }
    float flashTimer() const { return flashTimer_; }
    // The flash, only while the corners show.
    void onTap();
    // The per-frame update.
    void draw() override;

    const std::vector<RefPtr<CCSprite>>& vignettes() const { return vignettes_; }
    ZetSoundSource* soundSource() const { return soundSource_.get(); }

private:
    std::vector<RefPtr<CCSprite>> vignettes_;
    CCSize coverSize_;
    float cornerScale_ = 1;
    float currentOpacity_ = 0;
    float dFade_ = 0;
    float flashTimer_ = 0;
    RefPtr<ZetSoundSource> soundSource_;
};
