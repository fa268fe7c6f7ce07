#pragma once
// A positional sound source of a turning construct: it plays its group once as the body starts to
// turn, then once every `soundDelimeter` degrees in either direction and whenever the counted angle
// reaches or crosses 0, with a pitch that rises with the angular speed. It is heard by the distance to
// the body or to the nearest of its extra sound points.
#include <string>
#include <vector>

#include "audio/PSSSTickProxy.h"
#include "audio/PositionSensitiveSoundSource.h"
#include "audio/SoundInclusionAreas.h"
#include "audio/ZetSoundSource.h"
#include "core/Tickable.h"
#include "physics/PhysConstruct.h"
#include "platform/Ref.h"

class RadialDynamicSoundSource : public Ref, public Tickable, public PositionSensitiveSoundSource, public PSSSTickProxy {
public:
    RadialDynamicSoundSource(std::string soundName, float maxGainDist, float zeroGainDist, float soundDelimeter);
    // The positional system keeps its sources unowned: a source that goes leaves it.
    ~RadialDynamicSoundSource() override;
    static RefPtr<RadialDynamicSoundSource> initWithSoundName(std::string soundName, float maxGainDist,
                                                              float zeroGainDist, float soundDelimeter) {
        return makeRef<RadialDynamicSoundSource>(std::move(soundName), maxGainDist, zeroGainDist, soundDelimeter);
    }
    // The construct ticks it: with the construct it is bound to.
    void tick(float dt) override { tickWithParent(dt, parent_.get()); }
    void tickWithParent(float dt, PhysConstruct* parent) override;

    // ---- PositionSensitiveSoundSource ----
    void associateWithParent(PhysConstruct* parent) override;
    bool insideCrudeArea(cpVect) override { return true; }
    // The smallest of the distances to the body (as of the last tick) and to the extra points; -1
    // before the source is bound.
    float distanceFromSource(cpVect point) override;
    const std::vector<cpShape*>* soundInclusionAreas() override { return inclusion_.shapes(); }
    float maxGainDistance() override { return maxGainDist_; }
    float zeroGainDistance() override { return zeroGainDist_; }
    void setRelativeGain(float gain) override;
    bool soundsEnabled() override { return soundsEnabled_; }
    void setSoundsEnabled(bool enabled) override { soundsEnabled_ = enabled; }
    float relativeGain() const { return sound_->sourceMasterGain(); }
    PhysConstruct* parent() const { return parent_.get(); }

    void setMaxPitchSpeed(float v) { maxPitchSpeed_ = v; }
    void setMinPitchSpeed(float v) { minPitchSpeed_ = v; }
    void setMaxPitch(float v) { maxPitch_ = v; }
    void setMinPitch(float v) { minPitch_ = v; }
    void setSoundInclusionAreasName(std::string name) { inclusion_.setName(std::move(name)); }
    // Vector texts ("{x, y}") of further points the sound comes from; unreadable ones are left out.
    void setExtraSoundPoints(std::vector<std::string> points);

    const std::string& soundName() const { return soundName_; }
    float soundDelimeter() const { return soundDelimeter_; }
    float maxPitchSpeed() const { return maxPitchSpeed_; }
    float minPitchSpeed() const { return minPitchSpeed_; }
    float maxPitch() const { return maxPitch_; }
    float minPitch() const { return minPitch_; }
    float angle() const { return angle_; }
    const std::string& soundInclusionAreasName() const { return inclusion_.name(); }
    const std::vector<std::string>& extraSoundPoints() const { return extraSoundPoints_; }
    const std::vector<cpVect>& soundPoints() const { return soundPoints_; }
    ZetSoundSource* soundSource() const { return sound_.get(); }

private:
    void sound();

    std::string soundName_;
    float maxGainDist_, zeroGainDist_, soundDelimeter_;
    float maxPitchSpeed_ = 1, minPitchSpeed_ = 1, maxPitch_ = 1, minPitch_ = 1;
    std::vector<std::string> extraSoundPoints_;
    std::vector<cpVect> soundPoints_;
    RefPtr<ZetSoundSource> sound_;
    cpVect soundCenter_ = cpvzero;
    bool centerKnown_ = false;
    float angle_ = 0;
    WeakRef<PhysConstruct> parent_;
    bool soundsEnabled_ = false;
    SoundInclusionAreas inclusion_;
};
