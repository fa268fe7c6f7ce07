/*
 * Implements the recording bridge on one file-level BridgeState that every class operation reads
 * or changes, plus the delegate and the service instance that last got a notice handler. Each call
 * out goes through service(), which registers onNotice again whenever the service instance changes
 * or has lost its handler. onNotice forwards notices to the delegate or, when there is none,
 * straight to this bridge and the level scene. The second half keeps the current EveryplayRunData
 * in a function-local static. Setting it marks the gold flag and sends its metadata, at most once
 * until runMetaDataSent clears: at a recording start, when the last recording is offered, or on
 * resetState.
 */
#include "replay/EveryplayIntegration.h"

#include "app/Defaults.h"
#include "core/SimulationTimer.h"
#include "framework/CCDirector.h"
#include "framework/audio/AudioEngine.h"
#include "framework/audio/MusicPlayer.h"
#include "replay/EveryplayRunData.h"
#include "platform/Log.h"
#include "scene/GameSimulationLayer.h"
#include "services/VideoService.h"

namespace {

// recordingState holds one RecordingState value. stopPending notes a stop asked for while a start
// or a stop was under way. resetState replaces the whole struct with these defaults.
struct BridgeState {
    int recordingState = EveryplayIntegration::kIdle;
    bool stopPending = false;
    bool videoUploaded = false;
    bool runMetaDataSent = false;
    bool videoIsGold = false;
};

// Read and written by every class operation below and by onNotice's fallbacks.
BridgeState g_state;
EveryplayDelegate* g_delegate = nullptr;
// The instance onNotice was last registered with; service() compares it to notice a new instance.
VideoService* g_listenedService = nullptr;

// The setting is asked on every call rather than cached here.
bool serviceOn() { return Defaults::useEveryPlay(); }

// The notices of the service go to the delegate; without one, where the delegate would send them.
void onNotice(VideoNotice notice, int value) {
    // The delegate is read once per notice, so one notice goes to a single receiver.
    EveryplayDelegate* d = g_delegate;
    switch (notice) {
        case VideoNotice::RecordingStarted:
            if (d) {
                d->everyplayRecordingStarted();
            } else {
                // Without a delegate the bridge state becomes kRecording, and a pending stop is
                // carried out, before the scene hears of the start.
                EveryplayIntegration::onRecordingStarted();
                GameSimulationLayer::onEveryplayStarted();
            }
            break;
        case VideoNotice::RecordingStopped:
            if (d) {
                d->everyplayRecordingStopped();
            } else {
                // Returns the state to idle and drops any pending stop.
                EveryplayIntegration::onStop();
                GameSimulationLayer::onEveryplayStopped();
            }
            break;
        case VideoNotice::ReadyForRecording:
            if (d) d->everyplayReadyForRecording(value);
            else EveryplayIntegration::onReadyForRecording(value);
            break;
        case VideoNotice::FaceCamStarted:
            if (d) d->everyplayFaceCamSessionStarted();
            else EveryplayIntegration::faceCamStarted();
            break;
        case VideoNotice::UploadStarted:
            // This notice carries no video id, so the delegate gets an empty one.
            if (d) d->everyplayUploadDidStart(std::string());
            else EveryplayIntegration::uploadStarted();
            break;
        case VideoNotice::ViewShown:
            // Without a delegate, nothing reacts to the view being shown.
            if (d) d->everyplayShown();
            break;
        case VideoNotice::ViewHidden:
            if (d) {
                d->everyplayHidden();
            } else {
                // Without a delegate, hiding the view undoes the pause that
                // ReplayMenu::showRecordedOr applies before opening it: music and director resume.
                AudioEngine::instance()->music().resume();
                CCDirector::sharedDirector()->resume();
            }
            break;
    }
}

// The service in use, listened to by this bridge.
VideoService* service() {
    VideoService* s = VideoService::instance();
    // Registers again when the instance differs from the one last listened to or has no handler.
    // This includes the first call, when g_listenedService is still null.
    if (s != g_listenedService || !s->hasNoticeHandler()) {
        s->setNoticeHandler(onNotice);
        g_listenedService = s;
    }
    return s;
}

// Every metadata write goes through service(), so it also keeps the notice handler in place.
void merge(const nlohmann::json& entries) { service()->mergeSessionDeveloperData(entries); }

// The player or the sharing dialog for the last recording, once its metadata has been sent again.
template <class Open>
void offerLastRecording(int goldTime, Open open) {
    // Nothing opens once the video has begun uploading, in trailer mode, or with the service off.
    if (g_state.videoUploaded || Defaults::trailerMode() || !serviceOn()) return;
    if (EveryplayRunData* data = EveryplayRunData::currentRunData()) {
        // Clearing the flag lets setRunMetaData send the run's metadata again even if it was sent
        // for this recording.
        g_state.runMetaDataSent = false;
        EveryplayIntegration::setRunMetaData(data);
    }
    // runMetaData writes gold_time 0, so this later merge sets the real value: 1 for the sharing
    // dialog, 0 for the player.
    merge({{"gold_time", goldTime}});
    open(service());
}

}  // namespace

void EveryplayIntegration::stopHUDRecording() {
    // It leaves the recording state as it is and only asks the service for a snapshot of the
    // renderbuffer.
    if (serviceOn()) service()->snapshotRenderbuffer();
}

void EveryplayIntegration::startRecording() {
    // Only an idle bridge starts. A call while starting, recording or stopping does nothing.
    if (!serviceOn() || g_state.recordingState != kIdle) return;
    // The state moves first: the service may report the start before its call returns.
    g_state.recordingState = kStartRequested;
    // A fresh start clears any cancel mark that toBackground left on the current run.
    if (EveryplayRunData* data = EveryplayRunData::currentRunData()) data->setRecordingCancelled(false);
    service()->startRecording();
    merge({{"pre_launch", 0}});
}

// True from the start request until the service reports the stop, kStopping included.
bool EveryplayIntegration::isRunning() { return serviceOn() && g_state.recordingState != kIdle; }

void EveryplayIntegration::stopRecording() {
    if (!serviceOn()) return;
    switch (g_state.recordingState) {
        // Example: startRecording, then stopRecording before the notice, leaves kStartRequested
        // with stopPending set. The start notice then sets kRecording and calls this again, which
        // moves to kStopping and stops the service. A stop noted during kStopping is cleared by
        // onStop.
        case kStartRequested:
        case kStopping:
            g_state.stopPending = true;
            break;
        case kRecording:
            g_state.stopPending = false;
            g_state.recordingState = kStopping;
            service()->stopRecording();
            break;
        // Idle: there is nothing to stop.
        default:
            break;
    }
}

// Only the upload flag clears; the recording state is kept.
void EveryplayIntegration::setReadyForNewRecording() { g_state.videoUploaded = false; }

void EveryplayIntegration::playLastRecording() {
    offerLastRecording(0, [](VideoService* s) { s->playLastRecording(); });
}

void EveryplayIntegration::showShareDialog() {
    offerLastRecording(1, [](VideoService* s) { s->showSharingModal(); });
}

void EveryplayIntegration::initEveryplay(EveryplayDelegate* delegate) {
    // The delegate is stored even with the service off or a null delegate, so notices are routed
    // by it. The service is configured only when it is on and a delegate is given.
    g_delegate = delegate;
    if (!serviceOn() || !delegate) return;
    VideoCaptureSettings capture;
    capture.maxRecordingMinutes = 1;
    capture.motionFactor = 4;
    capture.targetFps = 60;
    service()->configure(VideoServiceSettings::fromEnvironment(), capture);
}

EveryplayDelegate* EveryplayIntegration::delegate() { return g_delegate; }

void EveryplayIntegration::onRecordingStarted() {
    if (!serviceOn()) return;
    // A new recording resets the per-video flags: not uploaded, metadata not sent, not gold.
    g_state.recordingState = kRecording;
    g_state.videoUploaded = false;
    g_state.runMetaDataSent = false;
    g_state.videoIsGold = false;
    // A stop noted while the start was pending runs last, once the state is kRecording.
    if (g_state.stopPending) stopRecording();
}

void EveryplayIntegration::onStop() {
    if (!serviceOn()) return;
    g_state.stopPending = false;
    g_state.recordingState = kIdle;
}

void EveryplayIntegration::toBackground() {
    // Only a recording under way marks the run as cancelled. stopRecording then either stops it or
    // notes the stop while a start or stop is pending.
    if (g_state.recordingState == kRecording)
        if (EveryplayRunData* data = EveryplayRunData::currentRunData()) data->setRecordingCancelled(true);
    stopRecording();
}

void EveryplayIntegration::fromBackground() {}

void EveryplayIntegration::onReadyForRecording(int) {}

void EveryplayIntegration::faceCamStarted() {
    // The face-cam mark on the run data is set even with the service off; only the merge needs the
    // service on.
    if (EveryplayRunData* data = EveryplayRunData::currentRunData()) data->setFaceCam(true);
    if (serviceOn()) merge({{"face_cam", 1}});
}

nlohmann::json EveryplayIntegration::runMetaData(const EveryplayRunData& data) {
    // Booleans become 0 or 1, so every value is an integer. gold_time starts at 0 and
    // offerLastRecording's merge replaces it.
    nlohmann::json m = {{"level_name", data.levelName()},
                        {"face_cam", data.faceCam() ? 1 : 0},
                        {"gold_time", 0},
                        {"level_passed", data.levelPassed() ? 1 : 0},
                        {"secret_found", data.secret() ? 1 : 0},
                        {"pre_launch", 0}};
    // Only a run that got somewhere has a time worth ranking.
    if (data.levelPassed() || data.secret()) m["level_time"] = data.timeScore().toMilliseconds();
    return m;
}

void EveryplayIntegration::setRunMetaData(EveryplayRunData* data) {
    // Sent at most once until runMetaDataSent clears. The flag is set even with the service off,
    // so switching the service on later does not send an earlier run.
    if (!data || g_state.runMetaDataSent) return;
    g_state.runMetaDataSent = true;
    if (serviceOn()) merge(runMetaData(*data));
}

// Set by the upload notice. It disables ReplayMenu's gold and upload buttons and makes
// offerLastRecording do nothing.
void EveryplayIntegration::uploadStarted() { g_state.videoUploaded = true; }

void EveryplayIntegration::markCurrentVideoAsGold(bool gold) { g_state.videoIsGold = gold; }
bool EveryplayIntegration::currentVideoIsGold() { return g_state.videoIsGold; }
bool EveryplayIntegration::currentVideoUploaded() { return g_state.videoUploaded; }

void EveryplayIntegration::playVideo(const nlohmann::json& video) {
    if (serviceOn()) service()->playVideo(video);
}

void EveryplayIntegration::showEveryPlay() {
    if (serviceOn()) service()->showServiceView();
}

int EveryplayIntegration::recordingState() { return g_state.recordingState; }
bool EveryplayIntegration::stopPending() { return g_state.stopPending; }
bool EveryplayIntegration::runMetaDataSent() { return g_state.runMetaDataSent; }
// Only the bridge flags reset; the delegate and the listened service stay.
void EveryplayIntegration::resetState() { g_state = BridgeState{}; }

// ---- run data ---------------------------------------------------------------------------------------

namespace {
// Created on first use. It holds the reference that keeps the current run data alive.
RefPtr<EveryplayRunData>& currentData() {
    static RefPtr<EveryplayRunData> data;
    return data;
}
}  // namespace

RefPtr<EveryplayRunData> EveryplayRunData::runDataWith(ZentTimeScore time, const std::string& levelName, bool passed,
                                                       bool gold, bool secret) {
    RefPtr<EveryplayRunData> d = makeRef<EveryplayRunData>();
    d->timeScore_ = time;
    d->levelName_ = levelName;
    d->levelPassed_ = passed;
    d->isGold_ = gold;
    d->secret_ = secret;
    // The stamp is the timer's last game tick when the data is made. Without a timer it stays 0.
    if (SimulationTimer* timer = SimulationTimer::instance()) d->lastTimeStamp_ = timer->lastGameTimeStamp();
    return d;
}

EveryplayRunData* EveryplayRunData::currentRunData() { return currentData().get(); }

void EveryplayRunData::setCurrentRunData(EveryplayRunData* d) {
    // Replacing the static drops the reference to the previous run data.
    currentData() = RefPtr<EveryplayRunData>(d);
    // A null clears the current data and leaves the gold flag and metadata as they were.
    if (!d) return;
    EveryplayIntegration::markCurrentVideoAsGold(d->isGold());
    // If metadata was already sent for this recording, nothing is sent for `d` here.
    EveryplayIntegration::setRunMetaData(d);
}

void EveryplayRunData::clearRunData() {
    // The upload flag clears first, so the menu's gold and upload buttons enable again at its next
    // tick.
    EveryplayIntegration::setReadyForNewRecording();
    currentData() = nullptr;
}
