#pragma once
// A single splatter of blood where a blade cuts something: a burst thrown along the velocity
// mirrored about the cut surface, in front of the creature, gone when its last drop dies.
#include <chipmunk/chipmunk.h>

#include "effects/BetterParticleSystem.h"

class BloodSplat {
public:
    static constexpr const char* kParticleFile = "blood_splatter_new.plist";

    // A burst at the point from a velocity hitting a surface of the given normal: thrown along the
    // mirrored velocity at half its speed (variance half of that). Added to the world's layer in
    // front of the creature when there is a world.
    static RefPtr<BetterParticleSystem> spillBloodFrom(cpVect point, cpVect v, cpVect normal);
};
