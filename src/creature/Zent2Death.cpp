// How the creature dies. Any damage kills: the damage call only records the cause and queues the death,
// which turns the creature into a ragdoll after the physics step. A burst (spikes, shredders, slime,
// suicide) also tears the body into three parts that fly off with the legs of their side. Slime is
// tested by the creature itself every step.
#include <algorithm>
#include <cmath>

#include "core/EventSystem.h"
#include "core/GameRunner.h"
#include "core/QueryResult.h"
#include "core/SelectorCommand.h"
#include "creature/EatTentacleOrganizer.h"
#include "creature/ExplosionDataWrapper.h"
#include "creature/Tentacle4.h"
#include "creature/WitheringController.h"
#include "creature/Zent2.h"
#include "creature/ZentBodyPart.h"
#include "creature/ZentSingleEye.h"
#include "effects/CollisionEffects.h"
#include "effects/SlimeAreaConstruct.h"
#include "effects/SlimeBall.h"
#include "effects/SlimeCollisionsHandler.h"
#include "effects/SlimeParticles.h"
#include "enemies/Bouncer.h"
#include "level/ZentLevelLoader.h"
#include "physics/CollisionHandler.h"
#include "physics/PhysicsBody.h"
#include "physics/ShapeQueryResult.h"
#include "physics/SlimeAndMetalQIP.h"

namespace {

constexpr cpCollisionType kMetalType = 25;

// Shapes the creature's own slime test counts as slime.
bool isSlimeType(cpCollisionType t) { return t == 13 || t == 24 || t == 38 || t == 104 || t == 105 || t == 817; }
// Slime-area centres and slime balls: what the swept and radius tests look for.
bool isSlimeCentreOrBall(cpCollisionType t) { return t == 104 || t == 817; }

cpCollisionType typeOf(const RayCastResult* hit) { return hit && hit->shape ? cpShapeGetCollisionType(hit->shape) : 0; }

bool finite(cpVect v) { return std::isfinite(v.x) && std::isfinite(v.y); }

}  // namespace

// ---------------------------------------------------------------- damage and death

void Zent2::takeDamage(float damage, bool continious, cpVect from, int32_t deathCause) {
    takeDamage(damage, continious, from, false, false, deathCause);
}

void Zent2::takeDamage(float damage, bool continious, cpVect from, bool push, bool bleed, int32_t deathCause) {
    (void)damage, (void)continious, (void)push, (void)bleed;
    // Only the first call does anything: a later hit in the same or a later step keeps the first
    // cause and position. The damage amount, continuity, push and bleed play no part in what
    // follows.
    if (isDying_) return;
    deathPos_ = from;
    deathCause_ = deathCause;
    isDying_ = true;
    GameRunner* world = GameRunner::instance();
    // The flag is set before this check, so with no world the creature counts as dying but its
    // death never starts.
    if (!world) return;
    world->onZentDied();
    // The world hears of the death at once, but the ragdoll work in onDeathStarted is deferred so
    // that bodies, shapes and legs change outside the physics step that reported the hit.
    world->runWhenSafe(SelectorCommand::selectorCommandWithDelegate(this, &Zent2::onDeathStarted));
}

void Zent2::dieIfOutsideWorld() {
    if (isDying_ || currentState_ == kStateDead || !body_) return;
    GameRunner* world = GameRunner::instance();
    if (!world || !world->levelLoader()) return;
    // A level that declares no world size has no edge to leave.
    const CCRect bounds = world->levelLoader()->worldBoundary();
    // Written as !(x > 0) so that a zero, negative or NaN size also counts as no boundary.
    if (!(bounds.size.width > 0) || !(bounds.size.height > 0)) return;
    // Wholly outside: the body circle's four extreme points all lie outside the rectangle.
    const cpVect p = pos();
    // Example: if the rectangle ends at x = 1000, a body at x = 1005 keeps its left point 993
    // inside and lives, while a body at x = 1013 has all four points beyond the edge.
    for (cpVect d : {cpv(kRadius, 0), cpv(-kRadius, 0), cpv(0, kRadius), cpv(0, -kRadius)}) {
        const cpVect q = cpvadd(p, d);
        if (!world->outsideWorldBoundaries(CCPoint(static_cast<float>(q.x), static_cast<float>(q.y)))) return;
    }
    takeDamage(100, false, p, kDeathByLeavingWorld);
}

void Zent2::explodeAt(cpVect point, float explosionStrength, cpVect impulse, int32_t deathCause) {
    // bodyRemoved_ is set before the deferred burst, so a second request (for example slime
    // contact and the slime test in one step) is ignored. While eating, a refused cause leaves the
    // flag unset.
    if (bodyRemoved_) return;
    // While eating only spikes, shredders and suicide can burst the creature.
    if (currentState_ == kStateEating && deathCause != kDeathBySpikes && deathCause != kDeathByShredder &&
        deathCause != kDeathBySuicide)
        return;
    bodyRemoved_ = true;
    deathPos_ = point;
    deathCause_ = deathCause;
    GameRunner* world = GameRunner::instance();
    // Without a world the flag stays set and no burst ever runs.
    if (!world) return;
    RefPtr<ExplosionDataWrapper> data = ExplosionDataWrapper::initWithPos(point, explosionStrength, impulse);
    world->runWhenSafe(SelectorCommandWithData::selectorCommandWithDelegate(this, &Zent2::doExplode, data.get()));
}

void Zent2::doExplode(ExplosionDataWrapper* data) {
    if (eyes_) eyes_->onZentDied();
    // The burst also goes through takeDamage, so it queues the ragdoll death; if the creature was
    // already dying, that call does nothing.
    takeDamage(100, false, deathPos_, deathCause_);
    // This is set before the queued onDeathStarted runs, so attachTentaclesToBody leaves the legs
    // on the parts.
    inExplodedState_ = true;
    GameRunner* world = GameRunner::instance();
    if (!world || !body_ || !data) return;
    // Read once before the loop so that each part's middle direction is turned into world space.
    const cpVect rot = cpBodyGetRotation(body_);
    for (int32_t i = 0; i < 3; ++i) {
        // Parts are indexed 0 to 2. Each leg is offered to every part, and it is attached wherever
        // shouldContainTentacle answers yes.
        RefPtr<ZentBodyPart> part = ZentBodyPart::initWithZent(this, i);
        world->spawnPhysConstruct(part.get());
        for (const auto& leg : allTentacles_)
            if (part->shouldContainTentacle(leg.get())) part->attachTentacle(leg.get());
        cpBody* pb = part->body();
        if (!pb) continue;
        cpVect v = Bouncer::velocityAfterExplosion(data->pos(), data->strength(), cpBodyGetPosition(pb),
                                                   cpBodyGetVelocity(pb), data->impulse());
        // Adds 200 along the part's rotated middle direction. Example: middleDir (1,0) on a body
        // turned 90° adds (0,200) to the explosion velocity.
        v = cpvadd(v, cpvmult(cpvrotate(part->middleDir(), rot), 200));
        // A non-finite result is skipped, and the part keeps the velocity it spawned with.
        if (finite(v)) PhysicsBody::setVelocity(pb, v);
    }
    eyes_ = nullptr;
    // Runs last, after the parts have been built from the body's pose.
    removeBodyFromSpace(world);
}

void Zent2::onDeathStarted() {
    releaseNinjaRopes();
    // Sounds are stopped before the death groups below are played, so those groups survive.
    stopAllSounds();
    ragdollify();
    if (eatTentacleOrganizer_) eatTentacleOrganizer_->onZentDied();
    // The dead state begins only here, after ragdollify; until then explodeAt still applies its
    // eating rule.
    currentState_ = kStateDead;
    EventSystem::fire("ZENT_DIED", this);
    playGroup("ZENT_DIES");
    // Spikes, enemies and mines share one sound. Slime, leaving the world and other causes get
    // only ZENT_DIES.
    switch (deathCause_) {
        case kDeathBySpikes:
        case kDeathByEnemy:
        case kDeathByMine: playGroup("ZENT_EXPLOSION_DEATH"); break;
        case kDeathByShredder: playGroup("ZENT_SHREDDER_DEATH"); break;
        case kDeathBySuicide: playGroup("ZENT_SUICIDED"); break;
        default: break;
    }
}

void Zent2::ragdollify() {
    // Both startEating and onDeathStarted call this, so eating and then dying ragdolls the
    // creature only once.
    if (inRagdollState_) return;
    if (PhysConstruct* ground = currentGround_.get()) ground->onZentDisconnectedAt(this, groundPos(), cpvzero);
    inRagdollState_ = true;
    // The body is snapped to the holder's pose so that it lines up with the legs hanging from the
    // holder.
    if (body_ && tentacleHolder_) {
        PhysicsBody::setAngle(body_, cpBodyGetAngle(tentacleHolder_));
        PhysicsBody::setPosition(body_, cpBodyGetPosition(tentacleHolder_));
    }
    // From now on the body circle collides with metal like a limb.
    if (headCollisionShape_) {
        cpShapeSetFriction(headCollisionShape_, 1000);
        cpShapeSetCollisionType(headCollisionShape_, 813);
    }
    // Iterates over a copy because moveLeg edits the list it takes the leg from.
    for (RefPtr<Tentacle4> leg : std::vector<RefPtr<Tentacle4>>(connectedTentacles_)) {
        leg->letGo();
        moveLeg(connectedTentacles_, freeTentacles_, leg.get());
    }
    connectedTentacles_.clear();
    for (RefPtr<Tentacle4> leg : std::vector<RefPtr<Tentacle4>>(attackingTentacles_)) {
        leg->letGo();
        moveLeg(attackingTentacles_, freeTentacles_, leg.get());
    }
    // Always-free legs join the free list without duplicates, and their list is emptied.
    for (const auto& leg : allwaysFreeTentacles_)
        if (std::find(freeTentacles_.begin(), freeTentacles_.end(), leg) == freeTentacles_.end()) freeTentacles_.push_back(leg);
    allwaysFreeTentacles_.clear();
    attackingTentacles_.clear();
    attachTentaclesToBody();
    // Every leg is reset, including eating and rope legs, and not only those moved above.
    for (const auto& leg : allTentacles_) {
        leg->returnToFreeState();
        leg->ragdollify();
    }
}

void Zent2::attachTentaclesToBody() {
    // After a burst the legs hang from the flying parts; the creature's own body has left the space.
    if (inExplodedState_) return;
    // Rope legs are skipped and keep their grip.
    cpBody* holder = currentTentacleHolder();
    for (const auto& leg : allTentacles_)
        if (std::find(ropeTentacles_.begin(), ropeTentacles_.end(), leg) == ropeTentacles_.end()) leg->reAttach(holder);
}

void Zent2::commitSuicide() {
    // A dead creature cannot burst this way, but an eating one can, since suicide is one of the
    // three causes allowed while eating.
    if (currentState_ == kStateDead) return;
    EventSystem::fire("SUICIDE_COMMITTED", this);
    // Zero strength and zero impulse, so the parts' speed comes mostly from the 200 push along
    // each part's middle direction.
    explodeAt(pos(), 0, cpvzero, kDeathBySuicide);
}

void Zent2::startDrippingBlood() {
    GameRunner* world = GameRunner::instance();
    if (!world) return;
    world->runWhenSafe(SelectorCommand::selectorCommandWithDelegate(this, &Zent2::doStartDrippingBlood));
}

void Zent2::doStartDrippingBlood() {
    for (const auto& leg : allTentacles_) leg->startDrippingBlood();
}

void Zent2::teleportToZeroGravity(cpVect point) {
    // Each call makes a new controller that replaces the previous one.
    witherer_ = WitheringController::initWithZent(this);
    witherer_->startWitheringAt(point);
}

// ---------------------------------------------------------------- slime

bool Zent2::isInsideSlime() { return gravityController() == SlimeCollisionsHandler::instance(); }

void Zent2::setInsideSlime(bool inside, cpVect normal, float depth) {
    (void)normal;
    if (!inside) {
        // Leaving slime restores whatever controller was active before.
        setGravityController(previousGravityController());
        return;
    }
    GameRunner* world = GameRunner::instance();
    // Metal within 12 of the centre cancels the contact entirely: there is no burst and the
    // controller is left unchanged.
    if (world && world->findMetalAt(pos(), 12)) return;
    slimeDepth_ = depth;
    explodeAt(pos(), 0, cpvzero, kDeathBySlime);
    // This is set even when explodeAt declines the burst while eating, so isInsideSlime then
    // answers true.
    setGravityController(SlimeCollisionsHandler::instance());
}

bool Zent2::isHarmlessSlime(cpShape* shape) {
    // The cheap type test runs before the dynamic cast.
    if (!shape || cpShapeGetCollisionType(shape) != SlimeParticle::kCollisionType) return false;
    const auto* droplet = dynamic_cast<const SlimeParticle*>(shapeOwner(shape));
    return droplet && droplet->notDeadly();
}

int32_t Zent2::slimeColorOf(cpShape* shape) {
    // The first owner type that matches gives the colour.
    Ref* owner = shapeOwner(shape);
    if (const auto* ball = dynamic_cast<const SlimeBall*>(owner)) return ball->color();
    if (const auto* droplet = dynamic_cast<const SlimeParticle*>(owner)) return droplet->color();
    if (const auto* area = dynamic_cast<const SlimeAreaConstruct*>(owner)) return area->color();
    return 0;
}

void Zent2::burstInSlime(cpVect at, cpShape* slime, cpVect hitPoint, cpVect hitNormal) {
    explodeAt(at, 0, cpvzero, kDeathBySlime);
    setGravityController(SlimeCollisionsHandler::instance());
    cpBody* other = slime ? cpShapeGetBody(slime) : nullptr;
    const cpVect own = body_ ? cpBodyGetVelocity(body_) : cpvzero;
    // With no slime body the relative velocity is just the creature's own.
    const cpVect relative = cpvsub(own, other ? cpBodyGetVelocity(other) : cpvzero);
    if (CollisionEffects* effects = CollisionEffects::instance())
        effects->onCollisionAt(hitPoint, hitNormal, relative, true, CollisionEffects::kSlimeCollision, "ZENT",
                               slimeColorOf(slime));
}

void Zent2::reactToSlime() {
    GameRunner* world = GameRunner::instance();
    // Mini mode never dies in slime.
    if (miniZentMode_ || bodyRemoved_ || !world || !body_ || !collsionSanityCheckQuery_) return;
    // Metal at the previous position skips the whole test for this step.
    if (world->findMetalAt(prevPos_)) return;
    QueryIncludePolicy* policy = collsionSanityCheckQuery_.get();
    const cpVect centre = pos();
    if (!finite(centre)) return;
    RefPtr<RayCastResult> kill;

    if (!connectedTentacles_.empty()) {
        // Seven probes: six around the rim just inside the body circle, then the centre. Metal in a
        // probe's results means the slime there is behind a wall: that probe does not count.
        const double r = kRadius - 0.5;
        // Probes 0 to 5 sit at 60° steps (1.0471976 rad); probe 6 is the centre. Example: r = 11.5
        // and k = 1 give centre + (5.75, 9.96). The loop stops at the first probe that finds
        // slime.
        for (int k = 0; k <= 6 && !kill; ++k) {
            cpVect p = centre;
            if (k < 6) {
                const float a = static_cast<float>(k) * 1.0471976f;
                p = cpvadd(centre, cpv(r * std::cos(a), r * std::sin(a)));
            }
            RefPtr<QueryResult> found = world->findCollisionsWithRadius(1.0f, p, policy);
            RefPtr<RayCastResult> hit;
            for (const auto& entry : found->result) {
                auto* h = dynamic_cast<RayCastResult*>(entry.get());
                const cpCollisionType t = typeOf(h);
                // Metal clears any slime already found by this probe and stops scanning it.
                if (t == kMetalType) {
                    hit = nullptr;
                    break;
                }
                // The last qualifying slime in the results wins.
                if (isSlimeType(t) && !isHarmlessSlime(h->shape)) hit = h;
            }
            kill = hit;
        }
    } else {
        // Flying: sweep the way from the last position (and two parallel lines a body radius to each
        // side), so a pool crossed between two steps is found.
        const cpVect p0 = prevPos_;
        // Example: from (0,0) to (30,0), l = 30 and u = (12,0). The segment runs from (-12,0) to
        // (42,0), and the side lines are shifted by (0,12) and (0,-12).
        const cpVect d = cpvsub(centre, p0);
        const double l = cpvlength(d);
        const bool moved = l > 0 && std::isfinite(l);
        // With no movement, a 24-long horizontal segment through the centre is tested and no side
        // lines are added.
        const cpVect u = moved ? cpvmult(d, 12.0 / l) : cpv(12, 0);
        const cpVect a = cpvsub(p0, u), b = cpvadd(centre, u);
        std::vector<cpVect> shifts = {cpvzero};
        if (moved) {
            shifts.push_back(cpv(-u.y, u.x));
            shifts.push_back(cpv(u.y, -u.x));
        }
        for (const cpVect& s : shifts) {
            RefPtr<RayCastResult> hit = world->findFirstObjetFrom(cpvadd(a, s), cpvadd(b, s), policy);
            // Only the first object along each line is looked at, so slime behind another shape is
            // missed by that line.
            if (hit && hit->hitFound && isSlimeCentreOrBall(typeOf(hit.get())) && !isHarmlessSlime(hit->shape)) {
                kill = hit;
                break;
            }
        }
        if (!kill) {
            RefPtr<QueryResult> found = world->findCollisionsWithRadius(12.0f, centre, policy);
            for (const auto& entry : found->result) {
                auto* h = dynamic_cast<RayCastResult*>(entry.get());
                const cpCollisionType t = typeOf(h);
                // Unlike the standing probes, metal here only stops the scan; a slime found before
                // it still counts.
                if (t == kMetalType) break;
                if (isSlimeCentreOrBall(t) && !isHarmlessSlime(h->shape)) kill = h;
            }
        }
    }
    if (!kill) return;
    // The creature's own test measures no depth.
    slimeDepth_ = 0;
    burstInSlime(centre, kill->shape, kill->hitLocation, kill->normal);
}
