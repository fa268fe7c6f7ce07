#pragma once
// The burst of particles where a thrown rope grips. Stand-in until the particle effects are built.
#include <chipmunk/chipmunk.h>

class OnGrabParticles {
public:
    static void particlesOnCrabAt(cpVect point, cpVect zentPos, cpVect surfaceNormal) {
        (void)point, (void)zentPos, (void)surfaceNormal;
    }
};
