/*
 * Runs the withering end of a creature. startWitheringAt kills it, hands it and its leg segments
 * one zero-gravity controller, and moves everything by the same shift. tick then pins the body and
 * tentacle holder to the stored point each step and scales segment velocities by damping_. The
 * pain, freeze, unfreeze and kick calls pass on to the eye or to each free leg's inertia model.
 */
#include "creature/WitheringController.h"

#include "core/GameRunner.h"
#include "creature/InertiaTentacleRepresentation.h"
#include "creature/Tentacle4.h"
#include "creature/TentaclePointCollisionWrapper.h"
#include "creature/Zent2.h"
#include "creature/ZentSingleEye.h"
#include "physics/GravityController.h"
#include "physics/PhysicsBody.h"

namespace {

// Returns null for a null leg or for a leg whose representation is not an
// InertiaTentacleRepresentation, so callers skip those legs.
InertiaTentacleRepresentation* modelOf(Tentacle4* leg) {
    return leg ? dynamic_cast<InertiaTentacleRepresentation*>(leg->representation()) : nullptr;
}

}  // namespace

RefPtr<WitheringController> WitheringController::initWithZent(Zent2* zent) {
    auto w = makeRef<WitheringController>();
    w->zent_ = zent;
    return w;
}

WitheringController::~WitheringController() = default;

void WitheringController::startWitheringAt(cpVect point) {
    teleportPos_ = point;
    if (!zent_) return;
    const cpVect from = zent_->pos();
    zent_->setIsDying(true);
    zent_->setCurrentState(Zent2::kStateDead);
    if (GameRunner* world = GameRunner::instance()) world->onZentDied();
    zent_->ragdollify();
    // One controller with gravity constant 0 goes to the creature, to each segment and to each
    // model.
    auto zeroGravity = makeRef<DefaultGracvityController>();
    zeroGravity->setGravityConstant(0);
    zent_->setGravityController(zeroGravity.get());
    if (cpBody* b = zent_->body()) PhysicsBody::setPosition(b, point);
    if (cpBody* h = zent_->tentacleHolder()) PhysicsBody::setPosition(h, point);
    // The shift uses the position read before the move. Going from (10,0) to (110,50) gives
    // (100,50), which is added to every segment.
    const cpVect shift = cpvsub(point, from);
    for (const auto& leg : zent_->freeTentacles()) {
        InertiaTentacleRepresentation* model = modelOf(leg.get());
        if (!model) continue;
        model->setWiggleMultiplier(model->wiggleMultiplier() * 0.5f);
        // The segments move with the body, so the leg keeps its shape around it.
        for (const auto& segment : model->pointCollisionWrappers()) {
            segment->setGravityController(zeroGravity.get());
            if (cpBody* sb = segment->body()) PhysicsBody::setPosition(sb, cpvadd(cpBodyGetPosition(sb), shift));
        }
        model->setGravityController(zeroGravity.get());
    }
    // Until this runs, damping_ is 1, which leaves velocities unchanged.
    damping_ = kStartDamping;
}

void WitheringController::tick(float dt) {
    (void)dt;
    if (!zent_) return;
    // Setting body and holder back to the point each step cancels any drift from forces or
    // contacts since the last step.
    if (cpBody* b = zent_->body()) PhysicsBody::setPosition(b, teleportPos_);
    if (cpBody* h = zent_->tentacleHolder()) PhysicsBody::setPosition(h, teleportPos_);
    for (const auto& leg : zent_->freeTentacles()) {
        InertiaTentacleRepresentation* model = modelOf(leg.get());
        if (!model) continue;
        // Velocities are multiplied again every step. At 0.98, a segment keeps about 0.98^50 ≈
        // 0.36 of its speed after 50 steps. A damping of 0 zeroes them.
        for (const auto& segment : model->pointCollisionWrappers())
            if (cpBody* sb = segment->body())
                PhysicsBody::setVelocity(sb, cpvmult(cpBodyGetVelocity(sb), static_cast<double>(damping_)));
    }
}

void WitheringController::startPain() {
    if (zent_ && zent_->eyes()) zent_->eyes()->startPainMode();
}

void WitheringController::stopPain() {
    if (zent_ && zent_->eyes()) zent_->eyes()->stopPainMode();
}

void WitheringController::freeze() {
    if (!zent_) return;
    for (const auto& leg : zent_->freeTentacles())
        if (InertiaTentacleRepresentation* model = modelOf(leg.get())) model->freeze();
}

void WitheringController::unfreeze() {
    if (!zent_) return;
    for (const auto& leg : zent_->freeTentacles())
        if (InertiaTentacleRepresentation* model = modelOf(leg.get())) model->unfreeze();
}

void WitheringController::kick() {
    if (!zent_) return;
    for (const auto& leg : zent_->freeTentacles())
        if (InertiaTentacleRepresentation* model = modelOf(leg.get())) model->kickTentacleStraight();
}
