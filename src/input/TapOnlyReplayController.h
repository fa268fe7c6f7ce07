#pragma once
// The controller that runs recorded commands again. The least the scene changes need until the
// replays are built: it keeps the gestures it was made with.
#include <vector>

#include "scene/ReplaySettings.h"
#include "input/TapOnlyControls.h"

class TapOnlyReplayController : public TapOnlyControls {
public:
    static RefPtr<TapOnlyReplayController> initWithGestures(std::vector<RefPtr<GestureCommand>> gestures,
                                                            ReplaySettings* settings) {
        RefPtr<TapOnlyReplayController> c = makeRef<TapOnlyReplayController>();
        c->init();
        c->gestures_ = std::move(gestures);
        c->settings_ = settings;
        return c;
    }
    std::vector<RefPtr<GestureCommand>> recordedGestures() override { return gestures_; }
    ReplaySettings* replaySettings() const { return settings_.get(); }

private:
    std::vector<RefPtr<GestureCommand>> gestures_;
    RefPtr<ReplaySettings> settings_;
};
