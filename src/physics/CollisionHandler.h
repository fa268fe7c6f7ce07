#pragma once
// The collision questions the owner of a shape answers, and how a shape or body names its owner.
//
// Every shape's user data is its owner object (a construct or a collision proxy), stored as a Ref*;
// every body's user data is the construct that owns it, stored the same way. Collision dispatch and
// world queries read them back with shapeOwner / bodyOwner and ask the owner what it can answer.
#include <chipmunk/chipmunk.h>

#include "physics/PhysicsArbiter.h"
#include "platform/Ref.h"

class CollisionHandler {
public:
    virtual ~CollisionHandler() = default;

    // Asked when the owner's shape meets another; YES lets the physics library process the contact.
    // The default drops the own shape and asks the shorter question.
    virtual bool handleCollisionWith(cpShape* other, cpShape* ownShape, cpVect collisionPoint,
                                     cpVect collisionNormal, float depth) {
        (void)ownShape;
        return handleCollisionWith(other, collisionPoint, collisionNormal, depth);
    }
    virtual bool handleCollisionWith(cpShape* other, cpVect collisionPoint, cpVect collisionNormal, float depth) {
        (void)other, (void)collisionPoint, (void)collisionNormal, (void)depth;
        return true;
    }
    // Optional notices; the defaults do nothing.
    // The pair stopped touching.
    virtual void handleCollisionEndWith(cpShape* other) { (void)other; }
    // The pair still touches (asked every step by pairs that never get a physical response).
    virtual void handleCollisionUpdateWith(cpShape* other, cpVect collisionPoint, cpVect collisionNormal,
                                           float depth) {
        (void)other, (void)collisionPoint, (void)collisionNormal, (void)depth;
    }
    // The pair was solved this step; the arbiter holds its contacts and impulses.
    virtual void handleCollisionEndWith(cpShape* other, PhysicsArbiter& arbiter) { (void)other, (void)arbiter; }
};

// Owner objects of shapes and bodies.
inline void setShapeOwner(cpShape* shape, Ref* owner) {
    if (shape) cpShapeSetUserData(shape, static_cast<cpDataPointer>(owner));
}
inline Ref* shapeOwner(const cpShape* shape) {
    return shape ? static_cast<Ref*>(cpShapeGetUserData(shape)) : nullptr;
}
inline void setBodyOwner(cpBody* body, Ref* owner) {
    if (body) cpBodySetUserData(body, static_cast<cpDataPointer>(owner));
}
inline Ref* bodyOwner(const cpBody* body) { return body ? static_cast<Ref*>(cpBodyGetUserData(body)) : nullptr; }
