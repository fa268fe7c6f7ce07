#include "core/SpineEventBridge.h"

#include <string>

#include "core/EventSystem.h"

SpineEventBridge* SpineEventBridge::bridge() {
    static RefPtr<SpineEventBridge> shared = makeRef<SpineEventBridge>();
    return shared.get();
}

void SpineEventBridge::reactToEvent(const char* eventDataName) {
    if (!eventDataName) return;
    EventSystem::fire(std::string(eventDataName), bridge());
}

void SpineEventCallback2::eventCallback(int, const char* eventDataName) { SpineEventBridge::reactToEvent(eventDataName); }
