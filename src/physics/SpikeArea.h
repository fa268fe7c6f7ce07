#pragma once
// The lethal surfaces of a level (collision type 38) and the areas built on them. A spike area makes
// the creature, its parts and ragdoll limbs explode on touch; a blade area cuts them (damage and a
// blood splat); a shredder explodes them with a sideways throw, answering through its own collision
// handler. All of them spare a part that touches them where metal lies (a tentacle gripping metal
// that overlaps a hazard), and let enemies and collectibles (800) pass through.
#include <vector>

#include "physics/GravityController.h"
#include "physics/SimpleConstruct.h"

class SpikeArea : public SimpleConstruct {
public:
    static constexpr uint64_t kCollisionType = 38;
    static constexpr uint64_t kCollisionGroup = 902;
    static constexpr uint32_t kCollisionLayers = 96;
    static constexpr float kExplosionStrength = 350;

    // Collision types of the shapes the areas react to.
    static constexpr uint64_t kZentBody = 703;
    static constexpr uint64_t kTentacleSegment = 810;
    static constexpr uint64_t kRagdollBox = 811;
    static constexpr uint64_t kStiffLimb = 812;
    static constexpr uint64_t kZentBodyPart = 813;
    static constexpr uint64_t kEnemy = 800;
    // The creature's body, a tentacle segment, ragdoll limbs and body parts.
    static bool isRagdollPart(uint64_t t) { return t == kZentBody || (t >= kTentacleSegment && t <= kZentBodyPart); }

    // The death causes the areas pass on.
    static constexpr int32_t kDeathBySpikes = 0;
    static constexpr int32_t kDeathByShredder = 1;
    static constexpr int32_t kDeathByWater = 4;
    static constexpr int32_t kDeathByBlade = 10;

    // Group 902, layers 96, not affected by gravity, not static.
    SpikeArea(uint64_t collisionType, cpBody* body, const std::vector<cpShape*>& shapes, CCNode* sprite);

    // YES when the contact is resolved physically (every shape but enemies and collectibles).
    bool handleCollisionWith(cpShape* other, cpVect collisionPoint, cpVect collisionNormal, float depth) override;
    using SimpleConstruct::handleCollisionWith;
    void handleCollisionEndWith(cpShape* other) override { (void)other; }
    using SimpleConstruct::handleCollisionEndWith;

    // Whether the creature may walk / throw its rope at points inside the area.
    virtual bool canBeWalkedIn() { return true; }
    virtual bool canBeNinjaRopedIn() { return true; }

protected:
    // YES when metal lies at the contact point: the part touching there is spared.
    static bool sparedByMetal(cpVect point);
    static bool resolvesPhysically(uint64_t t) { return t != kEnemy; }
};

// Cuts instead of exploding: damage 100 and a blood splat for the creature's body, ragdoll boxes and
// body parts; tentacle segments and stiff limbs are ignored.
class BladeArea : public SpikeArea {
public:
    using SpikeArea::SpikeArea;
    bool handleCollisionWith(cpShape* other, cpVect collisionPoint, cpVect collisionNormal, float depth) override;
    using SpikeArea::handleCollisionWith;
};

// The shredder's answer to a contact: explode the part with a throw a quarter turn from the normal.
class ShredderAreaCollisionHandler : public Ref, public CollisionHandler {
public:
    static constexpr double kThrow = 105;

    bool handleCollisionWith(cpShape* other, cpShape* ownShape, cpVect collisionPoint, cpVect collisionNormal,
                             float depth) override;
    bool handleCollisionWith(cpShape* other, cpVect collisionPoint, cpVect collisionNormal, float depth) override;
};

class ShredderArea : public SpikeArea {
public:
    // The spike area with a new shredder handler as its proxied handler.
    ShredderArea(uint64_t collisionType, cpBody* body, const std::vector<cpShape*>& shapes, CCNode* sprite);

    static RefPtr<ShredderAreaCollisionHandler> collisionHandler() { return makeRef<ShredderAreaCollisionHandler>(); }

    // Passed on to the proxied handler.
    bool handleCollisionWith(cpShape* other, cpVect collisionPoint, cpVect collisionNormal, float depth) override;
    using SpikeArea::handleCollisionWith;
};

// Stops a body: no gravity, and a tenth of its velocity and angular velocity each step. Nothing in
// the game installs it.
class SpikeAreaGravityController : public GravityController {
public:
    static RefPtr<SpikeAreaGravityController> gravityControllerWithCollisionPosition(cpVect position) {
        auto c = makeRef<SpikeAreaGravityController>();
        c->collisionPos_ = position;
        return c;
    }

    void applyForces(cpBody* body) override;
    float damping() override { return damping_; }
    void setDamping(float damping) override { damping_ = damping; }
    cpVect collisionPos() const { return collisionPos_; }

private:
    cpVect collisionPos_ = cpvzero;
    float damping_ = -1;
};
