#pragma once
// The interface of a construct as the game world uses it: its body, shapes and constraints, its state
// and names, and the per-tick operation. PhysConstructBase gives the full behaviour.
#include <chipmunk/chipmunk.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/Tickable.h"
#include "platform/Ref.h"

class GameRunner;

class PhysConstruct : public Ref, public virtual LifeCycleEventListener {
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
};
