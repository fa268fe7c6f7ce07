#pragma once
// The game's bridge to a gameplay-video recording service. No such service exists on this
// platform: set-up keeps the delegate, recording never starts and every notice is a no-op.
#include <string>

// What the video service tells the game.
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
    static void initEveryplay(EveryplayDelegate* delegate);
    static EveryplayDelegate* delegate();

    static void onRecordingStarted();
    static void onReadyForRecording(int value);
    static void onStop();
    static void faceCamStarted();
    static void uploadStarted();
    static void toBackground();
    static void fromBackground();

    // Never running: there is no recording.
    static bool isRunning();
    static void stopRecording();

    // Whether the current video shows a gold run.
    static void markCurrentVideoAsGold(bool gold);
    static bool currentVideoIsGold();
};
