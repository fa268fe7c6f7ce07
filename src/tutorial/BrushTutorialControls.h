#pragma once
// The brush tutorial's touch controller. The first touch starts the tutorial (and hides the
// background's prompt); the first of the fingers down becomes the active touch, whose presses, moves
// and releases go to the prompt widget. Three fingers, the desktop's three-finger command (Escape,
// the right button) and a touch on the skip tip skip the tutorial once the matching level has been
// finished before; during the first viewing three fingers only make it forget every touch, and the
// desktop's command does nothing.
#include <map>

#include "input/GestureControllerBase.h"
#include "input/TouchData.h"

class BrushTutorialControls : public GestureControllerBase {
public:
    static RefPtr<BrushTutorialControls> node();
    ~BrushTutorialControls() override;
    // The tutorial's controller, or null.
    static BrushTutorialControls* btcInstance();

    void onInputBegan(TouchInput* t) override;
    void onInputMoved(TouchInput* t) override;
    void onInputEnded(TouchInput* t) override;
    // The desktop's three-finger command (Escape, right button): the skip of a seen tutorial.
    void threeFingerCommandAt(TouchInput* at) override;
    bool keysLocked() const { return false; }
    // Forgets every tracked touch and the active touch.
    void cleanTouchesWorkaround() override;

    bool fullLock() const { return fullLock_; }
    size_t trackedTouches() const { return tracked_.size(); }
    bool hasActiveTouch() const { return currentActiveTouch_ != nullptr; }

private:
    void skip();
    std::map<const void*, RefPtr<TouchData>> tracked_;
    const void* currentActiveTouch_ = nullptr;
    bool fullLock_ = false;
};
