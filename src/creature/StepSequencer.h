#pragma once
// The order in which the walking legs step. Seven legs step in a fixed, spread-out order (5, 2, 6, 3,
// 0, 4, 1), mirrored when walking counter-clockwise; a change of direction in the middle of a cycle first
// takes back the steps already made, in reverse order, before a new cycle starts. A leg index is an
// index into the creature's connected legs: callers check it against the legs actually connected.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Ref.h"

class StepSequence : public Ref {
public:
    const std::vector<int32_t>& sequence() const { return sequence_; }
    int32_t sequenceLength() const { return static_cast<int32_t>(sequence_.size()); }
    // Copies the indices in.
    void setSequence(const int32_t* indices, int32_t length);
    float stepTime() const { return stepTime_; }
    void setStepTime(float t) { stepTime_ = t; }
    float stepLength() const { return stepLength_; }
    void setStepLength(float l) { stepLength_ = l; }
    const std::string& nextSequenceLogic() const { return nextSequenceLogic_; }
    void setNextSequenceLogic(std::string s) { nextSequenceLogic_ = std::move(s); }

private:
    std::vector<int32_t> sequence_;
    float stepTime_ = 0;
    float stepLength_ = 0;
    std::string nextSequenceLogic_;
};

class StepSequencer : public Ref {
public:
    static constexpr int32_t kLegs = 7;
    static constexpr float kRunningSpeed = 217;

    StepSequencer();
    static RefPtr<StepSequencer> init() { return makeRef<StepSequencer>(); }

    // The leg that steps next: the last leg that stepped the other way when there is one (it steps
    // back), else the next leg of the cycle.
    int32_t nextStepIndex(bool clockwise, float relSpeed);
    // The same, or -1 when that leg is not among the nConnected legs actually connected.
    int32_t nextStepIndex(bool clockwise, float relSpeed, int32_t nConnected);
    int32_t nextNdx(bool clockwise, float relSpeed);
    void notifyStepTakenWithNdx(int32_t ndx, bool clockwise, float relSpeed);
    bool sequenceEnded() const;
    void resetSequence();
    float stepLength() const;
    float stepTime() const;
    StepSequence* nextSequenceWhenIsRunning(bool running, bool hasTurned);
    void notifyDirectionChange(bool clockwise) { (void)clockwise; }
    void setCycleState(int32_t state) {
        previousCycleState_ = cycleState_;
        cycleState_ = state;
    }

    // ---- fields ----
    StepSequence* walk() const { return walk_.get(); }
    StepSequence* run() const { return run_.get(); }
    StepSequence* walkToRun() const { return walkToRun_.get(); }
    StepSequence* runToWalk() const { return runToWalk_.get(); }
    const std::vector<int32_t>& cwOffsettedSteps() const { return cwOffsettedSteps_; }
    const std::vector<int32_t>& ccwOffsettedSteps() const { return ccwOffsettedSteps_; }
    StepSequence* currentSequence() const { return currentSequence_.get(); }
    int32_t stepSequenceNdx() const { return stepSequenceNdx_; }
    int32_t nLegs() const { return nLegs_; }
    bool currentDirCW() const { return currentDirCW_; }
    bool lastFinishedSequenceDirection() const { return lastFinishedSequenceDirection_; }
    bool lastSequenceDirection() const { return lastSequenceDirection_; }
    bool wasCW() const { return wasCW_; }
    bool lastSequenceCancelled() const { return lastSequenceCancelled_; }
    int32_t cycleState() const { return cycleState_; }
    int32_t previousCycleState() const { return previousCycleState_; }
    bool forceWalk() const { return forceWalk_; }
    void setForceWalk(bool f) { forceWalk_ = f; }
    bool previousCycleWasTurn() const { return previousCycleWasTurn_; }
    void setPreviousCycleWasTurn(bool t) { previousCycleWasTurn_ = t; }
    float running() const { return running_; }
    void setRunning(float r) { running_ = r; }

private:
    RefPtr<StepSequence> walk_, run_, walkToRun_, runToWalk_;
    std::vector<int32_t> cwOffsettedSteps_;
    std::vector<int32_t> ccwOffsettedSteps_;
    RefPtr<StepSequence> currentSequence_;
    int32_t stepSequenceNdx_ = 0;
    int32_t nLegs_ = kLegs;
    bool currentDirCW_ = false;
    bool lastFinishedSequenceDirection_ = false;
    bool lastSequenceDirection_ = false;
    bool wasCW_ = false;
    bool lastSequenceCancelled_ = false;
    int32_t cycleState_ = 0;
    int32_t previousCycleState_ = 0;
    bool forceWalk_ = false;
    bool previousCycleWasTurn_ = false;
    float running_ = 0;
};
