#pragma once
// The velocity an explosion gives a body: the part of the body's velocity along the direction from the
// explosion to the body is replaced by the strength, and the impulse is added.
#include <chipmunk/chipmunk.h>

#include <cmath>

class Bouncer {
public:
    // A body at the explosion point (no direction) keeps its velocity.
    static cpVect velocityAfterExplosion(cpVect explosion, double strength, cpVect bodyPos, cpVect v, cpVect impulse) {
        const cpVect d = cpvsub(bodyPos, explosion);
        const double l = cpvlength(d);
        if (!(l > 0) || !std::isfinite(l)) return v;
        const cpVect u = cpvmult(d, 1.0 / l);
        return cpvadd(cpvadd(cpvsub(v, cpvmult(u, cpvdot(v, u))), cpvmult(u, strength)), impulse);
    }
};
