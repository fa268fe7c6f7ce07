/*
 * Counts the delay down on each world tick and, once it drops below zero, shows a white tap ring
 * at the point a single time and sets state 2.
 */
#include "ui/HintTap.h"

#include "input/Animater.h"
#include "physics/CollisionHandler.h"
#include "physics/PhysicsBody.h"

HintTap::HintTap(cpVect at, float delay) : PhysConstructBase(kCollisionType), delay_(delay), pos_(at) {
    cpBody* b = PhysicsBody::newBody(1, 1);
    cpBodySetPosition(b, at);
    setBody(b);
    setBodyOwner(b, this);
    postInit();
}

void HintTap::tick(float dt, GameRunner* world, bool parentStationary) {
    PhysConstructBase::tick(dt, world, parentStationary);
    if (shown_) return;
    delay_ -= dt;
    // With a delay of 0, the ring shows on the first tick whose dt is positive.
    if (delay_ >= 0) return;
    shown_ = true;
    Animater::visualizeTapAt(pos_, 1, 1, 1, 1);
    setState(2);
}
