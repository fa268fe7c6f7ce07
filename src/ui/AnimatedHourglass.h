#pragma once
// The boss fight's small hourglass beside the countdown: it steps through its frames at times that
// come closer together as the time runs out, with a stream of sand falling while the clock runs.
#include <array>

#include "framework/CCNode.h"
#include "render/AnimatedSprite.h"

class AnimatedHourglass : public CCNode {
public:
    static constexpr int kSteps = 18;

    // An hourglass that runs out after `totalTime` seconds. Loads the "hourglass" sheet's frames.
    static RefPtr<AnimatedHourglass> init(float totalTime);

    // The times (seconds from the start) at which the small hourglass steps: the weights
    // 1.0, 0.9, ... 0.1 on every other step, scaled so that the last step falls on the total time.
    static std::array<float, kSteps> stepTimes(float totalTime);

    // While paused the sand is hidden and nothing advances.
    void tick(float dt, bool paused);
    void show();
    void hide();

    AnimatedSprite* hourglassAnim() const { return hourglassAnim_.get(); }
    AnimatedSprite* sandAnim() const { return sandAnim_.get(); }
    float totalTime() const { return totalTime_; }
    int currentFrameNdx() const { return currentFrameNdx_; }

private:
    std::array<float, kSteps> frameTimes_{};
    RefPtr<AnimatedSprite> hourglassAnim_;
    RefPtr<AnimatedSprite> sandAnim_;
    float totalTime_ = 0;
    float sandCounter_ = 0;
    int currentFrameNdx_ = 0;
};
