#pragma once
// A star collectible (collision type 800, group 905, radius 25), as far as the level loader places it.
// The least the loader and the goals need: the collectibles subsystem makes it collectible.
#include "physics/SimpleConstruct.h"

class Star : public SimpleConstruct {
public:
    static constexpr uint64_t kCollisionType = 800;
    static constexpr int32_t kSubType = 21;

    Star(cpVect at) : SimpleConstruct(kCollisionType, 25.0f) {
        cpBodySetPosition(body(), at);
        setCollisionGroup(905);
        setAffectedByGravity(false);
        postInit();
    }
    static RefPtr<Star> initAt(cpVect at) { return makeRef<Star>(at); }
    // 0 silver, 1 gold, 2 star part, 4 ordinary.
    void setColor(int kind) { color_ = kind; }
    int color() const { return color_; }
    std::optional<int32_t> subType() override { return kSubType; }

private:
    int color_ = 4;
};
