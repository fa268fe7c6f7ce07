#pragma once
// Where the brush tutorial's film pauses, and the rewinds. BTTiming keeps the pause frames (from the
// tutorial level's tip records and a fixed table per tutorial), pauses the replay at each of them,
// rewinds after the first uninterrupted run, and answers the prompt's report: a good press or tap
// resumes the film, a press released too early rewinds it to the pause reached last.
// TutorialRewinder runs one rewind at a speed that grows the longer it lasts.
#include <vector>

#include "framework/CCGeometry.h"
#include "platform/Ref.h"

class SpriteData;

// What the timing and the prompt widget ask of the brush tutorial (it implements all of it).
class BrushTutorialHooks {
public:
    virtual ~BrushTutorialHooks() = default;
    virtual void setPauseGraphics(bool on) = 0;
    virtual void setZentRecordingPaused(bool paused, bool useSlowDown) = 0;
    virtual void rewindToFrame(int frame) = 0;
    virtual void setTipPhase(int phase, bool resetBrush) = 0;
    virtual void onTap(CCPoint p) = 0;
    virtual float currentPhaseProgress() = 0;
    virtual void startVideo() = 0;
    virtual bool isPaused() const = 0;
    virtual bool tutorialSeen() const = 0;

    // The running tutorial (null outside it).
    static BrushTutorialHooks* current() { return slot(); }
    static void setCurrent(BrushTutorialHooks* h) { slot() = h; }

private:
    static BrushTutorialHooks*& slot() {
        static BrushTutorialHooks* h = nullptr;
        return h;
    }
};

class TutorialRewinder : public Ref {
public:
    static RefPtr<TutorialRewinder> initFromFrame(int from, int to);
    // One tick of the rewind: the new frame.
    int nextFrame();
    float currentSpeed() const;
    bool isFinished() const { return currentFrame_ == endFrame_; }
    int startFrame() const { return startFrame_; }
    int endFrame() const { return endFrame_; }
    int currentFrame() const { return currentFrame_; }

private:
    int startFrame_ = 0, endFrame_ = 0, currentFrame_ = 0, speedUpTicks_ = 0;
};

class BTTiming : public Ref {
public:
    // The pause groups 0 to 6 of each tutorial as film frames.
    static constexpr int kGroups = 7;
    static constexpr int kFirstTable[kGroups] = {0, 70, 130, 220, 410, 915, 950};
    static constexpr int kSecondTable[kGroups] = {0, 90, 150, 190, 220, 600, 700};

    // tipGroups: the "pauseGroup" of each tip record (groups outside 0..6 are left out, logged).
    static RefPtr<BTTiming> initWithTipGroups(const std::vector<int>& tipGroups, BrushTutorialHooks* parent, bool isFirst,
                                              int frameCount);
    static RefPtr<BTTiming> initWithTipImages(const std::vector<SpriteData*>& tips, BrushTutorialHooks* parent, bool isFirst,
                                              int frameCount);
    // The frame of a pause group; -1 outside the table.
    int frameForTipPhase(int group) const;

    void tick(float dt, bool paused, int frameNdx, bool rewinding);
    void onTapAt(CCPoint p, bool paused);
    void onPauseStarted();
    void onPauseFinished();
    void onRewindFinished();
    int nextPausePos() const;
    float currentPhaseProgress(int frame) const;

    const std::vector<int>& pausePositions() const { return pausePositions_; }
    void setPausePositions(std::vector<int> p) { pausePositions_ = std::move(p); }
    BrushTutorialHooks* btParent() const { return btParent_; }
    void setBtParent(BrushTutorialHooks* p) { btParent_ = p; }
    int previousPausePosNdx() const { return previousPausePosNdx_; }
    int lastFrame() const { return lastFrame_; }
    bool firstRunDone() const { return firstRunDone_; }
    bool finished() const { return finished_; }

private:
    std::vector<int> pausePositions_;
    BrushTutorialHooks* btParent_ = nullptr;
    int previousPausePosNdx_ = 0;
    int lastFrame_ = 0;
    bool firstRunDone_ = false;
    bool finished_ = false;
    bool firstTutorial_ = true;
};
