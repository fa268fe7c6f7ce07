#pragma once
// Anything that can be hurt: the creature, its parts and ragdoll limbs. Hazards, explosions and the
// feast call these on the owner of the shape they touched; water, wind and slime swap gravity
// controllers through it. Any damage may kill; an explosion may take effect at the end of the physics
// step. The per-step update of a ragdoll part is its own tick (constructs are ticked by the world).
#include <chipmunk/chipmunk.h>

#include <cstdint>

class GravityController;

class RagdollActor {
public:
    virtual ~RagdollActor() = default;
    // Damage from a point; continuous damage is applied every step while the contact lasts.
    virtual void takeDamage(float damage, bool continious, cpVect from, int32_t deathCause) {
        (void)damage, (void)continious, (void)from, (void)deathCause;
    }
    // Half the size of the actor; areas scale their effect by it.
    virtual float approximateCubeRadius() { return 0; }
    // The actor starts bleeding; may be deferred.
    virtual void startDrippingBlood() {}
    // Blows the actor apart at the point with the strength and impulse, for the death cause.
    virtual void explodeAt(cpVect point, float explosionStrength, cpVect impulse, int32_t deathCause) {
        (void)point, (void)explosionStrength, (void)impulse, (void)deathCause;
    }
    // The controller that applies gravity and damping to the actor's body each step.
    virtual GravityController* gravityController() { return nullptr; }
    // The replaced controller becomes the previous one.
    virtual void setGravityController(GravityController* controller) { (void)controller; }
    virtual GravityController* previousGravityController() { return nullptr; }
    virtual void setPreviousGravityController(GravityController* controller) { (void)controller; }
};
