#pragma once
// The per-level event bus. Events are text names delivered synchronously: first to the listeners
// registered for the name, in order of first registration, then to every all-events listener.
//
// A listener that is also a Ref is kept alive by the bus while registered. Registrations and
// removals made while an event is being delivered are safe: a listener removed during a delivery
// is not called afterwards in it, and one added during a delivery is first called by the next one.
// Events fired from inside a notification are delivered completely before the outer one goes on.
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/EventListener.h"
#include "platform/Ref.h"

class EventSystem : public Ref {
public:
    // The current bus, or null between levels.
    static EventSystem* instance();
    // Makes a new empty bus current. A bus that is still current is dropped (its listeners released).
    static void initializeEventSystem();
    // Drops the current bus, if any, releasing every listener it holds.
    static void teardown();

    // Null-safe shortcuts on the current bus: they do nothing while no bus exists.
    static void fire(const std::string& eventName, Ref* triggerer = nullptr, const EventPayload& event = {});
    static void listen(EventListener* listener, const std::string& eventName);
    static void unlisten(EventListener* listener);

    // YES for the names the game itself uses for its systems (fixed names, "RUN_" prefix, and
    // lower-case unique names followed by a known suffix).
    static bool isSystemEvent(std::string_view name);
    // YES when `suffix` occurs in `name`, the part before its first occurrence is not empty and
    // has no upper-case letter.
    static bool systemEvent(std::string_view name, std::string_view endsWith);

    EventSystem();
    ~EventSystem() override;

    void fireEvent(const std::string& eventName, Ref* triggerer = nullptr, const EventPayload& event = {});
    // Adds the listener to the name's listeners; a listener already there keeps its place.
    void registerListener(EventListener* listener, const std::string& eventName);
    // Removes the listener from every name. The all-events listeners are not changed.
    void unregisterListener(EventListener* listener);
    // Empties the named and the all-events listeners.
    void removeAllListeners();

    // Joins the all-events listeners (at most once).
    void addListenerForAllEvents(EventListener* listener);
    bool isListenerForAllEvents(EventListener* listener) const;
    // The all-events listeners, in the order they joined.
    std::vector<EventListener*> listenersForAllEvents() const;
    // The listeners of a name, in delivery order.
    std::vector<EventListener*> listenersForEventNamed(const std::string& eventName) const;

private:
    struct Entry {
        EventListener* listener = nullptr;
        RefPtr<Ref> hold;  // keeps a counted listener alive while registered
        bool active = true;
    };
    using EntryList = std::vector<std::shared_ptr<Entry>>;

    static bool contains(const EntryList& list, EventListener* listener);
    static void deliver(const EntryList& list, const std::string& eventName, Ref* triggerer,
                        const EventPayload& event);
    void compactIfIdle();

    std::unordered_map<std::string, EntryList> listenersForEventNames_;
    EntryList listenersForAllEvents_;
    int deliveryDepth_ = 0;
    bool needsCompaction_ = false;
};
