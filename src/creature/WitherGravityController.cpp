/*
 * Pulls each body it is given towards the creature, with a force of size kPull along the line from
 * the leg's root to the creature's centre.
 */
#include "creature/WitherGravityController.h"

#include "creature/InertiaTentacleRepresentation.h"
#include "creature/Tentacle4.h"
#include "creature/Zent2.h"

RefPtr<WitherGravityController> WitherGravityController::initWithTentacle(InertiaTentacleRepresentation* model) {
    auto c = makeRef<WitherGravityController>();
    c->itr_ = model;
    return c;
}

void WitherGravityController::applyForces(cpBody* body) {
    if (!body || !itr_ || !itr_->parent() || !itr_->zent()) return;
    const cpVect from = itr_->parent()->tentacleStartPosition();
    const cpVect d = cpvsub(itr_->zent()->pos(), from);
    const double len = cpvlength(d);
    // A root at the creature's centre gives no direction to pull in.
    if (!(len > 0)) return;
    // d times kPull/len has length kPull at any distance, and applying it at the body's own
    // position adds no torque.
    cpBodyApplyForceAtWorldPoint(body, cpvmult(d, kPull / len), cpBodyGetPosition(body));
}
