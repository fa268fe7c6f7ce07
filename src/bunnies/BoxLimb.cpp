/*
 * Builds a box-shaped ragdoll limb: a body whose moment comes from its box, placed at the given
 * point, and a box shape of the same size tagged with the limb's collision type. Both are passed
 * to the space's logging, and the limb gets a default behaviour. Its two ends lie half the width
 * either side of the body's centre, along its rotation vector.
 */
#include "bunnies/BoxLimb.h"

#include "core/GameRunner.h"
#include "bunnies/DefaultRDLBehaviour.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsShape.h"

namespace {
constexpr float kCubeRadius = 5;
}

RefPtr<BoxLimb> BoxLimb::initWithName(const std::string& name, cpVect at, float weight, float width, float height,
                                      PhysicsSpace* space) {
    auto limb = makeRef<BoxLimb>();
    limb->RagdollLimbBase::initWithName(name);
    limb->width_ = width;
    limb->height_ = height;
    cpBody* body = PhysicsBody::newBody(weight, cpMomentForBox(weight, width, height));
    limb->setBody(body);
    limb->setBodyDetails(body);
    PhysicsBody::setPosition(body, at);
    cpShape* shape = PhysicsShape::newBox(body, width, height);
    limb->setShape(shape);
    limb->setShapeDetails(shape);
    cpShapeSetCollisionType(shape, kCollisionType);
    GameRunner::addBodyLogging(space, body);
    GameRunner::addShapeLogging(space, shape);
    limb->setBehaviour(DefaultRDLBehaviour::initWithParent(limb.get(), kCubeRadius).get());
    return limb;
}

cpVect BoxLimb::startPos() const {
    if (!body_) return cpvzero;
    // With width 20 and rotation vector (1, 0), a body at (100, 50) starts at (90, 50), and endPos
    // gives (110, 50).
    return cpvsub(cpBodyGetPosition(body_), cpvmult(cpBodyGetRotation(body_), width_ / 2));
}

cpVect BoxLimb::endPos() const {
    if (!body_) return cpvzero;
    return cpvadd(cpBodyGetPosition(body_), cpvmult(cpBodyGetRotation(body_), width_ / 2));
}
