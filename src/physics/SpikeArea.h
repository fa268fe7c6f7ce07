#pragma once
// The lethal areas (collision type 38) and the areas built on them (water, wind, blades, shredders), as
// the world's walk and rope tests use them. The full areas build on this.
#include "physics/SimpleConstruct.h"

class SpikeArea : public SimpleConstruct {
public:
    static constexpr uint64_t kCollisionType = 38;

    SpikeArea(uint64_t collisionType, cpBody* body, const std::vector<cpShape*>& shapes, CCNode* sprite)
        : SimpleConstruct(collisionType, body, shapes, sprite) {}

    // Whether the creature may walk / throw its rope at points inside the area.
    virtual bool canBeWalkedIn() { return true; }
    virtual bool canBeNinjaRopedIn() { return true; }
};
