/*
 * Declares the easing wrappers over an interval action. CCActionEase holds the inner action and
 * turns linear time into eased time through the virtual ease. Each concrete class overrides only
 * ease and adds a factory. The rate family shares a rate, and the elastic family shares a period;
 * the factories set both after construction. The exponential, sine and back curves take no
 * parameter.
 */
#pragma once
// Easing: wrappers that reshape the time curve of an inner interval action. Every curve maps
// 0 to 0 and 1 to 1 exactly, so an eased move still ends on its target.
#include "framework/CCAction.h"

class CCActionEase : public CCActionInterval {
public:
    // Copies the inner action's duration and keeps a reference to it. The action is dereferenced,
    // so it must not be null, which the factories check through wrap.
    bool initWithAction(CCActionInterval* action);
    void startWithTarget(CCNode* target) override;
    void stop() override;
    // Pins t to 0 or 1 at the ends, applies ease in between and passes the result to the inner
    // action's update.
    void update(double t) override;
    CCActionInterval* innerAction() const { return inner_.get(); }
    // The eased time for t in 0..1.
    virtual double ease(double t) const { return t; }

protected:
    // Started and stopped with the wrapper but never stepped by it.
    RefPtr<CCActionInterval> inner_;
};

// t^rate, 1-(1-t)^rate style curves.
class CCEaseRateAction : public CCActionEase {
public:
    double rate() const { return rate_; }
    void setRate(double r) { rate_ = r; }

protected:
    // The exponent of the curves; a larger rate gives a sharper start or end. Objects made without
    // a factory keep 2.
    double rate_ = 2;
};

// t^rate: starts slow and ends fast.
class CCEaseIn : public CCEaseRateAction {
public:
    static RefPtr<CCEaseIn> actionWithAction(CCActionInterval* action, double rate);
    double ease(double t) const override;
};
// t^(1/rate): starts fast and ends slow.
class CCEaseOut : public CCEaseRateAction {
public:
    static RefPtr<CCEaseOut> actionWithAction(CCActionInterval* action, double rate);
    double ease(double t) const override;
};
// The rate curve on each half, meeting at 0.5.
class CCEaseInOut : public CCEaseRateAction {
public:
    static RefPtr<CCEaseInOut> actionWithAction(CCActionInterval* action, double rate);
    double ease(double t) const override;
};

// Near 0 for most of the time, then a steep rise to 1.
class CCEaseExponentialIn : public CCActionEase {
public:
    static RefPtr<CCEaseExponentialIn> actionWithAction(CCActionInterval* action);
    double ease(double t) const override;
};
// A steep rise at first, then a slow approach to 1.
class CCEaseExponentialOut : public CCActionEase {
public:
    static RefPtr<CCEaseExponentialOut> actionWithAction(CCActionInterval* action);
    double ease(double t) const override;
};
class CCEaseExponentialInOut : public CCActionEase {
public:
    static RefPtr<CCEaseExponentialInOut> actionWithAction(CCActionInterval* action);
    double ease(double t) const override;
};

// A quarter cosine wave: starts slow.
class CCEaseSineIn : public CCActionEase {
public:
    static RefPtr<CCEaseSineIn> actionWithAction(CCActionInterval* action);
    double ease(double t) const override;
};
// A quarter sine wave: ends slow.
class CCEaseSineOut : public CCActionEase {
public:
    static RefPtr<CCEaseSineOut> actionWithAction(CCActionInterval* action);
    double ease(double t) const override;
};
class CCEaseSineInOut : public CCActionEase {
public:
    static RefPtr<CCEaseSineInOut> actionWithAction(CCActionInterval* action);
    double ease(double t) const override;
};

// Springy curves; the period is in units of the action's duration (default 0.3).
class CCEaseElastic : public CCActionEase {
public:
    double period() const { return period_; }
    void setPeriod(double p) { period_ = p; }

protected:
    // Only CCEaseElasticInOut replaces a period of zero or less; the in and out curves use it as
    // given.
    double period_ = 0.3;
};
class CCEaseElasticIn : public CCEaseElastic {
public:
    static RefPtr<CCEaseElasticIn> actionWithAction(CCActionInterval* action, double period = 0.3);
    double ease(double t) const override;
};
class CCEaseElasticOut : public CCEaseElastic {
public:
    static RefPtr<CCEaseElasticOut> actionWithAction(CCActionInterval* action, double period = 0.3);
    double ease(double t) const override;
};
class CCEaseElasticInOut : public CCEaseElastic {
public:
    static RefPtr<CCEaseElasticInOut> actionWithAction(CCActionInterval* action, double period = 0.3);
    double ease(double t) const override;
};

// Curves that overshoot backwards at the start or forwards at the end.
class CCEaseBackIn : public CCActionEase {
public:
    static RefPtr<CCEaseBackIn> actionWithAction(CCActionInterval* action);
    double ease(double t) const override;
};
class CCEaseBackOut : public CCActionEase {
public:
    static RefPtr<CCEaseBackOut> actionWithAction(CCActionInterval* action);
    double ease(double t) const override;
};
class CCEaseBackInOut : public CCActionEase {
public:
    static RefPtr<CCEaseBackInOut> actionWithAction(CCActionInterval* action);
    double ease(double t) const override;
};
