#pragma once
// The mine: a small spinning circle that keeps a constant speed, turns by itself off metal, spikes and
// the edges of the world, and explodes when the creature (its body, legs, limbs) or a bunny part
// touches it, blowing up everything of those within reach. A spawner's mine may die in its first
// moments (its ghost time) when it touches ground or leaves the world.
//
// The class also holds the velocity an explosion gives a body, which every explosion in the game uses.
#include <chipmunk/chipmunk.h>

#include "enemies/FlyingEnemyBase.h"
#include "physics/ShapeQueryResult.h"

class SpriteAnimationWrapper;

class Bouncer : public FlyingEnemyBase, public QueryIncludePolicy {
public:
    static constexpr const char* kPicture = "FIX_miina.png";
    static constexpr int32_t kSubType = 57;
    static constexpr uint64_t kGroup = 905;
    static constexpr float kRadius = 15;
    static constexpr float kDefaultSpeed = 50;
    // Reach and strength of the explosion.
    static constexpr float kExplosionRadius = 30;
    static constexpr float kExplosionStrength = 350;

    static RefPtr<Bouncer> initAt(cpVect at, cpVect dir) { return initAt(at, dir, false); }
    static RefPtr<Bouncer> initAt(cpVect at, cpVect dir, bool isStatic) { return initAt(at, dir, isStatic, kDefaultSpeed); }
    // Travels along the direction with the speed (an immovable mine stays put and makes no boundary checks).
    static RefPtr<Bouncer> initAt(cpVect at, cpVect dir, bool isStatic, float speed);

    // The velocity of a body right after an explosion: the part of its velocity along the direction from
    // the explosion to the body is replaced by the strength, and the impulse is added. A body at the
    // explosion point (no direction) keeps its velocity and gets no impulse.
    static cpVect velocityAfterExplosion(cpVect explosion, double strength, cpVect bodyPos, cpVect v, cpVect impulse);

    // YES when the point lies outside the world: the mine then dies (inside its ghost time, when it
    // dies outside the screen) or turns back as off a surface.
    bool checkCollisionWithWorldBoundaryAt(cpVect q);
    // Throws every creature part and bunny part within reach; the mine dies.
    void explode();

    // ---- enemy ----
    std::optional<int32_t> subType() override { return kSubType; }
    bool isEatable() override { return false; }
    bool affectedByGravity() override { return false; }
    bool dieOnCollisionWithZent() override { return false; }
    void updateVelocity(float) override {}
    using FlyingEnemyBase::updateVelocity;
    void tick(float dt, GameRunner* world, bool parentStationary) override;
    // Turns the velocity away from a surface it moves into (normal from the mine towards the surface).
    bool onCollidedWithGround(cpShape* metal, cpVect at, cpVect normal, float depth) override;
    bool handleCollisionWith(cpShape* other, cpVect point, cpVect normal, float depth) override;
    using FlyingEnemyBase::handleCollisionWith;
    void onBirthInWorld(GameRunner* world) override;
    // The creature's body, legs and limbs, and bunny parts.
    bool includeShape(cpShape* shape) override;

    SpriteAnimationWrapper* animation() const { return animation_; }
    bool isImmovable() const { return isImmovable_; }
    void setIsImmovable(bool i) { isImmovable_ = i; }
    bool dieOnCollision() const { return dieOnCollision_; }
    void setDieOnCollision(bool d) { dieOnCollision_ = d; }
    bool dieWhenOutsideScreen() const { return dieWhenOutsideScreen_; }
    void setDieWhenOutsideScreen(bool d) { dieWhenOutsideScreen_ = d; }
    float ghostTimeAfterSpawn() const { return ghostTimeAfterSpawn_; }
    void setGhostTimeAfterSpawn(float t) { ghostTimeAfterSpawn_ = t; }
    float speed() const { return speed_; }
    void setSpeed(float s) { speed_ = s; }

private:
    SpriteAnimationWrapper* animation_ = nullptr;  // kept by the construct's sprites
    bool isImmovable_ = false;
    bool dieOnCollision_ = false;
    bool dieWhenOutsideScreen_ = false;
    float ghostTimeAfterSpawn_ = -1;
    float speed_ = kDefaultSpeed;
};
