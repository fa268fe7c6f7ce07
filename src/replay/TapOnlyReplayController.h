#pragma once
// Plays a recorded run again: the level restarts and the run's commands execute at the world steps
// at which they were made. Holds start in the tick right after the world step whose count reached
// their stamp and take one location per tick; taps and three-finger commands run in the draw of the
// same frame (actualtick, driven by TapOnlyReplayControllerUpdater). Both walk one shared index, so
// the list runs strictly in its stored order: a due command waits for every command before it.
//
// Touches never steer a replay: outside trailer mode a touch only opens the end menu.
#include <vector>

#include "replay/HoldGestureReplayer.h"
#include "input/TapOnlyControls.h"
#include "scene/ReplaySettings.h"

class TapOnlyReplayController : public TapOnlyControls {
public:
    static RefPtr<TapOnlyReplayController> initWithGestures(std::vector<RefPtr<GestureCommand>> gestures,
                                                            ReplaySettings* settings);

    // Per world step: open holds step, due holds start.
    void tick(float dt, bool paused) override;
    // Per drawn frame: due taps and three-finger commands run.
    void actualtick();
    void showMenu();
    void showEveryPlay();

    void onInputBegan(TouchInput* t) override;
    // Like a touch: the end menu outside trailer mode, the trailer's three-finger actions in it.
    void threeFingerCommandAt(TouchInput* at) override;
    void onTouchBegan(TouchData* d) override;
    void handleTouchMove(TouchData* d, CCPoint from, CCPoint to) override { (void)d, (void)from, (void)to; }
    bool preHandleTouchEnd(TouchData* d) override;
    void handleTouchEnd() override {}

    ReplaySettings* replaySettings() const { return settings_.get(); }
    const std::vector<RefPtr<HoldGestureReplayer>>& openGestures() const { return openGestures_; }
    size_t nextGestureNdx() const { return nextGestureNdx_; }
    bool menuShown() const { return menuShown_; }
    bool recordingEveryplay() const { return recordingEveryplay_; }
    int64_t recordUntilTimeStamp() const { return recordUntilTimeStamp_; }
    bool everyPlayShown() const { return everyPlayShown_; }
    // World steps from the end of the replayed run (the level finished, or the creature dying) to
    // the end menu, which opens by itself then: the finish is seen first, and the player is not
    // left on the last frame.
    static constexpr int kMenuDelaySteps = 90;
    // Every command has started and no hold is open.
    bool finished() const { return nextGestureNdx_ >= recordedGestures_.size() && openGestures_.empty(); }

private:
    void endHold(HoldGestureReplayer* r);
    // Counts the steps since the run ended and opens the end menu after kMenuDelaySteps; not in
    // trailer mode, while a video is made, or in a boss fight (whose menu is the way to the map).
    void openMenuAfterRunEnded();

    std::vector<RefPtr<HoldGestureReplayer>> openGestures_;
    size_t nextGestureNdx_ = 0;
    bool menuShown_ = false;
    bool recordingEveryplay_ = false;
    int64_t recordUntilTimeStamp_ = 0;
    bool everyPlayShown_ = false;
    RefPtr<ReplaySettings> settings_;
    int stepsSinceRunEnded_ = 0;
};
