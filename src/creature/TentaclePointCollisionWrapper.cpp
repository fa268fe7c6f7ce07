/*
 * Stands between one tentacle segment's physics body and the rest of the world. Collision calls go
 * first through this wrapper's own rules (bunny parts and metal) and then to its slime handler.
 * Each tick re-pins a frozen segment, then runs either the slime handler or the gravity
 * controller. Damage, blood and explosions are forwarded to the owning tentacle model when there
 * is one; without it they do nothing.
 */
#include "creature/TentaclePointCollisionWrapper.h"

#include <fmt/format.h>

#include "creature/InertiaTentacleRepresentation.h"
#include "creature/Zent2.h"
#include "physics/GravityController.h"
#include "physics/PhysicsBody.h"

RefPtr<TentaclePointCollisionWrapper> TentaclePointCollisionWrapper::initWithBody(
    cpBody* body, cpShape* shape, InertiaTentacleRepresentation* parent) {
    auto w = makeRef<TentaclePointCollisionWrapper>();
    w->body_ = body;
    w->shape_ = shape;
    w->parentTR_ = parent;
    // Every segment starts with its own default controller, so ticks and swaps always have one to
    // keep as the previous controller.
    w->gravityController_ = makeRef<DefaultGracvityController>();
    // The handler watches only this segment's shape and reports back to this wrapper as its
    // callback.
    w->slimeHandler_ = makeRef<UnaccurateSlimeCollisionHandler>(w.get(), body, std::vector<cpShape*>{shape});
    w->slimeHandler_->setColliderType("TENTACLE");
    w->slimeHandler_->setCollisionCallback(w.get());
    return w;
}

void TentaclePointCollisionWrapper::freeze() {
    if (body_) freezePos_ = cpBodyGetPosition(body_);
    freezed_ = true;
}

void TentaclePointCollisionWrapper::tick(float dt) {
    if (!body_) return;
    // Runs before forces are applied, so gravity acts on a segment that is already back at its
    // frozen spot.
    if (freezed_) PhysicsBody::setPosition(body_, freezePos_);
    // The segment's gravity, or the slime drag while it lies in slime.
    if (slimeHandler_) slimeHandler_->tick(dt);
    else if (gravityController_) gravityController_->applyForces(body_);
}

bool TentaclePointCollisionWrapper::handleCollisionWith(cpShape* other, cpVect collisionPoint, cpVect collisionNormal,
                                                        float depth) {
    // Contacts with bunny parts answer false before the slime handler sees them.
    if (other && cpShapeGetCollisionType(other) == kBunnyPartType) return false;
    return slimeHandler_ ? slimeHandler_->handleCollisionWith(other, collisionPoint, collisionNormal, depth) : true;
}

void TentaclePointCollisionWrapper::handleCollisionUpdateWith(cpShape* other, cpVect collisionPoint,
                                                              cpVect collisionNormal, float depth) {
    if (slimeHandler_) slimeHandler_->handleCollisionUpdateWith(other, collisionPoint, collisionNormal, depth);
}

void TentaclePointCollisionWrapper::handleCollisionEndWith(cpShape* other) {
    if (slimeHandler_) slimeHandler_->handleCollisionEndWith(other);
}

bool TentaclePointCollisionWrapper::playSoundsOnCollision(uint64_t collisionType) {
    // Every non-metal type answers true. Metal answers true only while the parent's creature is
    // dying, and false when there is no parent or creature.
    if (collisionType != kMetalType) return true;
    Zent2* zent = parentTR_ ? parentTR_->zent() : nullptr;
    return zent && zent->isDying();
}

void TentaclePointCollisionWrapper::takeDamage(float damage, bool continious, cpVect from, int32_t deathCause) {
    if (parentTR_) parentTR_->takeDamage(damage, continious, from, deathCause);
}

float TentaclePointCollisionWrapper::approximateCubeRadius() {
    // Without a parent model, a fixed 2.6 is answered.
    return parentTR_ ? parentTR_->approximateCubeRadius() : 2.6f;
}

void TentaclePointCollisionWrapper::startDrippingBlood() {
    if (parentTR_) parentTR_->starDrippingBlood();
}

void TentaclePointCollisionWrapper::explodeAt(cpVect point, float explosionStrength, cpVect impulse,
                                              int32_t deathCause) {
    if (parentTR_) parentTR_->explodeAt(point, explosionStrength, impulse, deathCause);
}

void TentaclePointCollisionWrapper::setGravityController(GravityController* c) {
    // The new controller is referenced before the swap. If it is held only by
    // previousGravityController_, overwriting that field first would release it before it is
    // stored.
    RefPtr<GravityController> next(c);
    previousGravityController_ = gravityController_;
    gravityController_ = std::move(next);
}

std::string TentaclePointCollisionWrapper::uniqueName() const {
    const cpVect p = body_ ? cpBodyGetPosition(body_) : cpvzero;
    // Six decimals per coordinate, e.g. "TPCW_(1.500000,-2.000000)"; a segment without a body
    // reports the origin.
    return fmt::format("TPCW_({:f},{:f})", p.x, p.y);
}
