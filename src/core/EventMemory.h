#pragma once
// Remembers the name of every event fired since the current level was first entered. The memory
// survives restarts of the same level and is emptied when another level is entered.
#include <optional>
#include <set>
#include <string>

#include "core/EventListener.h"
#include "platform/Ref.h"

class EventMemory : public Ref, public EventListener {
public:
    // Creates the memory once at game start (later calls keep the existing one).
    static void initializeStatics();
    // The memory; created on first use if initializeStatics has not run.
    static EventMemory* instance();
    // Called at the end of every level initialisation: empties the memory when `levelName`
    // differs from the current level, remembers the name and joins the current bus.
    static void initializeLevel(const std::string& levelName);
    static void clearMemory();

    void notifyEvent(const std::string& eventName, Ref* triggerer, const EventPayload& event) override;

    // Every event name fired since the level was entered. Writable: the world map replaces the
    // content with its phase name.
    std::set<std::string>& allEventsOfCurrentLevelSoFar() { return allEventsOfCurrentLevelSoFar_; }
    bool hasEvent(const std::string& eventName) const { return allEventsOfCurrentLevelSoFar_.count(eventName) != 0; }
    const std::optional<std::string>& currentLevel() const { return currentLevel_; }

private:
    std::set<std::string> allEventsOfCurrentLevelSoFar_;
    std::optional<std::string> currentLevel_;
};
