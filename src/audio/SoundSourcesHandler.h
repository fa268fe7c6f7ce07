#pragma once
// The level's keeper of sound cooldowns and of the global mute factor: "MUTE" silences sounds started
// afterwards, "UNMUTE" and "LEVEL_STARTED" bring them back. Made by ZetSoundSource::initializeLevel;
// the level's tickables tick it.
#include <map>
#include <string>

#include "core/EventListener.h"
#include "core/Tickable.h"
#include "platform/Ref.h"

class SoundSourcesHandler : public Ref, public Tickable, public EventListener {
public:
    SoundSourcesHandler();
    // The current handler (one is made when none exists yet).
    static SoundSourcesHandler* instance();
    // Null when no level has made one.
    static SoundSourcesHandler* currentOrNull();
    static void replaceForNewLevel();

    void tick(float dt) override;
    void notifyEvent(const std::string& eventName, Ref* triggerer, const EventPayload& event) override;
    const char* uniqueName() const { return "SOUND_SOURCE_HANDLER_INSTANCE"; }

    // Seconds left per cooldown name.
    std::map<std::string, float>& cooldownGroups() { return cooldownGroups_; }

    // 0 while muted, else 1; read into every gain the sources compute.
    static float muteFactor();
    static void setMuteFactor(float f);

private:
    std::map<std::string, float> cooldownGroups_;
};
