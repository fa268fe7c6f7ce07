/*
 * Builds a limb group and runs its tick and damage handling. Each tick walks the group's limb
 * handles and gives every body a fresh set of forces from the group's one gravity controller. Any
 * damage makes the parent bunny die; the bunny is held weakly.
 */
#include "bunnies/LimbGroup.h"

#include <utility>

#include "bunnies/RagdollBunny.h"
#include "physics/PhysicsBody.h"

RefPtr<LimbGroup> LimbGroup::initWithParent(RagdollBunny* parent, float approximateCubeRadius) {
    auto g = makeRef<LimbGroup>();
    g->parent_ = parent;
    g->approximateCubeRadius_ = approximateCubeRadius;
    // Every group starts with its own default controller and no previous one.
    g->gravityController_ = makeRef<DefaultGracvityController>();
    return g;
}

void LimbGroup::addLimbPart(RagdollLimb* limb) {
    if (limb) limbParts_.emplace_back(limb);
}

void LimbGroup::tick(float dt) {
    (void)dt;
    for (const RagdollLimbHandle& part : limbParts_) {
        // Handles whose limb is gone, and limbs without a body, are skipped.
        cpBody* body = part ? part->body() : nullptr;
        if (!body) continue;
        // Forces are cleared before the controller adds its own. Without this, a body would carry
        // every earlier tick's pull as well as this one's.
        PhysicsBody::resetForces(body);
        if (gravityController_) gravityController_->applyForces(body);
    }
}

void LimbGroup::takeDamage(float damage, bool continious, cpVect from, int32_t deathCause) {
    (void)damage, (void)continious, (void)from, (void)deathCause;
    // Amount, kind, source and cause are all ignored. If the bunny is already gone, nothing
    // happens.
    if (RagdollBunny* bunny = parent_.get()) bunny->die();
}

void LimbGroup::setGravityController(GravityController* controller) {
    // The new controller may be the previous one, which only this group keeps.
    RefPtr<GravityController> keep(controller);
    // Example: setting A and then B leaves B current and A previous; setting A again leaves A
    // current and B previous.
    previousGravityController_ = gravityController_;
    gravityController_ = std::move(keep);
}

RagdollBunny* LimbGroup::parent() const { return parent_.get(); }
void LimbGroup::setParent(RagdollBunny* parent) { parent_ = parent; }
