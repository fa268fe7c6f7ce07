#pragma once
// The interface of everything that receives named events from the event bus, and the payload
// an event carries.
#include <string>
#include <utility>

#include "platform/Ref.h"

// What an event carries besides its name: nothing, a text, or an object.
class EventPayload {
public:
    EventPayload() = default;
    EventPayload(std::nullptr_t) {}
    EventPayload(std::string text) : kind_(Kind::Text), text_(std::move(text)) {}
    EventPayload(const char* text) {
        if (text) {
            kind_ = Kind::Text;
            text_ = text;
        }
    }
    EventPayload(Ref* object) : object_(object) {
        if (object) kind_ = Kind::Object;
    }
    template <class T>
    EventPayload(const RefPtr<T>& object) : EventPayload(static_cast<Ref*>(object.get())) {}

    bool isNone() const { return kind_ == Kind::None; }
    bool isText() const { return kind_ == Kind::Text; }
    bool isObject() const { return kind_ == Kind::Object; }
    // The text; empty when the payload is not a text.
    const std::string& text() const { return text_; }
    // The object; null when the payload is not an object.
    Ref* object() const { return object_.get(); }
    // The object as a given class, or null when it is none or of another class.
    template <class T>
    T* objectAs() const {
        return dynamic_cast<T*>(object_.get());
    }

private:
    enum class Kind { None, Text, Object };
    Kind kind_ = Kind::None;
    std::string text_;
    RefPtr<Ref> object_;
};

class EventListener {
public:
    virtual ~EventListener() = default;
    // Called synchronously for every event the listener is registered for. `triggerer` is the
    // object that fired the event, or null.
    virtual void notifyEvent(const std::string& eventName, Ref* triggerer, const EventPayload& event) = 0;
};
