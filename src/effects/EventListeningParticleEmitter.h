#pragma once
// Particle emitters that level designers place as sprite records. They are constructs without
// shapes: they sit on a body, can ride a level path, and answer the level's string events.
//
//   121 EventListeningParticleEmitter            on its shoot event fires a burst from a pooled
//                                                emitter of its own group
//   122 ContinuousEventListeningParticleEmitter  owns one system that emits from its start event
//                                                until its end event
//   123 ChainListeningParticleEmitter            a continuous emitter whose emission follows the
//                                                speed of a named chain
//   ParticleEmitterHolder                        an emitter construct made from explicit arguments
//
// All of them place their particles on the body and aim them by its rotation; with
// "realisticMotion" the body's velocity is added, so an emitter on a moving platform sprays
// particles that carry the platform's motion.
#include <string>

#include "level/SpriteData.h"
#include "physics/SimpleConstruct.h"
#include "platform/Ref.h"

class BetterParticleSystem;
class Chain2;

// The custom-data keys of the emitter records, read once.
struct LevelEmitterSettings {
    std::string emitterFile;  // with the extension ".plist"
    int maxEmitters = 0;
    int maxParticlesPerEmitter = 0;
    std::string shootOnEvent, startOnEvent, endOnEvent;
    bool realisticMotion = false;
    bool scaleSpeed = false;
    float damping = 1;
    float speedMultiplier = 0, rateMultiplier = 0, lifeTimeMultiplier = 0;
    float minSpeed = 0, maxSpeed = 0, cutoffSpeed = 0;
    std::string chain;

    static LevelEmitterSettings read(const SpriteData& record);
    // The bundle's particle file of a name: any extension is replaced by ".plist".
    static std::string particleFileName(const std::string& name);
};

class EventListeningParticleEmitter : public SimpleConstruct {
public:
    static constexpr uint64_t kCollisionType = 121;
    // Bounds on what a record may ask of the pool: the emitters are made while the level loads.
    static constexpr int kMaxPooledEmitters = 64;

    EventListeningParticleEmitter(uint64_t collisionType, const SpriteData& record, cpBody* body,
                                  const std::string& uniqueName, float scale);
    // A burst emitter: its own pool group (named by the unique name) and its shoot event.
    static RefPtr<EventListeningParticleEmitter> initWithSettings(const SpriteData& record, cpBody* body,
                                                                  const std::string& uniqueName, float scale);

    // Fires a burst from a free emitter of its group; nothing when none is free.
    virtual void shootParticles();
    // Places and aims a system on the body.
    virtual void repositionParticleSystem(BetterParticleSystem* system);
    // Remembers the file's speed and sizes from the first system handled.
    virtual void initOriginalParticleEmitterStats(BetterParticleSystem* system);
    void notifyEvent(const std::string& eventName, Ref* triggerer, const EventPayload& event) override;

    float scale() const { return scale_; }
    int32_t zOrder() const { return zOrder_; }
    bool realisticMotion() const { return realisticMotion_; }
    bool scaleSpeed() const { return scaleSpeed_; }
    float damping() const { return damping_; }
    const std::string& shootEvent() const { return shootEvent_; }
    bool inited() const { return inited_; }
    float originalSpeed() const { return originalSpeed_; }
    float originalStartSize() const { return originalStartSize_; }
    float originalEndSize() const { return originalEndSize_; }
    float originalStartSizeVar() const { return originalStartSizeVar_; }
    float originalEndSizeVar() const { return originalEndSizeVar_; }
    bool followMovement() const { return followMovement_; }
    // The rotation the loader passed (the body carries a burst emitter's rotation itself).
    cpVect initialRot() const { return initialRot_; }
    const LevelEmitterSettings& settings() const { return settings_; }

protected:
    // Scales the remembered sizes onto the system and gives it the speed rule shared by the kinds:
    // aimed along `aim` (a unit vector).
    void placeAndAim(BetterParticleSystem* system, cpVect aim);

    LevelEmitterSettings settings_;
    float scale_ = 1;
    int32_t zOrder_ = 0;
    bool realisticMotion_ = false;
    bool scaleSpeed_ = false;
    float damping_ = 1;
    std::string shootEvent_;
    bool inited_ = false;
    float originalSpeed_ = 0;
    float originalStartSize_ = 0;
    float originalEndSize_ = 0;
    float originalStartSizeVar_ = 0;
    float originalEndSizeVar_ = 0;
    bool followMovement_ = false;
    cpVect initialRot_ = cpv(1, 0);
};

class ContinuousEventListeningParticleEmitter : public EventListeningParticleEmitter {
public:
    static constexpr uint64_t kCollisionType = 122;

    ContinuousEventListeningParticleEmitter(const SpriteData& record, cpBody* body, const std::string& uniqueName,
                                            float scale, cpVect initialRot);
    ~ContinuousEventListeningParticleEmitter() override;
    static RefPtr<ContinuousEventListeningParticleEmitter> initWithSettings(const SpriteData& record, cpBody* body,
                                                                            const std::string& uniqueName, float scale,
                                                                            cpVect initialRot);

    // Switches the emission on (the continuous kinds have no bursts).
    void shootParticles() override;
    void repositionParticleSystem(BetterParticleSystem* system) override;
    void initOriginalParticleEmitterStats(BetterParticleSystem* system) override;
    void notifyEvent(const std::string& eventName, Ref* triggerer, const EventPayload& event) override;
    void tick(float dt, GameRunner* world, bool parentStationary) override;

    BetterParticleSystem* emitter() const { return emitter_.get(); }
    const std::string& startOnEvent() const { return startOnEvent_; }
    const std::string& endOnEvent() const { return endOnEvent_; }

protected:
    RefPtr<BetterParticleSystem> emitter_;
    std::string startOnEvent_;
    std::string endOnEvent_;
};

class ChainListeningParticleEmitter : public ContinuousEventListeningParticleEmitter {
public:
    ChainListeningParticleEmitter(const SpriteData& record, cpBody* body, const std::string& uniqueName, float scale,
                                  cpVect initialRot);
    static RefPtr<ChainListeningParticleEmitter> initWithSettings(const SpriteData& record, cpBody* body,
                                                                  const std::string& uniqueName, float scale,
                                                                  cpVect initialRot);

    void onBirthInWorld(GameRunner* world) override;
    void tick(float dt, GameRunner* world, bool parentStationary) override;
    void notifyEvent(const std::string& eventName, Ref* triggerer, const EventPayload& event) override;

    // The factor on speed, life and rate at chain speed c: speedMultiplier at the slowest, 1 from
    // maxChainSpeed on.
    float factorAtChainSpeed(float c) const;

    float initialEmissionRate() const { return initialEmissionRate_; }
    float initialSpeed() const { return initialSpeed_; }
    float initialSpeedVar() const { return initialSpeedVar_; }
    float initialTTL() const { return initialTTL_; }
    float initialTTLVar() const { return initialTTLVar_; }
    float speedMultiplier() const { return speedMultiplier_; }
    float emissionRateMultiplier() const { return emissionRateMultiplier_; }
    float ttlMultiplier() const { return ttlMultiplier_; }
    float minChainSpeed() const { return minChainSpeed_; }
    float maxChainSpeed() const { return maxChainSpeed_; }
    float chainCutoffSpeed() const { return chainCutoffSpeed_; }
    const std::string& chainName() const { return chainName_; }
    Chain2* targetChain() const;
    void setTargetChain(Chain2* chain);
    bool emitterEnabled() const { return emitterEnabled_; }

private:
    float initialEmissionRate_ = 0;
    float initialSpeed_ = 0;
    float initialSpeedVar_ = 0;
    float initialTTL_ = 0;
    float initialTTLVar_ = 0;
    float speedMultiplier_ = 0;
    float emissionRateMultiplier_ = 0;
    float ttlMultiplier_ = 0;
    float minChainSpeed_ = 0;
    float maxChainSpeed_ = 0;
    float chainCutoffSpeed_ = 0;
    std::string chainName_;
    WeakRef<PhysConstruct> targetChain_;  // the chain construct; not kept
    bool emitterEnabled_ = false;
};

// An emitter construct with start and end events made from explicit arguments, drawn in the world's
// front-most layer.
class ParticleEmitterHolder : public SimpleConstruct {
public:
    static constexpr uint64_t kCollisionType = 122;

    ParticleEmitterHolder(const std::string& emitterFile, const std::string& startOn, const std::string& endOn,
                          const std::string& shootOn, cpBody* body, float scale, float initialAngle,
                          bool realisticMotion, bool scaleSpeed, bool rotateWithParent);
    ~ParticleEmitterHolder() override;
    static RefPtr<ParticleEmitterHolder> initWithEmitterFile(const std::string& emitterFile, const std::string& startOn,
                                                             const std::string& endOn, const std::string& shootOn,
                                                             cpBody* body, float scale, float initialAngle,
                                                             bool realisticMotion, bool scaleSpeed,
                                                             bool rotateWithParent);

    void onBirthInWorld(GameRunner* world) override;
    void tick(float dt, GameRunner* world, bool parentStationary) override;
    void notifyEvent(const std::string& eventName, Ref* triggerer, const EventPayload& event) override;

    BetterParticleSystem* emitter() const { return emitter_.get(); }
    float scale() const { return scale_; }
    bool scaleSpeed() const { return scaleSpeed_; }
    float initialSpeed() const { return initialSpeed_; }
    bool realisticMotion() const { return realisticMotion_; }
    bool enabled() const { return enabled_; }
    const std::string& startOnEvent() const { return startOnEvent_; }
    const std::string& endOnEvent() const { return endOnEvent_; }
    const std::string& shootOnEvent() const { return shootOnEvent_; }
    // Radians: the given angle plus the file's.
    float initialAngle() const { return initialAngle_; }
    bool emitterRotateWithParent() const { return emitterRotateWithParent_; }

private:
    RefPtr<BetterParticleSystem> emitter_;
    float scale_ = 1;
    bool scaleSpeed_ = false;
    float initialSpeed_ = 0;
    bool realisticMotion_ = false;
    bool enabled_ = false;
    std::string startOnEvent_, endOnEvent_, shootOnEvent_;
    float initialAngle_ = 0;
    bool emitterRotateWithParent_ = false;
};
