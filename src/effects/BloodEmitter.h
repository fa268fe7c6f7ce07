#pragma once
// A bleeding wound: a particle system glued to a point of a body, spraying outwards from it with the
// body's motion added, optionally pulsing like a heart beat, and fading as its life time runs on (or
// swelling when the life time runs backwards). It ticks with the world from the step after it is
// made until stop(); when its last owner lets go, its particles leave the scene with it.
#include <chipmunk/chipmunk.h>

#include <optional>
#include <string>

#include "core/Tickable.h"
#include "platform/Ref.h"

class BetterParticleSystem;

class BloodEmitter : public Ref, public Tickable {
public:
    // Z order of wounds in the level's root layer: behind the world's sprites.
    static constexpr int kZOrder = -20;
    // Heart beats, radians per second of the phase: one beat about every 1.57 s.
    static constexpr float kHeartBeatSpeed = 4;
    static constexpr float kDefaultMaxLifeTime = 5;

    BloodEmitter();
    ~BloodEmitter() override;

    // A wound at `offset` (in the body's frame) spraying the given system.
    static RefPtr<BloodEmitter> initWithBody(cpBody* body, cpVect offset, RefPtr<BetterParticleSystem> emitter);
    // The same with a system made from the named particle file.
    static RefPtr<BloodEmitter> initWithBody(cpBody* body, cpVect offset, const std::string& emitterSettings);

    // Stops emitting (live drops fly on) and lets the world drop the wound.
    void stop();
    // Start colour = end colour = the colour (components 0..255, truncated), without variance.
    void setColor(float r, float g, float b, float a);

    // ---- Tickable ----
    void tick(float dt) override;
    bool isFinished() override { return finished_; }
    bool tickInPausedMode() override { return false; }
    // Places the emission on the wound: position, strength, outward speed and angle.
    void updateEmitter(float dt);
    // Joins the world's tickables.
    void birthTickable();

    // How strong the bleeding is now (0 = nothing; above 1 once a swelling wound passes full).
    float strength() const;

    BetterParticleSystem* particleEmitter() const { return particleEmitter_.get(); }
    bool finished() const { return finished_; }
    bool stopped() const { return finished_; }
    cpBody* body() const { return body_; }
    float waveStage() const { return waveStage_; }
    void setWaveStage(float w) { waveStage_ = w; }
    float startSpeedVar() const { return startSpeedVar_; }
    void setStartSpeedVar(float v) { startSpeedVar_ = v; }
    float startEmissionRate() const { return startEmissionRate_; }
    void setStartEmissionRate(float v) { startEmissionRate_ = v; }
    cpVect offset() const { return offset_; }
    void setOffset(cpVect o) { offset_ = o; }
    float startSpeed() const { return startSpeed_; }
    void setStartSpeed(float v) { startSpeed_ = v; }
    float lifeTime() const { return lifeTime_; }
    void setLifeTime(float t) { lifeTime_ = t; }
    float maxLifeTime() const { return maxLifeTime_; }
    void setMaxLifeTime(float t) { maxLifeTime_ = t; }
    // Pulses the flow with a heart beat.
    bool useHeartBeat() const { return useHeartBeat_; }
    void setUseHeartBeat(bool on) { useHeartBeat_ = on; }
    // How fast and which way the life time runs per second of ticks.
    float lifeDir() const { return lifeDir_; }
    void setLifeDir(float dir) { lifeDir_ = dir; }
    // A fixed spray direction used instead of the body's rotation.
    const std::optional<cpVect>& constantDir() const { return constantDir_; }
    void setConstantDir(std::optional<cpVect> d) { constantDir_ = d; }
    const std::string& uniqueName() const { return uniqueName_; }
    // The particle file the system was made from ("" when it was given).
    const std::string& settings() const { return settings_; }

private:
    RefPtr<BetterParticleSystem> particleEmitter_;
    bool finished_ = false;
    cpBody* body_ = nullptr;  // not kept
    float waveStage_ = 0;
    float startSpeedVar_ = 0;
    float startEmissionRate_ = 0;
    cpVect offset_ = cpvzero;
    float startSpeed_ = 0;
    float lifeTime_ = 0;
    float maxLifeTime_ = kDefaultMaxLifeTime;
    bool useHeartBeat_ = true;
    float lifeDir_ = 1;
    std::optional<cpVect> constantDir_;
    std::string uniqueName_;
    std::string settings_;
};
