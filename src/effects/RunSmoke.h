#pragma once
// A smoke trail behind the creature while it holds a surface: its system sits in the layer behind
// the creature, emits away from the surface under the creature and drifts back along the surface
// normal; it stops emitting while the creature is in the air. The game does not make one by itself.
#include <string>

#include "core/Tickable.h"
#include "effects/BetterParticleSystem.h"
#include "platform/Ref.h"

class RunSmoke : public Ref, public Tickable {
public:
    // A trail from the particle file; it joins the world's tickables when the world says it is safe.
    static RefPtr<RunSmoke> initWithEmitterSettings(const std::string& file);
    ~RunSmoke() override;

    // Appends the trail to the world's tickables.
    void birthTickable();
    // Emission off while the creature has no leg on a surface; otherwise on, and the emitter follows.
    void tick(float dt) override;
    // Angle, gravity and source from the creature's mean surface normal and position.
    void updateEmitter(float dt);
    bool isFinished() override { return false; }
    bool tickInPausedMode() override { return false; }

    BetterParticleSystem* particleEmitter() const { return particleEmitter_.get(); }
    void setParticleEmitter(BetterParticleSystem* e) { particleEmitter_ = e; }

private:
    RefPtr<BetterParticleSystem> particleEmitter_;
};
