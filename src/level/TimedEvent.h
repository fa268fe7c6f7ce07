#pragma once
// A tickable that, when its start event fires, fires a list of events at once and, once a delay has
// run out, a second list. Made from the level's timed-event records and from the entries of its
// script files (see ZentLevelLoader::initTimeEvents and initTimeEventsFromScript).
//
// States: idle -> running (start event) -> done (the countdown fell below 0); a repeatable one starts
// again from done; the cancel event ends it for good. With an `includedIf` condition set (over the
// events fired so far in the level), nothing reacts and a countdown ends silently while it is false.
#include <optional>
#include <string>
#include <vector>

#include "core/EventListener.h"
#include "core/LogicToken.h"
#include "core/Tickable.h"
#include "platform/Ref.h"


class TimedEvent : public Ref, public Tickable, public EventListener {
public:
    // The pause, unpause and finalize events and the identifier are accepted and not used.
    static RefPtr<TimedEvent> initWithEventNames(std::vector<std::string> eventNames, std::vector<std::string> onStartEvents,
                                                 const std::optional<std::string>& startOnEvent,
                                                 const std::optional<std::string>& cancelOnEvent,
                                                 const std::optional<std::string>& pauseEvent,
                                                 const std::optional<std::string>& unpauseEvent,
                                                 const std::optional<std::string>& finalizeEvent, float delay,
                                                 const std::string& identifier);

    void start();
    void notifyEvent(const std::string& eventName, Ref* triggerer, const EventPayload& event) override;
    void tick(float dt) override;
    bool isFinished() override { return false; }
    bool tickInPausedMode() override { return false; }

    float timeLeft() const { return timeLeft_; }
    void setTimeLeft(float t) { timeLeft_ = t; }
    const std::vector<std::string>& eventNames() const { return eventNames_; }
    void setEventNames(std::vector<std::string> n) { eventNames_ = std::move(n); }
    const std::optional<std::string>& eventData() const { return eventData_; }
    void setEventData(std::optional<std::string> d) { eventData_ = std::move(d); }
    const std::vector<std::string>& startEventNames() const { return startEventNames_; }
    void setStartEventNames(std::vector<std::string> n) { startEventNames_ = std::move(n); }
    bool repeatable() const { return repeatable_; }
    void setRepeatable(bool r) { repeatable_ = r; }
    const std::optional<std::string>& startOnEvent() const { return startOnEvent_; }
    void setStartOnEvent(std::optional<std::string> e) { startOnEvent_ = std::move(e); }
    const std::string& uniqueName() const { return uniqueName_; }
    void setUniqueName(std::string n) { uniqueName_ = std::move(n); }
    const std::optional<std::string>& cancelEvent() const { return cancelEvent_; }
    void setCancelEvent(std::optional<std::string> e) { cancelEvent_ = std::move(e); }
    const std::optional<std::string>& includedIf() const { return includedIf_; }
    void setIncludedIf(std::optional<std::string> c) {
        includedIf_ = std::move(c);
        includedIfToken_.reset();
    }
    float delay() const { return delay_; }
    bool running() const { return running_; }
    bool activated() const { return activated_; }
    bool cancelled() const { return cancelled_; }

private:
    // The included-if event has been fired in this level (always true without one).
    bool inclusionMet() const;
    void fireAll(const std::vector<std::string>& names);

    std::vector<std::string> eventNames_;
    std::vector<std::string> startEventNames_;
    std::optional<std::string> eventData_;
    std::optional<std::string> startOnEvent_;
    std::string uniqueName_;
    std::optional<std::string> cancelEvent_;
    float delay_ = 0;
    float timeLeft_ = 0;
    bool repeatable_ = false;
    bool running_ = false;
    bool activated_ = false;
    bool cancelled_ = false;
    std::optional<std::string> includedIf_;
    mutable RefPtr<LogicToken> includedIfToken_;
};
