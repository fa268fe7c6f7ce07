#pragma once
// A tap hint (collision type 90): after a delay it shows a white tap ring at a point once and dies, so
// the world removes it. Nothing in the game places one today; scripts may.
#include <chipmunk/chipmunk.h>

#include "physics/PhysConstructBase.h"

class HintTap : public PhysConstructBase {
public:
    static constexpr uint64_t kCollisionType = 90;

    HintTap(cpVect at, float delay);
    static RefPtr<HintTap> initAt(cpVect at, float delay) { return makeRef<HintTap>(at, delay); }

    void tick(float dt, GameRunner* world, bool parentStationary) override;

    float delay() const { return delay_; }
    cpVect tapPos() const { return pos_; }

private:
    float delay_ = 0;
    cpVect pos_ = cpvzero;
    bool shown_ = false;
};
