#pragma once
// A positional sound source that plays its sound group once when its construct's path starts and once
// when it ends, heard by the distance to the construct. The level loader registers it with the
// positional sound system and binds it to its construct, which makes it one of the path's listeners.
// It plays whether or not the positional system has enabled it: out of range its gain is 0.
#include <cmath>
#include <string>

#include "audio/PSSSTickProxy.h"
#include "audio/PositionSensitiveSoundSource.h"
#include "audio/PositionSensitiveSoundSystem.h"
#include "audio/SoundInclusionAreas.h"
#include "audio/ZetSoundSource.h"
#include "core/Tickable.h"
#include "physics/MovePath.h"
#include "physics/PhysConstructBase.h"
#include "platform/Ref.h"

class PathSoundSource : public Ref, public Tickable, public PathListener, public PositionSensitiveSoundSource,
                        public PSSSTickProxy {
public:
    PathSoundSource(float zeroGainDist, float maxGainDist, std::string soundGroupName)
        : zeroGainDist_(zeroGainDist), maxGainDist_(maxGainDist), soundGroupName_(std::move(soundGroupName)) {
        sound_->initGroupOfDataName(soundGroupName_);
    }
    // The positional system keeps its sources unowned: a source that goes leaves it.
    ~PathSoundSource() override { PositionSensitiveSoundSystem::instance()->unregisterSoundSource(this); }
    static RefPtr<PathSoundSource> initWithZeroGainDist(float zeroGainDist, float maxGainDist,
                                                        std::string soundGroupName) {
        return makeRef<PathSoundSource>(zeroGainDist, maxGainDist, std::move(soundGroupName));
    }
    void tick(float dt) override { tickWithParent(dt, parent_.get()); }
    void tickWithParent(float dt, PhysConstruct*) override {
        inclusion_.lookUp();
        sound_->tick(dt);
    }
    // Binds the source to its construct and listens to the construct's path.
    void associateWithParent(PhysConstruct* parent) override {
        parent_ = parent;
        auto* base = dynamic_cast<PhysConstructBase*>(parent);
        if (base && base->path()) base->path()->addPathListener(this);
    }
    // Each plays the group once.
    void onPathStart() override { sound_->playOnceFromGroup(soundGroupName_); }
    void onPathEnd() override { sound_->playOnceFromGroup(soundGroupName_); }

    // ---- PositionSensitiveSoundSource ----
    bool insideCrudeArea(cpVect) override { return true; }
    // From the construct's position; -1 before the source is bound.
    float distanceFromSource(cpVect point) override {
        PhysConstruct* p = parent_.get();
        return p ? static_cast<float>(cpvdist(point, p->pos())) : -1.0f;
    }
    const std::vector<cpShape*>* soundInclusionAreas() override { return inclusion_.shapes(); }
    float maxGainDistance() override { return maxGainDist_; }
    float zeroGainDistance() override { return zeroGainDist_; }
    void setRelativeGain(float gain) override { sound_->setSourceMasterGain(gain); }
    bool soundsEnabled() override { return soundsEnabled_; }
    void setSoundsEnabled(bool enabled) override { soundsEnabled_ = enabled; }

    void setSoundInclusionAreasName(std::string name) { inclusion_.setName(std::move(name)); }
    const std::string& soundInclusionAreasName() const { return inclusion_.name(); }
    const std::string& soundGroupName() const { return soundGroupName_; }
    ZetSoundSource* soundSource() const { return sound_.get(); }
    PhysConstruct* parent() const { return parent_.get(); }

private:
    float zeroGainDist_;
    float maxGainDist_;
    std::string soundGroupName_;
    SoundInclusionAreas inclusion_;
    RefPtr<ZetSoundSource> sound_ = makeRef<ZetSoundSource>();
    WeakRef<PhysConstruct> parent_;
    bool soundsEnabled_ = false;
};
