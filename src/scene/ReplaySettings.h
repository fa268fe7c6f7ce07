#pragma once
// The kind of a run, carried with every request to start a scene: plain play, a replay, a replay
// shown through the gameplay-video service, a recording. Every flag is NO unless a factory sets it.
#include "platform/Ref.h"

class ReplaySettings : public Ref {
public:
    static RefPtr<ReplaySettings> replaySettingsForGame() { return make(false, false, false); }
    static RefPtr<ReplaySettings> replaySettingsForReplay() { return make(false, false, true); }
    static RefPtr<ReplaySettings> replaySettingsForEveryplay() { return make(false, true, true); }
    // The caller sets isRecordingVideo.
    static RefPtr<ReplaySettings> replaySettingsForIntroVideo() { return make(false, false, false); }
    static RefPtr<ReplaySettings> replaySettingsForMap() { return make(false, false, false); }
    static RefPtr<ReplaySettings> replaySettingsForVideoRecording() { return make(true, false, true); }

    bool isRecordingVideo() const { return isRecordingVideo_; }
    void setIsRecordingVideo(bool v) { isRecordingVideo_ = v; }
    bool isRecordingAudio() const { return isRecordingAudio_; }
    void setIsRecordingAudio(bool v) { isRecordingAudio_ = v; }
    bool everyPlayEnabled() const { return everyPlayEnabled_; }
    void setEveryPlayEnabled(bool v) { everyPlayEnabled_ = v; }
    bool isRestart() const { return isRestart_; }
    void setIsRestart(bool v) { isRestart_ = v; }
    bool isReplay() const { return isReplay_; }
    void setIsReplay(bool v) { isReplay_ = v; }

private:
    static RefPtr<ReplaySettings> make(bool recordingVideo, bool everyPlay, bool replay) {
        RefPtr<ReplaySettings> s = makeRef<ReplaySettings>();
        s->isRecordingVideo_ = recordingVideo;
        s->everyPlayEnabled_ = everyPlay;
        s->isReplay_ = replay;
        return s;
    }
    bool isRecordingVideo_ = false;
    bool isRecordingAudio_ = false;
    bool everyPlayEnabled_ = false;
    bool isRestart_ = false;
    bool isReplay_ = false;
};
