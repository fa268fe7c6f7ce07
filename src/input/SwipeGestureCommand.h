#pragma once
// Swipe and plain-tap commands and what plays a swipe back. The in-level controls use only taps,
// holds and three-finger commands; these are kept for controllers that steer by swipes. No
// controller of the game answers commandZentOnSwipeFrom, so a swipe command does nothing when run.
#include <chipmunk/chipmunk.h>

#include <vector>

#include "input/GestureCommand.h"
#include "input/TouchData.h"

// Something that names one swipe and answers its newest samples.
class SwipeData {
public:
    virtual ~SwipeData() = default;
    virtual int64_t identifier() const = 0;
    // The newest n samples, newest first.
    virtual std::vector<RefPtr<TouchRecording>> lastNLocations(int n, bool smooth) const = 0;
};

class RecordedSwipeReplayer;

class SwipeGestureCommand : public GestureCommand {
public:
    explicit SwipeGestureCommand(int64_t timeStamp) : GestureCommand(timeStamp) {}
    static RefPtr<SwipeGestureCommand> initWithTimeStamp(int64_t timeStamp, CCPoint startPos, CCPoint endPos);
    // Start and end points from the first and last sample.
    static RefPtr<SwipeGestureCommand> initWithTimeStamp(int64_t timeStamp, float startTime, float endTime,
                                                         const std::vector<RefPtr<TouchRecording>>& locations);
    // Samples and simulation times of a finished finger.
    void recordDetailedTouchData(const TouchData* d);

    bool executeWithParent(TapOnlyControls* parent) override;
    std::string description() const override;
    std::string archiveClassName() const override { return "SwipeGestureCommand"; }
    void encodeWithCoder(KeyedEncoder& coder) const override;
    // A new replayer of the samples.
    RefPtr<RecordedSwipeReplayer> replayer();

    const std::vector<RefPtr<TouchRecording>>& locations() const { return locations_; }
    CCPoint startP() const { return startP_; }
    CCPoint endP() const { return endP_; }
    float startTime() const { return startTime_; }
    float endTime() const { return endTime_; }

private:
    std::vector<RefPtr<TouchRecording>> locations_;
    CCPoint startP_, endP_;
    float startTime_ = 0, endTime_ = 0;
};

// A tap at a point kept without truncation.
class TapCommand : public GestureCommand {
public:
    explicit TapCommand(int64_t timeStamp) : GestureCommand(timeStamp) {}
    static RefPtr<TapCommand> initWithTimeStamp(int64_t timeStamp, CCPoint p);
    // The controls' tap at the point, and their answer.
    bool executeWithParent(TapOnlyControls* parent) override;
    std::string description() const override;
    std::string archiveClassName() const override { return "TapCommand"; }
    void encodeWithCoder(KeyedEncoder& coder) const override;
    CCPoint p() const { return p_; }

private:
    CCPoint p_;
};

// Plays a swipe's samples back in simulation time.
class RecordedSwipeReplayer : public Ref, public SwipeData {
public:
    static RefPtr<RecordedSwipeReplayer> initWithCommand(SwipeGestureCommand* command);
    // Passes the samples due by now; YES once every sample has passed.
    bool tickWithTimeStep(float dt);
    std::vector<RefPtr<TouchRecording>> lastNLocations(int n, bool smooth) const override;
    int64_t identifier() const override;
    const std::vector<RefPtr<TouchRecording>>& passedTouchLocations() const { return passed_; }
    float timePerTouch() const { return timePerTouch_; }

private:
    std::vector<RefPtr<TouchRecording>> passed_;
    SwipeGestureCommand* command_ = nullptr;  // not owned
    float timePerTouch_ = 0;
};

// A live finger seen as swipe data.
class TouchDataWrapper : public Ref, public SwipeData {
public:
    static RefPtr<TouchDataWrapper> initWithTouchData(TouchData* d);
    int64_t identifier() const override { return proxied_->ID(); }
    std::vector<RefPtr<TouchRecording>> lastNLocations(int n, bool smooth) const override {
        return proxied_->lastNLocations(n, smooth);
    }
    TouchData* proxied() const { return proxied_.get(); }

private:
    RefPtr<TouchData> proxied_;
};
