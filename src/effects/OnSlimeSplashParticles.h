#pragma once
// Slime splashes: the pooled slime particle emitters fired where something hits slime. The big
// splash ("slime_splash" group) sends up to 100 blobs per unit of impact, the small one
// ("slime_splash_small") up to 5. Impacts below 0.2 show nothing, and nothing shows when every
// emitter of the group is busy.
#include <chipmunk/chipmunk.h>

class BetterParticleSystem;

class OnSlimeSplashParticles {
public:
    static constexpr float kMinMultiplier = 0.2f;
    static constexpr float kBigParticles = 100.0f;
    static constexpr float kSmallParticles = 5.0f;

    // The emitter that was fired (null when none was).
    static BetterParticleSystem* particlesOnFrom(cpVect point, cpVect dir, float multiplier);
    static BetterParticleSystem* shootSmallParticlesFrom(cpVect point, cpVect dir, float multiplier);

private:
    static BetterParticleSystem* splash(const char* group, cpVect point, cpVect dir, float particles);
};
