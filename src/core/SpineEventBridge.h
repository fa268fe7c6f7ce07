#pragma once
// Turns events of skeletal animations into bus events: an animator names a bus event directly in
// the animation file, and when the animation reaches it the event is fired on the current bus
// with the bridge as triggerer and no payload.
#include "platform/Ref.h"

class SpineEventBridge : public Ref {
public:
    // The object that appears as the triggerer of bridged events.
    static SpineEventBridge* bridge();
    // Fires the event named by an animation event's data; nothing for a null name.
    static void reactToEvent(const char* eventDataName);
};

class SpineEventCallback2 {
public:
    // The one shared callback: ignores the track index and hands the event name to the bridge.
    static void eventCallback(int trackIndex, const char* eventDataName);
    // Installs the callback on a skeleton animation node (any node type offering
    // setEventCallback(void (*)(int, const char*))).
    template <class SkeletonNode>
    static void listenToEventsOf(SkeletonNode* node) {
        if (node) node->setEventCallback(&SpineEventCallback2::eventCallback);
    }
};
