/*
 * Implements the easing wrappers. Each wrapper copies the duration of its inner interval action
 * and runs on its own clock. In update it passes the inner action an eased fraction instead of the
 * linear one. The inner action is started and stopped together with the wrapper but never stepped,
 * so only the values pushed through update move the node. Every factory goes through wrap, which
 * refuses a null action, and then sets any rate or period.
 */
#include "framework/CCActionEase.h"

#include <cmath>

#include "platform/Log.h"

namespace {
constexpr double kPi = 3.14159265358979323846;

template <class T>
RefPtr<T> wrap(CCActionInterval* action) {
    if (!action) {
        zlog::error("easing: null inner action");
        return nullptr;
    }
    auto e = makeRef<T>();
    e->initWithAction(action);
    return e;
}
}  // namespace

bool CCActionEase::initWithAction(CCActionInterval* action) {
    // The duration is read once here, so changing the inner action's duration afterwards does not
    // change the wrapper's.
    initWithDuration(action->duration());
    inner_ = action;
    return true;
}

void CCActionEase::startWithTarget(CCNode* target) {
    CCActionInterval::startWithTarget(target);
    inner_->startWithTarget(target);
}

void CCActionEase::stop() {
    inner_->stop();
    CCActionInterval::stop();
}

void CCActionEase::update(double t) {
    // The curves are exact at the ends whatever rounding happens in between.
    const double e = t <= 0 ? 0 : t >= 1 ? 1 : ease(t);
    inner_->update(e);
}

// ---- rate ----

RefPtr<CCEaseIn> CCEaseIn::actionWithAction(CCActionInterval* action, double rate) {
    auto e = wrap<CCEaseIn>(action);
    if (e) e->setRate(rate);
    return e;
}
// Slow at first: with the default rate 2, t = 0.5 gives 0.25.
double CCEaseIn::ease(double t) const { return std::pow(t, rate_); }

RefPtr<CCEaseOut> CCEaseOut::actionWithAction(CCActionInterval* action, double rate) {
    auto e = wrap<CCEaseOut>(action);
    if (e) e->setRate(rate);
    return e;
}
// Using 1/rate as the exponent makes the start fast: with rate 2, t = 0.25 gives 0.5.
double CCEaseOut::ease(double t) const { return std::pow(t, 1 / rate_); }

RefPtr<CCEaseInOut> CCEaseInOut::actionWithAction(CCActionInterval* action, double rate) {
    auto e = wrap<CCEaseInOut>(action);
    if (e) e->setRate(rate);
    return e;
}
double CCEaseInOut::ease(double t) const {
    // Doubling t lets each half run the rate curve over 0..1, scaled to half the range. Both
    // branches give 0.5 at t = 0.5, so the halves meet. Example with rate 2: t = 0.25 gives 0.5 *
    // 0.5^2 = 0.125.
    t *= 2;
    if (t < 1) return 0.5 * std::pow(t, rate_);
    return 1.0 - 0.5 * std::pow(2 - t, rate_);
}

// ---- exponential ----

RefPtr<CCEaseExponentialIn> CCEaseExponentialIn::actionWithAction(CCActionInterval* a) {
    return wrap<CCEaseExponentialIn>(a);
}
// Gives 1 at t = 1 but 2^-10 at t = 0; update replaces the start with 0.
double CCEaseExponentialIn::ease(double t) const { return std::pow(2.0, 10 * (t - 1)); }

RefPtr<CCEaseExponentialOut> CCEaseExponentialOut::actionWithAction(CCActionInterval* a) {
    return wrap<CCEaseExponentialOut>(a);
}
// Gives 1 - 2^-10 at t = 1; update replaces the end with 1.
double CCEaseExponentialOut::ease(double t) const { return 1 - std::pow(2.0, -10 * t); }

RefPtr<CCEaseExponentialInOut> CCEaseExponentialInOut::actionWithAction(CCActionInterval* a) {
    return wrap<CCEaseExponentialInOut>(a);
}
double CCEaseExponentialInOut::ease(double t) const {
    // The halves meet at t = 0.5, where the first branch gives 0.5 * 2^0 and the second gives 0.5
    // * (2 - 1).
    t *= 2;
    if (t < 1) return 0.5 * std::pow(2.0, 10 * (t - 1));
    return 0.5 * (2 - std::pow(2.0, -10 * (t - 1)));
}

// ---- sine ----

RefPtr<CCEaseSineIn> CCEaseSineIn::actionWithAction(CCActionInterval* a) { return wrap<CCEaseSineIn>(a); }
double CCEaseSineIn::ease(double t) const { return 1 - std::cos(t * kPi / 2); }

RefPtr<CCEaseSineOut> CCEaseSineOut::actionWithAction(CCActionInterval* a) { return wrap<CCEaseSineOut>(a); }
double CCEaseSineOut::ease(double t) const { return std::sin(t * kPi / 2); }

RefPtr<CCEaseSineInOut> CCEaseSineInOut::actionWithAction(CCActionInterval* a) { return wrap<CCEaseSineInOut>(a); }
// Gives 0 at t = 0, 0.5 at t = 0.5 and 1 at t = 1, following half a cosine wave.
double CCEaseSineInOut::ease(double t) const { return -0.5 * (std::cos(kPi * t) - 1); }

// ---- elastic ----

RefPtr<CCEaseElasticIn> CCEaseElasticIn::actionWithAction(CCActionInterval* a, double period) {
    auto e = wrap<CCEaseElasticIn>(a);
    if (e) e->setPeriod(period);
    return e;
}
double CCEaseElasticIn::ease(double t) const {
    // Shifting by a quarter period makes the sine -1 at the end. After t -= 1, t = 1 becomes 0 and
    // the result is -sin(-pi/2) = 1.
    const double s = period_ / 4;
    t -= 1;
    return -std::pow(2.0, 10 * t) * std::sin((t - s) * kPi * 2 / period_);
}

RefPtr<CCEaseElasticOut> CCEaseElasticOut::actionWithAction(CCActionInterval* a, double period) {
    auto e = wrap<CCEaseElasticOut>(a);
    if (e) e->setPeriod(period);
    return e;
}
double CCEaseElasticOut::ease(double t) const {
    const double s = period_ / 4;
    // At t = 0 this is sin(-pi/2) + 1 = 0. The swings shrink by 2^-10t toward 1.
    return std::pow(2.0, -10 * t) * std::sin((t - s) * kPi * 2 / period_) + 1;
}

RefPtr<CCEaseElasticInOut> CCEaseElasticInOut::actionWithAction(CCActionInterval* a, double period) {
    auto e = wrap<CCEaseElasticInOut>(a);
    if (e) e->setPeriod(period);
    return e;
}
double CCEaseElasticInOut::ease(double t) const {
    // A period of zero or less is replaced by 0.45, so the sine's argument never divides by zero.
    // At t = 0.5, which maps to 0, the second branch gives 0.5.
    const double p = period_ > 0 ? period_ : 0.3 * 1.5;
    const double s = p / 4;
    t = t * 2 - 1;
    if (t < 0) return -0.5 * std::pow(2.0, 10 * t) * std::sin((t - s) * kPi * 2 / p);
    return std::pow(2.0, -10 * t) * std::sin((t - s) * kPi * 2 / p) * 0.5 + 1;
}

// ---- back ----

namespace {
// Sets how far the back curves go beyond 0..1; a larger value overshoots further.
constexpr double kOvershoot = 1.70158;
}

RefPtr<CCEaseBackIn> CCEaseBackIn::actionWithAction(CCActionInterval* a) { return wrap<CCEaseBackIn>(a); }
// Dips below 0 before rising to 1. For example, t = 0.2 gives about -0.046, and t = 1 gives
// exactly 1.
double CCEaseBackIn::ease(double t) const { return t * t * ((kOvershoot + 1) * t - kOvershoot); }

RefPtr<CCEaseBackOut> CCEaseBackOut::actionWithAction(CCActionInterval* a) { return wrap<CCEaseBackOut>(a); }
double CCEaseBackOut::ease(double t) const {
    // Mirrors the in curve: after the shift, t = 0 gives -(k + 1) + k + 1 = 0, and the curve
    // passes above 1 before settling.
    t -= 1;
    return t * t * ((kOvershoot + 1) * t + kOvershoot) + 1;
}

RefPtr<CCEaseBackInOut> CCEaseBackInOut::actionWithAction(CCActionInterval* a) { return wrap<CCEaseBackInOut>(a); }
double CCEaseBackInOut::ease(double t) const {
    // The larger overshoot applies to each half. At t = 0.5, doubled and shifted to -1, the second
    // branch gives -1/2 + 1 = 0.5, where the halves meet.
    const double s = kOvershoot * 1.525;
    t *= 2;
    if (t < 1) return (t * t * ((s + 1) * t - s)) / 2;
    t -= 2;
    return (t * t * ((s + 1) * t + s)) / 2 + 1;
}
