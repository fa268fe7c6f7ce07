/*
 * Builds a rope frame that reels a ragdoll limb in. initWithLimb checks its inputs, makes a body,
 * shape and slide joint, adds all three to the world's physics space and registers the frame with
 * the limb. Each tick shortens the joint until the limb bursts; the joint is then handed to a
 * command that removes it at a safe point. The destructor frees whatever physics objects the frame
 * still owns.
 */
#include "replay/SimulationFrame.h"

#include <fmt/format.h>

#include "core/ConstraintCommands.h"
#include "creature/RagdollActor.h"
#include "physics/CollisionHandler.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsShape.h"
#include "physics/PhysicsSpace.h"
#include "platform/Log.h"

namespace {
constexpr cpFloat kMass = 10;
constexpr cpFloat kRadius = 3;
constexpr cpCollisionType kCollisionType = 15;
constexpr uintptr_t kGroup = 1002;
constexpr uint32_t kLayers = 32;
constexpr cpFloat kStartLength = 100;
constexpr cpFloat kPullPerTick = 1.2;
constexpr cpFloat kShortest = 10;
constexpr int32_t kDeathCause = 12;
}  // namespace

RefPtr<SimulationFrame> SimulationFrame::initWithLimb(RagdollLimb* limb, RunFrame* previousFrame) {
    GameRunner* world = GameRunner::instance();
    PhysicsSpace* space = world ? world->physicsSpace() : nullptr;
    if (!space || !limb || !limb->body() || !previousFrame) {
        zlog::warn("ghost run: a limb-pulling frame needs a world, a limb with a body and a frame before it");
        return nullptr;
    }
    RefPtr<SimulationFrame> f(new SimulationFrame());
    f->frameType_ = kRope;
    // The body is placed here, so the first pos() and vel() continue the previous frame without a
    // jump.
    f->pos_ = previousFrame->pos();
    f->vel_ = previousFrame->vel();
    f->limb_ = RagdollLimbRef(limb);
    f->world_ = world;
    f->body_ = PhysicsBody::newBody(kMass, cpMomentForCircle(kMass, 0, kRadius, cpvzero));
    // Adds a constant downward force of 3000 to the body, on top of whatever gravity the space
    // applies.
    PhysicsBody::applyForce(f->body_, cpv(0, -3000), cpvzero);
    PhysicsBody::setPosition(f->body_, f->pos_);
    PhysicsBody::setVelocity(f->body_, f->vel_);
    f->shape_ = GameRunner::circleShapeLogging(fmt::format("ZENT_RUN_({:f},{:f})", f->pos_.x, f->pos_.y), f->body_,
                                               static_cast<float>(kRadius), cpvzero);
    cpShapeSetCollisionType(f->shape_, kCollisionType);
    PhysicsShape::setGroup(f->shape_, kGroup);
    PhysicsShape::setLayers(f->shape_, kLayers);
    // Both anchors are at the body centres, and the minimum length is 0, so the joint only limits
    // how far apart the two bodies can be; tick shrinks that limit.
    f->constraint_ = cpSlideJointNew(f->body_, limb->body(), cpvzero, cpvzero, 0, kStartLength);
    // These tie the body, shape and joint back to this frame, so code that holds only the physics
    // objects can reach it.
    setBodyOwner(f->body_, f.get());
    setShapeOwner(f->shape_, f.get());
    cpConstraintSetUserData(f->constraint_, static_cast<Ref*>(f.get()));
    GameRunner::addBodyLogging(space, f->body_);
    GameRunner::addShapeLogging(space, f->shape_);
    GameRunner::addConstraintLogging(space, f->constraint_);
    limb->addConnection(f.get());
    return f;
}

// The joint is removed before the shape and body because it refers to the body; each object leaves
// the space only if it is still there, and a joint already handed off by tick is null and is
// skipped.
SimulationFrame::~SimulationFrame() {
    GameRunner* world = world_.get();
    PhysicsSpace* space = world ? world->physicsSpace() : nullptr;
    if (constraint_) {
        if (space && space->containsConstraint(constraint_)) space->removeConstraint(constraint_);
        cpConstraintFree(constraint_);
    }
    if (shape_) {
        if (space && space->containsShape(shape_)) space->removeShape(shape_);
        PhysicsShape::freeShape(shape_);
    }
    if (body_) {
        if (space && space->containsBody(body_)) space->removeBody(body_);
        PhysicsBody::freeBody(body_);
    }
}

// Once the body exists, its live simulated state replaces the values copied from the previous
// frame.
cpVect SimulationFrame::pos() const { return body_ ? cpBodyGetPosition(body_) : pos_; }

cpVect SimulationFrame::vel() const { return body_ ? cpBodyGetVelocity(body_) : vel_; }

// If the limb or its body is gone, the anchor falls back to the frame's own position, so the rope
// has zero length.
cpVect SimulationFrame::ropePos() const {
    RagdollLimb* limb = limb_.get();
    return limb && limb->body() ? cpBodyGetPosition(limb->body()) : pos();
}

void SimulationFrame::tick() {
    if (eaten_ || !constraint_) return;
    const cpFloat length = cpSlideJointGetMax(constraint_);
    // Starting at 100, the limit drops by 1.2 per tick. After about 74 ticks it is near 11.2, and
    // the next step would not stay above 10, so the limb bursts at about that length rather than
    // exactly at 10.
    if (length - kPullPerTick > kShortest) {
        cpSlideJointSetMax(constraint_, length - kPullPerTick);
        return;
    }
    eaten_ = true;
    // Only a limb that is a RagdollActor explodes; any other limb is simply released.
    if (auto* limb = dynamic_cast<RagdollActor*>(limb_.get())) limb->explodeAt(pos(), 0, cpvzero, kDeathCause);
    // The command takes the joint: it leaves the space at the next safe point and is freed then, so
    // it cannot outlive this frame inside a queued command.
    RefPtr<RemoveAndFreeConstraintCommand> remove = RemoveAndFreeConstraintCommand::remove(constraint_);
    // Cleared so that a later tick returns early and the destructor does not free the joint a
    // second time.
    constraint_ = nullptr;
    if (GameRunner* world = world_.get())
        world->runWhenSafe(remove);
    else
        remove->execute();
}
