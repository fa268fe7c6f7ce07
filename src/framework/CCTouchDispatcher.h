#pragma once
// Hands touches to delegates by priority (a lower number is asked first; equal priorities in the
// order they were added). Targeted delegates are asked first, one touch at a time; the touches
// they did not swallow then go to the standard delegates together.
//
// Delegates may be added, removed or re-prioritised from inside a touch callback: additions and
// priority changes take effect with the next event, and a removed delegate gets nothing more,
// not even later in the same event. Delegates are not kept: remove one before destroying it.
#include <memory>
#include <set>
#include <vector>

#include "framework/CCTouchDelegate.h"
#include "platform/Ref.h"

class CCTouchDispatcher : public Ref {
public:
    CCTouchDispatcher();
    ~CCTouchDispatcher() override;

    void addStandardDelegate(CCStandardTouchDelegate* delegate, int priority);
    void addTargetedDelegate(CCTargetedTouchDelegate* delegate, int priority, bool swallowsTouches);
    void removeDelegate(CCStandardTouchDelegate* delegate);
    void removeDelegate(CCTargetedTouchDelegate* delegate);
    void removeAllDelegates();
    // Changes a delegate's priority (it goes after the others of its new priority).
    void setPriority(int priority, CCStandardTouchDelegate* delegate);
    void setPriority(int priority, CCTargetedTouchDelegate* delegate);
    // The delegate's priority, or 0 when it is not registered.
    int priorityOf(const void* delegate) const;
    bool hasDelegate(const void* delegate) const;

    bool isDispatchEvents() const { return dispatchEvents_; }
    void setDispatchEvents(bool on) { dispatchEvents_ = on; }

    // Entry points for the platform layer: touches of one event, between frames.
    void touchesBegan(const CCTouchSet& touches, CCEvent* event = nullptr);
    void touchesMoved(const CCTouchSet& touches, CCEvent* event = nullptr);
    void touchesEnded(const CCTouchSet& touches, CCEvent* event = nullptr);
    void touchesCancelled(const CCTouchSet& touches, CCEvent* event = nullptr);

private:
    enum class Phase { Began, Moved, Ended, Cancelled };
    struct Handler {
        CCTargetedTouchDelegate* targeted = nullptr;
        CCStandardTouchDelegate* standard = nullptr;
        int priority = 0;
        uint64_t order = 0;
        bool swallows = false;
        bool dead = false;
        std::set<CCTouch*> claimed;  // targeted: touches this delegate took in ccTouchBegan
        const void* key() const { return targeted ? static_cast<const void*>(targeted) : standard; }
    };
    using HandlerPtr = std::shared_ptr<Handler>;

    void dispatch(const CCTouchSet& touches, CCEvent* event, Phase phase);
    void insertSorted(std::vector<HandlerPtr>& list, HandlerPtr h);
    void remove(const void* key);
    void reprioritise(const void* key, int priority);
    HandlerPtr find(const void* key) const;

    std::vector<HandlerPtr> targeted_;
    std::vector<HandlerPtr> standard_;
    uint64_t nextOrder_ = 0;
    bool dispatchEvents_ = true;
    int dispatching_ = 0;
};
