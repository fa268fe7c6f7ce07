#pragma once
// A hold: one world position (whole numbers) per controller tick while the finger is down, between
// a start and an end time in simulation seconds. Each execution walks or pulls towards the latest
// position.
#include <chipmunk/chipmunk.h>

#include <vector>

#include "input/GestureCommand.h"

class HoldGestureCommand : public GestureCommand {
public:
    // An open hold with no locations yet.
    static RefPtr<HoldGestureCommand> initWithTimeStamp(int64_t timeStamp, float startTime) {
        return makeRef<HoldGestureCommand>(timeStamp, startTime, startTime, std::vector<cpVect>{});
    }
    // A complete hold; the locations are used as given.
    static RefPtr<HoldGestureCommand> initWithTimeStamp(int64_t timeStamp, float startTime, float endTime,
                                                        std::vector<cpVect> locations) {
        return makeRef<HoldGestureCommand>(timeStamp, startTime, endTime, std::move(locations));
    }
    HoldGestureCommand(int64_t timeStamp, float startTime, float endTime, std::vector<cpVect> locations);

    // Appends the point, cut to whole numbers.
    void notifyMovement(cpVect worldPoint);
    void recordStopTime(float t) { endTime_ = t; }
    // The hold is over: the rope-pull display and the aim feedback let go.
    void onEnd() { releaseFeedback(); }
    // What every end of a hold does to the pictures, a recorded hold's or a tutorial hint's.
    static void releaseFeedback();

    float startTime() const { return startTime_; }
    void setStartTime(float t) { startTime_ = t; }
    float endTime() const { return endTime_; }
    void setEndTime(float t) { endTime_ = t; }
    const std::vector<cpVect>& locations() const { return locations_; }
    void setLocations(std::vector<cpVect> l) { locations_ = std::move(l); }

    // Walks or pulls towards the last location (nothing without one); answers NO.
    bool executeWithParent(TapOnlyControls* parent) override;
    GestureCommand* swipeRecording() override { return this; }
    std::string description() const override;
    std::string archiveClassName() const override { return "HoldGestureCommand"; }
    void encodeWithCoder(KeyedEncoder& coder) const override;

private:
    std::vector<cpVect> locations_;
    float startTime_;
    float endTime_;
};
