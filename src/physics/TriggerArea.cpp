/*
 * Turns physics overlaps into named events. handleCollisionWith filters the other shape through
 * counts() and fires the enter list, and handleCollisionEndWith fires the leave list. Both go
 * through fire(), which honours paused_ and each list's fired flag. An entry by the creature while
 * it grips nothing is parked in waitForWalkStarted_ for tick to fire later. DoubleTriggerArea uses
 * the base only as a sensor and fires its one event from shootEventIfReady once both of its flags
 * are set.
 */
#include "physics/TriggerArea.h"

#include <algorithm>

#include "core/EventSystem.h"
#include "core/GameRunner.h"
#include "creature/Zent2.h"
#include "platform/Log.h"

namespace {

// The collision type that counts() and both collision handlers treat as the creature's body.
constexpr uint64_t kZentBody = 703;

// YES when the creature stands on or grips something.
bool zentWalks(GameRunner* world) {
    // A null world or a missing creature gives false, so a parked entry stays parked.
    Zent2* zent = world ? world->theZent() : nullptr;
    return zent && !zent->connectedTentacles().empty();
}

}  // namespace

// ---- TriggerArea ----

TriggerArea::TriggerArea(cpBody* body, const std::vector<cpShape*>& shapes, bool repeatable,
                         std::vector<std::string> onEnterEvents, std::vector<std::string> onLeaveEvents,
                         bool reactToZent, std::vector<std::string> reactToTriggers, std::string pauseOn,
                         std::string unpauseOn)
    : SimpleConstruct(kCollisionType, body, shapes, nullptr),
      onEnterEvents_(std::move(onEnterEvents)),
      onLeaveEvents_(std::move(onLeaveEvents)),
      reactToTriggers_(std::move(reactToTriggers)),
      pauseOn_(std::move(pauseOn)),
      unpauseOn_(std::move(unpauseOn)),
      repeatable_(repeatable) {
    setAffectedByGravity(false);
    // Listeners are registered only for non-empty names, so a trigger with neither name never
    // pauses.
    if (EventSystem* bus = EventSystem::instance()) {
        if (!pauseOn_.empty()) bus->registerListener(this, pauseOn_);
        if (!unpauseOn_.empty()) bus->registerListener(this, unpauseOn_);
    }
    if (!reactToZent) setCollisionLayers(kTriggersOnlyLayers);
    setCollisionGroup(kCollisionGroup);
}

void TriggerArea::notifyEvent(const std::string& eventName, Ref* triggerer, const EventPayload& event) {
    // Pause is tested first, so when pauseOn and unpauseOn name the same event it only ever
    // pauses.
    if (!pauseOn_.empty() && eventName == pauseOn_) {
        paused_ = true;
    } else if (!unpauseOn_.empty() && eventName == unpauseOn_) {
        paused_ = false;
    } else {
        SimpleConstruct::notifyEvent(eventName, triggerer, event);
    }
}

void TriggerArea::fire(const std::vector<std::string>& events, bool& fired) {
    // An entry or exit while paused is lost, and the list stays unfired.
    if (paused_) return;
    // A non-repeatable trigger sends its list on the first call only, because later calls find
    // fired already true. A repeatable one sends on every call.
    if (!fired || repeatable_) {
        // The RefPtr keeps the trigger alive and the copy keeps the loop valid if a listener drops
        // the trigger or replaces its lists mid-loop.
        RefPtr<TriggerArea> hold(this);
        const std::vector<std::string> names = events;
        const EventPayload data = hasEventData_ ? EventPayload(eventData_) : EventPayload();
        for (const std::string& name : names) EventSystem::fire(name, this, data);
    }
    fired = true;
}

void TriggerArea::fireEnterEvents() { fire(onEnterEvents_, enterFired_); }
void TriggerArea::fireExitEvents() { fire(onLeaveEvents_, exitFired_); }

// Any creature body counts. A trigger body counts when reactToTriggers_ is empty or holds its
// owner's uniqueName. A trigger body whose owner is not a PhysConstruct never counts.
bool TriggerArea::counts(cpShape* other) const {
    const uint64_t t = cpShapeGetCollisionType(other);
    if (t == kZentBody) return true;
    if (t != kTriggerBodyType) return false;
    if (reactToTriggers_.empty()) return true;
    auto* owner = dynamic_cast<PhysConstruct*>(shapeOwner(other));
    if (!owner) return false;
    return std::find(reactToTriggers_.begin(), reactToTriggers_.end(), owner->uniqueName()) != reactToTriggers_.end();
}

bool TriggerArea::handleCollisionWith(cpShape* other, cpVect p, cpVect n, float depth) {
    (void)p, (void)n, (void)depth;
    if (!counts(other)) return false;
    // The entry is deferred, not dropped: tick fires it once the creature grips something, and
    // leaving in between does not clear the wait.
    if (cpShapeGetCollisionType(other) == kZentBody && onlyIfZentWalks_ && !zentWalks(GameRunner::instance())) {
        waitForWalkStarted_ = true;
        return false;
    }
    fireEnterEvents();
    return false;
}

void TriggerArea::handleCollisionEndWith(cpShape* other) {
    if (counts(other)) fireExitEvents();
}

void TriggerArea::tick(float dt, GameRunner* world, bool parentStationary) {
    SimpleConstruct::tick(dt, world, parentStationary);
    // This runs after the construct's own tick, and it goes through fire(), so pause and the fired
    // flag still apply.
    if (waitForWalkStarted_ && zentWalks(world)) {
        waitForWalkStarted_ = false;
        fireEnterEvents();
    }
}

// ---- DoubleTriggerArea ----

namespace {

std::string textOf(const PlistValue& data, const char* key) {
    const PlistValue* v = data.isDict() ? data.find(key) : nullptr;
    if (!v) {
        zlog::error("double trigger: its data has no \"{}\"; it will not fire", key);
        return {};
    }
    if (!v->isString()) {
        zlog::error("double trigger: \"{}\" is not a text; it will not fire", key);
        return {};
    }
    return v->asString();
}

}  // namespace

// The base has no pause names, so its notifyEvent hands every other event to the construct.
DoubleTriggerArea::DoubleTriggerArea(cpBody* body, const std::vector<cpShape*>& shapes, const PlistValue& data)
    : TriggerArea(body, shapes, false, {}, {}, true, {}, {}, {}),
      fireEventName_(textOf(data, "shootEvent")),
      requiredEvent_(textOf(data, "requiredEvent")) {
    if (!requiredEvent_.empty()) EventSystem::listen(this, requiredEvent_);
}

void DoubleTriggerArea::notifyEvent(const std::string& eventName, Ref* triggerer, const EventPayload& event) {
    if (eventName != requiredEvent_) {
        TriggerArea::notifyEvent(eventName, triggerer, event);
        return;
    }
    requiredEventReceived_ = true;
    shootEventIfReady();
}

bool DoubleTriggerArea::handleCollisionWith(cpShape* other, cpVect p, cpVect n, float depth) {
    (void)p, (void)n, (void)depth;
    // Only the creature's body type is checked here, not counts(). Exits are ignored, so one entry
    // is remembered for good.
    if (cpShapeGetCollisionType(other) == kZentBody) {
        enterReceived_ = true;
        shootEventIfReady();
    }
    return false;
}

void DoubleTriggerArea::shootEventIfReady() {
    // Whichever of the entry and the required event comes second does the firing, and eventFired_
    // limits it to one firing. paused_ is not consulted.
    if (eventFired_ || !requiredEventReceived_ || !enterReceived_) return;
    eventFired_ = true;
    // An empty shoot name still sets eventFired_, so such an area never fires anything.
    if (!fireEventName_.empty()) EventSystem::fire(fireEventName_, this);
}
