#pragma once
// The level's positional sound system: it keeps the registered position-sensitive sources and sets
// their gains each tick. This is the least the chains and the level loader need (registration, the
// pitch formula, a tickable); the audio subsystem builds the real system on it.
#include <vector>

#include "audio/PositionSensitiveSoundSource.h"
#include "core/Tickable.h"
#include "platform/Ref.h"

class PositionSensitiveSoundSystem : public Ref, public Tickable {
public:
    // Each level's tickables hold the system; the gains are the audio subsystem's work.
    void tick(float) override {}
    static PositionSensitiveSoundSystem* instance() {
        if (!current()) current() = makeRef<PositionSensitiveSoundSystem>();
        return current().get();
    }
    // Replaces the system with a new one for the next level.
    static void initializeLevel() { current() = makeRef<PositionSensitiveSoundSystem>(); }
    // The world map and the tutorials switch the system to map mode.
    void setMapMode() { mapMode_ = true; }
    bool mapMode() const { return mapMode_; }
    // Adds the source to the list with a relative gain of 0. The list does not keep the sources.
    void registerSoundSource(PositionSensitiveSoundSource* source) {
        if (!source) return;
        sources_.push_back(source);
        source->setRelativeGain(0);
    }
    void unregisterSoundSource(PositionSensitiveSoundSource* source) {
        std::erase(sources_, source);
    }
    const std::vector<PositionSensitiveSoundSource*>& sources() const { return sources_; }

    // p0 + (s - s0) / (s1 - s0) x (p1 - p0); p0 when the speed range is empty.
    static float pitchForEffectiveSpeed(float s, float s0, float s1, float p0, float p1) {
        if (s1 == s0) return p0;
        return p0 + (s - s0) / (s1 - s0) * (p1 - p0);
    }

private:
    static RefPtr<PositionSensitiveSoundSystem>& current() {
        static RefPtr<PositionSensitiveSoundSystem> system;
        return system;
    }
    std::vector<PositionSensitiveSoundSource*> sources_;
    bool mapMode_ = false;
};
