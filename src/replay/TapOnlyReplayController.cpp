/*
 * Replays a recorded run by feeding its gestures back in time-stamp order. Both tick and
 * actualtick advance the same index into the list. tick starts hold gestures and keeps them open
 * until they finish, while actualtick runs every other gesture at once. Each one stops at the
 * first gesture of the other kind, so recorded order holds across the two. The controller also
 * decides when to end a video recording, when the menu opens after the run ends, and how real
 * touches are handled. Outside trailer mode, any real touch opens the menu.
 */
#include "replay/TapOnlyReplayController.h"

#include <algorithm>

#include "app/Defaults.h"
#include "core/GameRunner.h"
#include "creature/Zent2.h"
#include "level/LevelOrder2.h"
#include "input/ControlFeedback.h"
#include "framework/CCDirector.h"
#include "framework/audio/AudioEngine.h"
#include "framework/audio/MusicPlayer.h"
#include "replay/EveryplayIntegration.h"
#include "replay/EveryplayRunData.h"
#include "scene/GameSimulationLayer.h"
#include "ui/VideoRecordingOverlay.h"

RefPtr<TapOnlyReplayController> TapOnlyReplayController::initWithGestures(std::vector<RefPtr<GestureCommand>> gestures,
                                                                          ReplaySettings* settings) {
    RefPtr<TapOnlyReplayController> c = makeRef<TapOnlyReplayController>();
    c->init();
    c->settings_ = settings;
    c->recordingEveryplay_ = settings && settings->everyPlayEnabled();
    // A video recording ends at the step where the recorded run ended.
    EveryplayRunData* runData = EveryplayRunData::currentRunData();
    // With no run data this is 0, so while recording the video ends at the first tick whose stamp
    // is 0 or more.
    c->recordUntilTimeStamp_ = runData ? runData->lastTimeStamp() : 0;
    // Null entries are dropped so that both replay loops can read each gesture's time stamp
    // without a check.
    gestures.erase(std::remove(gestures.begin(), gestures.end(), nullptr), gestures.end());
    c->recordedGestures_ = std::move(gestures);
    c->nextGestureNdx_ = 0;
    return c;
}

void TapOnlyReplayController::endHold(HoldGestureReplayer* r) {
    if (ControlVisualizer* v = ControlVisualizer::instance()) v->onTouchEnded();
    r->onEnd();
}

void TapOnlyReplayController::tick(float dt, bool paused) {
    (void)dt, (void)paused;
    if (everyPlayShown_) return;
    // The opening ropes at the touch markers were never recorded: they are thrown again here.
    if (!inited()) onFirstTimeStep();
    const int64_t stamp = now();
    disableEmitters();

    // Finished holds are gathered first and erased afterwards, because erasing during the loop
    // over openGestures_ would invalidate its iterators.
    std::vector<RefPtr<HoldGestureReplayer>> finishedHolds;
    for (const auto& open : openGestures_)
        if (open->executeIfNotFinished(this)) finishedHolds.push_back(open);
    for (const auto& done : finishedHolds) {
        endHold(done.get());
        openGestures_.erase(std::find(openGestures_.begin(), openGestures_.end(), done));
    }

    while (nextGestureNdx_ < recordedGestures_.size()) {
        auto* hold = dynamic_cast<HoldGestureCommand*>(recordedGestures_[nextGestureNdx_].get());
        if (!hold || hold->timeStamp() > stamp) break;
        ++nextGestureNdx_;
        RefPtr<HoldGestureReplayer> r = HoldGestureReplayer::initWithGesture(hold);
        // A hold that finishes on its first step is ended at once and is never added to the open
        // list.
        if (r->executeIfNotFinished(this))
            endHold(r.get());
        else
            openGestures_.push_back(r);
    }

    if (recordingEveryplay_) {
        EveryplayRunData* runData = EveryplayRunData::currentRunData();
        // A cancelled recording also ends here, before its last time stamp is reached.
        if (stamp >= recordUntilTimeStamp_ || (runData && runData->recordingCancelled())) showEveryPlay();
    }
    openMenuAfterRunEnded();
}

void TapOnlyReplayController::openMenuAfterRunEnded() {
    // No menu is ever opened after a recorded run that made a video, in trailer mode, or on boss
    // levels.
    if (menuShown_ || recordingEveryplay_ || Defaults::trailerMode()) return;
    GameRunner* world = GameRunner::unsafeInstance();
    if (!world) return;
    const std::string level = world->currentLevelName();
    LevelOrder2* order = LevelOrder2::instance();
    if ((order && order->isBossFight(level)) || LevelOrder2::isFinalBoss(level)) return;
    Zent2* zent = world->theZent();
    if (!world->playingFinished() && !(zent && zent->isDying())) return;
    // The counter grows only on ticks after the run has finished or the Zent is dying, so the menu
    // opens kMenuDelaySteps such ticks after that point.
    if (++stepsSinceRunEnded_ >= kMenuDelaySteps) showMenu();
}

void TapOnlyReplayController::actualtick() {
    const int64_t stamp = now();
    while (nextGestureNdx_ < recordedGestures_.size()) {
        GestureCommand* c = recordedGestures_[nextGestureNdx_].get();
        if (dynamic_cast<HoldGestureCommand*>(c) || c->timeStamp() > stamp) break;
        ++nextGestureNdx_;
        c->executeWithParent(this);
        if (ControlVisualizer* v = ControlVisualizer::instance()) v->onTouchEnded();
    }
}

void TapOnlyReplayController::showMenu() {
    if (recordingEveryplay_ || menuShown_) return;
    menuShown_ = true;
    if (GameSimulationLayer* layer = GameSimulationLayer::instance()) layer->showMenu();
}

// everyPlayShown_ is set before playback, which makes every later tick return at once. A cancelled
// recording still stops and shows the menu, but the game is not paused.
void TapOnlyReplayController::showEveryPlay() {
    if (everyPlayShown_) return;
    if (VideoRecordingOverlay* overlay = VideoRecordingOverlay::instance()) overlay->hideOverlay();
    EveryplayRunData* runData = EveryplayRunData::currentRunData();
    const bool cancelled = runData && runData->recordingCancelled();
    if (runData && !cancelled) runData->setRunRecorded(true);
    if (GameSimulationLayer* layer = GameSimulationLayer::instance()) layer->showMenu();
    everyPlayShown_ = true;
    EveryplayIntegration::stopRecording();
    if (cancelled) return;
    // The video is offered with the game standing still; the service's view resumes it when closed.
    CCDirector::sharedDirector()->pause();
    AudioEngine::instance()->music().pause();
    AudioEngine::instance()->stopAllSounds();
    if (runData && runData->goldRunPost()) EveryplayIntegration::showShareDialog();
    else EveryplayIntegration::playLastRecording();
}

void TapOnlyReplayController::onInputBegan(TouchInput* t) {
    (void)t;
    if (!Defaults::trailerMode()) showMenu();
}

void TapOnlyReplayController::threeFingerCommandAt(TouchInput* at) {
    if (!at || controlsLocked() || tutorialMode()) return;
    if (!Defaults::trailerMode()) {
        showMenu();
        return;
    }
    TapOnlyControls::threeFingerCommandAt(at);
}

void TapOnlyReplayController::onTouchBegan(TouchData* d) {
    (void)d;
    // In trailer mode, three or more touches are all marked processed and taken as one
    // three-finger command.
    if (!Defaults::trailerMode() || currentTouchData().size() < 3) return;
    for (const auto& data : currentTouchData()) data->setHasBeenProcessed(true);
    onThreeFingers(calcTFL(currentTouchData()).get());
}

bool TapOnlyReplayController::preHandleTouchEnd(TouchData* d) {
    (void)d;
    // Returns true only in trailer mode; otherwise the touch end opens the menu and false is
    // returned.
    if (Defaults::trailerMode()) return true;
    showMenu();
    return false;
}
