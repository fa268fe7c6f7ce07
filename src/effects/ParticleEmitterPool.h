#pragma once
// The per-level pool of ready-made particle emitters for short effects that happen often (crash
// and grab bursts, running smoke, blood, slime splashes, the eye burst, level emitters fired by
// events). Every emitter is made while the level is set up, so no particle system is built or read
// from disk during play.
#include <map>
#include <string>

#include "effects/ParticleEmitterGroup.h"
#include "platform/Ref.h"

class ParticleEmitterPool : public Ref {
public:
    // The pool, made on first use; one for the whole run.
    static ParticleEmitterPool* instance();

    ~ParticleEmitterPool() override;

    // New groups for the level: the fixed groups of the creature's and the slime's effects.
    void initializeLevel();
    // Drops every group of the level (emitters still running are stopped and taken out of their
    // layers first).
    void tearDownLevel();

    // A free emitter of the named group, reset and scheduled; null when no group has that name or
    // none of its emitters is free. The caller sets it up and adds it to a layer; it comes back by
    // itself when its last particle has died there.
    RefPtr<BetterParticleSystem> emitterFromPool(const std::string& groupName);

    // Makes a group and stores it under its name, replacing a group of that name.
    ParticleEmitterGroup* poolEmittersFromFile(const std::string& file, int maxParticlesPerEmitter,
                                               const std::string& groupName, int nEmitters,
                                               ParticleEmitterGroup::EmitterMaker emitterClass);
    // The same for plain BetterParticleSystem emitters; the file name's extension becomes ".plist".
    ParticleEmitterGroup* addEmitterToPool(const std::string& fileName, const std::string& groupName,
                                           int nEmittersInGroup, int maxParticlesPerEmitter);

    // The groups of the current level by name (none between teardown and the next level).
    const std::map<std::string, RefPtr<ParticleEmitterGroup>>& emitterGroups() const { return emitterGroups_; }
    ParticleEmitterGroup* group(const std::string& name) const;
    // Number of emitters of every group, free or in use.
    size_t emitterCount() const;

private:
    void dropGroups();

    std::map<std::string, RefPtr<ParticleEmitterGroup>> emitterGroups_;
};
