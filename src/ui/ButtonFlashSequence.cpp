/*
 * Flashes buttons in turn on world ticks. addButtonToSequence fills two parallel lists of buttons
 * and delays. launchSequence arms the first delay, and each tick counts it down and flashes the
 * next button when it runs out.
 */
#include "ui/ButtonFlashSequence.h"

#include "core/GameRunner.h"

RefPtr<ButtonFlashSequence> ButtonFlashSequence::init() {
    auto seq = makeRef<ButtonFlashSequence>();
    // The sequence joins the world's tickables only if a world exists.
    if (GameRunner* world = GameRunner::instance()) world->addTickable(TickableHandle(seq));
    return seq;
}

void ButtonFlashSequence::addButtonToSequence(ZentMenuButon* button, float delay) {
    if (!button) return;  // the two lists stay parallel
    buttons_.emplace_back(button);
    delays_.push_back(delay);
}

void ButtonFlashSequence::launchSequence() {
    started_ = true;
    // An empty list finishes at once.
    if (buttons_.empty())
        finished_ = true;
    else
        currentDelay_ = nextDelay();
}

float ButtonFlashSequence::nextDelay() const {
    return nextNdx_ < static_cast<int>(delays_.size()) ? delays_[static_cast<size_t>(nextNdx_)] : -1.0f;
}

ZentMenuButon* ButtonFlashSequence::nextButton() const {
    return nextNdx_ < static_cast<int>(buttons_.size()) ? buttons_[static_cast<size_t>(nextNdx_)].get() : nullptr;
}

void ButtonFlashSequence::tick(float dt) {
    if (!started_ || finished_) return;
    currentDelay_ -= dt;
    // A delay of 0.5 with ticks of 0.2 goes 0.3, then 0.1, then -0.1, so the flash comes on the
    // third tick. The overshoot is not carried over. After the last flash the delay is -1, so the
    // next tick finishes the sequence.
    if (currentDelay_ >= 0) return;
    if (ZentMenuButon* button = nextButton()) {
        ++nextNdx_;
        currentDelay_ = nextDelay();
        button->flash();
    } else {
        finished_ = true;
    }
}
