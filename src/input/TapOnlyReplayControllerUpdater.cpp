#include "input/TapOnlyReplayControllerUpdater.h"

#include "input/TapOnlyReplayController.h"

void TapOnlyReplayControllerUpdater::draw() {
    // No video service exists here: a recording never starts, and nothing needs a tick.
    everyplayStarted_ = true;
    runDueCommands();
}

void TapOnlyReplayControllerUpdater::runDueCommands() {
    if (auto* replay = dynamic_cast<TapOnlyReplayController*>(GestureControllerBase::instance())) replay->actualtick();
}
