#include "core/EventSystem.h"

#include <algorithm>
#include <array>

#include "platform/Log.h"

namespace {

RefPtr<EventSystem>& currentBus() {
    static RefPtr<EventSystem> bus;
    return bus;
}

constexpr std::array<std::string_view, 68> kSystemEventNames = {
    "CAM_MAX_SPEED", "CAM_L", "CENTERIZE", "CENTERIZE_RIGHT", "LOCK_VERTICAL_PANNING", "CAM_R", "CAM_B",
    "CAM_T", "O_KEY", "P_KEY", "M_KEY", "I_KEY", "L_KEY", "J_KEY", "A_KEY", "HUNT_PHASE",
    "STOP_CHAIN_NEGATIVE", "START_CHAIN_NEGATIVE", "STOP_CHAIN_POSITIVE", "START_CHAIN_POSITIVE",
    "FADE_OUT", "FADE_IN", "LEVEL_STARTED", "LEVEL_LOADED", "TUTORIAL_STARTED", "TUTORIAL_LOADED",
    "FOCUS_CAMERA", "FOCUS_CAMERA_Y", "PAUSE", "UNPAUSE", "LOCK_CONTROLS", "UNLOCK_CONTROLS",
    "ZENT_DIED", "END_MENU", "SUICIDE_COMMITTED", "EATING_STARTED", "BUNNY_DIED", "LOCK_WALK",
    "LOCK_JUMP", "LOCK_ROPE", "LOCK_SHORTEN", "UNLOCK_WALK", "UNLOCK_JUMP", "UNLOCK_ROPE",
    "UNLOCK_SHORTEN", "PAUSE_OVERLAY", "UNPAUSE_OVERLAY", "RESTART", "TUTORIAL_FINISHED",
    "GAME_STARTED", "FEAST_STARTED", "ZENT_VELOCITY", "SECRET_CLOSE", "SECRET_CLOSE_EXIT",
    "BUNNY_CLOSE", "BUNNY_CLOSE_EXIT", "SPAWN_BUNNY", "MUTE", "UNMUTE", "START_MUSIC", "STOP_MUSIC",
    "SET_MUSIC_FADE_TIME", "ZENT_BLINK", "ZENT_ANGRY", "ZENT_NOT_ANGRY", "ZENT_EYE_TARGET",
    "PAUSE_TIMER", "UNPAUSE_TIMER",
};

constexpr std::array<std::string_view, 17> kSystemEventSuffixes = {
    "_SET_SPEED", "_SET_ANGULAR_SPEED", "_SET_ANGULAR_ACC", "_SET_ACC", "_SET_MOMENT", "_SET_DAMPING",
    "_STARTED", "_FINISHED", "_ENDED", "_PATH_END", "_PATH_START", "_PLAY_ANIM_ONCE",
    "_PLAY_ANIM_ONCE_INTERRUPTING", "_PLAY_ANIM", "_PLAY_ANIM_INTERRUPTING", "_PLAY_ANIM_ONCE_HIDE",
    "_HIDE_ANIM",
};

}  // namespace

EventSystem* EventSystem::instance() { return currentBus().get(); }

void EventSystem::initializeEventSystem() {
    RefPtr<EventSystem> previous = currentBus();
    currentBus() = makeRef<EventSystem>();
    // A bus still current here belongs to a level that was not torn down: release its listeners.
    if (previous) previous->removeAllListeners();
}

void EventSystem::teardown() {
    RefPtr<EventSystem> bus = currentBus();
    currentBus().reset();
    // The bus may still be delivering (it keeps itself alive then); its listeners go now.
    if (bus) bus->removeAllListeners();
}

void EventSystem::fire(const std::string& eventName, Ref* triggerer, const EventPayload& event) {
    if (EventSystem* bus = instance()) bus->fireEvent(eventName, triggerer, event);
}

void EventSystem::listen(EventListener* listener, const std::string& eventName) {
    if (EventSystem* bus = instance()) bus->registerListener(listener, eventName);
}

void EventSystem::unlisten(EventListener* listener) {
    if (EventSystem* bus = instance()) bus->unregisterListener(listener);
}

bool EventSystem::systemEvent(std::string_view name, std::string_view endsWith) {
    if (endsWith.empty()) return false;
    size_t at = name.find(endsWith);
    if (at == std::string_view::npos || at == 0) return false;
    std::string_view prefix = name.substr(0, at);
    return std::none_of(prefix.begin(), prefix.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

bool EventSystem::isSystemEvent(std::string_view name) {
    if (std::find(kSystemEventNames.begin(), kSystemEventNames.end(), name) != kSystemEventNames.end()) return true;
    if (name.starts_with("RUN_")) return true;
    return std::any_of(kSystemEventSuffixes.begin(), kSystemEventSuffixes.end(),
                       [&](std::string_view suffix) { return systemEvent(name, suffix); });
}

EventSystem::EventSystem() = default;

EventSystem::~EventSystem() {
    // Listeners are released with the entries; mark them inactive for any stale snapshot. The
    // entries are moved out first: a listener released here may unregister itself from its
    // destructor, and must find empty lists rather than ones being torn down.
    auto named = std::move(listenersForEventNames_);
    auto all = std::move(listenersForAllEvents_);
    listenersForEventNames_.clear();
    listenersForAllEvents_.clear();
    for (auto& [name, list] : named)
        for (auto& e : list) e->active = false;
    for (auto& e : all) e->active = false;
}

bool EventSystem::contains(const EntryList& list, EventListener* listener) {
    return std::any_of(list.begin(), list.end(),
                       [&](const std::shared_ptr<Entry>& e) { return e->active && e->listener == listener; });
}

void EventSystem::fireEvent(const std::string& name, Ref* triggerer, const EventPayload& event) {
    if (name.empty()) {
        zlog::debug("event bus: an event without a name was fired and ignored");
        return;
    }
    // The bus stays alive until this delivery ends, even if a listener tears it down (a bus that
    // is not held by counted references belongs to its owner).
    RefPtr<EventSystem> self(retainCount() > 0 ? this : nullptr);
    // The name may belong to an object a listener destroys.
    const std::string eventName = name;
    // The payload and triggerer stay alive too, whatever the listeners drop.
    RefPtr<Ref> keepTriggerer(triggerer);
    EventPayload keepEvent = event;
    ++deliveryDepth_;
    // Both lists are taken as they stand now: listeners added during this delivery are first
    // called by the next one, and removed ones are skipped through their inactive flag.
    EntryList named;
    auto it = listenersForEventNames_.find(eventName);
    if (it != listenersForEventNames_.end()) named = it->second;
    EntryList all = listenersForAllEvents_;
    deliver(named, eventName, triggerer, keepEvent);
    deliver(all, eventName, triggerer, keepEvent);
    --deliveryDepth_;
    compactIfIdle();
}

void EventSystem::deliver(const EntryList& list, const std::string& eventName, Ref* triggerer,
                          const EventPayload& event) {
    for (const std::shared_ptr<Entry>& entry : list) {
        if (!entry->active) continue;
        // Keep the listener alive through its own notification even if it unregisters itself.
        RefPtr<Ref> hold = entry->hold;
        entry->listener->notifyEvent(eventName, triggerer, event);
    }
}

void EventSystem::registerListener(EventListener* listener, const std::string& eventName) {
    if (!listener) return;
    if (eventName.empty()) {
        zlog::debug("event bus: a listener registered for an event without a name was ignored");
        return;
    }
    EntryList& list = listenersForEventNames_[eventName];
    if (contains(list, listener)) return;
    auto entry = std::make_shared<Entry>();
    entry->listener = listener;
    entry->hold = RefPtr<Ref>(dynamic_cast<Ref*>(listener));
    list.push_back(std::move(entry));
}

void EventSystem::unregisterListener(EventListener* listener) {
    if (!listener) return;
    // Released after the loop: dropping the last hold may destroy the listener.
    std::vector<RefPtr<Ref>> released;
    for (auto& [name, list] : listenersForEventNames_) {
        for (auto& e : list) {
            if (e->active && e->listener == listener) {
                e->active = false;
                released.push_back(std::move(e->hold));
                needsCompaction_ = true;
            }
        }
    }
    compactIfIdle();
}

void EventSystem::removeAllListeners() {
    std::vector<RefPtr<Ref>> released;
    for (auto& [name, list] : listenersForEventNames_)
        for (auto& e : list) {
            e->active = false;
            released.push_back(std::move(e->hold));
        }
    for (auto& e : listenersForAllEvents_) {
        e->active = false;
        released.push_back(std::move(e->hold));
    }
    needsCompaction_ = true;
    compactIfIdle();
}

void EventSystem::addListenerForAllEvents(EventListener* listener) {
    if (!listener || contains(listenersForAllEvents_, listener)) return;
    auto entry = std::make_shared<Entry>();
    entry->listener = listener;
    entry->hold = RefPtr<Ref>(dynamic_cast<Ref*>(listener));
    listenersForAllEvents_.push_back(std::move(entry));
}

bool EventSystem::isListenerForAllEvents(EventListener* listener) const {
    return contains(listenersForAllEvents_, listener);
}

std::vector<EventListener*> EventSystem::listenersForAllEvents() const {
    std::vector<EventListener*> out;
    for (const auto& e : listenersForAllEvents_)
        if (e->active) out.push_back(e->listener);
    return out;
}

std::vector<EventListener*> EventSystem::listenersForEventNamed(const std::string& eventName) const {
    std::vector<EventListener*> out;
    auto it = listenersForEventNames_.find(eventName);
    if (it == listenersForEventNames_.end()) return out;
    for (const auto& e : it->second)
        if (e->active) out.push_back(e->listener);
    return out;
}

void EventSystem::compactIfIdle() {
    if (deliveryDepth_ > 0 || !needsCompaction_) return;
    needsCompaction_ = false;
    auto inactive = [](const std::shared_ptr<Entry>& e) { return !e->active; };
    for (auto& [name, list] : listenersForEventNames_) std::erase_if(list, inactive);
    std::erase_if(listenersForAllEvents_, inactive);
}
