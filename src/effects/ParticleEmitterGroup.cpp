/*
 * Builds a group's emitters from a particle file or dictionary and moves them between two lists:
 * emitterFromPool takes the front free emitter into use, the emitter's finished command calls
 * onEmitterFinished to append it back at the end of the free list, and shutDown returns them all.
 * The group keeps every emitter alive through one of the lists.
 */
#include "effects/ParticleEmitterGroup.h"

#include <algorithm>

#include "core/SelectorCommand.h"
#include "framework/CCNode.h"
#include "level/TextureStore.h"
#include "platform/Log.h"

// Shutting down on destruction leaves no emitter scheduled or in a layer after the group is gone.
ParticleEmitterGroup::~ParticleEmitterGroup() { shutDown(); }

RefPtr<ParticleEmitterGroup> ParticleEmitterGroup::initWithEmitterSettings(const std::string& file,
                                                                           int maxParticlesPerEmitter,
                                                                           const std::string& groupName, int nEmitter,
                                                                           EmitterMaker emitterClass) {
    const PlistValue& dict = TextureStore::fileAsDict(file);
    if (!dict.isDict()) {
        // Not fatal: the named group exists, but emitterFromPool always gives null for it.
        zlog::warn("particle group {}: the particle file {} cannot be read; the group has no emitters", groupName, file);
        auto group = makeRef<ParticleEmitterGroup>();
        group->groupName_ = groupName;
        return group;
    }
    return initWithDictionary(dict, maxParticlesPerEmitter, groupName, nEmitter, emitterClass);
}

RefPtr<ParticleEmitterGroup> ParticleEmitterGroup::initWithDictionary(const PlistValue& source,
                                                                      int maxParticlesPerEmitter,
                                                                      const std::string& groupName, int nEmitter,
                                                                      EmitterMaker emitterClass) {
    auto group = makeRef<ParticleEmitterGroup>();
    group->groupName_ = groupName;
    // A copy keeps the caller's dictionary as it was; negative budgets and counts become zero.
    PlistValue dict = source;
    dict.set("maxParticles", std::max(maxParticlesPerEmitter, 0));
    const size_t n = size_t(std::max(nEmitter, 0));
    group->freeEmitters_.reserve(n);
    group->emittersInUse_.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        RefPtr<BetterParticleSystem> emitter = emitterClass ? emitterClass(dict) : nullptr;
        // A null maker or a null result skips the slot, so the group can hold fewer than nEmitter
        // emitters.
        if (!emitter) continue;
        // A new emitter does not run until it is taken.
        emitter->unscheduleUpdate();
        emitter->setParticleGroup(groupName);
        // The emitter passes itself as the data, so onEmitterFinished finds which one came back.
        emitter->setOnFinished(UnretainingSelectorCommandWithData::selectorCommandWithDelegate(
            group.get(), &ParticleEmitterGroup::onEmitterFinished, emitter.get()));
        emitter->setPositionType(kCCPositionTypeRelative);
        emitter->setPosition(CCPointZero);
        emitter->setAutoRemoveOnFinish(true);
        group->freeEmitters_.push_back(emitter);
    }
    return group;
}

RefPtr<BetterParticleSystem> ParticleEmitterGroup::emitterFromPool() {
    if (freeEmitters_.empty()) return nullptr;
    // Taking from the front costs a shift of the rest, linear in the free count.
    RefPtr<BetterParticleSystem> emitter = freeEmitters_.front();
    freeEmitters_.erase(freeEmitters_.begin());
    emittersInUse_.push_back(emitter);
    emitter->resetSystem();
    emitter->scheduleUpdateWithPriority(1);
    return emitter;
}

void ParticleEmitterGroup::onEmitterFinished(BetterParticleSystem* emitter) {
    auto it = std::find_if(emittersInUse_.begin(), emittersInUse_.end(),
                           [emitter](const RefPtr<BetterParticleSystem>& e) { return e.get() == emitter; });
    // An emitter not in use here, such as one already returned, is ignored, so a repeated finished
    // notice does nothing.
    if (it == emittersInUse_.end()) return;
    // Kept before the erase, which may drop the last other reference.
    RefPtr<BetterParticleSystem> keep = *it;
    keep->stopSystem();
    emittersInUse_.erase(it);
    freeEmitters_.push_back(keep);
}

void ParticleEmitterGroup::shutDown() {
    // The finished commands change the list of emitters in use.
    const std::vector<RefPtr<BetterParticleSystem>> inUse = emittersInUse_;
    for (const auto& emitter : inUse) emitter->unscheduleUpdate();
    // Emitters taken but never added to a layer have no finished notice.
    for (const auto& emitter : inUse) onEmitterFinished(emitter.get());
    // Stopped emitters left in a layer would show their last particles frozen.
    for (const auto& emitter : freeEmitters_) {
        emitter->unscheduleUpdate();
        if (CCNode* parent = emitter->parent()) parent->removeChild(emitter.get(), true);
    }
}
