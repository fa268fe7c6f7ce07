#pragma once
// A named group of ready-made particle systems of one particle file. A caller takes a free emitter,
// sets it up and adds it to a layer; when its last particle dies the emitter's finished command
// brings it back to the free emitters. The group owns its emitters; their finished commands refer
// back to it without keeping it alive.
//
// Emitters are handed out in a fixed order (the least recently freed first), so a run and its
// replay take the same emitters and, with their per-system seeds, show the same particles.
#include <string>
#include <vector>

#include "effects/BetterParticleSystem.h"
#include "platform/PropertyList.h"
#include "platform/Ref.h"

class ParticleEmitterGroup : public Ref {
public:
    // Makes one emitter from a particle dictionary: the particle-system class of a group.
    using EmitterMaker = RefPtr<BetterParticleSystem> (*)(const PlistValue& dict);
    // The maker of emitters of class T (a BetterParticleSystem or a subclass).
    template <class T>
    static RefPtr<BetterParticleSystem> makeEmitter(const PlistValue& dict) {
        auto system = makeRef<T>();
        // A dictionary the framework refuses leaves an empty system that shows nothing.
        system->initWithDictionary(dict);
        return system;
    }

    ~ParticleEmitterGroup() override;

    // `nEmitter` emitters from the bundle's particle file `file` with their budget set to
    // `maxParticlesPerEmitter`. A file that cannot be read gives a group without emitters.
    static RefPtr<ParticleEmitterGroup> initWithEmitterSettings(const std::string& file, int maxParticlesPerEmitter,
                                                                const std::string& groupName, int nEmitter,
                                                                EmitterMaker emitterClass = &makeEmitter<BetterParticleSystem>);
    // The same from a dictionary already read (its "maxParticles" is replaced).
    static RefPtr<ParticleEmitterGroup> initWithDictionary(const PlistValue& dict, int maxParticlesPerEmitter,
                                                           const std::string& groupName, int nEmitter,
                                                           EmitterMaker emitterClass = &makeEmitter<BetterParticleSystem>);

    // A free emitter, now in use, reset and scheduled; null when none is free.
    RefPtr<BetterParticleSystem> emitterFromPool();
    // Stops the emitter and moves it from the emitters in use to the free ones.
    void onEmitterFinished(BetterParticleSystem* emitter);
    // Unschedules every emitter in use (those in a layer come back through their finished command)
    // and takes every emitter out of its layer. The group is left with all emitters free.
    void shutDown();

    const std::string& groupName() const { return groupName_; }
    void setGroupName(const std::string& name) { groupName_ = name; }
    const std::vector<RefPtr<BetterParticleSystem>>& freeEmitters() const { return freeEmitters_; }
    const std::vector<RefPtr<BetterParticleSystem>>& emittersInUse() const { return emittersInUse_; }
    // Number of emitters of the group, free or in use.
    size_t emitterCount() const { return freeEmitters_.size() + emittersInUse_.size(); }

private:
    std::string groupName_;
    std::vector<RefPtr<BetterParticleSystem>> freeEmitters_;   // the front is taken next
    std::vector<RefPtr<BetterParticleSystem>> emittersInUse_;
};
