#pragma once
// An explosion's position, strength and impulse, handed to a deferred explosion step.
#include <chipmunk/chipmunk.h>

#include "platform/Ref.h"

class ExplosionDataWrapper : public Ref {
public:
    static RefPtr<ExplosionDataWrapper> initWithPos(cpVect pos, double strength, cpVect impulse) {
        auto e = makeRef<ExplosionDataWrapper>();
        e->pos_ = pos;
        e->strength_ = strength;
        e->impulse_ = impulse;
        return e;
    }
    cpVect pos() const { return pos_; }
    double strength() const { return strength_; }
    cpVect impulse() const { return impulse_; }

private:
    cpVect pos_ = cpvzero;
    double strength_ = 0;
    cpVect impulse_ = cpvzero;
};
