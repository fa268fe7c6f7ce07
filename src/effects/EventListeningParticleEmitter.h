#pragma once
// Particle emitters placed by the level loader on their bodies: one that emits on events (collision
// type 121), a continuous one between two events (122), and one that follows a chain (123). The least
// the loader needs: the particle subsystem emits.
#include <string>

#include "level/SpriteData.h"
#include "physics/SimpleConstruct.h"

class EventListeningParticleEmitter : public SimpleConstruct {
public:
    EventListeningParticleEmitter(uint64_t type, cpBody* body, std::string name, float scale, cpVect rot)
        : SimpleConstruct(type, body, {}, nullptr), emitterName_(std::move(name)), scale_(scale), initialRot_(rot) {
        postInit();
    }
    static RefPtr<EventListeningParticleEmitter> initWithSettings(const SpriteData&, cpBody* body, const std::string& name, float scale) {
        return makeRef<EventListeningParticleEmitter>(121, body, name, scale, cpv(1, 0));
    }
    float scale() const { return scale_; }
    cpVect initialRot() const { return initialRot_; }

private:
    std::string emitterName_;
    float scale_;
    cpVect initialRot_;
};

class ContinuousEventListeningParticleEmitter : public EventListeningParticleEmitter {
public:
    using EventListeningParticleEmitter::EventListeningParticleEmitter;
    static RefPtr<ContinuousEventListeningParticleEmitter> initWithSettings(const SpriteData&, cpBody* body, const std::string& name,
                                                                            float scale, cpVect rot) {
        return makeRef<ContinuousEventListeningParticleEmitter>(122, body, name, scale, rot);
    }
};

class ChainListeningParticleEmitter : public EventListeningParticleEmitter {
public:
    using EventListeningParticleEmitter::EventListeningParticleEmitter;
    static RefPtr<ChainListeningParticleEmitter> initWithSettings(const SpriteData&, cpBody* body, const std::string& name,
                                                                  float scale, cpVect rot) {
        return makeRef<ChainListeningParticleEmitter>(123, body, name, scale, rot);
    }
};
