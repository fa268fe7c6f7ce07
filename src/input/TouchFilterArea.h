#pragma once
// A tickable touch filter: limits the player's touches to a circle. The least the level loader needs:
// the input subsystem filters and draws it.
#include <chipmunk/chipmunk.h>

#include "core/Tickable.h"
#include "platform/Ref.h"

class TouchFilterArea : public Ref, public Tickable {
public:
    static RefPtr<TouchFilterArea> initAt(cpVect at, float radius) {
        auto a = makeRef<TouchFilterArea>();
        a->center_ = at;
        a->radius_ = radius;
        return a;
    }
    void tick(float) override {}
    cpVect center() const { return center_; }
    float radius() const { return radius_; }

private:
    cpVect center_ = cpvzero;
    float radius_ = 0;
};
