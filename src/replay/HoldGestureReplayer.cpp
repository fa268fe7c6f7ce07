/*
 * Walks the hold's locations with one index that only grows, so each location reaches the controls
 * once.
 */
#include "replay/HoldGestureReplayer.h"

#include "input/TapOnlyControls.h"

RefPtr<HoldGestureReplayer> HoldGestureReplayer::initWithGesture(HoldGestureCommand* c) {
    RefPtr<HoldGestureReplayer> r = makeRef<HoldGestureReplayer>();
    r->c_ = c;
    return r;
}

bool HoldGestureReplayer::executeIfNotFinished(TapOnlyControls* parent) {
    const size_t count = c_ ? c_->locations().size() : 0;
    // Past the end every call answers true and does nothing.
    if (nextLocationNdx_ >= count) return true;
    // A null parent still advances the index.
    if (parent) parent->commandZentOnHoldAt(c_->locations()[nextLocationNdx_]);
    ++nextLocationNdx_;
    return nextLocationNdx_ >= count;
}

void HoldGestureReplayer::onEnd() {
    if (c_) c_->onEnd();
}
