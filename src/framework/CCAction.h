#pragma once
// Actions change a node over time. The action manager steps every running action once per frame
// with the scheduler's fixed dt, so a 1 s action started before a frame ends exactly 60 frames later.
#include <functional>
#include <vector>

#include "framework/CCGeometry.h"
#include "framework/CCScheduler.h"
#include "platform/Ref.h"

class CCNode;

constexpr int kCCActionTagInvalid = -1;

class CCAction : public Ref {
public:
    ~CCAction() override;

    virtual void startWithTarget(CCNode* target);
    virtual void stop();
    virtual bool isDone() const { return true; }
    // Called once per frame by the action manager.
    virtual void step(ccTime dt);
    // t runs from 0 to 1 over the action's life.
    virtual void update(double t);

    CCNode* target() const { return target_; }
    void setTarget(CCNode* t) { target_ = t; }
    CCNode* originalTarget() const { return originalTarget_; }
    void setOriginalTarget(CCNode* t) { originalTarget_ = t; }
    int tag() const { return tag_; }
    void setTag(int t) { tag_ = t; }

protected:
    CCNode* target_ = nullptr;
    CCNode* originalTarget_ = nullptr;
    int tag_ = kCCActionTagInvalid;
};

// An action with a duration.
class CCFiniteTimeAction : public CCAction {
public:
    ccTime duration() const { return duration_; }
    void setDuration(ccTime d) { duration_ = d; }
    // The action that undoes this one, or null when there is none.
    virtual RefPtr<CCFiniteTimeAction> reverse() const { return nullptr; }

protected:
    ccTime duration_ = 0;
};

// An action that runs over time: update(t) receives elapsed / duration.
class CCActionInterval : public CCFiniteTimeAction {
public:
    bool initWithDuration(ccTime d);
    ccTime elapsed() const { return elapsed_; }
    bool isDone() const override;
    void step(ccTime dt) override;
    void startWithTarget(CCNode* target) override;

protected:
    ccTime elapsed_ = 0;
};

// An action that happens at once.
class CCActionInstant : public CCFiniteTimeAction {
public:
    bool isDone() const override { return true; }
    void step(ccTime dt) override;
};

// Runs an inner interval action forever, restarting it each time it ends.
class CCRepeatForever : public CCAction {
public:
    static RefPtr<CCRepeatForever> actionWithAction(CCActionInterval* action);
    void startWithTarget(CCNode* target) override;
    void stop() override;
    void step(ccTime dt) override;
    bool isDone() const override { return false; }
    CCActionInterval* innerAction() const { return inner_.get(); }

private:
    RefPtr<CCActionInterval> inner_;
};

// Scales the speed of an inner action.
class CCSpeed : public CCAction {
public:
    static RefPtr<CCSpeed> actionWithAction(CCActionInterval* action, double speed);
    void startWithTarget(CCNode* target) override;
    void stop() override;
    void step(ccTime dt) override;
    bool isDone() const override;
    double speed() const { return speed_; }
    void setSpeed(double s) { speed_ = s; }

private:
    RefPtr<CCActionInterval> inner_;
    double speed_ = 1;
};
