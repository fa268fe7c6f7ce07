/*
 * Builds a repeating event from a record's custom data and runs it. initWithCustomData reads each
 * field, warns about unusable ones and subscribes the new object to its start event and, when one
 * is given, its finish event. notifyEvent switches enabled_ on at the start event and off at the
 * finish event. While enabled, tick counts waitTimer_ down by dt and, each time it reaches zero,
 * reloads it from waitTime_ and fires every name in triggeredEvents_ with the optional eventData
 * text as payload.
 */
#include "core/RepeatingEvent.h"

#include <cmath>

#include "core/EventSystem.h"
#include "platform/Log.h"

namespace {

// Gives the text under the key; a missing key gives nullopt without a warning, and a value that is
// not a text gives nullopt with one.
std::optional<std::string> textOf(const PlistValue& record, const char* key) {
    const PlistValue* v = record.find(key);
    if (!v) return std::nullopt;
    if (!v->isString()) {
        zlog::warn("repeating event: \"{}\" is not a text; ignored", key);
        return std::nullopt;
    }
    return v->stringValue();
}

// Seconds written as a decimal text (or a number); missing, unreadable or non-finite reads as 0.
float secondsOf(const PlistValue& record, const char* key) {
    const PlistValue* v = record.find(key);
    if (!v) return 0.0f;
    double d = v->asDouble(0.0);
    // A magnitude above 1e9 is rejected just like a non-finite value.
    if (!std::isfinite(d) || std::fabs(d) > 1e9) {
        zlog::warn("repeating event: \"{}\" is not a usable time; read as 0", key);
        return 0.0f;
    }
    return static_cast<float>(d);
}

}  // namespace

RefPtr<RepeatingEvent> RepeatingEvent::initWithCustomData(const PlistValue& customData) {
    auto r = makeRef<RepeatingEvent>();
    if (!customData.isDict()) zlog::warn("repeating event: its data is not a dictionary; it will never start");
    // A missing or non-text start event becomes the empty name, which the check below treats as
    // never starting.
    r->startOnEvent_ = textOf(customData, "startOnEvent").value_or("");
    r->finishOnEvent_ = textOf(customData, "finishOnEvent");
    r->eventData_ = textOf(customData, "eventData");
    if (const PlistValue* names = customData.find("eventNames")) {
        if (!names->isArray()) zlog::warn("repeating event: \"eventNames\" is not an array; nothing is fired");
        for (const PlistValue& name : names->items()) {
            if (name.isString() && !name.stringValue().empty())
                r->triggeredEvents_.push_back(name.stringValue());
            else
                zlog::warn("repeating event: an entry of \"eventNames\" is not a name; skipped");
        }
    }
    r->waitTime_ = secondsOf(customData, "waitTime");
    // "delay" seeds only the first countdown. For example, with delay 2, waitTime 0.5 and dt 0.25,
    // the first fire comes on the 8th enabled tick and then every 2nd tick; with delay 0 the first
    // enabled tick fires at once.
    r->waitTimer_ = secondsOf(customData, "delay");
    if (r->startOnEvent_.empty()) {
        zlog::warn("repeating event without \"startOnEvent\": it can never start");
    } else {
        EventSystem::listen(r.get(), r->startOnEvent_);
    }
    // The finish event is subscribed only when it is a non-empty name.
    if (r->finishOnEvent_ && !r->finishOnEvent_->empty()) EventSystem::listen(r.get(), *r->finishOnEvent_);
    return r;
}

// While enabled only the finish event matters, and while disabled only the start event does.
// Neither branch resets waitTimer_, so after a finish and a restart the countdown resumes where it
// stopped.
void RepeatingEvent::notifyEvent(const std::string& eventName, Ref*, const EventPayload&) {
    if (enabled_) {
        if (finishOnEvent_ && eventName == *finishOnEvent_) enabled_ = false;
    } else if (!startOnEvent_.empty() && eventName == startOnEvent_) {
        enabled_ = true;
    }
}

void RepeatingEvent::tick(float dt) {
    if (!enabled_) return;
    waitTimer_ -= dt;
    if (waitTimer_ > 0) return;
    // The timer is reloaded rather than added to, so any overshoot below zero is dropped; a
    // waitTime of 0 fires on every tick.
    waitTimer_ = waitTime_;
    // Keeps the names and payload stable even if a listener changes them while they are fired.
    RefPtr<RepeatingEvent> self(this);
    const std::vector<std::string> names = triggeredEvents_;
    EventPayload payload = eventData_ ? EventPayload(*eventData_) : EventPayload();
    for (const std::string& name : names) EventSystem::fire(name, this, payload);
}
