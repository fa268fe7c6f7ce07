#pragma once
// Receivers of touches from CCTouchDispatcher.
#include <vector>

class CCTouch;
class CCEvent;

using CCTouchSet = std::vector<CCTouch*>;

// Gets one touch at a time. Returning true from ccTouchBegan claims the touch: the delegate then
// gets its moves and its end or cancellation, and, when it swallows, nobody after it gets them.
class CCTargetedTouchDelegate {
public:
    virtual ~CCTargetedTouchDelegate() = default;
    virtual bool ccTouchBegan(CCTouch* touch, CCEvent* event) = 0;
    virtual void ccTouchMoved(CCTouch*, CCEvent*) {}
    virtual void ccTouchEnded(CCTouch*, CCEvent*) {}
    virtual void ccTouchCancelled(CCTouch*, CCEvent*) {}
};

// Gets every touch of an event that no targeted delegate swallowed, all at once.
class CCStandardTouchDelegate {
public:
    virtual ~CCStandardTouchDelegate() = default;
    virtual void ccTouchesBegan(const CCTouchSet&, CCEvent*) {}
    virtual void ccTouchesMoved(const CCTouchSet&, CCEvent*) {}
    virtual void ccTouchesEnded(const CCTouchSet&, CCEvent*) {}
    virtual void ccTouchesCancelled(const CCTouchSet&, CCEvent*) {}
};
