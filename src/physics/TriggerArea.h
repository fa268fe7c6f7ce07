#pragma once
// Invisible sensor areas (collision type 51, never colliding physically) that turn presence into
// events on the event bus. A TriggerArea fires its enter list when the creature's body (or a named
// trigger body, type 101) enters and its leave list when it leaves, once or every time; events can
// pause and unpause it, and it can wait until the creature stands on something. A DoubleTriggerArea
// fires one event once, after both the creature's entry and a required event, in either order.
#include <string>
#include <vector>

#include "physics/SimpleConstruct.h"

class TriggerArea : public SimpleConstruct {
public:
    static constexpr uint64_t kCollisionType = 51;
    static constexpr uint64_t kTriggerBodyType = 101;
    static constexpr uint64_t kCollisionGroup = 902;
    // The layer of trigger bodies: a trigger that does not react to the creature only meets them.
    static constexpr uint32_t kTriggersOnlyLayers = 128;

    // No sprite, not affected by gravity; listens for the pause and unpause events (when named).
    TriggerArea(cpBody* body, const std::vector<cpShape*>& shapes, bool repeatable, std::vector<std::string> onEnterEvents,
                std::vector<std::string> onLeaveEvents, bool reactToZent, std::vector<std::string> reactToTriggers,
                std::string pauseOn, std::string unpauseOn);

    // The pause and unpause events; the others go to the construct.
    void notifyEvent(const std::string& eventName, Ref* triggerer, const EventPayload& event) override;
    // Fire the list (when not paused; a list that fired already only when repeatable) and mark it fired.
    void fireEnterEvents();
    void fireExitEvents();
    // The construct's tick, then the wait for the creature to stand on something.
    void tick(float dt, GameRunner* world, bool parentStationary) override;

    // Fires on entry; always NO.
    bool handleCollisionWith(cpShape* other, cpVect collisionPoint, cpVect collisionNormal, float depth) override;
    using SimpleConstruct::handleCollisionWith;
    void handleCollisionEndWith(cpShape* other) override;
    using SimpleConstruct::handleCollisionEndWith;

    const std::vector<std::string>& onEnterEvents() const { return onEnterEvents_; }
    void setOnEnterEvents(std::vector<std::string> e) { onEnterEvents_ = std::move(e); }
    const std::vector<std::string>& onLeaveEvents() const { return onLeaveEvents_; }
    void setOnLeaveEvents(std::vector<std::string> e) { onLeaveEvents_ = std::move(e); }
    const std::vector<std::string>& reactToTriggers() const { return reactToTriggers_; }
    void setReactToTriggers(std::vector<std::string> names) { reactToTriggers_ = std::move(names); }
    // The text passed with every fired event (none until set).
    const std::string& eventData() const { return eventData_; }
    void setEventData(std::string data) {
        eventData_ = std::move(data);
        hasEventData_ = true;
    }
    const std::string& pauseOn() const { return pauseOn_; }
    const std::string& unpauseOn() const { return unpauseOn_; }
    bool onlyIfZentWalks() const { return onlyIfZentWalks_; }
    void setOnlyIfZentWalks(bool on) { onlyIfZentWalks_ = on; }
    bool paused() const { return paused_; }
    bool enterFired() const { return enterFired_; }
    bool exitFired() const { return exitFired_; }
    bool waitForWalkStarted() const { return waitForWalkStarted_; }

protected:
    // YES when the shape is the creature's body, or a trigger body this trigger reacts to.
    bool counts(cpShape* other) const;
    void fire(const std::vector<std::string>& events, bool& fired);

private:
    std::vector<std::string> onEnterEvents_;
    std::vector<std::string> onLeaveEvents_;
    std::vector<std::string> reactToTriggers_;
    std::string eventData_;
    bool hasEventData_ = false;
    std::string pauseOn_;
    std::string unpauseOn_;
    bool repeatable_ = false;
    bool enterFired_ = false;
    bool exitFired_ = false;
    bool paused_ = false;
    bool onlyIfZentWalks_ = false;
    bool waitForWalkStarted_ = false;
};

class DoubleTriggerArea : public TriggerArea {
public:
    // Reacts to the creature; fires the data's "shootEvent" and listens for its "requiredEvent".
    DoubleTriggerArea(cpBody* body, const std::vector<cpShape*>& shapes, const PlistValue& data);

    // The required event arrived.
    void notifyEvent(const std::string& eventName, Ref* triggerer, const EventPayload& event) override;
    // Notes the creature's entry; always NO.
    bool handleCollisionWith(cpShape* other, cpVect collisionPoint, cpVect collisionNormal, float depth) override;
    using TriggerArea::handleCollisionWith;
    void handleCollisionEndWith(cpShape* other) override { (void)other; }
    using TriggerArea::handleCollisionEndWith;
    // Fires the event once both have happened.
    void shootEventIfReady();

    const std::string& fireEventName() const { return fireEventName_; }
    const std::string& requiredEvent() const { return requiredEvent_; }
    bool eventFired() const { return eventFired_; }

private:
    std::string fireEventName_;
    std::string requiredEvent_;
    bool enterReceived_ = false;
    bool requiredEventReceived_ = false;
    bool eventFired_ = false;
};
