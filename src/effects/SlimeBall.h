#pragma once
// One ball of free slime: a circle body in the physics space and a sprite in the level's slime batch
// node. Balls are made once per level by the slime cache (SlimeCache) and move between its free list
// and the world; they never enter or leave the space on their own, only through the cache's flushes.
//
// The ball answers its shape's collision questions (it is the shape's owner): a slime despawn area
// kills it, and a solved contact with metal plays its splash sound with a gain from the impact.
#include <chipmunk/chipmunk.h>

#include <cstdint>
#include <string>
#include <vector>

#include "framework/CCSprite.h"
#include "physics/CollisionHandler.h"
#include "platform/Ref.h"

class PhysicsSpace;
class SlimeBall;
class ZetSoundSource;

// Takes over a ball's tick while it is set (a dropper's wave hanging before release).
class SlimeTickCallback {
public:
    virtual ~SlimeTickCallback() = default;
    // YES when the ball is to be removed from the world.
    virtual bool tickCB(float dt, SlimeBall* slime) = 0;
};

class SlimeBall : public Ref, public CollisionHandler {
public:
    static constexpr uint64_t kCollisionType = 817;
    // What the ball answers when asked for its collision type: that of slime-area centres.
    static constexpr uint64_t kReportedCollisionType = 104;
    static constexpr uint64_t kDespawnAreaType = 109;
    static constexpr uint32_t kLayers = 48;
    // Balls of this group pass through each other and through the slime areas' shapes.
    static constexpr uint64_t kNoCollisionGroup = 1007;
    static constexpr float kRadius = 10.0f;
    static constexpr float kMass = 100.0f;
    static constexpr float kMoment = 5000.0f;  // a solid circle of radius 10 and mass 100
    static constexpr int32_t kColor = 2;
    static constexpr const char* kSpriteFrame = "slimeball_100_blue.png";
    static constexpr const char* kSoundGroup = "SLIME_GROUND_COLLISION";

    // A new ball out of any space, alive, at the origin. The sprite comes from the ball's sprite frame
    // (a plain sprite when the frame is not loaded).
    static RefPtr<SlimeBall> init();
    SlimeBall();
    ~SlimeBall() override;

    // Restarts the numbering of the balls' unique names at 0.
    static void initializeLevel();

    // One world tick; YES when the ball is to be removed from the world.
    bool tick(float dt);
    void addToSpace(PhysicsSpace* space);
    // Removes (and frees) the ball's springs, then its shape and body.
    void removeFromSpace(PhysicsSpace* space);

    // A despawn area kills the ball and the contact is refused; anything else collides.
    bool handleCollisionWith(cpShape* other, cpVect collisionPoint, cpVect collisionNormal, float depth) override;
    using CollisionHandler::handleCollisionWith;
    // A solved contact with metal: the splash sound on its first step.
    void handleCollisionEndWith(cpShape* other, PhysicsArbiter& arbiter) override;
    using CollisionHandler::handleCollisionEndWith;
    // The gain of the splash for an impact of total impulse j at distance d from the creature; below 0
    // when nothing is played.
    static float impactGain(float j, float d);

    uint64_t collisionType() const { return kReportedCollisionType; }

    CCSprite* sprite() const { return sprite_.get(); }
    cpBody* body() const { return body_; }
    cpShape* shape() const { return shape_; }
    cpVect position() const { return cpBodyGetPosition(body_); }
    float radius() const { return kRadius; }
    // The viscosity springs of which this ball is the first body; the ball frees them.
    const std::vector<cpConstraint*>& constraints() const { return constraints_; }
    void addConstraint(cpConstraint* spring) { if (spring) constraints_.push_back(spring); }
    bool isAlive() const { return isAlive_; }
    void setIsAlive(bool alive) { isAlive_ = alive; }
    // The shooter that fired the ball (not kept).
    Ref* parent() const { return parent_.get(); }
    void setParent(Ref* parent) { parent_ = parent; }
    SlimeTickCallback* tickCallback() const { return tickCallback_; }
    void setTickCallback(SlimeTickCallback* cb) { tickCallback_ = cb; }
    const std::string& uniqueName() const { return uniqueName_; }
    int32_t color() const { return color_; }
    ZetSoundSource* soundSource() const { return soundSource_.get(); }
    // Length of the total impulse of the last solved contact with metal.
    double lastImpactStrength() const { return lastImpactStrength_; }

private:
    void freeConstraints();

    RefPtr<CCSprite> sprite_;
    cpBody* body_ = nullptr;
    cpShape* shape_ = nullptr;
    std::vector<cpConstraint*> constraints_;
    bool isAlive_ = true;
    WeakRef<Ref> parent_;
    SlimeTickCallback* tickCallback_ = nullptr;
    std::string uniqueName_;
    int32_t color_ = kColor;
    RefPtr<ZetSoundSource> soundSource_;
    double lastImpactStrength_ = 0;
};
