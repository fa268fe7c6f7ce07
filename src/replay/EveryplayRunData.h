#pragma once
// The metadata of the run whose video is being made: level, time, goals reached, and what happened
// to its recording. The class side holds the current run's data: the level-end menu makes it, the
// replay reads where to stop recording from it, and a level started for play clears it.
#include <string>

#include "platform/Ref.h"
#include "progress/ZentTimeScore.h"

class EveryplayRunData : public Ref {
public:
    // New run data; lastTimeStamp is the world tick at which the current run ended.
    static RefPtr<EveryplayRunData> runDataWith(ZentTimeScore time, const std::string& levelName, bool passed, bool gold,
                                                bool secret);
    static EveryplayRunData* currentRunData();
    // Makes `d` the current run data (kept), marks the video gold or not and sends its metadata.
    static void setCurrentRunData(EveryplayRunData* d);
    // A new upload becomes possible; the current run data goes.
    static void clearRunData();

    const std::string& levelName() const { return levelName_; }
    void setLevelName(const std::string& v) { levelName_ = v; }
    ZentTimeScore timeScore() const { return timeScore_; }
    void setTimeScore(ZentTimeScore v) { timeScore_ = v; }
    bool levelPassed() const { return levelPassed_; }
    void setLevelPassed(bool v) { levelPassed_ = v; }
    bool secret() const { return secret_; }
    void setSecret(bool v) { secret_ = v; }
    bool isGold() const { return isGold_; }
    void setIsGold(bool v) { isGold_ = v; }
    bool goldRunPost() const { return goldRunPost_; }
    void setGoldRunPost(bool v) { goldRunPost_ = v; }
    bool runRecorded() const { return runRecorded_; }
    void setRunRecorded(bool v) { runRecorded_ = v; }
    int lastTimeStamp() const { return lastTimeStamp_; }
    void setLastTimeStamp(int v) { lastTimeStamp_ = v; }
    bool faceCam() const { return faceCam_; }
    void setFaceCam(bool v) { faceCam_ = v; }
    bool recordingCancelled() const { return recordingCancelled_; }
    void setRecordingCancelled(bool v) { recordingCancelled_ = v; }

private:
    std::string levelName_;
    ZentTimeScore timeScore_;
    bool levelPassed_ = false;
    bool secret_ = false;
    bool isGold_ = false;
    bool goldRunPost_ = false;
    bool runRecorded_ = false;
    int lastTimeStamp_ = 0;
    bool faceCam_ = false;
    bool recordingCancelled_ = false;
};
