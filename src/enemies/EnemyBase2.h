#pragma once
// An enemy that walks along metal surfaces by itself, without a state machine: one circle of radius
// `height` (its distance from the surface) of a given collision type. It walks its current edge towards
// a waypoint at `speed`, moves on over corners whose angle it accepts and turns round at the others
// (it never loses its surface), and turns when something touches it from the side it walks to.
#include <chipmunk/chipmunk.h>

#include "enemies/Enemy.h"
#include "level/Edge.h"
#include "physics/PhysConstructBase.h"

class EnemyBase2 : public PhysConstructBase, public Enemy {
public:
    static constexpr cpCollisionType kMetal = 25;
    // Edge changes one tick may make (an outline whose waypoints coincide would repeat without end).
    static constexpr int kMaxEdgeChangesPerTick = 64;

    EnemyBase2(uint64_t collisionType) : PhysConstructBase(collisionType) {}
    static RefPtr<EnemyBase2> initWithCollisionType(uint64_t type, float height, cpVect at);

    // ---- walking ----
    bool walkOn(cpCollisionType type) const { return type == kMetal; }
    // The corner of the two edge lines, each moved out by `height` along its normal.
    cpVect calculateIntersecrtionOfEdges(Edge* p, Edge* q);
    void pushoutFromSurface();
    // Along the current edge in the walking direction, (0, 0) without one.
    cpVect direction();
    // Turns the body towards the edge normal by rotationSpeed x amount.
    void rotate(float amount);
    void calculateNewWaypoint();
    void moveToNextEdge();
    void updatePositionOnSurfaceWithTimeStep(float dt);
    bool allowedNormalForNewSurface(cpVect n);
    bool allowedAngleBetweenEdges(Edge* /*from*/, Edge* to) { return to && allowedNormalForNewSurface(to->normal()); }
    void waitFor(float time) { waitTimer_ = time; }
    bool clocwiseDirection(cpVect v);
    // Turns when the contact lies on the side it walks to.
    void onCollideWith(cpCollisionType type, cpVect point);
    void turn();
    void onSurfaceNotFound(float) {}

    // ---- construct ----
    void tick(float dt, GameRunner* world, bool parentStationary) override;
    bool handleCollisionWith(cpShape* other, cpVect point, cpVect normal, float depth) override;
    using PhysConstructBase::handleCollisionWith;
    bool spillBlood() override { return true; }
    bool drawCollisionShapeInDBGMode() override { return true; }
    bool affectedByGravity() override { return false; }

    // ---- Enemy ----
    std::optional<int32_t> subType() override { return std::nullopt; }
    float hitpointsGainedOnEat() override { return 10; }
    bool isEatable() override { return false; }
    bool canBeEatenByTentacle(Tentacle4*) override { return true; }
    void onHitBy(Ref*, bool) override { setState(2); }
    void draw() override {}
    bool canBeKilledWithRolling() override { return false; }
    void die() override { setState(2); }

    Edge* currentEdge() const { return currentEdge_.get(); }
    void setCurrentEdge(Edge* e) { currentEdge_ = e; }
    float waitTimer() const { return waitTimer_; }
    void setWaitTimer(float t) { waitTimer_ = t; }
    cpShape* shape() const { return shape_; }
    cpVect currentWaypoint() const { return currentWaypoint_; }
    void setCurrentWaypoint(cpVect w) { currentWaypoint_ = w; }
    float height() const { return height_; }
    void setHeight(float h) { height_ = h; }
    bool goingClockwise() const { return goingClockwise_; }
    void setGoingClockwise(bool c) { goingClockwise_ = c; }
    float rotationSpeed() const { return rotationSpeed_; }
    void setRotationSpeed(float s) { rotationSpeed_ = s; }
    float maxAngleBetweenSurfaces() const { return maxAngleBetweenSurfaces_; }
    void setMaxAngleBetweenSurfaces(float a) { maxAngleBetweenSurfaces_ = a; }
    float speed() const { return speed_; }
    void setSpeed(float s) { speed_ = s; }

private:
    Edge* nextEdgeInDirection();

    RefPtr<Edge> currentEdge_;
    float waitTimer_ = 0;
    cpShape* shape_ = nullptr;
    cpVect currentWaypoint_ = cpvzero;
    float height_ = 0;
    bool goingClockwise_ = false;
    float rotationSpeed_ = 0;
    float maxAngleBetweenSurfaces_ = 0;
    float speed_ = 0;
    bool stalled_ = false;
};
