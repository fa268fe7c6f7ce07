#pragma once
// Areas that mark shapes for others. A SlipperyArea never collides physically: the creature notes
// whether its tentacles grip inside one and does not walk on slippery ground. A HurtyArea (collision
// type 33) burns the creature while its body touches it; nothing in the game makes one.
#include <vector>

#include "physics/SimpleConstruct.h"

class SlipperyArea : public SimpleConstruct {
public:
    static constexpr uint64_t kCollisionType = 48;
    static constexpr uint64_t kCollisionGroup = 902;

    // Group 902, not affected by gravity, not static.
    SlipperyArea(uint64_t collisionType, cpBody* body, const std::vector<cpShape*>& shapes, CCNode* sprite);

    bool handleCollisionWith(cpShape* other, cpVect collisionPoint, cpVect collisionNormal, float depth) override;
    using SimpleConstruct::handleCollisionWith;
    void handleCollisionEndWith(cpShape* other) override { (void)other; }
    using SimpleConstruct::handleCollisionEndWith;
};

class HurtyArea : public SimpleConstruct {
public:
    static constexpr uint64_t kCollisionType = 33;
    static constexpr uint64_t kCollisionGroup = 902;
    // Damage per second of simulation time.
    static constexpr float kBurnRate = 50;

    // No sprite, group 902.
    HurtyArea(cpBody* body, const std::vector<cpShape*>& shapes);

    // The creature's body starts burning; always NO.
    bool handleCollisionWith(cpShape* other, cpVect collisionPoint, cpVect collisionNormal, float depth) override;
    using SimpleConstruct::handleCollisionWith;
    // The creature's body, or its grab sensor around it, left: the burning stops.
    void handleCollisionEndWith(cpShape* other) override;
    using SimpleConstruct::handleCollisionEndWith;
    // The construct's tick, then continuous damage (dt x 50, death cause 10) to the burning creature.
    void tick(float dt, GameRunner* world, bool parentStationary) override;

    PhysConstruct* currentlyBurning() const { return currentlyBurning_.get(); }

private:
    WeakRef<PhysConstruct> currentlyBurning_;
};
