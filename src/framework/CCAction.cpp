/*
 * Implements the base action and the time-driven actions built on it. An interval action turns
 * each frame's dt into a fraction of its duration and hands that to update, while an instant
 * action always hands 1. The repeat-forever and speed wrappers pass each step on to an inner
 * interval action they hold. startWithTarget must run before step, because it sets the target and
 * resets the elapsed time. stop clears the target, and the wrappers read that to tell whether they
 * are still running.
 */
#include "framework/CCAction.h"

#include <algorithm>
#include <cmath>

#include "framework/CCNode.h"
#include "platform/Log.h"

namespace {
// Elapsed times are sums of 1/60 s steps; within this of the duration an action counts as done,
// so that a 1 s action ends on exactly the 60th frame and on exactly its end value.
constexpr double kTimeEpsilon = 1e-9;
}  // namespace

CCAction::~CCAction() = default;

void CCAction::startWithTarget(CCNode* target) {
    // originalTarget_ keeps the node after stop has cleared target_.
    originalTarget_ = target_ = target;
}

void CCAction::stop() { target_ = nullptr; }
void CCAction::step(ccTime) {}
void CCAction::update(double) {}

// ---- interval ----

bool CCActionInterval::initWithDuration(ccTime d) {
    // The negated comparison also catches NaN, for which d >= 0 is false. A negative, NaN or
    // infinite duration becomes 0, so the action ends on its first step.
    if (!(d >= 0) || !std::isfinite(d)) {
        zlog::warn("CCActionInterval: bad duration {}; using 0", d);
        d = 0;
    }
    duration_ = d;
    elapsed_ = 0;
    return true;
}

void CCActionInterval::startWithTarget(CCNode* target) {
    CCFiniteTimeAction::startWithTarget(target);
    elapsed_ = 0;
}

bool CCActionInterval::isDone() const { return elapsed_ + kTimeEpsilon >= duration_; }

void CCActionInterval::step(ccTime dt) {
    elapsed_ += dt;
    // A zero duration always takes this branch, so the division below never sees 0. Example: sixty
    // 1/60 steps may sum to 0.9999999999 for a 1 s action, which still counts as the end, and
    // elapsed is raised to exactly 1.
    if (elapsed_ + kTimeEpsilon >= duration_) {
        elapsed_ = std::max(elapsed_, duration_);
        update(1.0);
        return;
    }
    // The clamp keeps a negative dt from passing a fraction below 0.
    update(std::clamp(elapsed_ / duration_, 0.0, 1.0));
}

// ---- instant ----

void CCActionInstant::step(ccTime) { update(1.0); }

// ---- repeat forever ----

RefPtr<CCRepeatForever> CCRepeatForever::actionWithAction(CCActionInterval* action) {
    if (!action) {
        zlog::error("CCRepeatForever: null action");
        return nullptr;
    }
    auto a = makeRef<CCRepeatForever>();
    a->inner_ = action;
    return a;
}

void CCRepeatForever::startWithTarget(CCNode* target) {
    CCAction::startWithTarget(target);
    inner_->startWithTarget(target);
}

void CCRepeatForever::stop() {
    inner_->stop();
    CCAction::stop();
}

void CCRepeatForever::step(ccTime dt) {
    inner_->step(dt);
    // A null target means the action was stopped, possibly from inside the inner action's update,
    // so it is not restarted.
    if (!inner_->isDone() || !target_) return;
    // over is how far the finished run went past its end. It is carried into the next run to keep
    // the rhythm. Example: a 0.5 s inner action at elapsed 0.51 restarts and is then stepped by
    // 0.01.
    const ccTime over = inner_->elapsed() - inner_->duration();
    inner_->startWithTarget(target_);
    if (inner_->duration() <= 0) return;  // a zero-length action repeats once per frame
    // Stepping by 0 gives the fresh run update(0), so the node is put back on its start value
    // first.
    inner_->step(0);
    if (over > 0) inner_->step(over);
}

// ---- speed ----

RefPtr<CCSpeed> CCSpeed::actionWithAction(CCActionInterval* action, double speed) {
    if (!action) {
        zlog::error("CCSpeed: null action");
        return nullptr;
    }
    auto a = makeRef<CCSpeed>();
    a->inner_ = action;
    a->speed_ = speed;
    return a;
}

void CCSpeed::startWithTarget(CCNode* target) {
    CCAction::startWithTarget(target);
    inner_->startWithTarget(target);
}

void CCSpeed::stop() {
    inner_->stop();
    CCAction::stop();
}

// Only the inner action's clock is scaled: a speed of 2 ends a 1 s inner action after 30 frames.
// This wrapper keeps no clock of its own, so isDone asks the inner action.
void CCSpeed::step(ccTime dt) { inner_->step(dt * speed_); }
bool CCSpeed::isDone() const { return inner_->isDone(); }
