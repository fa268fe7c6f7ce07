#pragma once
// Turns events of skeletal animations into bus events: an animator names a bus event directly in
// the animation file, and when the animation reaches it the event is fired on the current bus
// with the bridge as triggerer and no payload.
#include "platform/Ref.h"

class SkeletonAnimation;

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
    // Installs the callback as the event listener of a skeleton animation node; each event the
    // node's animations fire is passed on by its name. Nothing for a null node.
    static void listenToEventsOf(SkeletonAnimation* node);
    // The same for any other node type offering setEventCallback(void (*)(int, const char*)).
    template <class SkeletonNode>
        requires requires(SkeletonNode* n, void (*cb)(int, const char*)) { n->setEventCallback(cb); }
    static void listenToEventsOf(SkeletonNode* node) {
        if (node) node->setEventCallback(&SpineEventCallback2::eventCallback);
    }
};
