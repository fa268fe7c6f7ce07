/*
 * On each draw, starts the video recording once if asked, ticks the video bridge, then runs the
 * replay's due commands.
 */
#include "replay/TapOnlyReplayControllerUpdater.h"

#include "replay/EveryplayIntegration.h"
#include "replay/TapOnlyReplayController.h"

void TapOnlyReplayControllerUpdater::draw() {
    if (!everyplayStarted_) {
        everyplayStarted_ = true;
        if (record_) EveryplayIntegration::startRecording();
    }
    EveryplayIntegration::tick();
    runDueCommands();
}

void TapOnlyReplayControllerUpdater::runDueCommands() {
    // A live controller, or no controller, fails the cast, and nothing runs.
    if (auto* replay = dynamic_cast<TapOnlyReplayController*>(GestureControllerBase::instance())) replay->actualtick();
}
