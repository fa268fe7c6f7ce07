#pragma once
// The level's positional sound system: once per tick it measures each registered source's distance
// from the listener (the creature in a level, the map camera's centre on the world map), switches
// the source's sounds on or off and hands it a relative gain between 0 and 1.
//
// The system does not keep its sources: a source unregisters itself when it goes.
#include <optional>
#include <vector>

#include "audio/PositionSensitiveSoundSource.h"
#include "core/Tickable.h"
#include "platform/Ref.h"

class PositionSensitiveSoundSystem : public Ref, public Tickable {
public:
    // The current system (one is made when none exists).
    static PositionSensitiveSoundSystem* instance();
    // Replaces the system with a new one for the next level or scene.
    static void initializeLevel();

    void tick(float dt) override;
    const char* uniqueName() const { return "POS_SOUNDS"; }

    // Switches to map mode for good: inclusion areas are ignored and the listener is the point
    // given to setListenerPoint.
    void setMapMode() { mapMode_ = true; }
    bool mapMode() const { return mapMode_; }
    // The map camera's centre, given by the map each frame.
    void setListenerPoint(cpVect p) { mapListener_ = p; }

    // Appends the source and silences it (relative gain 0) until the first tick.
    void registerSoundSource(PositionSensitiveSoundSource* source);
    void unregisterSoundSource(PositionSensitiveSoundSource* source);
    const std::vector<PositionSensitiveSoundSource*>& sources() const { return sources_; }

    // 1 up to the full-gain distance, 0 from the zero-gain distance on, linear between. When the
    // two distances are equal (or the zero-gain one is the smaller) the gain steps from 1 to 0.
    static float relativeGainForDistance(float distance, PositionSensitiveSoundSource* source);
    static float relativeGainForDistance(float distance, float maxGainDistance, float zeroGainDistance);
    // YES when the listener is inside one of the source's inclusion areas, or it has none.
    bool checkSoundInclusionAreas(PositionSensitiveSoundSource* source, cpVect listener) const;

    // p0 + (s - s0) / (s1 - s0) x (p1 - p0); p0 when the speed range is empty.
    static float pitchForEffectiveSpeed(float s, float s0, float s1, float p0, float p1) {
        if (s1 == s0) return p0;
        return p0 + (s - s0) / (s1 - s0) * (p1 - p0);
    }

    // How far around the listener the coarse area reaches.
    static constexpr float kCrudeAreaHalfSize = 400;

private:
    std::optional<cpVect> listenerPoint() const;

    std::vector<PositionSensitiveSoundSource*> sources_;
    bool mapMode_ = false;
    std::optional<cpVect> mapListener_;
};
