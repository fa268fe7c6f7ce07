/*
 * Runs a recorded hold through the tap-only controls and releases the rope-pull display and aim
 * feedback when a hold ends.
 */
#include "input/HoldGestureCommand.h"

#include "creature/Zent2Layer.h"
#include "input/ControlFeedback.h"
#include "input/TapOnlyControls.h"

bool HoldGestureCommand::executeWithParent(TapOnlyControls* parent) {
    if (parent && !locations_.empty()) parent->commandZentOnHoldAt(locations_.back());
    return false;
}

void HoldGestureCommand::releaseFeedback() {
    if (Zent2Layer* layer = Zent2Layer::instance()) layer->onPullEnded();
    if (AutoAimReceiver* aim = AutoAimReceiver::instance()) aim->onPressEnded();
}
