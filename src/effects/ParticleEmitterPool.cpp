/*
 * Holds the process-wide map from group name to emitter group. initializeLevel rebuilds the groups
 * listed in kLevelGroups, addEmitterToPool and poolEmittersFromFile add or replace one group, and
 * emitterFromPool hands out an emitter by group name. A group is shut down whenever it is dropped
 * or replaced, so its emitters leave their layers.
 */
#include "effects/ParticleEmitterPool.h"

#include <filesystem>

#include "effects/PopeyeParticleSystem.h"
#include "effects/SlimeParticleSystem.h"

namespace {

// One row of the level table: group name, particle file, budget per emitter, emitter count and the
// maker that picks the particle-system class.
struct GroupSpec {
    const char* name;
    const char* file;
    int maxParticlesPerEmitter;
    int emitters;
    ParticleEmitterGroup::EmitterMaker maker;
};

// The groups every level has.
const GroupSpec kLevelGroups[] = {
    {"on_crash", "on_crash.plist", 300, 5, &ParticleEmitterGroup::makeEmitter<BetterParticleSystem>},
    {"on_grab", "on_grab.plist", 50, 5, &ParticleEmitterGroup::makeEmitter<BetterParticleSystem>},
    {"run_smoke", "run_smoke.plist", 200, 2, &ParticleEmitterGroup::makeEmitter<BetterParticleSystem>},
    {"run_rock", "run_rock.plist", 200, 2, &ParticleEmitterGroup::makeEmitter<BetterParticleSystem>},
    {"blood_spill", "blood_spill_small_2.plist", 50, 10, &ParticleEmitterGroup::makeEmitter<BetterParticleSystem>},
    {"slime_splash", "slime_splash.plist", 200, 5, &ParticleEmitterGroup::makeEmitter<SlimeParticleSystem>},
    {"slime_splash_small", "slime_splash.plist", 40, 20, &ParticleEmitterGroup::makeEmitter<SlimeParticleSystem>},
    {"popeye", "popeye.plist", 50, 1, &ParticleEmitterGroup::makeEmitter<PopeyeParticleSystem>},
};

}  // namespace

ParticleEmitterPool* ParticleEmitterPool::instance() {
    // Made on the first call and held by the static until static destruction.
    static RefPtr<ParticleEmitterPool> pool = makeRef<ParticleEmitterPool>();
    return pool.get();
}

ParticleEmitterPool::~ParticleEmitterPool() { dropGroups(); }

void ParticleEmitterPool::initializeLevel() {
    // Old groups go first, so a level never keeps the previous level's emitters; an unreadable
    // file still leaves an empty group under its name.
    dropGroups();
    for (const GroupSpec& g : kLevelGroups)
        poolEmittersFromFile(g.file, g.maxParticlesPerEmitter, g.name, g.emitters, g.maker);
}

void ParticleEmitterPool::tearDownLevel() { dropGroups(); }

void ParticleEmitterPool::dropGroups() {
    // Groups are taken out first: the finished commands the shut-down runs may look groups up.
    std::map<std::string, RefPtr<ParticleEmitterGroup>> old;
    old.swap(emitterGroups_);
    for (auto& [name, group] : old) group->shutDown();
}

RefPtr<BetterParticleSystem> ParticleEmitterPool::emitterFromPool(const std::string& groupName) {
    auto it = emitterGroups_.find(groupName);
    // An unknown name and a group without a free emitter both give null.
    return it == emitterGroups_.end() ? nullptr : it->second->emitterFromPool();
}

ParticleEmitterGroup* ParticleEmitterPool::poolEmittersFromFile(const std::string& file, int maxParticlesPerEmitter,
                                                                const std::string& groupName, int nEmitters,
                                                                ParticleEmitterGroup::EmitterMaker emitterClass) {
    RefPtr<ParticleEmitterGroup> group =
        ParticleEmitterGroup::initWithEmitterSettings(file, maxParticlesPerEmitter, groupName, nEmitters, emitterClass);
    // A new name gets an empty slot; an old group is moved out and shut down only after the new
    // one holds the slot, so finished commands that look groups up find the new one.
    RefPtr<ParticleEmitterGroup>& slot = emitterGroups_[groupName];
    RefPtr<ParticleEmitterGroup> replaced = std::move(slot);
    slot = group;
    if (replaced) replaced->shutDown();
    return group.get();
}

ParticleEmitterGroup* ParticleEmitterPool::addEmitterToPool(const std::string& fileName, const std::string& groupName,
                                                            int nEmittersInGroup, int maxParticlesPerEmitter) {
    // The extension is replaced or added: "sparks.png" and "sparks" both become "sparks.plist".
    const std::string file = std::filesystem::path(fileName).replace_extension(".plist").string();
    return poolEmittersFromFile(file, maxParticlesPerEmitter, groupName, nEmittersInGroup,
                                &ParticleEmitterGroup::makeEmitter<BetterParticleSystem>);
}

ParticleEmitterGroup* ParticleEmitterPool::group(const std::string& name) const {
    auto it = emitterGroups_.find(name);
    return it == emitterGroups_.end() ? nullptr : it->second.get();
}

size_t ParticleEmitterPool::emitterCount() const {
    size_t n = 0;
    for (const auto& [name, group] : emitterGroups_) n += group->emitterCount();
    return n;
}
