#pragma once
// The small burst where the creature's rope grips a surface, thrown between the surface normal and
// the direction the creature came from mirrored about it.
#include <chipmunk/chipmunk.h>

#include "effects/BetterParticleSystem.h"

class OnGrabParticles {
public:
    // A burst at the grab point for the creature at zentPos and the surface's unit normal. The pooled
    // emitter it shows, or null when none is free or there is no layer to show it in.
    static RefPtr<BetterParticleSystem> particlesOnCrabAt(cpVect point, cpVect zentPos, cpVect surfaceNormal);
};
