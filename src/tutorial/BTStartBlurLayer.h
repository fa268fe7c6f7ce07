#pragma once
// The passage from a tutorial level into the brush tutorial. BTStartBlurLayer, in the level scene,
// blends two blurred pictures of the tutorial over the level after the first touch (0.6 s each),
// darkens the screen to 70 % and shows the "no thumbs" instruction, then asks for the tutorial scene.
// BTBackground is the tutorial scene's background: the last blurred picture at the same darkness,
// the same instruction (fading away when the painting begins) and a pulsing "Tap to Continue" that
// fades away at the first touch. BTFade is their full-screen black quad. All three are timed by
// drawn frames (1/60 s each).
#include <vector>

#include "framework/CCLayer.h"
#include "framework/CCSprite.h"
#include "framework/CCVertexBuffer.h"
#include "input/GestureControllerBase.h"

class BTFade : public CCNode {
public:
    static RefPtr<BTFade> node();
    void draw() override;
    float opacity() const { return opacity_; }
    void setOpacity(float o) { opacity_ = o; }
    // The quad covers the screen in the view's points, or this size when one is given (for a
    // parent that draws in window pixels).
    void setCoverSize(CCSize size) { coverSize_ = size; }

private:
    float opacity_ = 0;
    CCSize coverSize_;
    CCVertexBuffer buffer_;
};

class BTStartBlurLayer : public CCLayer {
public:
    static constexpr int nSprites = 2;

    static RefPtr<BTStartBlurLayer> init(bool beforeFirstTutorialLevel);
    using CCLayer::init;
    ~BTStartBlurLayer() override;
    static BTStartBlurLayer* instance();

    // Shows the layer's pictures (hidden until then: fully transparent, the two screen-sized ones
    // would still cost the renderer two passes over the screen every frame) and starts the blur.
    void startBlur();
    // The level's controls in tutorial mode: their first touch starts the blur.
    void watchController(GestureControllerBase* controls) { controls_ = controls; }
    void draw() override;
    void tick(float dt);

    // The instruction picture and, outside English, its three translated labels.
    static std::vector<RefPtr<CCNode>> createFadeImages();
    // Places them on the window as it is now, in the view's points.
    static void placeFadeImages(const std::vector<RefPtr<CCNode>>& images);
    // Covers the window as it is now again (also at the start; a drawn frame does it after a resize).
    void layOut();
    static float whitenessOfSpriteNdx(int ndx, float opacityPercentage);
    static float blurSpriteOpacity(float v) { return v < 0 ? 0 : v > 1 ? 1 : v; }

    bool beforeFirstTutorialLevel() const { return first_; }
    bool blurStarted() const { return blurStarted_; }
    bool finished() const { return finished_; }
    int currentNdx() const { return currentNdx_; }
    BTFade* fade() const { return fade_.get(); }
    const std::vector<RefPtr<CCSprite>>& fadeSprites() const { return fadeSprites_; }
    const std::vector<RefPtr<CCNode>>& textSprites() const { return textSprites_; }

private:
    std::vector<RefPtr<CCNode>> textSprites_;
    RefPtr<BTFade> fade_;
    std::vector<RefPtr<CCSprite>> fadeSprites_;
    float blurTimer_ = 0;
    int currentNdx_ = 0;
    bool finished_ = false, blurStarted_ = false;
    bool first_ = false;
    WeakRef<GestureControllerBase> controls_;
    CCSize laidOutFor_;
};

class BTBackground : public CCLayer {
public:
    static RefPtr<BTBackground> init(bool firstTutorial);
    using CCLayer::init;
    void startFade();
    void hideText();
    void hidePrompt();
    // Covers the window as it is now again (also at the start; a drawn frame does it after a resize).
    void layOut();
    void draw() override;

    bool firstTutorial() const { return firstTutorial_; }
    const std::vector<RefPtr<CCNode>>& fadeImages() const { return fadeImages_; }
    CCNode* tapToContinue() const { return tapToContinue_; }
    bool fadeStarted() const { return fadeStarted_; }
    bool fadedOut() const { return fadedOut_; }
    bool promptFadingAway() const { return promptFadingAway_; }

private:
    std::vector<RefPtr<CCNode>> fadeImages_;
    CCNode* tapToContinue_ = nullptr;
    float promptAnimTimer_ = 1.25f;
    bool fadedOut_ = false, fadeStarted_ = false;
    float fadeDelayTimer_ = 0, fadeTimer_ = 0, animTimer_ = 0;
    bool promptFadingAway_ = false;
    bool firstTutorial_ = false;
    CCSprite* picture_ = nullptr;
    BTFade* fade_ = nullptr;
    CCSize laidOutFor_;
};
