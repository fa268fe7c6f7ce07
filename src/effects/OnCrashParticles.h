#pragma once
// The burst of dust where the creature lands hard. Soft landings show nothing; harder ones throw more
// particles, faster and for longer, in the direction the creature would bounce off the surface.
#include <chipmunk/chipmunk.h>

#include "effects/BetterParticleSystem.h"

class OnCrashParticles {
public:
    // Landings at this crash speed or below show no burst.
    static constexpr float kMinCrashSpeed = 230;
    // The speed at which the burst reaches its full size (faster landings grow it further).
    static constexpr float kFullCrashSpeed = 600;

    // A burst at the crash point on a surface with the unit normal, for the crash velocity (the
    // velocity into the surface) and the velocity before the collision. The pooled emitter it
    // shows, or null when the landing is soft, no emitter is free or there is no layer to show it in.
    static RefPtr<BetterParticleSystem> particlesOnCrashAt(cpVect point, cpVect surfaceNormal, cpVect crashSpeed,
                                                           cpVect velocityBeforeCollision);
    // The value that is `atMin` at kMinCrashSpeed and `atFull` at kFullCrashSpeed, on the same line
    // beyond them.
    static float lerpForCrashSpeed(float atMin, float atFull, float crashSpeed);
};
