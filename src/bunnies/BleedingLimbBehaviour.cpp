/*
 * Cuts a ragdoll limb loose and makes it bleed. cutFromParent disconnects a stiff limb's joints on
 * every call but opens the wounds only once: a blood emitter on the limb and, if the limb hangs
 * from a parent with a body, one on the parent where it hung. explodeAt wraps the explosion's data
 * and, when a world exists, defers doExplodeAt through runWhenSafe. doExplodeAt sets the limb's
 * velocity, then cuts the root of its chain.
 */
#include "bunnies/BleedingLimbBehaviour.h"

#include "core/GameRunner.h"
#include "core/SelectorCommand.h"
#include "creature/ExplosionDataWrapper.h"
#include "effects/BloodEmitter.h"
#include "enemies/Bouncer.h"
#include "bunnies/StiffLimb.h"
#include "physics/PhysicsBody.h"
#include "platform/Log.h"

RefPtr<BleedingLimbBehaviour> BleedingLimbBehaviour::initWithParent(RagdollLimb* parent, float cubeRadius) {
    auto b = makeRef<BleedingLimbBehaviour>();
    b->parent_ = parent;
    b->approximateCubeRadius_ = cubeRadius;
    return b;
}

BleedingLimbBehaviour::~BleedingLimbBehaviour() = default;

void BleedingLimbBehaviour::cutFromParent() {
    RagdollLimb* limb = parent_.get();
    if (!limb) return;
    GameRunner* world = GameRunner::instance();
    // Only a stiff limb has joints to disconnect and a near end to bleed from; other limbs bleed
    // from their body's centre.
    auto* stiff = dynamic_cast<StiffLimb*>(limb);
    // Every call: a joint that is already out of the space is skipped.
    if (stiff) stiff->disconnect(world ? world->physicsSpace() : nullptr);
    // Latched after the disconnect, so repeated cuts never add emitters.
    if (cutted_) return;
    cutted_ = true;

    cpBody* limbBody = limb->body();
    if (!limbBody) {
        zlog::warn("ragdoll limb \"{}\": cut without a body; it cannot bleed", limb->limbName());
        return;
    }
    // The near end is the negated relEndPos, in the limb body's frame.
    const cpVect nearEnd = stiff ? cpvneg(stiff->relEndPos()) : cpvzero;
    limbEmitter_ = BloodEmitter::initWithBody(limbBody, nearEnd, kWoundSettings);

    RagdollLimb* parentLimb = limb->parentLimb();
    cpBody* parentBody = parentLimb ? parentLimb->body() : nullptr;
    if (!parentBody) {
        zlog::warn("ragdoll limb \"{}\": cut with no limb to hang from; only the limb bleeds", limb->limbName());
        return;
    }
    // Where the limb hung, in the parent body's frame.
    const cpVect wound = cpBodyWorldToLocal(parentBody, limb->startPos());
    if (cpveql(wound, cpvzero))
        zlog::info("ragdoll limb \"{}\": the wound on \"{}\" is at its centre; it bleeds without an outward spray",
                   limb->limbName(), parentLimb->limbName());
    bodyEmitter_ = BloodEmitter::initWithBody(parentBody, wound, kWoundSettings);
}

void BleedingLimbBehaviour::explodeAt(cpVect point, float explosionStrength, cpVect impulse, int32_t deathCause) {
    (void)deathCause;
    RefPtr<ExplosionDataWrapper> data = ExplosionDataWrapper::explosionDataAt(point, explosionStrength, impulse);
    GameRunner* world = GameRunner::instance();
    if (!world) {
        // Nothing steps without a world: the explosion can take effect at once.
        doExplodeAt(data.get());
        return;
    }
    // Deferred until the world allows the physics space to change, since doExplodeAt ends by
    // cutting joints out of it.
    world->runWhenSafe(SelectorCommandWithData::selectorCommandWithDelegate(
        this, &BleedingLimbBehaviour::doExplodeAt, data.get()));
}

void BleedingLimbBehaviour::doExplodeAt(ExplosionDataWrapper* explosion) {
    RagdollLimb* limb = parent_.get();
    if (!limb || !explosion) return;
    if (cpBody* body = limb->body()) {
        const cpVect v = Bouncer::velocityAfterExplosion(explosion->explosionPos(), explosion->strength(),
                                                         cpBodyGetPosition(body), cpBodyGetVelocity(body),
                                                         explosion->explosionImpulse());
        PhysicsBody::setVelocity(body, v);
    }
    // The cut goes to the root of the chain, so the limb and everything hung with it comes off;
    // the root's behaviour may be another object than this one.
    RagdollLimb* root = limb->findLimbRoot();
    if (RagdollLimbBehaviour* b = root ? root->behaviour() : nullptr) b->cutFromParent();
}
