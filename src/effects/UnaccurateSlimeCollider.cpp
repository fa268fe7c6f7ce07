/*
 * Passes the construct's tick and contact callbacks to a slime contact handler that postInit makes
 * for the construct's shapes. Until postInit has run there is no handler, so contacts are kept and
 * only the construct's own tick runs.
 */
#include "effects/UnaccurateSlimeCollider.h"

UnaccurateSlimeCollider::UnaccurateSlimeCollider(uint64_t collisionType, cpBody* body, const std::vector<cpShape*>& shapes,
                                                 CCNode* sprite)
    : SimpleConstruct(collisionType, body, shapes, sprite) {}

void UnaccurateSlimeCollider::postInit() {
    SimpleConstruct::postInit();
    // Set before the handler exists, because the handler applies this controller's forces every
    // tick while the body is outside slime.
    if (!gravityController()) setGravityController(makeRef<DefaultGracvityController>().get());
    collisionHandler_ = UnaccurateSlimeCollisionHandler::initWithParent(this, shapes());
    // The flag comes from the virtual isBigCollider, so a subclass that overrides it and calls
    // postInit at the end of its constructor gets big-object reports.
    collisionHandler_->setBigCollider(isBigCollider());
}

void UnaccurateSlimeCollider::tick(float dt, GameRunner* world, bool parentStationary) {
    SimpleConstruct::tick(dt, world, parentStationary);
    // The construct ticks first, then the handler applies gravity or slime drag to the body.
    if (collisionHandler_) collisionHandler_->tick(dt);
}

bool UnaccurateSlimeCollider::handleCollisionWith(cpShape* other, cpVect point, cpVect normal, float depth) {
    // Without a handler the contact is kept, as for an ordinary construct.
    return collisionHandler_ ? collisionHandler_->handleCollisionWith(other, point, normal, depth) : true;
}

void UnaccurateSlimeCollider::handleCollisionUpdateWith(cpShape* other, cpVect point, cpVect normal, float depth) {
    if (collisionHandler_) collisionHandler_->handleCollisionUpdateWith(other, point, normal, depth);
}

void UnaccurateSlimeCollider::handleCollisionEndWith(cpShape* other) {
    if (collisionHandler_) collisionHandler_->handleCollisionEndWith(other);
}
