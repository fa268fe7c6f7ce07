#pragma once
// A movement path as constructs use it: each tick the construct asks for the next point and angle,
// and reads the current velocity and angular velocity of the motion. The path kinds (waypoints,
// pistons, rotations, followers) override these; this base stands still at the origin.
#include <chipmunk/chipmunk.h>

#include "core/Tickable.h"
#include "platform/Ref.h"

class PhysConstructBase;

class MovePath : public Ref, public virtual LifeCycleEventListener {
public:
    // Advances the path by the time step and answers the new point.
    virtual cpVect nextPos(float dt) {
        (void)dt;
        return currentPos();
    }
    // Advances the path's rotation by the time step and answers the new angle (radians).
    virtual float nextRot(float dt) {
        (void)dt;
        return currentAngle();
    }
    virtual cpVect currentPos() { return cpvzero; }
    virtual float currentAngle() { return 0; }
    // Points per second.
    virtual cpVect currentVelocity() { return cpvzero; }
    // Radians per second.
    virtual float angularV() { return 0; }
    // YES when the construct follows its tick parent only between follow events.
    virtual bool waitForFollowEvent() { return false; }
    // Told once the construct is in the world.
    virtual void afterInitWithEntity(PhysConstructBase* construct) { (void)construct; }
};
