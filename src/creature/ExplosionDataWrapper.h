#pragma once
// An explosion's position, strength and impulse, kept while the explosion is handed to a deferred
// command (the creature's burst, a tentacle's tearing, a bunny limb's explosion).
#include <chipmunk/chipmunk.h>

#include "platform/Ref.h"

class ExplosionDataWrapper : public Ref {
public:
    static RefPtr<ExplosionDataWrapper> explosionDataAt(cpVect pos, float strength, cpVect impulse) {
        auto e = makeRef<ExplosionDataWrapper>();
        e->explosionPos_ = pos;
        e->strength_ = strength;
        e->explosionImpulse_ = impulse;
        return e;
    }
    // The same wrapper for callers that pass the strength as a double (kept as a float).
    static RefPtr<ExplosionDataWrapper> initWithPos(cpVect pos, double strength, cpVect impulse) {
        return explosionDataAt(pos, static_cast<float>(strength), impulse);
    }

    cpVect explosionPos() const { return explosionPos_; }
    void setExplosionPos(cpVect p) { explosionPos_ = p; }
    cpVect explosionImpulse() const { return explosionImpulse_; }
    void setExplosionImpulse(cpVect i) { explosionImpulse_ = i; }
    float strength() const { return strength_; }
    void setStrength(float s) { strength_ = s; }
    // Short names used by the creature and its tentacles.
    cpVect pos() const { return explosionPos_; }
    cpVect impulse() const { return explosionImpulse_; }

private:
    cpVect explosionPos_ = cpvzero;
    cpVect explosionImpulse_ = cpvzero;
    float strength_ = 0;
};
