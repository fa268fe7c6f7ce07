#pragma once
// A behaviour is what a state-machine enemy does in one state: it moves the enemy's body, answers its
// contacts and sends the signals that lead to the next state. The base behaviour turns contacts into
// signals (metal 1, spikes 2, another enemy 3/4/5, the creature 7), hurts the creature that touches the
// enemy and leaves the body to physics without gravity.
#include <chipmunk/chipmunk.h>

#include "platform/Ref.h"

class PhysConstruct;
class StateMachineEnemy;
class Zent2;

class Behaviour : public Ref {
public:
    virtual bool onCollidedWithGround(cpShape* metal, cpVect at, cpVect normal, float depth) = 0;
    virtual bool onCollidedWithSpikes(cpShape* spikes, cpVect at, cpVect normal, float depth) = 0;
    virtual bool handleCollisionWithOther(cpShape* other, cpVect point, cpVect normal, float depth) = 0;
    virtual void handleCOllisionWithZent(Zent2* zent, cpVect normal) = 0;
    virtual void handleCollisionEndWith(cpShape* other) = 0;
    // A script location (an enemy of kind 722) starts or stops touching the enemy.
    virtual void handleScriptCollisionStarted(PhysConstruct* scriptLocation) = 0;
    virtual void handleScriptCollisionEndedWith(PhysConstruct* scriptLocation) = 0;
    virtual void tick(float dt) = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual bool affectedByGravity() = 0;
    virtual StateMachineEnemy* behaver() const = 0;
    virtual void setBehaver(StateMachineEnemy* enemy) = 0;
    virtual cpVect currentCollisionNormal() const = 0;
    virtual void setCurrentCollisionNormal(cpVect n) = 0;
    virtual cpVect currentCollisionPoint() const = 0;
    virtual void setCurrentCollisionPoint(cpVect p) = 0;
    virtual float currentCollisionDepth() const = 0;
    virtual void setCurrentCollisionDepth(float d) = 0;
    // The other shape of the latest contact with metal, spikes or another enemy, while that contact
    // lasts and its owner lives; null otherwise.
    virtual cpShape* currentColliderShape() const = 0;
    virtual void setCurrentColliderShape(cpShape* shape) = 0;
};

class StateMachineBehaviourBase : public Behaviour {
public:
    // Signal numbers the behaviours and the enemy send.
    enum Signal : int32_t {
        kSignalStart = 0,
        kSignalMetal = 1,
        kSignalSpikes = 2,
        kSignalOtherStarted = 3,
        kSignalOtherContinues = 4,
        kSignalOtherEnded = 5,
        kSignalEnemyAhead = 6,
        kSignalZent = 7,
        kSignalSurfaceLost = 8,
        kSignalCameToRest = 9,
        kSignalTimeOver = 10,
        kSignalScriptJump = 11,
        kSignalPathEnded = 12,
    };

    // The continues callback for every enemy touching the behaver.
    void tick(float dt) override;
    virtual void collisionWithOtherContinuesCallback(PhysConstruct* other);
    virtual void collisionWithOtherEndedCallback(PhysConstruct* other);
    virtual bool collisionWithOtherStartedCallback(PhysConstruct* other);
    virtual bool collisionWithGroundCallback();
    virtual bool collisionWithSpikesCallback();
    virtual void collisionWithZentCallback(Zent2* zent);

    bool onCollidedWithGround(cpShape* metal, cpVect at, cpVect normal, float depth) override;
    bool onCollidedWithSpikes(cpShape* spikes, cpVect at, cpVect normal, float depth) override;
    bool handleCollisionWithOther(cpShape* other, cpVect point, cpVect normal, float depth) override;
    void handleCOllisionWithZent(Zent2* zent, cpVect normal) override;
    void handleCollisionEndWith(cpShape* other) override;
    void handleScriptCollisionStarted(PhysConstruct*) override {}
    void handleScriptCollisionEndedWith(PhysConstruct*) override {}
    void start() override {}
    void stop() override {}
    bool affectedByGravity() override { return false; }

    StateMachineEnemy* behaver() const override { return behaver_; }
    void setBehaver(StateMachineEnemy* enemy) override { behaver_ = enemy; }
    cpVect currentCollisionNormal() const override { return currentCollisionNormal_; }
    void setCurrentCollisionNormal(cpVect n) override { currentCollisionNormal_ = n; }
    cpVect currentCollisionPoint() const override { return currentCollisionPoint_; }
    void setCurrentCollisionPoint(cpVect p) override { currentCollisionPoint_ = p; }
    float currentCollisionDepth() const override { return currentCollisionDepth_; }
    void setCurrentCollisionDepth(float d) override { currentCollisionDepth_ = d; }
    cpShape* currentColliderShape() const override;
    void setCurrentColliderShape(cpShape* shape) override;

protected:
    // Sends the signal to the behaver (queued until its next tick).
    void signal(int32_t s);
    // Stores the four contact fields.
    void storeContact(cpShape* other, cpVect point, cpVect normal, float depth);
    // The behaver's body, or null.
    cpBody* behaverBody() const;

private:
    StateMachineEnemy* behaver_ = nullptr;  // not kept: the enemy owns its behaviour
    cpVect currentCollisionNormal_ = cpvzero;
    cpVect currentCollisionPoint_ = cpvzero;
    float currentCollisionDepth_ = 0;
    cpShape* currentColliderShape_ = nullptr;
    // The shape's owner: a shape whose owner is gone is no longer reported.
    WeakRef<Ref> colliderOwner_;
};
