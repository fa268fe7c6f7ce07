/*
 * Chooses which leg steps next. A StepSequence stores an order of leg indices; the sequencer walks
 * through it, mirroring each index when stepping counter-clockwise. Callers alternate
 * nextStepIndex with notifyStepTakenWithNdx, and each taken step is recorded for its direction.
 * When the direction reverses, the steps recorded for the other direction are retraced from the
 * newest back, moving the position back. Retracing to the start cancels the sequence, and the next
 * choice starts it afresh. The next sequence is chosen by nextSequenceWhenIsRunning, which returns
 * the walk sequence.
 */
#include "creature/StepSequencer.h"

#include <algorithm>

void StepSequence::setSequence(const int32_t* indices, int32_t length) {
    // A negative length gives an empty sequence; a non-null indices must hold at least length
    // entries.
    sequence_.assign(static_cast<size_t>(std::max(length, 0)), 0);
    if (indices) std::copy(indices, indices + sequence_.size(), sequence_.begin());
}

StepSequencer::StepSequencer() {
    static const int32_t kWalkOrder[] = {5, 2, 6, 3, 0, 4, 1};
    walk_ = makeRef<StepSequence>();
    walk_->setSequence(kWalkOrder, 7);
    walk_->setStepTime(0.2f);
    walk_->setStepLength(30);
    walk_->setNextSequenceLogic("nextSequenceWhenIsRunning:andHasTurned:");
}

int32_t StepSequencer::nextStepIndex(bool clockwise, float relSpeed) {
    wasCW_ = clockwise;
    const std::vector<int32_t>& opposite = clockwise ? ccwOffsettedSteps_ : cwOffsettedSteps_;
    // Steps taken in the other direction are undone first, newest first.
    if (!opposite.empty()) return opposite.back();
    return nextNdx(clockwise, relSpeed);
}

int32_t StepSequencer::nextStepIndex(bool clockwise, float relSpeed, int32_t nConnected) {
    const int32_t ndx = nextStepIndex(clockwise, relSpeed);
    // Any index outside the connected legs becomes −1.
    return ndx >= 0 && ndx < nConnected ? ndx : -1;
}

int32_t StepSequencer::nextNdx(bool clockwise, float relSpeed) {
    // The first call, or the first after resetSequence, starts the walk.
    if (!currentSequence_) {
        lastSequenceCancelled_ = false;
        cycleState_ = previousCycleState_ = 0;
        currentSequence_ = walk_;
        currentDirCW_ = lastSequenceDirection_ = lastFinishedSequenceDirection_ = clockwise;
    } else if (lastSequenceCancelled_) {
        lastSequenceCancelled_ = false;
        stepSequenceNdx_ = 0;
        if (previousCycleState_ != 0) {
            cycleState_ = previousCycleState_;
            currentSequence_ = nextSequenceWhenIsRunning(relSpeed > kRunningSpeed, lastFinishedSequenceDirection_ != clockwise);
        } else {
            cycleState_ = 0;
            currentSequence_ = walk_;
        }
        currentDirCW_ = clockwise;
    } else if (stepSequenceNdx_ >= currentSequence_->sequenceLength()) {
        lastFinishedSequenceDirection_ = currentDirCW_;
        stepSequenceNdx_ = 0;
        currentSequence_ = nextSequenceWhenIsRunning(relSpeed > kRunningSpeed, currentDirCW_ != clockwise);
        currentDirCW_ = clockwise;
    }
    const std::vector<int32_t>& seq = currentSequence_->sequence();
    if (seq.empty()) return 0;
    // The position never leaves the sequence, whatever the reports were.
    const int32_t at = std::clamp(stepSequenceNdx_, 0, static_cast<int32_t>(seq.size()) - 1);
    const int32_t entry = seq[static_cast<size_t>(at)];
    // Counter-clockwise mirrors the entry: with 7 legs, entry 5 becomes leg 1.
    return clockwise ? entry : nLegs_ - 1 - entry;
}

void StepSequencer::notifyStepTakenWithNdx(int32_t ndx, bool clockwise, float relSpeed) {
    (void)relSpeed;
    std::vector<int32_t>& opposite = clockwise ? ccwOffsettedSteps_ : cwOffsettedSteps_;
    if (!opposite.empty()) {
        opposite.pop_back();
        // Undoing a step moves the position back; reaching 0 cancels the sequence so the next
        // choice restarts it.
        --stepSequenceNdx_;
        if (stepSequenceNdx_ <= 0) {
            stepSequenceNdx_ = 0;
            lastSequenceCancelled_ = true;
        }
        return;
    }
    ++stepSequenceNdx_;
    std::vector<int32_t>& own = clockwise ? cwOffsettedSteps_ : ccwOffsettedSteps_;
    if (std::find(own.begin(), own.end(), ndx) == own.end()) own.push_back(ndx);
    const int32_t length = currentSequence_ ? currentSequence_->sequenceLength() : nLegs_;
    // Each leg is listed at most once, and the list is emptied once it holds a full sequence's
    // worth. For example, after 7 distinct clockwise steps of the walk, nothing is left to
    // retrace.
    if (static_cast<int32_t>(own.size()) >= length) own.clear();
}

bool StepSequencer::sequenceEnded() const {
    // The 7 matches the walk sequence's length.
    return (stepSequenceNdx_ == 0 || stepSequenceNdx_ == 7) && cwOffsettedSteps_.empty() && ccwOffsettedSteps_.empty();
}

void StepSequencer::resetSequence() {
    stepSequenceNdx_ = 0;
    cwOffsettedSteps_.clear();
    ccwOffsettedSteps_.clear();
    // A null sequence makes the next choice start a new walk.
    currentSequence_ = nullptr;
    forceWalk_ = false;
}

float StepSequencer::stepLength() const { return currentSequence_ ? currentSequence_->stepLength() : 0.0f; }
float StepSequencer::stepTime() const { return currentSequence_ ? currentSequence_->stepTime() : 0.0f; }

StepSequence* StepSequencer::nextSequenceWhenIsRunning(bool running, bool hasTurned) {
    (void)running, (void)hasTurned;
    return walk_.get();
}
