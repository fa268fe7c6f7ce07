/*
 * Drives a small hourglass through a fixed number of steps spread over totalTime, with a repeating
 * sand animation while it runs. stepTimes turns weights into cumulative step deadlines. tick adds
 * the sand on the first unpaused tick, advances the small hourglass one frame each time a deadline
 * passes, and removes the sand after the last step. show and hide affect only the small hourglass.
 */
#include "ui/AnimatedHourglass.h"

#include "framework/CCSpriteFrameCache.h"
#include "framework/CCTexture2D.h"

namespace {

// Weights of the pauses before each step; they add up to 4.6.
constexpr float kStepWeights[AnimatedHourglass::kSteps] = {0, 1.0f, 0, 0.9f, 0, 0.8f, 0, 0.7f, 0,
                                                           0.6f, 0, 0.3f, 0, 0.2f, 0, 0.1f, 0, 0};
// This must equal the sum of the weights (1.0 + 0.9 + … + 0.1 = 4.6), so the last step falls
// exactly at totalTime.
constexpr float kWeightSum = 4.6f;

}  // namespace

// Deadlines are cumulative. With totalTime 9.2, step 0 is at 0, steps 1 and 2 at 2.0, step 3 at
// 3.8, and the last at 9.2.
std::array<float, AnimatedHourglass::kSteps> AnimatedHourglass::stepTimes(float totalTime) {
    std::array<float, kSteps> times{};
    float sum = 0;
    for (int i = 0; i < kSteps; ++i) {
        sum += kStepWeights[i];
        times[i] = totalTime * sum / kWeightSum;
    }
    return times;
}

RefPtr<AnimatedHourglass> AnimatedHourglass::init(float totalTime) {
    auto glass = makeRef<AnimatedHourglass>();
    // The default pixel format is saved and restored, so only these frames load as RGBA8888.
    const int previousFormat = CCTexture2D::defaultAlphaPixelFormat();
    CCTexture2D::setDefaultAlphaPixelFormat(kCCTexture2DPixelFormat_RGBA8888);
    CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile("hourglass.plist");

    // The sand is not a child yet; tick adds it and starts it on the first unpaused tick.
    glass->sandAnim_ = AnimatedSprite::animatedSprite("hourglass", "hiekkakello_", -1, 1);
    if (glass->sandAnim_) {
        glass->sandAnim_->setUseRealFrameRate(true);
        glass->sandAnim_->setIsRepeating(true);
        glass->sandAnim_->setAnchorPoint(ccp(0.5, 1));
        glass->sandAnim_->setPosition(ccp(0, 0));
    }
    // The small hourglass does not repeat; tick advances it only when a step passes.
    glass->hourglassAnim_ = AnimatedSprite::animatedSprite("hourglass", "pikku_tiimalasi_", -1, 1);
    if (glass->hourglassAnim_) {
        glass->hourglassAnim_->setUseRealFrameRate(true);
        glass->hourglassAnim_->setIsRepeating(false);
        glass->hourglassAnim_->start();
        glass->addChild(glass->hourglassAnim_.get());
    }
    CCTexture2D::setDefaultAlphaPixelFormat(previousFormat);

    glass->totalTime_ = totalTime;
    glass->frameTimes_ = stepTimes(totalTime);
    return glass;
}

void AnimatedHourglass::tick(float dt, bool paused) {
    // While paused, the sand is hidden and no time is counted.
    if (paused) {
        if (sandAnim_) sandAnim_->setVisible(false);
        return;
    }
    // Once every step has passed, currentFrameNdx_ keeps the removed sand from being added again.
    if (sandCounter_ == 0 && sandAnim_ && !sandAnim_->parent() && currentFrameNdx_ < kSteps) {
        addChild(sandAnim_.get());
        sandAnim_->start();
    }
    if (sandAnim_ && sandAnim_->parent() == this) {
        sandAnim_->tick(dt);
        sandAnim_->setVisible(true);
    }
    if (currentFrameNdx_ < kSteps) {
        // The counter is compared with cumulative deadlines, so zero-weight steps pass on the
        // following ticks. Step 0, at time 0, passes on the first tick.
        sandCounter_ += dt;
        // One step per tick at most, as the small hourglass has one frame per step.
        if (sandCounter_ >= frameTimes_[currentFrameNdx_]) {
            ++currentFrameNdx_;
            if (hourglassAnim_) hourglassAnim_->tick(dt);
        }
    }
    if (currentFrameNdx_ >= kSteps && sandAnim_ && sandAnim_->parent() == this) removeChild(sandAnim_.get(), true);
}

void AnimatedHourglass::show() {
    if (hourglassAnim_) hourglassAnim_->setVisible(true);
}

void AnimatedHourglass::hide() {
    if (hourglassAnim_) hourglassAnim_->setVisible(false);
}
