#pragma once
// The game's bridge to the gameplay-video service (services/VideoService.h): the recording state
// machine, the upload and gold flags of the current video and the metadata sent with it. A video is
// made by replaying a finished run while the service records; the replay ends the recording at the
// step where the run ended. Class operations only; one set of state for the program.
//
// Recording states: 0 idle, 1 start requested, 2 recording, 3 stopping. A stop asked for while the
// start or a stop is still under way is noted (stopPending) and carried out when the service reports
// the start. Every operation that acts on the service does nothing while it is switched off
// (Defaults::useEveryPlay).
#include <nlohmann/json.hpp>

#include <string>

class EveryplayRunData;

// What the video service tells the game (the application's navigation controller listens).
class EveryplayDelegate {
public:
    virtual ~EveryplayDelegate() = default;
    virtual void everyplayShown() = 0;
    virtual void everyplayHidden() = 0;
    virtual void everyplayRecordingStarted() = 0;
    virtual void everyplayReadyForRecording(int value) = 0;
    virtual void everyplayRecordingStopped() = 0;
    virtual void everyplayFaceCamSessionStarted() = 0;
    virtual void everyplayUploadDidStart(const std::string& videoId) = 0;
};

class EveryplayIntegration {
public:
    enum RecordingState { kIdle = 0, kStartRequested = 1, kRecording = 2, kStopping = 3 };

    // Called every drawn frame during a replay; nothing to do.
    static void tick() {}
    // The processing overlay's frame is drawn: the capture takes its picture now.
    static void stopHUDRecording();

    static void startRecording();
    static bool isRunning();
    static void stopRecording();

    // A new video may be uploaded.
    static void setReadyForNewRecording();
    // Offers the last recording in the service's player / sharing dialog, with the run's metadata.
    static void playLastRecording();
    static void showShareDialog();

    // Configures the service (credentials from the settings, capture limits) and keeps the delegate
    // its notices go to. Without a delegate the notices reach this bridge and the level scene directly.
    static void initEveryplay(EveryplayDelegate* delegate);
    static EveryplayDelegate* delegate();

    // Notices of the service.
    static void onRecordingStarted();
    static void onStop();
    static void toBackground();
    static void fromBackground();
    static void onReadyForRecording(int value);
    static void faceCamStarted();
    static void setRunMetaData(EveryplayRunData* data);
    static void uploadStarted();

    // Whether the current video shows a gold run / has begun uploading.
    static void markCurrentVideoAsGold(bool gold);
    static bool currentVideoIsGold();
    static bool currentVideoUploaded();

    // Plays a service video described by one record of the top-videos answer.
    static void playVideo(const nlohmann::json& video);
    // Opens the service's own view.
    static void showEveryPlay();

    // The metadata of one run as merged into the video (all numbers integers).
    static nlohmann::json runMetaData(const EveryplayRunData& data);

    static int recordingState();
    static bool stopPending();
    static bool runMetaDataSent();
    // Back to the state at program start (idle, every flag clear); the delegate stays.
    static void resetState();
};
