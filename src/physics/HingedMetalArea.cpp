/*
 * Makes a metal platform hinged in one of four ways and turns the creature's contact with it into
 * pushes. The constructor picks the hinge type from which of chain, gear name and rail follower it
 * is given. A plain hinge is pinned to the world by a pivot and moved by the physics step. The
 * other types pass impulses to a FreeSurface, either a chain or a rail wheel, through
 * applyChainImpulse. Landing, walking, jumping off and rope events set the connection flags that
 * tick reads each step to push with weight, rope impulse and chain gravity.
 */
#include "physics/HingedMetalArea.h"

#include <cmath>
#include <unordered_set>

#include "core/GameRunner.h"
#include "creature/Tentacle4.h"
#include "creature/Zent2.h"
#include "physics/Chain2.h"
#include "physics/ChainFollowerPath.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsSpace.h"
#include "physics/RailedObject.h"
#include "platform/Log.h"

HingedMetalArea::HingedMetalArea(cpBody* body, const std::vector<cpShape*>& shapes, CCNode* sprite,
                                 Chain2* motorOfChain, const std::string& gearID, RailedObject* railFollower)
    : MetalArea(body, shapes, sprite) {
    if (motorOfChain) {
        hingeType_ = gearID.empty() ? kChainFollower : kChainGear;
        // When both a chain and a rail follower are given, the rail follower is the surface that
        // takes the pushes.
        parentChain_ = railFollower ? static_cast<PhysConstructBase*>(railFollower) : motorOfChain;
    } else if (railFollower) {
        hingeType_ = kRailWheel;
        parentChain_ = railFollower;
    } else {
        hingeType_ = kPlainHinge;
    }
    if (hingeType_ == kChainGear) {
        // A gear name the chain does not know leaves gear_ null, and every later push from this
        // platform then answers (0, 0).
        gear_ = motorOfChain->findGearPathPart(gearID);
        if (!gear_)
            zlog::warn("HingedMetalArea \"{}\": chain \"{}\" has no gear \"{}\"; the platform drives nothing",
                       uniqueName(), motorOfChain->uniqueName(), gearID);
    }
    if (hingeType_ == kPlainHinge) {
        GameRunner* world = GameRunner::instance();
        cpSpace* space = world ? world->space() : nullptr;
        if (!space || !body_) {
            zlog::error("HingedMetalArea \"{}\": no world to pin the platform to; it is not hinged", uniqueName());
            return;
        }
        // A body of infinite mass (or a static one) on a pin to the static body is a constraint the
        // physics library cannot solve: such a platform stays where it is.
        if (cpBodyGetType(body_) != CP_BODY_TYPE_DYNAMIC || PhysicsBody::isRogue(body_) ||
            !std::isfinite(cpBodyGetMass(body_))) {
            zlog::error("HingedMetalArea \"{}\": a plain hinge needs a body of finite mass; it is not hinged",
                        uniqueName());
            return;
        }
        // The pin from the world's static body, at the platform's position, to its centre. Its two
        // anchors coincide, so it is a pivot: a pin joint of length 0 has no direction to hold along
        // and the physics library refuses it on every step.
        hinge_ = cpPivotJointNew2(cpSpaceGetStaticBody(space), body_, cpBodyGetPosition(body_), cpvzero);
        addConstraint(hinge_);
    }
}

HingedMetalArea::~HingedMetalArea() = default;

FreeSurface* HingedMetalArea::parentChain() const { return dynamic_cast<FreeSurface*>(parentChain_.get()); }

void HingedMetalArea::onBirthInWorld(GameRunner* world) {
    MetalArea::onBirthInWorld(world);
    if (hingeType_ != kChainFollower) return;
    std::unordered_set<PhysConstruct*> seen;
    // Walks up the tick parents, starting with this platform, to the first construct whose path
    // follows a chain. The seen set ends the walk if the parents form a loop.
    for (PhysConstruct* c = this; c && seen.insert(c).second; c = c->tickParent()) {
        auto* base = dynamic_cast<PhysConstructBase*>(c);
        if (auto* path = base ? dynamic_cast<ChainFollowerPath*>(base->path()) : nullptr) {
            chainPath_ = path;
            return;
        }
    }
    zlog::warn("HingedMetalArea \"{}\": no chain follower above the platform; it drives nothing", uniqueName());
    missingPathLogged_ = true;
}

void HingedMetalArea::tick(float dt, GameRunner* world, bool parentStationary) {
    Zent2* zent = world ? world->theZent() : nullptr;
    if (hingeType_ == kPlainHinge) {
        if (!body_) return;
        // Clearing forces first keeps the creature's weight, added below, from building up over
        // ticks.
        PhysicsBody::resetForces(body_);
        setVelocity(cpBodyGetVelocity(body_));
        setAngularVelocity(static_cast<float>(cpBodyGetAngularVelocity(body_)));
        // The physics step swings the platform: its picture and its walkable outlines follow the body.
        if (cpBodyGetAngularVelocity(body_) != 0 || cpvlengthsq(cpBodyGetVelocity(body_)) > 0) {
            setDirty(true);
            updateOutlines();
        }
        if (zentConnected_ && zent) {
            const cpVect force = cpv(0, -kWeightForce * zent->mass());
            // The weight acts at the creature's position relative to the body's centre, so
            // standing off-centre swings the platform.
            PhysicsBody::applyForce(body_, force, cpvsub(zent->pos(), cpBodyGetPosition(body_)));
        }
        return;
    }
    MetalArea::tick(dt, world, parentStationary);
    if (ropeConnected_ && ropeTentacle_)
        applyChainImpulse(ropeTentacle_->lastImpulse(), ropeTentacle_->grabPosition(), true, -1.0f);
    if (zentConnected_ && zent)
        applyChainImpulse(cpv(0, -kWeightForce * zent->mass() * dt), zent->pos(), true, kWeightForce * dt);
    if (chainGravity_ != 0 && body_)
        applyChainImpulse(cpv(0, -chainGravity_ * dt), cpBodyGetPosition(body_), true, -1.0f);
}

cpVect HingedMetalArea::applyChainImpulse(cpVect J, cpVect A, bool multByRadius, float maxDV) {
    FreeSurface* surface = parentChain();
    if (!surface) return cpvzero;
    switch (hingeType_) {
        case kChainFollower:
            if (!chainPath_) return cpvzero;
            return surface->applyImpulse(J, chainPath_->posOnChain(), maxDV);
        case kChainGear:
            if (!gear_) return cpvzero;
            // A clockwise gear takes the impulse reversed.
            return surface->applyImpulse(gear_->cw() ? cpvneg(J) : J, A, gear_->center(), gear_->radius(), multByRadius,
                                         maxDV);
        case kRailWheel:
            return surface->applyImpulse(J, A, multByRadius, maxDV);
        default:
            return cpvzero;
    }
}

cpVect HingedMetalArea::chainDirAtPos(cpVect A) {
    auto tangentRound = [&](cpVect c) {
        const cpVect d = cpvsub(A, c);
        const double l = cpvlength(d);
        // Gives the unit tangent a quarter turn counter-clockwise from the radius: A at (1, 0)
        // from the centre gives (0, 1). A point at the centre gives (0, 0).
        return l > 0 ? cpvmult(cpv(-d.y, d.x), 1.0 / l) : cpvzero;
    };
    switch (hingeType_) {
        case kChainFollower: {
            Chain2* chain = chainPath_ ? chainPath_->parentChain() : nullptr;
            std::optional<PosAndRot> pr = chain ? chain->posAndRotAtOffset(chainPath_->posOnChain()) : std::nullopt;
            // The chain's travel direction at the follower's offset, reversed.
            return pr ? cpvneg(pr->rot()) : cpvzero;
        }
        case kChainGear: {
            if (!gear_) return cpvzero;
            const cpVect u = tangentRound(gear_->center());
            return gear_->cw() ? u : cpvneg(u);
        }
        case kRailWheel: {
            auto* wheel = dynamic_cast<RailedObject*>(parentChain_.get());
            return wheel ? cpvneg(tangentRound(wheel->pos())) : cpvzero;
        }
        default:
            return cpvzero;
    }
}

float HingedMetalArea::chainMomentMultiplierAt(cpVect tip) {
    if (hingeType_ == kChainGear && gear_ && gear_->radius() > 0)
        return static_cast<float>(cpvdist(tip, gear_->center()) / gear_->radius());
    if (hingeType_ == kRailWheel)
        if (auto* wheel = dynamic_cast<RailedObject*>(parentChain_.get()))
            return static_cast<float>(cpvdist(tip, wheel->pos()) / wheel->gearRadius());
    // A chain follower, a plain hinge, or a gear that is missing or has no positive radius gets 1.
    return 1;
}

void HingedMetalArea::applyToBody(cpVect J, cpVect A) {
    if (body_) PhysicsBody::applyImpulse(body_, J, cpvsub(A, cpBodyGetPosition(body_)));
}

void HingedMetalArea::onZentConnectedAt(Zent2* zent, cpVect A, cpVect crashV) {
    FreeSurface* surface = parentChain();
    if (hingeType_ == kPlainHinge || !surface) {
        // A plain hinge (or a platform whose surface is gone) has no surface momentum: the landing's
        // share for the surface, M / (M + m), is 0, so the landing pushes nothing; the creature's
        // weight swings the platform from the next tick on.
        if (!plainLandingLogged_) {
            zlog::info("HingedMetalArea \"{}\": a landing pushes no surface", uniqueName());
            plainLandingLogged_ = true;
        }
    } else if (zent) {
        const double m = zent->mass();
        const double M = surface->chainMoment();
        const cpVect d = chainDirAtPos(A);
        const cpVect P = cpvmult(d, static_cast<double>(surface->chainSpeed()) * M);
        const double P2 = cpvlengthsq(P);
        // A surface that is still, or a total mass of zero, takes no push from the landing.
        if (P2 > 0 && M + m > 0) {
            const cpVect p = cpvmult(crashV, m);
            const cpVect q = cpvmult(P, cpvdot(p, P) / P2);
            // P is the surface momentum along chainDirAtPos, q is the creature's momentum
            // projected onto it, and J moves P toward q by the share M / (M + m). With M = 3, m =
            // 1, P = (6, 0) and p = (2, 0), q = (2, 0) and J = (6, 0) - (4, 0) * 0.75 = (3, 0).
            const cpVect J = cpvadd(P, cpvmult(cpvsub(q, P), M / (M + m)));
            // multByRadius is false here, unlike in the other pushes.
            applyChainImpulse(J, A, false, -1.0f);
        }
    }
    zentConnected_ = true;
    setZentConnectedToConstruct(true);
}

cpVect HingedMetalArea::onZentDisconnectedAt(Zent2* zent, cpVect A, cpVect jumpV) {
    cpVect answer = cpvzero;
    if (zent) {
        // The reaction to the jump: the creature's momentum, reversed, goes onto the platform.
        const cpVect J = cpvmult(jumpV, -zent->mass());
        // Only a surface push reports a velocity change; a plain hinge answers (0, 0).
        if (hingeType_ == kPlainHinge)
            applyToBody(J, A);
        else
            answer = applyChainImpulse(J, A, true, -1.0f);
    }
    zentConnected_ = false;
    // Leaving the platform also drops any rope, so tick stops both the weight and the rope pushes.
    ropeConnected_ = false;
    ropeTentacle_ = nullptr;
    setZentConnectedToConstruct(false);
    return answer;
}

void HingedMetalArea::onZent(Zent2* zent, cpVect walkV) {
    if (!zent) return;
    // Walking pushes back with the creature's mass times its walking velocity, at its ground
    // point. On a surface, the change it may cause is bounded by 5.
    const cpVect J = cpvmult(walkV, -zent->mass());
    const cpVect at = zent->groundPos();
    if (hingeType_ == kPlainHinge)
        applyToBody(J, at);
    else
        applyChainImpulse(J, at, true, 5.0f);
}

void HingedMetalArea::onRope(Zent2* zent, Tentacle4* tentacle) {
    (void)zent;
    // tick reads the tentacle's impulse while this flag is set.
    ropeConnected_ = true;
    setZentConnectedToConstruct(true);
    ropeTentacle_ = tentacle;
}

void HingedMetalArea::onRopeDisconnected(Zent2* zent, Tentacle4* tentacle) {
    (void)zent, (void)tentacle;
    ropeConnected_ = false;
    setZentConnectedToConstruct(false);
    ropeTentacle_ = nullptr;
}
