#pragma once
// An area that removes slime: collision group 902, layers 16, not static, not affected by gravity.
// The least the level loader needs: the slime subsystem removes the balls that enter it.
#include "physics/SimpleConstruct.h"

class SlimeDespawnArea : public SimpleConstruct {
public:
    SlimeDespawnArea(uint64_t collisionType, cpBody* body, const std::vector<cpShape*>& shapes, CCNode* sprite)
        : SimpleConstruct(collisionType, body, shapes, sprite) {
        setCollisionGroup(902);
        setCollisionLayers(16);
        setAffectedByGravity(false);
        postInit();
    }
};
