#pragma once
// An area that removes slime: every slime ball that begins a contact with one of its shapes dies and
// leaves the world at the slime cache's next tick (the ball itself refuses the contact). Collision group
// 902, layer mask 16 (a bit of the balls' mask), not static, not affected by gravity. The creature and
// its parts may walk and throw ropes into it; the world ignores their contacts with it.
#include "physics/SimpleConstruct.h"

class SlimeDespawnArea : public SimpleConstruct {
public:
    static constexpr uint64_t kCollisionType = 109;
    static constexpr uint64_t kCollisionGroup = 902;
    static constexpr uint32_t kLayers = 16;

    SlimeDespawnArea(uint64_t collisionType, cpBody* body, const std::vector<cpShape*>& shapes, CCNode* sprite)
        : SimpleConstruct(collisionType, body, shapes, sprite) {
        setCollisionGroup(kCollisionGroup);
        setCollisionLayers(kLayers);
        setAffectedByGravity(false);
        setIsStatic(false);
        postInit();
    }
    static RefPtr<SlimeDespawnArea> initWithCollisionType(uint64_t collisionType, cpBody* body,
                                                          const std::vector<cpShape*>& shapes, CCNode* sprite) {
        return makeRef<SlimeDespawnArea>(collisionType, body, shapes, sprite);
    }
    void handleCollisionEndWith(cpShape*) override {}
    using SimpleConstruct::handleCollisionEndWith;
    bool canBeWalkedIn() const { return true; }
    bool canBeNinjaRopedIn() const { return true; }
};
