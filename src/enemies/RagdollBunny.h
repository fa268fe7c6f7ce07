#pragma once
// A ragdoll bunny standing at a point (a tickable). The least the level loader's test bunnies need:
// the bunnies subsystem builds its ragdoll.
#include <chipmunk/chipmunk.h>

#include "core/Tickable.h"
#include "platform/Ref.h"

class RagdollBunny : public Ref, public Tickable {
public:
    static RefPtr<RagdollBunny> initAt(cpVect at) {
        auto b = makeRef<RagdollBunny>();
        b->pos_ = at;
        return b;
    }
    void tick(float) override {}
    cpVect pos() const { return pos_; }

private:
    cpVect pos_ = cpvzero;
};
