#pragma once
// Fades the level's sounds when the creature dies, the feast starts or "FADE_SOUNDS" fires (a
// tickable, the class-wide current fader). The least the level loader needs.
#include "core/EventListener.h"
#include "core/EventSystem.h"
#include "core/Tickable.h"
#include "platform/Ref.h"

class SoundDeathFader : public Ref, public Tickable, public EventListener {
public:
    static RefPtr<SoundDeathFader> init() {
        auto f = makeRef<SoundDeathFader>();
        current() = f.get();
        for (const char* e : {"ZENT_DIED", "FEAST_STARTED", "FADE_SOUNDS"}) EventSystem::listen(f.get(), e);
        return f;
    }
    ~SoundDeathFader() override {
        if (current() == this) current() = nullptr;
    }
    static SoundDeathFader* instance() { return current(); }
    void notifyEvent(const std::string&, Ref*, const EventPayload&) override { fading_ = true; }
    void tick(float) override {}
    bool fading() const { return fading_; }

private:
    static SoundDeathFader*& current() {
        static SoundDeathFader* c = nullptr;
        return c;
    }
    bool fading_ = false;
};
