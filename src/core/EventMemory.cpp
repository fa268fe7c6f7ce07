/*
 * Holds one shared memory that listens to every event on the current bus. It stores event names in
 * a set, so a repeated event counts once.
 */
#include "core/EventMemory.h"

#include "core/EventSystem.h"

namespace {
RefPtr<EventMemory>& sharedMemory() {
    static RefPtr<EventMemory> memory;
    return memory;
}
}  // namespace

void EventMemory::initializeStatics() {
    if (!sharedMemory()) sharedMemory() = makeRef<EventMemory>();
}

EventMemory* EventMemory::instance() {
    initializeStatics();
    return sharedMemory().get();
}

void EventMemory::initializeLevel(const std::string& levelName) {
    EventMemory* memory = instance();
    // The first call, with no level yet, also clears. A restart of the same level keeps the names.
    if (!memory->currentLevel_ || *memory->currentLevel_ != levelName) memory->allEventsOfCurrentLevelSoFar_.clear();
    memory->currentLevel_ = levelName;
    // Each level gets a new bus, so the memory must rejoin it. Rejoining one it is already on is
    // ignored.
    if (EventSystem* bus = EventSystem::instance()) bus->addListenerForAllEvents(memory);
}

void EventMemory::clearMemory() { instance()->allEventsOfCurrentLevelSoFar_.clear(); }

void EventMemory::notifyEvent(const std::string& eventName, Ref*, const EventPayload&) {
    allEventsOfCurrentLevelSoFar_.insert(eventName);
}
