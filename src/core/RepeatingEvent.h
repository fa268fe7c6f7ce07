#pragma once
// A level tickable that, between a start event and a finish event, fires a fixed list of event
// names every so many seconds of simulation time. Made by the level loader from a sprite
// record's custom data:
//   "startOnEvent", "finishOnEvent", "eventData" (texts), "eventNames" (array of texts),
//   "waitTime", "delay" (decimal numbers in seconds; missing reads as 0).
#include <optional>
#include <string>
#include <vector>

#include "core/EventListener.h"
#include "core/Tickable.h"
#include "platform/PropertyList.h"
#include "platform/Ref.h"

class RepeatingEvent : public Ref, public Tickable, public EventListener {
public:
    // Reads the record and registers on the current bus for the start (and finish) event.
    static RefPtr<RepeatingEvent> initWithCustomData(const PlistValue& customData);

    void tick(float dt) override;
    bool isFinished() override { return false; }
    bool tickInPausedMode() override { return false; }
    void notifyEvent(const std::string& eventName, Ref* triggerer, const EventPayload& event) override;

    const std::string& startOnEvent() const { return startOnEvent_; }
    void setStartOnEvent(std::string name) { startOnEvent_ = std::move(name); }
    const std::optional<std::string>& finishOnEvent() const { return finishOnEvent_; }
    void setFinishOnEvent(std::optional<std::string> name) { finishOnEvent_ = std::move(name); }
    const std::optional<std::string>& eventData() const { return eventData_; }
    void setEventData(std::optional<std::string> data) { eventData_ = std::move(data); }
    const std::vector<std::string>& triggeredEvents() const { return triggeredEvents_; }
    void setTriggeredEvents(std::vector<std::string> names) { triggeredEvents_ = std::move(names); }
    bool enabled() const { return enabled_; }
    float waitTime() const { return waitTime_; }
    float waitTimer() const { return waitTimer_; }

private:
    std::string startOnEvent_;
    std::optional<std::string> finishOnEvent_;
    std::vector<std::string> triggeredEvents_;
    std::optional<std::string> eventData_;
    float waitTime_ = 0;
    float waitTimer_ = 0;
    bool enabled_ = false;
};
