#pragma once
// Replays one recorded hold: one location per controller tick, in recorded order.
#include "input/HoldGestureCommand.h"
#include "platform/Ref.h"

class TapOnlyControls;

class HoldGestureReplayer : public Ref {
public:
    static RefPtr<HoldGestureReplayer> initWithGesture(HoldGestureCommand* c);

    // Runs the next location through the parent's hold; YES once no location is left (at once for
    // a hold without locations, which then takes no step).
    bool executeIfNotFinished(TapOnlyControls* parent);
    void onEnd();

    HoldGestureCommand* c() const { return c_.get(); }
    size_t nextLocationNdx() const { return nextLocationNdx_; }

private:
    RefPtr<HoldGestureCommand> c_;
    size_t nextLocationNdx_ = 0;
};
