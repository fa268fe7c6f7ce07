#pragma once
// Bodies of the game's physics space, made and changed through one place so that they behave the way
// the game's code expects:
//  - forces and torques stay on a body until the game resets them (the world resets every construct
//    once per tick); the physics step only integrates them;
//  - each body may carry a velocity limit and an angular-velocity limit, applied when the step
//    integrates its velocity;
//  - a body of infinite mass is a "rogue" body: a kinematic body. In the space, the step advances its
//    position and angle by its velocity and angular velocity (the game usually places it every tick
//    and hands it the velocity of that motion, which contacts use); forces and impulses never change
//    that velocity. Out of the space only the game moves it;
//  - bad numbers (NaN, infinities, zero or negative mass or moment) are refused with a logged error and
//    a safe value instead of reaching the physics library, whose assertions would end the program.
#include <chipmunk/chipmunk.h>

class PhysicsBody {
public:
    // A dynamic body. A mass of +infinity gives a rogue body (see above); a bad mass or moment is logged
    // and replaced by 1. An infinite moment is allowed: the body then never turns by contact.
    static cpBody* newBody(cpFloat mass, cpFloat moment);
    // A kinematic body of infinite mass: in the space, the step moves it by its velocity and angular
    // velocity, which forces and impulses never change; out of the space only the game moves it.
    static cpBody* newRogueBody();
    // A static body of the physics library (its shapes are static shapes).
    static cpBody* newStaticBody();
    // Frees a body made here or elsewhere. The body must be out of its space.
    static void freeBody(cpBody* body);

    // YES for bodies made by newRogueBody (or newBody with infinite mass).
    static bool isRogue(const cpBody* body);
    // YES when the body integrates the game's way (made here, or adopted).
    static bool hasGameIntegration(const cpBody* body);
    // Gives a body made elsewhere the game's force handling (no velocity limits: they need a body made
    // here). The space adopts every body added through PhysicsSpace.
    static void adopt(cpBody* body);

    // Velocity limits, infinite by default. Negative or NaN limits are refused.
    static void setVelocityLimit(cpBody* body, cpFloat limit);
    static cpFloat velocityLimit(const cpBody* body);
    static void setAngularVelocityLimit(cpBody* body, cpFloat limit);
    static cpFloat angularVelocityLimit(const cpBody* body);

    // Clears the accumulated force and torque (wakes the body).
    static void resetForces(cpBody* body);
    // Adds a force at an offset from the body's centre, both in world orientation; the torque is the
    // cross product of offset and force. Non-finite values are refused.
    static void applyForce(cpBody* body, cpVect force, cpVect offset);
    static void applyImpulse(cpBody* body, cpVect impulse, cpVect offset);

    // Validated setters: a non-finite value is logged and ignored, so the body keeps its last good one.
    static bool setPosition(cpBody* body, cpVect p);
    static bool setVelocity(cpBody* body, cpVect v);
    static bool setAngle(cpBody* body, cpFloat angle);
    static bool setAngularVelocity(cpBody* body, cpFloat w);
    // Mass and moment of a dynamic body, validated like newBody (an infinite mass is refused here).
    static bool setMass(cpBody* body, cpFloat mass);
    static bool setMoment(cpBody* body, cpFloat moment);
    // Writes zero velocity and angular velocity without waking the body.
    static void zeroVelocitiesQuietly(cpBody* body);
};
