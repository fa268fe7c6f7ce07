/*
 * Creates a creature head as one circular body at a given location. Its world callbacks are empty,
 * so it moves only as the physics step moves its body.
 */
#include "creature/ZentHead.h"

#include "core/GameRunner.h"
#include "physics/CollisionHandler.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsShape.h"

RefPtr<ZentHead> ZentHead::initWithLocation(cpVect location) {
    auto head = makeRef<ZentHead>();
    cpBody* body = PhysicsBody::newBody(kMass, cpMomentForCircle(kMass, 0, kRadius, cpvzero));
    setBodyOwner(body, head.get());
    // The body is woken at creation and positioned only after its shape is made.
    cpBodyActivate(body);
    head->setBody(body);
    cpShape* shape = GameRunner::circleShapeLogging("ZHEAD", body, float(kRadius), cpvzero);
    setShapeOwner(shape, head.get());
    cpShapeSetCollisionType(shape, kCollisionType);
    PhysicsShape::setLayers(shape, kLayers);
    PhysicsShape::setGroup(shape, kGroup);
    cpBodySetPosition(body, location);
    head->addShape(shape);
    head->postInit();
    return head;
}

void ZentHead::tick(float, GameRunner*, bool) {}
void ZentHead::onDeathInWorld(GameRunner*) {}
void ZentHead::onRemoveInWorld(GameRunner*) {}
void ZentHead::collideWithConstruct(PhysConstruct*, float) {}
