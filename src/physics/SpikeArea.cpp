/*
 * Decides what a spike, blade or shredder contact does to the shape it touched, and answers
 * whether the contact is resolved physically: false for enemies (800) and, on spikes, for the
 * creature in mini mode. Each handler first filters by collision type and spares a contact point
 * where the world finds metal. Spikes and shredders then explode the owning actor, and blades
 * damage it and spill blood. ShredderArea sends its contacts to a proxied
 * ShredderAreaCollisionHandler set in its constructor, and SpikeAreaGravityController damps a body
 * to a tenth of its motion on each call.
 */
#include "physics/SpikeArea.h"

#include "core/GameRunner.h"
#include "creature/RagdollActor.h"
#include "creature/Zent2.h"
#include "effects/BloodSplat.h"
#include "effects/CollisionEffects.h"
#include "physics/PhysicsBody.h"

namespace {

Ref* ownerOf(cpShape* shape) { return shapeOwner(shape); }
RagdollActor* actorOf(cpShape* shape) { return dynamic_cast<RagdollActor*>(ownerOf(shape)); }

}  // namespace

// ---- SpikeArea ----

SpikeArea::SpikeArea(uint64_t collisionType, cpBody* body, const std::vector<cpShape*>& shapes, CCNode* sprite)
    : SimpleConstruct(collisionType, body, shapes, sprite) {
    setCollisionGroup(kCollisionGroup);
    setCollisionLayers(kCollisionLayers);
    setAffectedByGravity(false);
    setIsStatic(false);
}

bool SpikeArea::sparedByMetal(cpVect point) {
    GameRunner* world = GameRunner::instance();
    return world && world->findMetalAt(point) != nullptr;
}

bool SpikeArea::handleCollisionWith(cpShape* other, cpVect p, cpVect n, float depth) {
    (void)n, (void)depth;
    const uint64_t t = cpShapeGetCollisionType(other);
    // Other shapes and spared points only get the physical answer, with no explosion.
    if (!SpikeArea::isRagdollPart(t) || sparedByMetal(p)) return resolvesPhysically(t);
    // The spike explosion effect plays only for owners that are not the creature; a creature
    // outside mini mode still explodes below.
    if (auto* zent = dynamic_cast<Zent2*>(ownerOf(other))) {
        // In mini mode the creature passes through spikes.
        if (zent->miniZentMode()) return false;
    } else {
        CollisionEffects::instance()->onSpikeExplosion();
    }
    // Owners that are not RagdollActor get no explosion.
    if (RagdollActor* actor = actorOf(other)) actor->explodeAt(p, kExplosionStrength, cpvzero, SpikeArea::kDeathBySpikes);
    return resolvesPhysically(t);
}

// ---- BladeArea ----

bool BladeArea::handleCollisionWith(cpShape* other, cpVect p, cpVect n, float depth) {
    (void)n, (void)depth;
    const uint64_t t = cpShapeGetCollisionType(other);
    // Tentacle segments (810) and stiff limbs (812) fail this test, so blades ignore them.
    const bool cut = t == SpikeArea::kZentBody || t == SpikeArea::kRagdollBox || t == SpikeArea::kZentBodyPart;
    if (!cut || sparedByMetal(p)) return resolvesPhysically(t);
    if (RagdollActor* actor = actorOf(other)) actor->takeDamage(100, false, p, SpikeArea::kDeathByBlade);
    cpBody* body = cpShapeGetBody(other);
    const cpVect v = body ? cpBodyGetVelocity(body) : cpvzero;
    // Outward points from the contact to the body's position, e.g. body (10,0) and contact (8,0)
    // give (2,0); a shape without a body spills with zero vectors.
    const cpVect outward = body ? cpvsub(cpBodyGetPosition(body), p) : cpvzero;
    BloodSplat::spillBloodFrom(p, v, outward);
    return resolvesPhysically(t);
}

// ---- ShredderArea ----

bool ShredderAreaCollisionHandler::handleCollisionWith(cpShape* other, cpShape* ownShape, cpVect p, cpVect n,
                                                       float depth) {
    (void)ownShape;
    // Which of the shredder's own shapes was hit plays no part in the answer.
    return handleCollisionWith(other, p, n, depth);
}

bool ShredderAreaCollisionHandler::handleCollisionWith(cpShape* other, cpVect p, cpVect n, float depth) {
    (void)depth;
    const uint64_t t = cpShapeGetCollisionType(other);
    if (!SpikeArea::isRagdollPart(t)) return t != SpikeArea::kEnemy;
    GameRunner* world = GameRunner::instance();
    if (world && world->findMetalAt(p)) return t != SpikeArea::kEnemy;
    // A quarter turn anticlockwise from the normal; a zero normal throws nowhere.
    const cpVect unit = cpvlengthsq(n) > 0 ? cpvnormalize(n) : cpvzero;
    // Normal (1,0) gives throwDir (0,1), which kThrow scales to (0,105).
    const cpVect throwDir = cpvrotate(unit, cpvforangle(M_PI / 2));
    if (auto* actor = dynamic_cast<RagdollActor*>(shapeOwner(other)))
        actor->explodeAt(p, SpikeArea::kExplosionStrength, cpvmult(throwDir, kThrow), SpikeArea::kDeathByShredder);
    // The shredder effect plays for every unspared ragdoll part, even when its owner is not an
    // actor.
    CollisionEffects::instance()->onShredderExplosion();
    return t != SpikeArea::kEnemy;
}

ShredderArea::ShredderArea(uint64_t collisionType, cpBody* body, const std::vector<cpShape*>& shapes, CCNode* sprite)
    : SpikeArea(collisionType, body, shapes, sprite) {
    // Each shredder gets its own handler instance.
    setProxiedCH(collisionHandler());
}

bool ShredderArea::handleCollisionWith(cpShape* other, cpVect p, cpVect n, float depth) {
    // Without a proxied handler the shredder behaves as a spike area.
    if (CollisionHandler* h = proxiedCH()) return h->handleCollisionWith(other, p, n, depth);
    return SpikeArea::handleCollisionWith(other, p, n, depth);
}

// ---- SpikeAreaGravityController ----

void SpikeAreaGravityController::applyForces(cpBody* body) {
    if (!body) return;
    PhysicsBody::resetForces(body);
    const cpVect v = cpBodyGetVelocity(body);
    // Velocity (50,−20) becomes (5,−2), and spin is cut to a tenth the same way.
    PhysicsBody::setVelocity(body, cpv(v.x * 0.1, v.y * 0.1));
    PhysicsBody::setAngularVelocity(body, cpBodyGetAngularVelocity(body) * 0.1);
}
