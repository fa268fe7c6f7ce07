#pragma once
// One copy of one recorded ghost run: the frames (shared by every copy of the run), where in them
// this copy is, and the queue state machine that runs, rests and re-queues it.
//
// States: 0 running (one frame per world tick), 1 waiting (counts its wait down, then asks to be
// queued again), 2 queued (in the archive's buffer until its layer has a free place and starts it),
// 3 simulated (a simulation frame stands in for the recorded ones).
#include <chipmunk/chipmunk.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/EventListener.h"
#include "replay/RunFrame.h"
#include "platform/PropertyList.h"
#include "platform/Ref.h"

class SimulationFrame;
class ZentRunArchive;

class SavedRun : public Ref, public EventListener {
public:
    using FrameList = std::vector<RefPtr<RunFrame>>;

    static constexpr int kRunning = 0;
    static constexpr int kWaiting = 1;
    static constexpr int kQueued = 2;
    static constexpr int kSimulated = 3;

    // Most copies one run of a file makes; a larger "nZents" is held at this (logged).
    static constexpr int kMaxCopies = 1000;
    // Longest extra wait after a pass, in ticks (about 85 s); a larger "maxWaitFrames" is held. The
    // wait is drawn with a helper whose cost grows with it, once per pass of every copy.
    static constexpr int kMaxWaitFrames = 6000;

    // A new empty run for recording; `updateFreeNames` gives it the archive's next free name.
    static RefPtr<SavedRun> initWithParent(ZentRunArchive* parent, bool updateFreeNames);
    // One copy of the run a file's dictionary describes. The frames come from the archive's frame
    // table when another copy of the same run already read them. Values the reader cannot use are
    // logged and read as their defaults; frame pieces it cannot read are skipped (logged once per run).
    static RefPtr<SavedRun> initWithData(const PlistValue& data, ZentRunArchive* parent);

    // One world tick of the state machine; YES when the run has just been queued (1 -> 2).
    bool tick();
    // A queued run starts running; other states are left as they are.
    void start();
    // YES while waiting: its layer drops it.
    bool isFinished() const { return queueStatus_ == kWaiting; }
    // The frame shown now: the hidden frame when the index is past the frames.
    RunFrame* currentFrame() const;
    void onLevelReStarted();
    void registerForEvents();
    void notifyEvent(const std::string& eventName, Ref* triggerer, const EventPayload& event) override;

    // ---- recorder ----
    // Appends the creature's current frame (nothing without a creature).
    void saveFrame();
    void saveFinalFrameAt(cpVect pos, cpVect vel, cpVect deathPos, int deathCause);
    // The run as a file dictionary.
    PlistValue writeData() const;

    // ---- fields ----
    const FrameList& frames() const;
    int currentNdx() const { return currentNdx_; }
    void setCurrentNdx(int n) { currentNdx_ = n; }
    int runLength() const { return runLength_; }
    int64_t createdAt() const { return createdAt_; }
    cpVect oldLTDir() const { return oldLTDir_; }
    void setOldLTDir(cpVect d) { oldLTDir_ = d; }
    cpVect oldRTDir() const { return oldRTDir_; }
    void setOldRTDir(cpVect d) { oldRTDir_ = d; }
    float lAngleSpeed() const { return lAngleSpeed_; }
    void setLAngleSpeed(float s) { lAngleSpeed_ = s; }
    float rAngleSpeed() const { return rAngleSpeed_; }
    void setRAngleSpeed(float s) { rAngleSpeed_ = s; }
    const std::string& runName() const { return runName_; }
    std::array<int, 7>& frameCounters() { return frameCounters_; }
    int targetLayer() const { return targetLayer_; }
    int nMaxWaitFrames() const { return nMaxWaitFrames_; }
    int nWaitFrames() const { return nWaitFrames_; }
    void setNWaitFrames(int n) { nWaitFrames_ = n; }
    int nZents() const { return nZents_; }
    float scale() const { return scale_; }
    float scaleVar() const { return scaleVar_; }
    float effectiveScale() const { return effectiveScale_; }
    bool evenDistribution() const { return evenDistribution_; }
    int queueStatus() const { return queueStatus_; }
    void setQueueStatus(int s) { queueStatus_ = s; }
    const std::optional<std::string>& startOnEvent() const { return startOnEvent_; }
    void setStartOnEvent(std::optional<std::string> e) { startOnEvent_ = std::move(e); }
    const std::optional<std::string>& finishOnEvent() const { return finishOnEvent_; }
    void setFinishOnEvent(std::optional<std::string> e) { finishOnEvent_ = std::move(e); }
    bool startEventReceived() const { return startEventReceived_; }
    bool finishEventReceived() const { return finishEventReceived_; }
    float meanDistanceBetweenRunners() const { return meanDistanceBetweenRunners_; }
    float distanceVarianceBetweenRunners() const { return distanceVarianceBetweenRunners_; }
    bool startFromBeginning() const { return startFromBeginning_; }
    int startOffset() const { return startOffset_; }
    ZentRunArchive* archive() const;
    // The frame that stands in for the recorded ones while simulated (state 3); none otherwise.
    SimulationFrame* simulationFrame() const;
    void setSimulationFrame(RefPtr<SimulationFrame> frame);

    // A distance between copies drawn from the run's mean and spread, in ticks (60 per second),
    // held inside the int range.
    int drawDistanceInTicks() const;

    ~SavedRun() override;

private:
    SavedRun() = default;

    std::shared_ptr<FrameList> frames_;
    int currentNdx_ = 0;
    int runLength_ = 0;
    int64_t createdAt_ = 0;
    cpVect oldLTDir_ = cpv(1, 0);
    cpVect oldRTDir_ = cpv(1, 0);
    float lAngleSpeed_ = 0;
    float rAngleSpeed_ = 0;
    std::string runName_;
    std::array<int, 7> frameCounters_{};
    int targetLayer_ = 1;
    int nMaxWaitFrames_ = 0;
    int nWaitFrames_ = 0;
    int nZents_ = 2;
    float scale_ = 1.0f;
    float scaleVar_ = 0.14f;
    float effectiveScale_ = 1.0f;
    bool evenDistribution_ = false;
    int queueStatus_ = kQueued;
    std::optional<std::string> startOnEvent_;
    std::optional<std::string> finishOnEvent_;
    bool startEventReceived_ = true;
    bool finishEventReceived_ = false;
    float meanDistanceBetweenRunners_ = 3.0f;
    float distanceVarianceBetweenRunners_ = 1.0f;
    bool startFromBeginning_ = false;
    WeakRef<ZentRunArchive> archive_;
    int startOffset_ = 0;
    RefPtr<SimulationFrame> simulationFrame_;
};
