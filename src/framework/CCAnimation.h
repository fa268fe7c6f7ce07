#pragma once
// Frame animations: a list of sprite frames with delays, a cache of them by name, and the
// interval action that shows them on a sprite.
#include <string>
#include <unordered_map>
#include <vector>

#include "framework/CCAction.h"
#include "framework/CCSpriteFrame.h"
#include "platform/Ref.h"

class CCAnimationFrame : public Ref {
public:
    static RefPtr<CCAnimationFrame> frameWithSpriteFrame(CCSpriteFrame* frame, float delayUnits);
    CCSpriteFrame* spriteFrame() const { return spriteFrame_.get(); }
    void setSpriteFrame(CCSpriteFrame* f) { spriteFrame_ = f; }
    float delayUnits() const { return delayUnits_; }
    void setDelayUnits(float d) { delayUnits_ = d; }

private:
    RefPtr<CCSpriteFrame> spriteFrame_;
    float delayUnits_ = 1;
};

class CCAnimation : public Ref {
public:
    static RefPtr<CCAnimation> animation();
    // Each frame shows for `delay` seconds.
    static RefPtr<CCAnimation> animationWithSpriteFrames(const std::vector<CCSpriteFrame*>& frames, float delay = 0);
    static RefPtr<CCAnimation> animationWithAnimationFrames(const std::vector<CCAnimationFrame*>& frames,
                                                            float delayPerUnit, unsigned loops = 1);

    void addSpriteFrame(CCSpriteFrame* frame);
    // A frame made of a whole image file (through the texture cache); ignored with a logged
    // error when the image cannot be loaded.
    void addSpriteFrameWithFileName(const std::string& file);

    const std::vector<RefPtr<CCAnimationFrame>>& frames() const { return frames_; }
    float delayPerUnit() const { return delayPerUnit_; }
    void setDelayPerUnit(float d) { delayPerUnit_ = d; }
    float totalDelayUnits() const { return totalDelayUnits_; }
    float duration() const { return totalDelayUnits_ * delayPerUnit_; }
    bool restoreOriginalFrame() const { return restoreOriginalFrame_; }
    void setRestoreOriginalFrame(bool r) { restoreOriginalFrame_ = r; }
    unsigned loops() const { return loops_; }
    void setLoops(unsigned l) { loops_ = l; }

private:
    std::vector<RefPtr<CCAnimationFrame>> frames_;
    float delayPerUnit_ = 0;
    float totalDelayUnits_ = 0;
    bool restoreOriginalFrame_ = false;
    unsigned loops_ = 1;
};

// Shows the frames of an animation on the target sprite over the animation's duration
// (delay per unit x total units x loops).
class CCAnimate : public CCActionInterval {
public:
    static RefPtr<CCAnimate> actionWithAnimation(CCAnimation* animation);
    bool initWithAnimation(CCAnimation* animation);
    void startWithTarget(CCNode* target) override;
    void stop() override;
    void update(double t) override;
    RefPtr<CCFiniteTimeAction> reverse() const override;
    CCAnimation* animation() const { return animation_.get(); }

private:
    RefPtr<CCAnimation> animation_;
    std::vector<double> splitTimes_;  // start of each frame as a fraction of one loop
    int nextFrame_ = 0;
    unsigned executedLoops_ = 0;
    RefPtr<CCSpriteFrame> origFrame_;
};
