#pragma once
// The player creature, as far as the world uses it: a construct of collision type 701 that applies its
// own gravity.
#include "physics/PhysConstruct.h"

class Zent2 : public PhysConstruct {
public:
    static constexpr uint64_t kCollisionType = 701;
};
