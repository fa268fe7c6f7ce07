/*
 * init subscribes a new source to the three sound events. Each event carries a group name, which
 * addSoundGroup sets up the first time it is seen; notifyEvent then plays it once, starts it or
 * stops it on the one ZetSoundSource.
 */
#include "audio/EventListeningSoundSource.h"

#include "core/EventSystem.h"

EventListeningSoundSource::EventListeningSoundSource() : sound_(makeRef<ZetSoundSource>()) {}

RefPtr<EventListeningSoundSource> EventListeningSoundSource::init() {
    auto s = makeRef<EventListeningSoundSource>();
    for (const char* e : {"PLAY_SOUND", "START_PLAYING_SOUND", "STOP_PLAYING_SOUND"}) EventSystem::listen(s.get(), e);
    return s;
}

void EventListeningSoundSource::addSoundGroup(const std::string& group) {
    // The set rejects names already seen, so preparedGroups_ keeps the first-named order without
    // repeats.
    if (group.empty() || !registeredSounds_.insert(group).second) return;
    preparedGroups_.push_back(group);
    sound_->initGroupOfDataName(group);
}

void EventListeningSoundSource::notifyEvent(const std::string& eventName, Ref*, const EventPayload& event) {
    const std::string& group = event.text();
    if (group.empty()) return;  // an event without a group name has nothing to play
    addSoundGroup(group);
    if (eventName == "PLAY_SOUND") {
        sound_->playOnceFromGroup(group);
    } else if (eventName == "START_PLAYING_SOUND") {
        // A group is started only when it is not playing, so a repeated start event does not start
        // it twice.
        if (!sound_->groupPlaying(group)) sound_->startPlayingFromGroup(group);
    } else if (eventName == "STOP_PLAYING_SOUND") {
        if (sound_->groupPlaying(group)) sound_->stopAllGroups(group);
    }
}
