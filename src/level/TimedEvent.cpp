/*
 * Runs the timed event's life cycle: the factory registers the object for its start and cancel
 * events, notifyEvent starts or cancels it, and tick counts the delay down and fires the main list
 * once. The included-if condition is checked both when an event arrives and when the countdown
 * ends.
 */
#include "level/TimedEvent.h"

#include "core/EventMemory.h"
#include "core/EventSystem.h"
#include "core/LogicToken.h"
#include "core/LogickTokenizer.h"

RefPtr<TimedEvent> TimedEvent::initWithEventNames(std::vector<std::string> eventNames, std::vector<std::string> onStartEvents,
                                                  const std::optional<std::string>& startOnEvent,
                                                  const std::optional<std::string>& cancelOnEvent,
                                                  const std::optional<std::string>&, const std::optional<std::string>&,
                                                  const std::optional<std::string>&, float delay, const std::string&) {
    auto t = makeRef<TimedEvent>();
    t->eventNames_ = std::move(eventNames);
    t->startEventNames_ = std::move(onStartEvents);
    t->startOnEvent_ = startOnEvent;
    t->delay_ = delay;
    EventSystem* events = EventSystem::instance();
    // Without an EventSystem instance nothing is registered, so the event only starts when start()
    // is called directly.
    if (startOnEvent && !startOnEvent->empty() && events) events->registerListener(t.get(), *startOnEvent);
    // An empty cancel name leaves cancelEvent_ unset, so notifyEvent never cancels.
    if (cancelOnEvent && !cancelOnEvent->empty()) {
        t->cancelEvent_ = cancelOnEvent;
        if (events) events->registerListener(t.get(), *cancelOnEvent);
    }
    return t;
}

bool TimedEvent::inclusionMet() const {
    if (!includedIf_) return true;
    // The condition is read with the condition language ("!", "&", "|", parentheses), so a joined
    // condition is not mistaken for one event name that is never fired.
    if (!includedIfToken_) includedIfToken_ = LogickTokenizer::tokenizeString(*includedIf_);
    // A condition that tokenizes to null counts as met. The token is cached in a mutable member
    // and dropped again by setIncludedIf.
    return !includedIfToken_ || includedIfToken_->trueInConditions(EventMemory::instance()->allEventsOfCurrentLevelSoFar());
}

void TimedEvent::fireAll(const std::vector<std::string>& names) {
    // Holds a reference while listeners react, so one that releases this object cannot destroy it
    // in mid-loop.
    RefPtr<TimedEvent> keep(this);
    EventPayload data = eventData_ ? EventPayload(*eventData_) : EventPayload();
    for (const std::string& name : names) EventSystem::fire(name, this, data);
}

void TimedEvent::start() {
    // A repeated start resets the countdown to the full delay. State is set before the start
    // events fire, so a listener that fires the start event again sees running_ and is ignored.
    timeLeft_ = delay_;
    running_ = true;
    activated_ = true;
    fireAll(startEventNames_);
}

void TimedEvent::notifyEvent(const std::string& eventName, Ref*, const EventPayload&) {
    // Cancelling is final. While the condition is false, the cancel event is ignored too.
    if (cancelled_) return;
    if (!inclusionMet()) return;
    if (startOnEvent_ && eventName == *startOnEvent_) {
        if (running_) return;
        if (activated_ && !repeatable_) return;
        start();
    } else if (cancelEvent_ && eventName == *cancelEvent_) {
        cancelled_ = true;
        running_ = false;
    }
}

void TimedEvent::tick(float dt) {
    if (cancelled_ || !running_) return;
    timeLeft_ -= dt;
    // Fires only once timeLeft_ is strictly below zero: a delay of 1.0 ticked by 0.5 reaches 0.0
    // on the second tick and fires on the third.
    if (!(timeLeft_ < 0)) return;
    running_ = false;
    // running_ is cleared first, so a countdown that ends while the condition is false is used up
    // without firing.
    if (inclusionMet()) fireAll(eventNames_);
}
