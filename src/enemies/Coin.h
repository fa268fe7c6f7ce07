#pragma once
// A coin collectible (collision type 800, group 905, radius 15). The least the loader needs.
#include "physics/SimpleConstruct.h"

class Coin : public SimpleConstruct {
public:
    Coin(cpVect at) : SimpleConstruct(800, 15.0f) {
        cpBodySetPosition(body(), at);
        setCollisionGroup(905);
        setAffectedByGravity(false);
        postInit();
    }
    static RefPtr<Coin> initAt(cpVect at) { return makeRef<Coin>(at); }
};
