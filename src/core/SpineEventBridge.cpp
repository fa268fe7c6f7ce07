/*
 * Forwards skeletal-animation events to the event bus. listenToEventsOf installs a listener that
 * passes each event's name through eventCallback to reactToEvent, which fires it with the single
 * shared bridge as triggerer.
 */
#include "core/SpineEventBridge.h"

#include <string>

#include "core/EventSystem.h"
#include "framework/skeleton/SkeletonAnimation.h"

SpineEventBridge* SpineEventBridge::bridge() {
    static RefPtr<SpineEventBridge> shared = makeRef<SpineEventBridge>();
    return shared.get();
}

void SpineEventBridge::reactToEvent(const char* eventDataName) {
    if (!eventDataName) return;
    EventSystem::fire(std::string(eventDataName), bridge());
}

void SpineEventCallback2::eventCallback(int, const char* eventDataName) { SpineEventBridge::reactToEvent(eventDataName); }

void SpineEventCallback2::listenToEventsOf(SkeletonAnimation* node) {
    if (!node) return;
    node->setEventListener([](int trackIndex, const skel::Event& event) {
        // An event without data arrives as a null name and is dropped by reactToEvent.
        eventCallback(trackIndex, event.data ? event.data->name.c_str() : nullptr);
    });
}
