#pragma once
// The behaviours of the state-machine enemies, one per state: walking along a metal surface, falling
// as a physics body (with or without passing through walls), waiting, jumping, turning round and
// following the enemy's movement path.
#include <chipmunk/chipmunk.h>

#include "enemies/StateMachineBehaviourBase.h"
#include "level/Edge.h"

// Walks along the edges of a metal surface at a fixed distance from it, setting the body's position
// directly (no velocity). Ends its surface at an edge tilted more than maxTilt from the optimal
// normal (signal 8), and reports other enemies in the way (signal 6) and script jumps (signal 11).
class WalkOnSurface : public StateMachineBehaviourBase {
public:
    // Edge changes one tick may make. An outline whose waypoints all coincide with the body would
    // otherwise be walked round forever; the walker then stops for that tick (logged once).
    static constexpr int kMaxEdgeChangesPerTick = 64;

    static RefPtr<WalkOnSurface> initWithOptimalSurfaceNormal(cpVect optimalNormal, float maxTilt, Edge* edge,
                                                              float speed, float rotationSpeed, bool goingClockWise,
                                                              float distanceFromSurface);

    void tick(float dt) override;
    void updatePositionOnSurfaceWithTimeStep(float dt);
    bool collisionWithOtherStartedCallback(PhysConstruct* other) override;
    void collisionWithOtherContinuesCallback(PhysConstruct* other) override;
    void collisionWithOtherEndedCallback(PhysConstruct*) override {}
    void handleScriptCollisionStarted(PhysConstruct* scriptLocation) override;
    bool collisionWithGroundCallback() override;
    void moveToNextEdge();
    void calculateNewWaypoint();
    // The corner of the two edge lines, each moved out by distanceFromSurface along its normal.
    cpVect calculateIntersecrtionOfEdges(Edge* p, Edge* q) const;
    // The walking direction along the current edge ((0, 0) without one).
    cpVect direction() const;
    // Turns the body towards the edge normal by rotationSpeed x amount.
    void rotate(float amount);
    // Puts the body distanceFromSurface away from the edge's line, keeping its place along it.
    void pushoutFromSurface();
    bool allowedNormalForNewSurface(cpVect normal) const;

    Edge* currentEdge() const { return currentEdge_.get(); }
    void setCurrentEdge(Edge* e) { currentEdge_ = e; }
    cpVect currentWaypoint() const { return currentWaypoint_; }
    void setCurrentWaypoint(cpVect w) { currentWaypoint_ = w; }
    cpVect optimalNormal() const { return optimalNormal_; }
    float maxTilt() const { return maxTilt_; }
    float rotationSpeed() const { return rotationSpeed_; }
    float walkSpeed() const { return walkSpeed_; }
    bool goingClockwise() const { return goingClockwise_; }
    void setGoingClockwise(bool c) { goingClockwise_ = c; }
    float distanceFromSurface() const { return distanceFromSurface_; }
    // YES once a tick had to stop walking because the outline's waypoints coincide.
    bool stalled() const { return stalled_; }

private:
    // The edge after the current one in the walking direction, or null.
    Edge* nextEdgeInDirection() const;

    RefPtr<Edge> currentEdge_;
    cpVect currentWaypoint_ = cpvzero;
    cpVect optimalNormal_ = cpv(0, 1);
    float maxTilt_ = 0;
    float rotationSpeed_ = 0;
    float walkSpeed_ = 0;
    bool goingClockwise_ = true;
    float distanceFromSurface_ = 0;
    bool stalled_ = false;
};

// Falls and bounces as a physics body with friction 0.9 and elasticity 0.2 until its speed has stayed
// at or below 5 for longer than stopTime (then signal 9 every tick). Enemies it moves towards while
// touching reflect its velocity.
class DropWithPhysics : public StateMachineBehaviourBase {
public:
    static RefPtr<DropWithPhysics> initWithStopTime(float stopTime) { return initWithStopTime(stopTime, true); }
    static RefPtr<DropWithPhysics> initWithStopTime(float stopTime, bool affectedByGravity);

    void collisionWithOtherContinuesCallback(PhysConstruct* other) override;
    void start() override;
    void stop() override;
    void tick(float dt) override;
    bool affectedByGravity() override { return dropWithGravity_; }

    float stoppedTimer() const { return stoppedTimer_; }
    float stopTime() const { return stopTime_; }
    cpVect latestNotableVelocity() const { return latestNotableVelocity_; }
    bool dropWithGravity() const { return dropWithGravity_; }

protected:
    void initDrop(float stopTime, bool affectedByGravity);

private:
    float stoppedTimer_ = 0;
    float stopTime_ = 0;
    float originalFriction_ = 0;
    float originalElasticity_ = 0;
    cpVect latestNotableVelocity_ = cpvzero;
    bool dropWithGravity_ = true;
};

// Falls like DropWithPhysics but passes through metal, spikes and other enemies; once its timer has
// run out it sends signal 10 every tick.
class DropWithoutCollidingToWalls : public DropWithPhysics {
public:
    static RefPtr<DropWithoutCollidingToWalls> initWithStopTime(float stopTime, float timer) {
        return initWithStopTime(stopTime, timer, true);
    }
    static RefPtr<DropWithoutCollidingToWalls> initWithStopTime(float stopTime, float timer, bool affectedByGravity);

    void tick(float dt) override;
    bool collisionWithOtherStartedCallback(PhysConstruct*) override { return false; }
    void collisionWithOtherContinuesCallback(PhysConstruct*) override {}
    void collisionWithOtherEndedCallback(PhysConstruct*) override {}
    bool collisionWithGroundCallback() override { return false; }
    bool collisionWithSpikesCallback() override { return false; }

    float endTimer() const { return endTimer_; }

private:
    float endTimer_ = 0;
};

// Holds the body where the state started, with no velocity, for a time; then signal 10.
class Wait : public StateMachineBehaviourBase {
public:
    static RefPtr<Wait> initWithTime(float time);
    void start() override;
    void tick(float dt) override;
    float waitTimer() const { return waitTimer_; }
    cpVect startPos() const { return startPos_; }

private:
    float waitTimer_ = 0;
    cpVect startPos_ = cpvzero;
};

// Gives the body the jump velocity and ends at once (signal 10 from the first tick on).
class Jump : public StateMachineBehaviourBase {
public:
    static RefPtr<Jump> initWithJumpVelocity(cpVect v);
    void start() override;
    void tick(float dt) override;
    bool affectedByGravity() override { return true; }
    cpVect jumpV() const { return jumpV_; }

private:
    cpVect jumpV_ = cpvzero;
};

// Stands for the turning time, facing directionAfterTurn; an enemy pressing from that side turns it
// back and restarts the time. Then signal 10.
class TurnOnCollision : public StateMachineBehaviourBase {
public:
    static RefPtr<TurnOnCollision> initWithFacingAfterTurn(cpVect facing, float turnTime);
    bool collisionWithOtherStartedCallback(PhysConstruct* other) override;
    void collisionWithOtherContinuesCallback(PhysConstruct*) override {}
    void collisionWithOtherEndedCallback(PhysConstruct*) override {}
    void tick(float dt) override;

    cpVect directionAfterTurn() const { return directionAfterTurn_; }
    float fullTurnTime() const { return fullTurnTime_; }
    float turnTimer() const { return turnTimer_; }

private:
    cpVect directionAfterTurn_ = cpvzero;
    float fullTurnTime_ = 0;
    float turnTimer_ = 0;
};

// Carries the body along the enemy's movement path; metal sends signal 1 and is passed through.
class FollowPath : public StateMachineBehaviourBase {
public:
    static RefPtr<FollowPath> init() { return makeRef<FollowPath>(); }
    void tick(float dt) override;
    bool collisionWithGroundCallback() override;
};
