#pragma once
// A flight of the world map's camera along a polyline: it speeds up over a set distance at the start,
// cruises at its top speed, slows down over the same distance before the end (never below its
// minimum speed) and reports its end once. Named paths come from the map level (tag 152) and fire
// "<ID>_CAMERA_END" at their end; the map controls make straight two-point paths of their own for
// the pans to and from a named path, which fire nothing.
#include <chipmunk/chipmunk.h>

#include <string>

#include "core/EventListener.h"
#include "platform/Ref.h"
#include "worldmap/brush/SimplePathWithCurrentPos.h"

class ConstructData;

class MapCameraPath : public Ref, public EventListener {
public:
    // The controls' own pans.
    static constexpr float kPanMinSpeed = 20;
    static constexpr float kPanTopSpeed = 1200;
    static constexpr float kPanAccelerationDist = 50;

    // A camera-path record: "pathPoints", "minSpeed" (capped at the top speed), "topSpeed",
    // "accelerationDistance", "delay"; missing numbers read as 0. Listens to its two speed events.
    static RefPtr<MapCameraPath> initWithData(const ConstructData& record);
    static RefPtr<MapCameraPath> initFrom(cpVect from, cpVect to, float minSpeed, float topSpeed, float accelerationDist);
    ~MapCameraPath() override;

    void tick(float dt);
    void notifyEvent(const std::string& eventName, Ref* triggerer, const EventPayload& event) override;

    SimplePathWithCurrentPos* path() const { return path_.get(); }
    const std::string& ID() const { return ID_; }
    const std::string& setSpeedEvent() const { return setSpeedEvent_; }
    const std::string& setAccelerationEvent() const { return setAccelerationEvent_; }
    bool endShot() const { return endShot_; }
    float currentSpeed() const { return currentSpeed_; }
    float acceleration() const { return acceleration_; }
    float targetSpeed() const { return targetSpeed_; }
    float minSpeed() const { return minSpeed_; }
    float topSpeed() const { return topSpeed_; }
    float accelerationDist() const { return accelerationDist_; }
    float delay() const { return delay_; }

private:
    RefPtr<SimplePathWithCurrentPos> path_;
    float currentSpeed_ = 0, acceleration_ = 0, targetSpeed_ = 0;
    std::string setSpeedEvent_, setAccelerationEvent_, ID_;
    float accelerationDist_ = 0, topSpeed_ = 0, minSpeed_ = 0;
    bool endShot_ = false;
    float delay_ = -1;
    bool listening_ = false;
};
