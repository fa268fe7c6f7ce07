#pragma once
// What collision dispatch tells the creature when its grab sensor touches metal: one delayed grab
// point per contact each step, the velocity it had before the contact, and when the sensor leaves
// the ground. The creature implements it; dispatch finds it as the owner of the sensor's body.
#include <chipmunk/chipmunk.h>

class PhysConstruct;

class ZentCollisionCallbacks {
public:
    virtual ~ZentCollisionCallbacks() = default;
    virtual void addDelayedGrabPoint(cpVect point, PhysConstruct* metal) = 0;
    virtual void setVelocityBeforeCollision(cpVect velocity) = 0;
    virtual void onSensorLeftGround() = 0;
};
