#pragma once
// The interface of a construct: every object of the game with a physics body. The world adds its body,
// shapes and constraints to the space, resets and ticks it once per step, applies the generic gravity
// force when it asks for it, and removes it once its state is not 0. Collision dispatch asks it the
// CollisionHandler questions; the creature asks it about its surfaces.
//
// PhysConstructBase gives the full behaviour; the operations below that are not pure answer what a
// construct without any of these features answers.
#include <chipmunk/chipmunk.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/Tickable.h"
#include "physics/CollisionHandler.h"
#include "platform/Ref.h"

class GameRunner;
class Edge;
class FreeSurface;
class StepPosition;
class StepPositionWithOffset;
class Tentacle4;
class Zent2;

class PhysConstruct : public Ref, public virtual LifeCycleEventListener, public CollisionHandler {
public:
    // 0 alive, 1 removed, 2 dead.
    virtual int32_t state() = 0;
    virtual void setState(int32_t state) = 0;
    // A static construct's shapes are static shapes; its body and constraints are not added.
    virtual bool isStatic() = 0;
    // Copied onto every shape's sensor flag when the world adds the construct.
    virtual bool isSensor() = 0;
    virtual cpBody* body() = 0;
    virtual const std::vector<cpShape*>& shapes() = 0;
    virtual const std::vector<cpConstraint*>& constraints() = 0;
    virtual const std::string& uniqueName() = 0;
    virtual uint64_t collisionType() = 0;
    // Clears the body's accumulated force and torque.
    virtual void reset() = 0;
    // The construct whose tick drives this one, or null.
    virtual PhysConstruct* tickParent() = 0;
    virtual bool tickInPausedMode() = 0;
    virtual void tick(float dt, GameRunner* world, bool parentStationary) = 0;
    // YES when the world applies its gravity force to the body.
    virtual bool subjectToGrabity() = 0;
    // The body's position.
    virtual cpVect pos() = 0;
    // The velocity its path and tick parent give it this tick (not the body's own).
    virtual cpVect velocity() = 0;

    // The composite construct this one is a part of, or null.
    virtual PhysConstruct* parent() { return nullptr; }
    virtual void setParent(PhysConstruct* parent) { (void)parent; }
    // The level type tag of the construct.
    virtual int32_t entityType() { return 72; }
    // The body's rotation vector (cosine, sine).
    virtual cpVect rot() {
        cpBody* b = body();
        return b ? cpBodyGetRotation(b) : cpv(1, 0);
    }
    virtual float mass() {
        cpBody* b = body();
        return b ? static_cast<float>(cpBodyGetMass(b)) : 0.0f;
    }
    // Radians per second given by the path and tick parent this tick.
    virtual float angularVelocity() { return 0; }
    // The velocities of the construct's own path motion (zero without a running path).
    virtual cpVect pathVelocity() { return cpvzero; }
    virtual float pathAngularVelocity() { return 0; }

    // Surfaces, for the creature.
    virtual Edge* findEdgeWithNormal(cpVect normal, cpVect point, float maxDistance) {
        (void)normal, (void)point, (void)maxDistance;
        return nullptr;
    }
    // Where a point standing on the edge at a loop offset (or at a point) is carried by the surface's
    // speed in one time step; null when the construct does not carry what stands on it.
    // (Defined with the surface classes in PhysConstruct.cpp.)
    virtual RefPtr<StepPositionWithOffset> findNewPositionWithTimeStep(float dt, float offset, Edge* edge);
    virtual RefPtr<StepPosition> findNewPositionWithTimeStep(float dt, cpVect from, Edge* edge);
    // Speed along the surface (conveyor-like metal); the sign gives the direction.
    virtual float surfaceSpeedAtEdge(Edge* edge) {
        (void)edge;
        return 0;
    }
    // The creature stands on, grips or ropes this construct, or lets go of it.
    virtual void onZentConnectedAt(Zent2* zent, cpVect point, cpVect crashV) { (void)zent, (void)point, (void)crashV; }
    // Answers an extra jump velocity.
    virtual cpVect onZentDisconnectedAt(Zent2* zent, cpVect point, cpVect jumpV) {
        (void)zent, (void)point, (void)jumpV;
        return cpvzero;
    }
    virtual void onRope(Zent2* zent, Tentacle4* ropeContstraint) { (void)zent, (void)ropeContstraint; }
    virtual void onRopeDisconnected(Zent2* zent, Tentacle4* ropeContstraint) { (void)zent, (void)ropeContstraint; }
    virtual void onZent(Zent2* zent, cpVect walkV) { (void)zent, (void)walkV; }
    // Chains.
    virtual FreeSurface* connectedChain() { return nullptr; }
    virtual cpVect chainDirAt(cpVect point) {
        (void)point;
        return cpvzero;
    }
    virtual float chainMomentMultiplierAt(cpVect point) {
        (void)point;
        return 1;
    }
    virtual bool useRealSpeed() { return true; }
    // The kind number of constructs that have kinds (enemies), none for the others.
    virtual std::optional<int32_t> subType() { return std::nullopt; }

    // Draws, once while the level loads and into a target that is thrown away, the pictures this
    // construct only shows later in play, so that their textures are read and their drawing code
    // built before the first frame rather than in the middle of play.
    virtual void drawForWarmUp() {}
};
