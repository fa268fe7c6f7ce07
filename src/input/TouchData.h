#pragma once
// The record of one finger and what it is made of: the touch adapter protocol, the platform-touch
// adapter, one position sample, the per-finger record, the three-finger centre, and the small
// protocols the controllers talk through (limiter, listener, receiver, delegate).
//
// Positions are screen positions in game pixels times the device zoom (y up); times are wall-clock
// instants and simulation seconds (world steps since the level start times the step length), so
// paused time never counts.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "framework/CCGeometry.h"
#include "platform/Ref.h"

class CCTouch;
class CCNode;
class GestureCommand;
class TouchData;

// Current simulation seconds of the level, 0 before the first level.
float currentSimulationSeconds();

// A finger as the controllers see it. Two adapters of the same platform touch are one finger:
// compare fingers through originalTouch(), never through the adapter.
class TouchInput : public Ref {
public:
    virtual CCPoint touchLocation() const = 0;
    virtual const void* originalTouch() const = 0;
};

// The adapter of a framework touch (the platform layer makes one CCTouch per finger and keeps it
// for the finger's whole life).
class InputWrapper : public TouchInput {
public:
    static RefPtr<InputWrapper> wrap(CCTouch* touch);
    // The touch's view location turned into game pixels and scaled by the device zoom.
    CCPoint touchLocation() const override;
    const void* originalTouch() const override { return wrapped_.get(); }
    CCTouch* wrapped() const { return wrapped_.get(); }

private:
    RefPtr<CCTouch> wrapped_;
};

// One sample of a finger: a position and the simulation seconds it was taken at.
class TouchRecording : public Ref {
public:
    static RefPtr<TouchRecording> initAt(CCPoint pos, float timeStamp);
    // A sample at that position stamped with the current simulation seconds.
    static RefPtr<TouchRecording> record(CCPoint pos);
    static RefPtr<TouchRecording> meanOfTR(const TouchRecording* a, const TouchRecording* b);
    CCPoint v() const { return pos_; }
    float timeStamp() const { return timeStamp_; }
    // Current simulation seconds minus the stamp.
    float age() const;
    std::string description() const;

private:
    CCPoint pos_;
    float timeStamp_ = 0;
};

class TouchReceiver {
public:
    virtual ~TouchReceiver() = default;
    virtual void onTouchBegan(TouchData* d) = 0;
    virtual void onTouchMoved(TouchData* d) = 0;
    virtual void onTouchEnded(TouchData* d) = 0;
    virtual bool isModal() = 0;
};

// One finger: its adapter, its samples (oldest first, never empty) and what has been done with it.
class TouchData : public Ref {
public:
    using Clock = std::chrono::steady_clock;

    static RefPtr<TouchData> initForTouch(TouchInput* touch);
    static CCPoint locationForTouch(const TouchInput* touch) { return touch->touchLocation(); }
    // The ID the next record gets.
    static int64_t nextID();

    // Appends a sample at the input's location (current simulation seconds); endTime = now.
    void recordMovement(const TouchInput* touch);
    // A last sample, then the touch-up times.
    void recordTouchUp(const TouchInput* touch);

    CCPoint firstPosition() const;
    CCPoint latestPosition() const;
    float distanceTravelled() const;
    // Milliseconds from start to the latest sample, truncated.
    int length() const;
    bool touchFinished() const { return endTime_.has_value(); }
    // At least 50 points on a tablet, 100 otherwise.
    bool isLongEnoughForSwipe() const;
    bool isSwipe() const;
    bool isTap() const;
    // The newest n samples, newest first (all of them when there are fewer).
    std::vector<RefPtr<TouchRecording>> lastNLocations(int n, bool smooth) const;
    // A sample at the mean of each two neighbours between them.
    static std::vector<RefPtr<TouchRecording>> smooth(const std::vector<RefPtr<TouchRecording>>& samples);
    // The input lies more than 1000 points from the latest sample (the platform reused a touch).
    bool tooMuchVariationForSingleTouch(const TouchInput* touch) const;
    std::string description() const;

    TouchInput* touch() const { return touch_.get(); }
    Clock::time_point startTime() const { return startTime_; }
    std::optional<Clock::time_point> endTime() const { return endTime_; }
    const std::vector<RefPtr<TouchRecording>>& recordedLocations() const { return recordedLocations_; }
    int64_t ID() const { return id_; }
    TouchReceiver* receiver() const { return receiver_; }
    void setReceiver(TouchReceiver* r) { receiver_ = r; }
    bool hasBeenSwiped() const { return hasBeenSwiped_; }
    void setHasBeenSwiped(bool b) { hasBeenSwiped_ = b; }
    bool hasBeenProcessed() const { return hasBeenProcessed_; }
    void setHasBeenProcessed(bool b) { hasBeenProcessed_ = b; }
    float startTimeStamp() const { return startTimeStamp_; }
    float endTimeStamp() const { return endTimeStamp_; }
    bool touchUpRecorded() const { return touchUpRecorded_; }

private:
    RefPtr<TouchInput> touch_;
    Clock::time_point startTime_;
    std::optional<Clock::time_point> endTime_;
    std::vector<RefPtr<TouchRecording>> recordedLocations_;
    int64_t id_ = 0;
    TouchReceiver* receiver_ = nullptr;
    bool hasBeenSwiped_ = false;
    bool hasBeenProcessed_ = false;
    float startTimeStamp_ = 0;
    float endTimeStamp_ = 0;
    bool touchUpRecorded_ = false;
};

// The centre of three or more fingers and the screen region it lies in:
// 0 left, 2 right, 1 upper middle, 3 lower middle.
class ThreeFingerLocationWrapper : public Ref {
public:
    static RefPtr<ThreeFingerLocationWrapper> initAt(CCPoint iconPos, int generalDir);
    // The centre of the 1024 by 768 reference screen with that region.
    static RefPtr<ThreeFingerLocationWrapper> centerWith(int generalDir);
    int generalDir() const { return generalDir_; }
    CCPoint iconPos() const { return iconPos_; }

private:
    int generalDir_ = 0;
    CCPoint iconPos_;
};

// Says whether a touch must not be used; asked at its start, on every move, at its end and on the
// controls' ticks of a held finger.
class TouchLimiter {
public:
    virtual ~TouchLimiter() = default;
    virtual bool limitedTouch(TouchData* d) = 0;
};

// Told of every touch start; answering true removes the listener.
class TouchListener {
public:
    virtual ~TouchListener() = default;
    virtual bool onTouchDown(TouchData* d, bool paused) = 0;
};

// What the level scene drives of its controller.
class TouchDelegate {
public:
    virtual ~TouchDelegate() = default;
    virtual void tick(float dt, bool paused) = 0;
    virtual CCNode* displayLayer() = 0;
    virtual std::vector<RefPtr<GestureCommand>> recordedGestures() = 0;
};
