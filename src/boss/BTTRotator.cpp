/*
 * Drives a boss rotator each tick. It copies its tick parent's position and velocity, then after
 * onShreddingStarted it ramps its angular speed by acc_ per second up to targetSpeed_ and sets it
 * on both the construct and the body. With 5 rad/s² and a top of 6.98 rad/s, full speed comes
 * after about 1.4 s.
 */
#include "boss/BTTRotator.h"

#include <algorithm>

#include "boss/DizerIzaruzaza.h"
#include "level/SpriteData.h"
#include "physics/PhysicsBody.h"

BTTRotator::BTTRotator(cpBody* body) : SimpleConstruct(kCollisionType, body, {}, nullptr) {
    setFreeMovement(true);
    postInit();
}

RefPtr<BTTRotator> BTTRotator::initWithData(const SpriteData&, cpBody* body) { return makeRef<BTTRotator>(body); }

void BTTRotator::onRegisteredWithBTT(DizerIzaruzaza* machine) { parentBTT_ = machine; }

DizerIzaruzaza* BTTRotator::parentBTT() const { return parentBTT_.get(); }

void BTTRotator::tick(float dt, GameRunner* world, bool) {
    // A rotator without a tick parent keeps its own place.
    if (PhysConstruct* parent = tickParent()) {
        PhysicsBody::setPosition(body(), parent->pos());
        setVelocity(parent->velocity());
        PhysicsBody::setVelocity(body(), velocity());
    }
    if (shreddingStarted_) {
        currentSpeed_ = std::min(targetSpeed_, currentSpeed_ + acc_ * dt);
        // Keeps a sleeping body awake so the new spin takes effect.
        cpBodyActivate(body());
        // Also the spin what hangs on the rotator is carried with.
        setAngularVelocity(currentSpeed_);
        PhysicsBody::setAngularVelocity(body(), currentSpeed_);
    }
    SimpleConstruct::tick(dt, world, false);
}
