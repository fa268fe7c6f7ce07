#pragma once
// A placed humming object (collision type 160): while the listener is in range it hums two looping
// groups of its kind ("hummerType") on its own sound source, their gain following the distance.
#include <optional>
#include <string>

#include "audio/PositionSensitiveSoundSource.h"
#include "audio/SoundInclusionAreas.h"
#include "audio/ZetSoundSource.h"
#include "level/SpriteData.h"
#include "physics/SimpleConstruct.h"

class Hummer : public SimpleConstruct, public PositionSensitiveSoundSource {
public:
    static constexpr uint64_t kCollisionType = 160;
    explicit Hummer(cpBody* body);
    ~Hummer() override;
    // Reads the record's distances, inclusion-area name and kind, sets the kind's two groups up and
    // registers with the positional system.
    static RefPtr<Hummer> initWithData(const SpriteData& record, cpBody* body);
    // The two groups of a "hummerType"; none for a name that is not a hummer kind.
    static std::optional<std::pair<std::string, std::string>> groupsForType(const std::string& hummerType);

    void tick(float dt, GameRunner* world, bool parentStationary) override;

    // ---- PositionSensitiveSoundSource ----
    bool insideCrudeArea(cpVect) override { return true; }
    float distanceFromSource(cpVect point) override;
    const std::vector<cpShape*>* soundInclusionAreas() override { return inclusion_.shapes(); }
    float maxGainDistance() override { return maxGainRadius_; }
    float zeroGainDistance() override { return zeroGainRadius_; }
    void setRelativeGain(float gain) override;
    bool soundsEnabled() override { return soundsEnabled_; }
    // On a change: on starts both groups, off stops them.
    void setSoundsEnabled(bool enabled) override;
    void associateWithParent(PhysConstruct*) override {}

    const std::string& group1Name() const { return group1Name_; }
    const std::string& group2Name() const { return group2Name_; }
    ZetSoundSource* hummerSound() const { return sound_.get(); }

private:
    float maxGainRadius_ = 0, zeroGainRadius_ = 0;
    std::string group1Name_, group2Name_;
    bool soundsEnabled_ = false;
    bool registered_ = false;
    SoundInclusionAreas inclusion_;
    RefPtr<ZetSoundSource> sound_;
};
