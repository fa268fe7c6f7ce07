#pragma once
// A pair of sprite-animated eyes for the creature: one of four blinks, played forward and back and
// replaced by another at random whenever it ends, until the creature dies; then the death animation,
// once. The animation shown rides the creature's tentacle holder on the world's enemies layer.
#include <vector>

#include "platform/Ref.h"
#include "render/AnimatedSprite.h"

class Zent2;

class ZentEyes : public Ref {
public:
    static constexpr const char* kSheet = "eye_animations.png";
    static constexpr float kTimePerFrameMs = 40;
    static constexpr int32_t kDeadState = 2;

    static RefPtr<ZentEyes> initWithZent(Zent2* zent);
    ~ZentEyes() override;

    // One of the blinks, restarted.
    AnimatedSprite* randomCloseAnimation();
    // Shows that animation in place of the current one.
    void swapAnimationTo(AnimatedSprite* animation);
    void tick(float dt);

    Zent2* zent() const { return zent_.get(); }
    void setZent(Zent2* z);
    const std::vector<RefPtr<AnimatedSprite>>& closeAnimations() const { return closeAnimations_; }
    void setCloseAnimations(std::vector<RefPtr<AnimatedSprite>> a) { closeAnimations_ = std::move(a); }
    AnimatedSprite* currentAnimation() const { return currentAnimation_.get(); }
    void setCurrentAnimation(AnimatedSprite* a) { currentAnimation_ = a; }
    AnimatedSprite* dieAnimation() const { return dieAnimation_.get(); }
    void setDieAnimation(AnimatedSprite* a) { dieAnimation_ = a; }
    bool deadStarted() const { return deadStarted_; }
    void setDeadStarted(bool d) { deadStarted_ = d; }

private:
    WeakRef<Zent2> zent_;
    std::vector<RefPtr<AnimatedSprite>> closeAnimations_;
    WeakRef<AnimatedSprite> currentAnimation_;
    RefPtr<AnimatedSprite> dieAnimation_;
    bool deadStarted_ = false;
};
