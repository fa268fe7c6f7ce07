#pragma once
// A positional sound source around its construct whose pitch follows the construct's speed. This is
// the least the movement records need; the audio subsystem builds the real source on it.
#include <string>
#include <vector>

#include "core/Tickable.h"
#include "platform/Ref.h"

class RadialDynamicSoundSource : public Ref, public Tickable {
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
    void tick(float) override {}

    void setMaxPitchSpeed(float v) { maxPitchSpeed_ = v; }
    void setMinPitchSpeed(float v) { minPitchSpeed_ = v; }
    void setMaxPitch(float v) { maxPitch_ = v; }
    void setMinPitch(float v) { minPitch_ = v; }
    void setSoundInclusionAreasName(std::string name) { soundInclusionAreasName_ = std::move(name); }
    // Vector texts of further points the sound comes from.
    void setExtraSoundPoints(std::vector<std::string> points) { extraSoundPoints_ = std::move(points); }

    const std::string& soundName() const { return soundName_; }
    float maxGainDistance() const { return maxGainDist_; }
    float zeroGainDistance() const { return zeroGainDist_; }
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
};
