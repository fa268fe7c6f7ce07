/*
 * Decides where the brush tutorial's film pauses and when it rewinds. BTTiming turns each tip
 * record's pause group into a film frame. Its tick lets the film play once without stopping, then
 * rewinds it to frame 0. After that it pauses at each stored frame in turn. Taps resume the film
 * or rewind it through the BrushTutorialHooks parent, and the parent calls onRewindFinished when a
 * rewind ends. TutorialRewinder steps one rewind toward its end frame, moving more frames per tick
 * as it runs.
 */
#include "tutorial/BTTiming.h"

#include <algorithm>
#include <cstdlib>

#include "level/SpriteData.h"
#include "platform/Log.h"

// ---- TutorialRewinder -----------------------------------------------------------------------------------

RefPtr<TutorialRewinder> TutorialRewinder::initFromFrame(int from, int to) {
    auto r = makeRef<TutorialRewinder>();
    // Start and end are fixed here and set the rewind's direction; when from equals to, the rewind
    // is finished at once.
    r->currentFrame_ = r->startFrame_ = from;
    r->endFrame_ = to;
    return r;
}

float TutorialRewinder::currentSpeed() const {
    if (isFinished()) return 0;
    // t is the rewind's age in seconds at 60 ticks a second: 0 ticks gives speed 1, 30 ticks gives
    // 2.5 and 120 ticks gives 7. From 3600 ticks on the speed is 4, and a finished rewind reports
    // 0.
    const float t = float(speedUpTicks_) / 60.0f;
    return t < 60 ? 1 + 3 * t : 4;
}

int TutorialRewinder::nextFrame() {
    // The speed is truncated, so 2.5 moves two frames. A step that would reach or pass the end
    // snaps onto it: from 3 toward 0 at speed 4 lands on 0, which makes isFinished true.
    const int s = int(currentSpeed());
    const int d = std::abs(endFrame_ - currentFrame_);
    if (s < d) currentFrame_ += startFrame_ < endFrame_ ? s : -s;
    else currentFrame_ = endFrame_;
    ++speedUpTicks_;
    return currentFrame_;
}

// ---- BTTiming -----------------------------------------------------------------------------------------------

RefPtr<BTTiming> BTTiming::initWithTipGroups(const std::vector<int>& tipGroups, BrushTutorialHooks* parent, bool isFirst,
                                             int frameCount) {
    auto t = makeRef<BTTiming>();
    t->btParent_ = parent;
    t->firstTutorial_ = isFirst;
    for (int g : tipGroups) {
        // firstTutorial_ is set first because it picks the table. For example, in the first
        // tutorial the groups {2, 0, 2, 9} keep frames 130 and 0. The second 130 is dropped as a
        // duplicate, and 9 is logged and left out, so the sorted result is {0, 130}.
        const int f = t->frameForTipPhase(g);
        if (f < 0) {
            zlog::warn("tutorial tip with pause group {} (not 0 to 6) left out", g);
            continue;
        }
        if (std::find(t->pausePositions_.begin(), t->pausePositions_.end(), f) == t->pausePositions_.end())
            t->pausePositions_.push_back(f);
    }
    std::sort(t->pausePositions_.begin(), t->pausePositions_.end());
    t->lastFrame_ = std::max(0, frameCount - 1);
    return t;
}

RefPtr<BTTiming> BTTiming::initWithTipImages(const std::vector<SpriteData*>& tips, BrushTutorialHooks* parent, bool isFirst,
                                             int frameCount) {
    std::vector<int> groups;
    for (const SpriteData* s : tips)
        if (s) groups.push_back(s->custom("pauseGroup") ? s->custom("pauseGroup")->asInt(-1) : -1);
    return initWithTipGroups(groups, parent, isFirst, frameCount);
}

int BTTiming::frameForTipPhase(int group) const {
    if (group < 0 || group >= kGroups) return -1;
    return firstTutorial_ ? kFirstTable[group] : kSecondTable[group];
}

void BTTiming::tick(float, bool paused, int frameNdx, bool rewinding) {
    if (rewinding || finished_ || paused || !btParent_) return;
    if (!firstRunDone_) {
        // The first pass plays straight to the last frame with no pauses, then pauses and rewinds
        // to frame 0; onRewindFinished then marks the first run done.
        if (frameNdx == lastFrame_) {
            btParent_->setPauseGraphics(true);
            btParent_->setZentRecordingPaused(true, true);
            onPauseFinished();
        }
        return;
    }
    if (frameNdx == nextPausePos()) onPauseStarted();
    else if (frameNdx == lastFrame_) finished_ = true;
}

void BTTiming::onPauseStarted() {
    ++previousPausePosNdx_;
    btParent_->setPauseGraphics(true);
    btParent_->setZentRecordingPaused(true, true);
    btParent_->setTipPhase(previousPausePosNdx_, true);
}

void BTTiming::onPauseFinished() {
    if (!firstRunDone_ && btParent_) btParent_->rewindToFrame(0);
}

void BTTiming::onRewindFinished() {
    if (!btParent_) return;
    if (!firstRunDone_) {
        firstRunDone_ = true;
        btParent_->setTipPhase(0, true);
    } else {
        btParent_->setTipPhase(previousPausePosNdx_, false);
    }
}

void BTTiming::onTapAt(CCPoint, bool paused) {
    if (!btParent_) return;
    // While paused, a tap resumes the film. While playing, a tap rewinds to the pause reached last
    // (frame 0 if the index is past the list) and pauses there without the slow-down.
    if (paused) {
        btParent_->setPauseGraphics(false);
        btParent_->setZentRecordingPaused(false, true);
    } else {
        const int frame = previousPausePosNdx_ < int(pausePositions_.size()) ? pausePositions_[size_t(previousPausePosNdx_)] : 0;
        btParent_->rewindToFrame(frame);
        btParent_->setPauseGraphics(true);
        btParent_->setZentRecordingPaused(true, false);
    }
}

int BTTiming::nextPausePos() const {
    // Returns -1 after the last pause; an empty list also gives -1, since size - 1 is -1.
    if (previousPausePosNdx_ >= int(pausePositions_.size()) - 1) return -1;
    return pausePositions_[size_t(previousPausePosNdx_) + 1];
}

float BTTiming::currentPhaseProgress(int frame) const {
    const int p = previousPausePosNdx_ < int(pausePositions_.size()) ? pausePositions_[size_t(previousPausePosNdx_)] : 0;
    const int next = nextPausePos();
    // Progress runs from the current pause frame to the next pause, or to the last frame after the
    // last pause; p 130, q 220 at frame 175 gives 0.5.
    const int q = next < 0 ? lastFrame_ : next;
    // A last pause on the film's last frame has no phase after it: it counts as complete.
    if (q == p) return 1;
    return float(frame - p) / float(q - p);
}
