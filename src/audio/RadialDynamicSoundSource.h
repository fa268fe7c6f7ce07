#pragma once
// A positional sound source around its construct whose pitch follows the construct's speed. This is
// the least the movement records and the level loader need (the loader registers it with the
// positional sound system and binds it to its construct); the audio subsystem builds the real source
// on it.
#include <string>
#include <vector>

#include "audio/PositionSensitiveSoundSource.h"
#include "audio/PositionSensitiveSoundSystem.h"
#include "core/Tickable.h"
#include "physics/PhysConstruct.h"
#include "platform/Ref.h"

class RadialDynamicSoundSource : public Ref, public Tickable, public PositionSensitiveSoundSource {
public:
    RadialDynamicSoundSource(std::string soundName, float maxGainDist, float zeroGainDist, float soundDelimeter)
        : soundName_(std::move(soundName)),
          maxGainDist_(maxGainDist),
          zeroGainDist_(zeroGainDist),
          soundDelimeter_(soundDelimeter) {}
    static RefPtr<RadialDynamicSoundSource> initWithSoundName(std::string soundName, float maxGainDist,
                                                              float zeroGainDist, float soundDelimeter) {
        return makeRef<RadialDynamicSoundSource>(std::move(soundName), maxGainDist, zeroGainDist, soundDelimeter);
    }
    // The positional system keeps its sources unowned: a source that goes leaves it.
    ~RadialDynamicSoundSource() override { PositionSensitiveSoundSystem::instance()->unregisterSoundSource(this); }
    void tick(float) override {}

    // ---- PositionSensitiveSoundSource ----
    void associateWithParent(PhysConstruct* parent) override { parent_ = parent; }
    bool insideCrudeArea(cpVect) override { return true; }
    // From the construct's position; -1 before the source is bound.
    float distanceFromSource(cpVect point) override {
        PhysConstruct* p = parent_.get();
        return p ? static_cast<float>(cpvdist(point, p->pos())) : -1.0f;
    }
    const std::vector<cpShape*>* soundInclusionAreas() override { return nullptr; }
    float maxGainDistance() override { return maxGainDist_; }
    float zeroGainDistance() override { return zeroGainDist_; }
    void setRelativeGain(float gain) override { relativeGain_ = gain; }
    bool soundsEnabled() override { return soundsEnabled_; }
    void setSoundsEnabled(bool enabled) override { soundsEnabled_ = enabled; }
    float relativeGain() const { return relativeGain_; }
    PhysConstruct* parent() const { return parent_.get(); }

    void setMaxPitchSpeed(float v) { maxPitchSpeed_ = v; }
    void setMinPitchSpeed(float v) { minPitchSpeed_ = v; }
    void setMaxPitch(float v) { maxPitch_ = v; }
    void setMinPitch(float v) { minPitch_ = v; }
    void setSoundInclusionAreasName(std::string name) { soundInclusionAreasName_ = std::move(name); }
    // Vector texts of further points the sound comes from.
    void setExtraSoundPoints(std::vector<std::string> points) { extraSoundPoints_ = std::move(points); }

    const std::string& soundName() const { return soundName_; }
    float soundDelimeter() const { return soundDelimeter_; }
    float maxPitchSpeed() const { return maxPitchSpeed_; }
    float minPitchSpeed() const { return minPitchSpeed_; }
    float maxPitch() const { return maxPitch_; }
    float minPitch() const { return minPitch_; }
    const std::string& soundInclusionAreasName() const { return soundInclusionAreasName_; }
    const std::vector<std::string>& extraSoundPoints() const { return extraSoundPoints_; }

private:
    std::string soundName_;
    float maxGainDist_, zeroGainDist_, soundDelimeter_;
    float maxPitchSpeed_ = 1, minPitchSpeed_ = 1, maxPitch_ = 1, minPitch_ = 1;
    std::string soundInclusionAreasName_;
    std::vector<std::string> extraSoundPoints_;
    WeakRef<PhysConstruct> parent_;
    float relativeGain_ = 1;
    bool soundsEnabled_ = false;
};
