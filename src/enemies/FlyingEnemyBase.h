#pragma once
// The base of the small physical enemies and collectibles without a state machine: one body with one
// circle or a given list of shapes (collision type 800), one sprite placed on the body every tick. It
// hurts the creature that touches it, dies on metal and below the world's zero line, and each kind
// changes it by overriding the operations below.
#include <chipmunk/chipmunk.h>

#include <vector>

#include "enemies/Enemy.h"
#include "physics/PhysConstructBase.h"

class Zent2;

class FlyingEnemyBase : public PhysConstructBase, public Enemy {
public:
    // The damage a touch gives the creature unless a kind says otherwise.
    static constexpr float kDefaultDamageOnCollision = 10;

    FlyingEnemyBase() : PhysConstructBase(0) {}

    // Takes the body (its owner becomes the enemy) and the shapes: each gets the enemy as owner, the
    // collision type and the group, in that order. `shape` stays null. Runs postInit.
    void initWithBody(cpBody* body, const std::vector<cpShape*>& shapes, cpCollisionType collisionType,
                      uint64_t collisionGroup);
    // The list form with one shape, which is then kept as `shape`.
    void initWithBody(cpBody* body, cpShape* shape, cpCollisionType collisionType, uint64_t collisionGroup);
    // A body of mass 1 and the moment of a solid disc of the radius at the point, with one centred circle.
    void initAt(cpVect at, cpCollisionType collisionType, uint64_t collisionGroup, float radius);

    // ---- Enemy ----
    // Each kind answers its number and whether it is eatable.
    std::optional<int32_t> subType() override = 0;
    bool isEatable() override = 0;
    float hitpointsGainedOnEat() override { return 10; }
    bool canBeEatenByTentacle(Tentacle4*) override { return false; }
    void onHitBy(Ref*, bool) override { setState(2); }
    void draw() override {}
    bool canBeKilledWithRolling() override { return false; }
    void die() override { setState(2); }

    // ---- construct ----
    bool drawCollisionShapeInDBGMode() override { return true; }
    // The world files the enemy under its kind number.
    uint64_t collisionType() override;
    bool spillBlood() override { return true; }
    void tick(float dt, GameRunner* world, bool parentStationary) override;

    // ---- overridable parts of the tick and the contacts ----
    // Called by the tick when the enemy has no movement path: the kind's velocity for the next step.
    virtual void updateVelocity(float dt) { (void)dt; }
    using PhysConstructBase::updateVelocity;
    virtual cpVect spritePosition() { return pos(); }
    // Degrees, counter-clockwise like the body.
    virtual float spriteRotation();
    virtual cpVect spriteOffset() { return cpvzero; }
    virtual float damageOnCollision() { return kDefaultDamageOnCollision; }
    virtual bool dieOnCollisionWithZent() { return true; }
    virtual bool onCollidedWithGround(cpShape* metal, cpVect at, cpVect normal, float depth);
    virtual bool handleCollisionWithOther(cpShape* other, cpVect point, cpVect normal, float depth);
    virtual void handleCOllisionWithZent(Zent2* zent, cpVect normal);

    // The world's collision question: the creature's body, metal, or anything else.
    bool handleCollisionWith(cpShape* other, cpVect point, cpVect normal, float depth) override;
    using PhysConstructBase::handleCollisionWith;
    void handleCollisionEndWith(cpShape*) override {}
    using PhysConstructBase::handleCollisionEndWith;

    CCNode* sprite() const { return sprite_; }
    void setSprite(CCNode* sprite) { sprite_ = sprite; }
    cpShape* shape() const { return shape_; }
    void setShape(cpShape* shape) { shape_ = shape; }

private:
    CCNode* sprite_ = nullptr;  // not kept: a kind that owns its node also puts it into sprites()
    cpShape* shape_ = nullptr;
};
