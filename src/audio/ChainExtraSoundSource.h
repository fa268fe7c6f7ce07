#pragma once
// An extra clicking sound of a chain: it plays its group once per "sound_delimeter" of link travel,
// with a pitch that follows the parent chain's speed, and is heard by the distance to the nearest of
// its chains. The chain holds it and ticks it with its speed every step.
#include <optional>
#include <string>
#include <vector>

#include "audio/PositionSensitiveSoundSource.h"
#include "audio/SoundInclusionAreas.h"
#include "audio/ZetSoundSource.h"
#include "platform/PropertyList.h"
#include "platform/Ref.h"

class Chain2;

class ChainExtraSoundSource : public Ref, public PositionSensitiveSoundSource {
public:
    ChainExtraSoundSource();
    ~ChainExtraSoundSource() override;
    // With custom "sound_enabled" "true", the source of the parent chain (held by the chain, which it
    // joins, and registered with the positional system); otherwise an inert source that nothing holds.
    static RefPtr<ChainExtraSoundSource> initWithParentChain(Chain2* parent, const PlistValue& customData,
                                                             const std::optional<std::vector<Chain2*>>& extraChains);
    // The chains whose distance counts (the parent last); empty when the record named no extra chains.
    const std::vector<Chain2*>& extraChains() const { return extraChains_; }

    // Called by the chain every step with its speed and the time step.
    virtual void tickWithChainSpeed(float speed, float dt);

    // ---- PositionSensitiveSoundSource ----
    bool insideCrudeArea(cpVect point) override;
    float distanceFromSource(cpVect point) override;
    const std::vector<cpShape*>* soundInclusionAreas() override { return inclusion_.shapes(); }
    float maxGainDistance() override { return maxGainDistance_; }
    float zeroGainDistance() override { return zeroGainDistance_; }
    void setRelativeGain(float gain) override;
    bool soundsEnabled() override { return soundsEnabled_; }
    void setSoundsEnabled(bool enabled) override { soundsEnabled_ = enabled; }
    void associateWithParent(PhysConstruct*) override {}

    ZetSoundSource* soundSource() const { return sound_.get(); }
    const std::string& soundGroupName() const { return soundGroupName_; }
    float currentChainSoundOffset() const { return currentChainSoundOffset_; }
    float soundDelimeter() const { return soundDelimeter_; }
    float soundMaxSpeed() const { return soundMaxSpeed_; }
    bool active() const { return sound_ != nullptr; }

private:
    void readKeys(const PlistValue& data);
    void sound();

    std::vector<Chain2*> extraChains_;  // not kept: the chains are the world's
    float currentChainSoundOffset_ = 0;
    float soundDelimeter_ = 0;
    float maxGainDistance_ = 0, zeroGainDistance_ = 0;
    float soundMaxSpeed_ = 0;
    float maxPitchSpeed_ = 0, minPitchSpeed_ = 0, maxPitch_ = 1, minPitch_ = 1;
    Chain2* parentChain_ = nullptr;  // not kept: the chain holds this source
    RefPtr<ZetSoundSource> sound_;
    std::string soundGroupName_;
    bool soundsEnabled_ = false;
    bool registered_ = false;
    SoundInclusionAreas inclusion_;
};
