#pragma once
// Anything that can be hurt: the creature, its parts and ragdoll limbs. Hazards call these on the
// owner of the shape they touched. This is the least the hazards need; the creature implements it.
#include <chipmunk/chipmunk.h>

#include <cstdint>

class RagdollActor {
public:
    virtual ~RagdollActor() = default;
    // Damage from a point; continuous damage is applied every step while the contact lasts.
    virtual void takeDamage(float damage, bool continious, cpVect from, int32_t deathCause) {
        (void)damage, (void)continious, (void)from, (void)deathCause;
    }
    // Blows the actor apart at the point with the strength and impulse, for the death cause.
    virtual void explodeAt(cpVect point, float explosionStrength, cpVect impulse, int32_t deathCause) {
        (void)point, (void)explosionStrength, (void)impulse, (void)deathCause;
    }
};
