#pragma once
// The level's event-driven sound source: level data and scripts play, start and stop sound groups by
// firing "PLAY_SOUND", "START_PLAYING_SOUND" and "STOP_PLAYING_SOUND" with the group's name as data.
// A group is set up on the source the first time it is named (the level loader names the groups of
// the level's sound records and scripts ahead, so they are ready before the level starts).
#include <set>
#include <string>
#include <vector>

#include "audio/ZetSoundSource.h"
#include "core/EventListener.h"
#include "core/Tickable.h"
#include "platform/Ref.h"

class EventListeningSoundSource : public Ref, public Tickable, public EventListener {
public:
    EventListeningSoundSource();
    // Listens to the three sound events on the current event bus.
    static RefPtr<EventListeningSoundSource> init();

    // Sets the group up on the source unless it already is.
    void addSoundGroup(const std::string& group);
    // The groups set up so far, in the order they were first named.
    const std::vector<std::string>& preparedGroups() const { return preparedGroups_; }
    const std::set<std::string>& registeredSounds() const { return registeredSounds_; }

    void notifyEvent(const std::string& eventName, Ref* triggerer, const EventPayload& event) override;
    void tick(float dt) override { sound_->tick(dt); }
    const char* uniqueName() const { return "EL_SOUND_SOURCE"; }
    ZetSoundSource* soundSource() const { return sound_.get(); }

private:
    RefPtr<ZetSoundSource> sound_;
    std::set<std::string> registeredSounds_;
    std::vector<std::string> preparedGroups_;
};
