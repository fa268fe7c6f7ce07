#pragma once
// Dust and pebbles kicked up by the running creature's steps. Every burst is a light proxy on one of
// two shared pooled systems ("run_smoke" for dust, "run_rock" for pebbles), so steps create nothing
// while the creature runs: 100 idle proxies of each kind wait in arrays and the running ones sit in
// lists until their burst is over.
#include <chipmunk/chipmunk.h>

#include <cstdint>
#include <vector>

#include "core/LinkedList.h"
#include "core/Tickable.h"
#include "effects/BetterParticleSystem.h"
#include "effects/SharedParticleSystemProxy.h"
#include "platform/Ref.h"

class OnStepParticles : public Ref, public Tickable {
public:
    static constexpr int kProxiesPerKind = 100;
    // Running speeds above which a step throws pebbles, and dust too.
    static constexpr float kRockSpeed = 140;
    static constexpr float kSmokeSpeed = 217;

    // Takes the two shared systems from the emitter pool, puts them in the layer in front of the
    // creature and registers with the world as a tickable (when there is a world).
    static RefPtr<OnStepParticles> init();

    // The bursts of one step at `point` on a surface with the unit normal, at the signed running
    // speed, running clockwise round the surface or not, by the leg at `stepNdx`.
    void shootParticlesOnStepAt(cpVect point, cpVect surfaceNormal, float zentRunSpeed, bool clockwise,
                                int32_t stepNdx);
    // Runs the active bursts; finished ones go back to the idle proxies.
    void tick(float dt) override;
    bool isFinished() override { return false; }
    bool tickInPausedMode() override { return false; }
    static const char* uniqueName() { return "ON_STEP_PARTICLES_INSTANCE"; }

    BetterParticleSystem* smoke() const { return smoke_.get(); }
    BetterParticleSystem* rocks() const { return rocks_.get(); }
    size_t idleSmokeShooters() const { return smokeShootersPool_.size(); }
    size_t idleRockShooters() const { return rockShootersPool_.size(); }
    const LinkedList<SharedParticleSystemProxy>& activeSmokeShooters() const { return activeSmokeShooters_; }
    const LinkedList<SharedParticleSystemProxy>& activeRockShooters() const { return activeRockShooters_; }

private:
    // Puts the shared systems into the world's layer in front of the creature when they are not in
    // a layer yet (the creature may be made before the layer exists).
    void attachSharedSystems();
    template <class P>
    static void runActive(LinkedList<SharedParticleSystemProxy>& active, std::vector<RefPtr<P>>& idle, float dt);

    RefPtr<BetterParticleSystem> smoke_;
    std::vector<RefPtr<SharedParticleSystemProxy>> smokeShootersPool_;
    RefPtr<BetterParticleSystem> rocks_;
    std::vector<RefPtr<SharedParticleSystemProxyWithAngleAndSpeed>> rockShootersPool_;
    LinkedList<SharedParticleSystemProxy> activeRockShooters_;
    LinkedList<SharedParticleSystemProxy> activeSmokeShooters_;
};
