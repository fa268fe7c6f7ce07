/*
 * Hands the tap's point to the controls; with no controls it answers false.
 */
#include "input/TapGestureCommand.h"

#include "input/TapOnlyControls.h"

bool TapGestureCommand::executeWithParent(TapOnlyControls* parent) {
    return parent ? parent->commandZentOnTapAt(p_) : false;
}
