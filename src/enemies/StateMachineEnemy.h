#pragma once
// The base of the small enemies that act through a finite state machine. Small integer signals
// (contacts, a behaviour's time running out, the end of a movement path) are queued as they arrive,
// often inside the physics step, and handled at the start of the enemy's next tick: the concrete
// enemy registers which signal leads from which state to which, which of its operations run on a
// signal in a state, and which run when a state starts or ends. Every state has its own behaviour
// object, which moves the body and turns contacts into signals, and its own sprite on the world's
// enemies layer.
//
// Operations are registered by name (the name and the member function), so that tables can be
// inspected and a callback found by name, as the concrete enemies' machines are written.
#include <chipmunk/chipmunk.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "enemies/Enemy.h"
#include "enemies/SpriteAnimationWrapper.h"
#include "enemies/StateMachineBehaviourBase.h"
#include "physics/PhysConstructBase.h"

class StateMachineEnemy : public PhysConstructBase, public Enemy {
public:
    // A named operation of the enemy, run on a signal or when a state starts or ends.
    struct Callback {
        std::string name;
        std::function<void(StateMachineEnemy&)> operation;
    };
    template <class E>
    static Callback callback(const char* name, void (E::*op)()) {
        return {name, [op](StateMachineEnemy& e) {
                    if (auto* concrete = dynamic_cast<E*>(&e)) (concrete->*op)();
                }};
    }

    StateMachineEnemy() : PhysConstructBase(0) {}
    ~StateMachineEnemy() override;

    // Takes the body (its owner becomes the enemy) and sets every shape up as the flying enemies do
    // (owner, collision type, group, appended). Does not run postInit: the concrete enemy registers
    // its machine first and then runs postInit itself.
    void initWithBody(cpBody* body, const std::vector<cpShape*>& shapes, cpCollisionType collisionType,
                      uint64_t collisionGroup);
    void initWithBody(cpBody* body, cpShape* shape, cpCollisionType collisionType, uint64_t collisionGroup);
    // A body of mass 1 and the moment of a solid disc of the radius at the point, one centred circle.
    void initAt(cpVect at, cpCollisionType collisionType, uint64_t collisionGroup, float radius);
    // The base construct's postInit, then signal 0 (start).
    void postInit() override;

    // ---- the machine ----
    void registerStateChange(int32_t fromState, int32_t toState, int32_t signal);
    void registerStateChangeFromAnyState(int32_t toState, int32_t signal);
    void registerCallback(Callback op, int32_t state, int32_t signal);
    void registerStateStartedCallback(Callback op, int32_t state);
    void registerStateEndedCallback(Callback op, int32_t state);
    // The registered operation, or null.
    const Callback* findSelectorForStateStart(int32_t state) const;
    const Callback* findSelectorForStateEnd(int32_t state) const;
    const Callback* findSelectorForSignal(int32_t signal, int32_t state) const;
    // onSignalCallback, then the operation registered for (current state, signal).
    void notifySignal(int32_t signal);
    // The target state for the signal in the current state: the universal transition wins.
    std::optional<int32_t> endStateForSignal(int32_t signal) const;
    bool changeState(int32_t signal) const { return endStateForSignal(signal).has_value(); }
    int32_t nextState(int32_t signal) const { return endStateForSignal(signal).value_or(currentState_); }
    // Queues the signal; it is handled at the start of the next tick.
    void receiveSignal(int32_t signal) { signals_.push_back(signal); }
    // Handles one signal now; answers YES when the state did not change.
    bool handleSignal(int32_t signal);
    // Handles the queue in arrival order up to the first state change; then empties it.
    void flushReceivedSignals();
    // Removes the old sprite, places, adds to the enemies layer and starts the new one.
    void replaceSpriteWith(SpriteAnimationWrapper* sprite);

    // ---- what the concrete enemy supplies ----
    // A new behaviour for the state, or null for a state without one.
    virtual RefPtr<Behaviour> behaviourForState(int32_t state) = 0;
    // A new sprite for the state, or null.
    virtual RefPtr<SpriteAnimationWrapper> animationForState(int32_t state) = 0;
    // Told every handled signal in every state.
    virtual void onSignalCallback(int32_t signal) { (void)signal; }

    // ---- Enemy ----
    std::optional<int32_t> subType() override = 0;
    float hitpointsGainedOnEat() override { return 0; }
    bool isEatable() override { return true; }
    bool canBeEatenByTentacle(Tentacle4*) override { return false; }
    void onHitBy(Ref*, bool) override { die(); }
    void draw() override {}
    bool canBeKilledWithRolling() override { return true; }
    void die() override { setState(2); }
    virtual bool dieOnCollisionWithZent() { return false; }

    // ---- construct ----
    bool spillBlood() override { return true; }
    cpVect spritePosition() { return pos(); }
    // Degrees, already turned for the display (clockwise).
    float spriteRotation();
    cpVect spriteOffset() { return cpvzero; }
    bool drawCollisionShapeInDBGMode() override { return true; }
    uint64_t collisionType() override;
    // The current behaviour's answer (none before the first state: NO).
    bool affectedByGravity() override;
    // Signals, sprite, behaviour, and death below y = -10. The base construct's tick is not run: the
    // body keeps its velocity and is moved by physics and its behaviour alone.
    void tick(float dt, GameRunner* world, bool parentStationary) override;
    void onDeathInWorld(GameRunner* world) override;
    void onRemoveInWorld(GameRunner* world) override;
    void onPathEndReached() override { receiveSignal(StateMachineBehaviourBase::kSignalPathEnded); }

    // ---- contacts ----
    bool handleCollisionWith(cpShape* other, cpVect point, cpVect normal, float depth) override;
    using PhysConstructBase::handleCollisionWith;
    void handleCollisionEndWith(cpShape* other) override;
    using PhysConstructBase::handleCollisionEndWith;
    virtual bool onCollidedWithGround(cpShape* metal, cpVect at, cpVect normal, float depth);
    virtual bool onCollidedWithSpikes(cpShape* spikes, cpVect at, cpVect normal, float depth);
    virtual bool handleCollisionWithOther(cpShape* other, cpVect point, cpVect normal, float depth);
    virtual void handleCOllisionWithZent(Zent2* zent, cpVect normal);

    // ---- fields ----
    // The enemies touching this one now, by construct ID (ascending). Entries whose enemy is gone read null.
    const std::map<int64_t, WeakRef<PhysConstruct>>& currentlyCollidedWith() const { return currentlyCollidedWith_; }
    // The live enemies touching this one, in ID order.
    std::vector<RefPtr<PhysConstruct>> touchingEnemies() const;
    Behaviour* currentBehaviour() const { return currentBehaviour_.get(); }
    int32_t currentState() const { return currentState_; }
    void setCurrentState(int32_t s) { currentState_ = s; }
    const std::deque<int32_t>& signals() const { return signals_; }
    SpriteAnimationWrapper* sprite() const { return sprite_.get(); }
    cpShape* shape() const { return shape_; }
    void setShape(cpShape* s) { shape_ = s; }
    const std::map<int32_t, std::map<int32_t, int32_t>>& transitionsFromState() const { return transitionsFromState_; }
    const std::map<int32_t, int32_t>& universalTransitions() const { return universalTransitions_; }

private:
    std::map<int64_t, WeakRef<PhysConstruct>> currentlyCollidedWith_;
    RefPtr<Behaviour> currentBehaviour_;
    std::map<int32_t, std::map<int32_t, int32_t>> transitionsFromState_;
    std::map<int32_t, int32_t> universalTransitions_;
    std::map<int32_t, std::map<int32_t, Callback>> signalCallbacks_;
    std::map<int32_t, Callback> startCallbacks_;
    std::map<int32_t, Callback> endCallbacks_;
    std::deque<int32_t> signals_;
    int32_t currentState_ = 0;
    // Shown on the world's enemies layer; kept here too so that a world without that layer works alike.
    RefPtr<SpriteAnimationWrapper> sprite_;
    cpShape* shape_ = nullptr;
};
