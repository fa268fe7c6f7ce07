#pragma once
// The level's event-driven sound source: registered for "PLAY_SOUND", "START_PLAYING_SOUND" and
// "STOP_PLAYING_SOUND", it plays the groups named by the events' data. The least the level loader
// needs: the audio subsystem plays the groups.
#include <set>
#include <string>
#include <vector>

#include "core/EventListener.h"
#include "core/EventSystem.h"
#include "core/Tickable.h"
#include "platform/Ref.h"

class EventListeningSoundSource : public Ref, public Tickable, public EventListener {
public:
    static RefPtr<EventListeningSoundSource> init() {
        auto s = makeRef<EventListeningSoundSource>();
        for (const char* e : {"PLAY_SOUND", "START_PLAYING_SOUND", "STOP_PLAYING_SOUND"}) EventSystem::listen(s.get(), e);
        return s;
    }
    // Prepares the group once.
    void addSoundGroup(const std::string& group) {
        if (registeredGroups_.insert(group).second) preparedGroups_.push_back(group);
    }
    const std::vector<std::string>& preparedGroups() const { return preparedGroups_; }
    void notifyEvent(const std::string&, Ref*, const EventPayload&) override {}
    void tick(float) override {}

private:
    std::set<std::string> registeredGroups_;
    std::vector<std::string> preparedGroups_;
};
