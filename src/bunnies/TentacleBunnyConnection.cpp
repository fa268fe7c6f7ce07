/*
 * Ties the tip body of a tentacle to a named limb of a ragdoll bunny with a pivot joint, then
 * watches how far the creature drags that limb's chain. initWithTentacle registers the connection
 * with the limb, moves the tip onto the limb's body and adds the joint to the world's space. Each
 * tick compares the leg's start with the chain root's start. Past kTearDistance it cuts the chain
 * once through the root's behaviour. onRemoveInWorld and the destructor both take the joint out of
 * the space, and only the destructor frees it.
 */
#include "bunnies/TentacleBunnyConnection.h"

#include "core/GameRunner.h"
#include "creature/InertiaTentacleRepresentation.h"
#include "creature/Tentacle4.h"
#include "bunnies/RagdollBunny.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsSpace.h"
#include "platform/Log.h"

TentacleBunnyConnection::~TentacleBunnyConnection() {
    if (!joint_) return;
    // The space is found from the joint itself, so removal works without a world instance.
    if (cpSpace* s = cpConstraintGetSpace(joint_))
        if (PhysicsSpace* space = PhysicsSpace::fromSpace(s)) space->removeConstraint(joint_);
    // Freed only when no space still holds the joint after the removal attempt.
    if (!cpConstraintGetSpace(joint_)) cpConstraintFree(joint_);
    joint_ = nullptr;
}

RefPtr<TentacleBunnyConnection> TentacleBunnyConnection::initWithTentacle(InertiaTentacleRepresentation* tentacle,
                                                                          RagdollBunny* bunny,
                                                                          const std::string& limbName) {
    auto c = makeRef<TentacleBunnyConnection>();
    c->tentacle_ = tentacle;
    c->bunny_ = bunny;
    RagdollLimb* limb = bunny ? bunny->findLimbForName(limbName) : nullptr;
    // A limb without a body counts as missing: limb_ stays empty, so tick returns early.
    if (!limb || !limb->body()) {
        zlog::warn("tentacle connection: the bunny has no limb \"{}\"; the tentacle holds nothing", limbName);
        return c;
    }
    c->limb_ = limb;
    // Registered before the tip check, so a connection without a tip still sits on the limb, with
    // joint_ left null.
    limb->addConnection(c.get());
    cpBody* tip = tentacle ? tentacle->tipBody() : nullptr;
    if (!tip) {
        zlog::warn("tentacle connection: no tentacle tip to pin to limb \"{}\"", limbName);
        return c;
    }
    PhysicsBody::setPosition(tip, cpBodyGetPosition(limb->body()));
    // Both anchors at the body centres, which now meet: a pivot holds them together.
    c->joint_ = cpPivotJointNew2(tip, limb->body(), cpvzero, cpvzero);
    // Without a world instance the joint is made but joins no space.
    if (GameRunner* world = GameRunner::instance()) GameRunner::addConstraintLogging(world->physicsSpace(), c->joint_);
    // Reached only once a joint exists; an early return leaves tentacle and bunny colliding.
    tentacle->enableCollisionsWithBunny(false);
    return c;
}

void TentacleBunnyConnection::tick(float dt) {
    (void)dt;
    // limbCutted_ latches, so cutFromParent runs at most once unless setLimbCutted resets it.
    if (limbCutted_) return;
    RagdollLimb* limb = limb_.get();
    InertiaTentacleRepresentation* tentacle = tentacle_.get();
    Tentacle4* leg = tentacle ? tentacle->parent() : nullptr;
    if (!limb || !leg) return;
    RagdollLimb* chainRoot = limb->findLimbRoot();
    if (!chainRoot) return;
    // Example: the leg starts at (0,0) and the root at (60,80), a distance of 100, which is over
    // 95, so the chain is cut; at exactly 95 it is kept.
    if (cpvdist(leg->tentacleStartPosition(), chainRoot->startPos()) > kTearDistance) {
        limbCutted_ = true;
        if (RagdollLimbBehaviour* b = chainRoot->behaviour()) b->cutFromParent();
    }
}

void TentacleBunnyConnection::onRemoveInWorld(GameRunner* world) {
    if (!world || !joint_) return;
    PhysicsSpace* space = world->physicsSpace();
    // Only removes the joint; freeing it is left to the destructor.
    if (space && space->containsConstraint(joint_)) GameRunner::removeConstraintLogging(space, joint_);
}

InertiaTentacleRepresentation* TentacleBunnyConnection::tentacle() const { return tentacle_.get(); }
RagdollBunny* TentacleBunnyConnection::bunny() const { return bunny_.get(); }
