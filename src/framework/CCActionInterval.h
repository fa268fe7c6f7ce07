/*
 * Declares the interval actions, which take a duration and are driven through update(t) with t as
 * the progress through it (CCAnimate in this code treats t below 1.0 as unfinished). CCSequence,
 * CCRepeat and CCSpawn hold other finite-time actions and drive them, while the remaining classes
 * change one property of the target node: position, scale, rotation, opacity or color. Static
 * factories build every action, and most of the leaf actions override startWithTarget to record
 * the target's value when they start. CCMoveTo builds on CCMoveBy and CCScaleBy builds on
 * CCScaleTo, reusing the parent's fields and update.
 */
#pragma once
// Interval actions: movement, scaling, rotation, fades, tints, delays and their combinations.
#include <initializer_list>
#include <vector>

#include "framework/CCAction.h"

// Runs actions one after another.
class CCSequence : public CCActionInterval {
public:
    // Joins exactly two actions; the pair is stored in actions_.
    static RefPtr<CCSequence> actionOneTwo(CCFiniteTimeAction* one, CCFiniteTimeAction* two);
    // Null entries are skipped; an empty list gives null.
    static RefPtr<CCSequence> actionsWithArray(const std::vector<CCFiniteTimeAction*>& actions);
    static RefPtr<CCSequence> actions(std::initializer_list<CCFiniteTimeAction*> actions);
    bool initOneTwo(CCFiniteTimeAction* one, CCFiniteTimeAction* two);
    void startWithTarget(CCNode* target) override;
    void stop() override;
    void update(double t) override;
    RefPtr<CCFiniteTimeAction> reverse() const override;

private:
    // Only two slots, so a sequence stores at most two parts directly.
    RefPtr<CCFiniteTimeAction> actions_[2];
    double split_ = 0;
    // Starts at -1, which is not an index into the two-slot actions_.
    int last_ = -1;
};

// Runs an action a number of times.
class CCRepeat : public CCActionInterval {
public:
    static RefPtr<CCRepeat> actionWithAction(CCFiniteTimeAction* action, unsigned times);
    void startWithTarget(CCNode* target) override;
    void stop() override;
    void update(double t) override;
    bool isDone() const override;
    // A non-owning view of the repeated action; the repeat keeps its own reference in inner_.
    CCFiniteTimeAction* innerAction() const { return inner_.get(); }

private:
    RefPtr<CCFiniteTimeAction> inner_;
    unsigned times_ = 0;
    unsigned total_ = 0;
};

// Runs actions at the same time; lasts as long as the longest.
class CCSpawn : public CCActionInterval {
public:
    static RefPtr<CCSpawn> actionOneTwo(CCFiniteTimeAction* one, CCFiniteTimeAction* two);
    static RefPtr<CCSpawn> actionsWithArray(const std::vector<CCFiniteTimeAction*>& actions);
    static RefPtr<CCSpawn> actions(std::initializer_list<CCFiniteTimeAction*> actions);
    void startWithTarget(CCNode* target) override;
    void stop() override;
    void update(double t) override;

private:
    std::vector<RefPtr<CCFiniteTimeAction>> actions_;
    // One flag per child, kept beside actions_.
    std::vector<bool> finished_;
};

class CCMoveBy : public CCActionInterval {
public:
    static RefPtr<CCMoveBy> actionWithDuration(ccTime d, const CCPoint& delta);
    void startWithTarget(CCNode* target) override;
    void update(double t) override;
    RefPtr<CCFiniteTimeAction> reverse() const override;

protected:
    // CCMoveTo inherits delta_ and start_, so both classes share CCMoveBy's update.
    CCPoint delta_;
    CCPoint start_;
};

class CCMoveTo : public CCMoveBy {
public:
    static RefPtr<CCMoveTo> actionWithDuration(ccTime d, const CCPoint& position);
    void startWithTarget(CCNode* target) override;

private:
    // The destination, kept in addition to the inherited delta_.
    CCPoint end_;
};

class CCScaleTo : public CCActionInterval {
public:
    static RefPtr<CCScaleTo> actionWithDuration(ccTime d, double s);
    static RefPtr<CCScaleTo> actionWithDuration(ccTime d, double sx, double sy);
    void startWithTarget(CCNode* target) override;
    void update(double t) override;

protected:
    // The defaults describe scale 1 going to scale 1 with zero change, so an action that has not
    // been started changes nothing. CCScaleBy inherits all six values.
    double startX_ = 1, startY_ = 1, endX_ = 1, endY_ = 1, deltaX_ = 0, deltaY_ = 0;
};

class CCScaleBy : public CCScaleTo {
public:
    static RefPtr<CCScaleBy> actionWithDuration(ccTime d, double s);
    static RefPtr<CCScaleBy> actionWithDuration(ccTime d, double sx, double sy);
    void startWithTarget(CCNode* target) override;
    // Only the By variant declares reverse here; CCScaleTo does not override it.
    RefPtr<CCFiniteTimeAction> reverse() const override;
};

// Rotates to an angle (clockwise degrees) the short way round.
class CCRotateTo : public CCActionInterval {
public:
    static RefPtr<CCRotateTo> actionWithDuration(ccTime d, double degrees);
    void startWithTarget(CCNode* target) override;
    void update(double t) override;

private:
    double dst_ = 0, start_ = 0, diff_ = 0;
};

class CCRotateBy : public CCActionInterval {
public:
    static RefPtr<CCRotateBy> actionWithDuration(ccTime d, double degrees);
    void startWithTarget(CCNode* target) override;
    void update(double t) override;
    RefPtr<CCFiniteTimeAction> reverse() const override;

private:
    // Degrees, clockwise as with CCRotateTo.
    double angle_ = 0, start_ = 0;
};

// Opacity actions; their target must implement CCRGBAProtocol (others are left alone, with a warning).
class CCFadeIn : public CCActionInterval {
public:
    static RefPtr<CCFadeIn> actionWithDuration(ccTime d);
    // No fields and no startWithTarget override, so its update works only from t and the target.
    void update(double t) override;
    RefPtr<CCFiniteTimeAction> reverse() const override;
};

class CCFadeOut : public CCActionInterval {
public:
    static RefPtr<CCFadeOut> actionWithDuration(ccTime d);
    void update(double t) override;
    RefPtr<CCFiniteTimeAction> reverse() const override;
};

class CCFadeTo : public CCActionInterval {
public:
    static RefPtr<CCFadeTo> actionWithDuration(ccTime d, uint8_t opacity);
    void startWithTarget(CCNode* target) override;
    void update(double t) override;

private:
    // Opacities in the uint8_t range 0 to 255.
    uint8_t to_ = 0, from_ = 0;
};

class CCTintTo : public CCActionInterval {
public:
    static RefPtr<CCTintTo> actionWithDuration(ccTime d, uint8_t r, uint8_t g, uint8_t b);
    void startWithTarget(CCNode* target) override;
    void update(double t) override;

private:
    // The color at start and the goal color, one byte per channel.
    ccColor3B to_, from_;
};

class CCDelayTime : public CCActionInterval {
public:
    static RefPtr<CCDelayTime> actionWithDuration(ccTime d);
    // The empty update means the action only lets its duration pass, which is what makes it useful
    // as a gap inside a sequence.
    void update(double) override {}
    RefPtr<CCFiniteTimeAction> reverse() const override;
};
