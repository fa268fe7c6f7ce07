/*
 * Builds and runs one pooled slime ball. The constructor makes its named body, circle shape,
 * sprite and sound source once. The cache then puts it into a physics space with addToSpace and
 * takes it out with removeFromSpace, which also detaches springs that other balls hang on it. Each
 * tick applies the ball's own gravity unless a tick callback takes over. It reports death once a
 * contact with a despawn area has cleared isAlive_. When a contact ends, a splash gain is worked
 * out from the impulse and the distance to the creature.
 */
#include "effects/SlimeBall.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "audio/ZetSoundSource.h"
#include "core/GameRunner.h"
#include "effects/SlimeCache.h"
#include "framework/CCSpriteFrameCache.h"
#include "physics/PhysConstructBase.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsShape.h"
#include "physics/PhysicsSpace.h"
#include "platform/Log.h"

namespace {

// Source of the numbers in the balls' unique names. initializeLevel sets it back to 0, and each
// constructor takes the current value and then increments it.
long& nameCounter() {
    static long counter = 0;
    return counter;
}

// The world's gravity on a ball: 300 per unit of mass, applied by the ball itself (balls are not
// constructs, so the world does not pull them).
constexpr double kGravityForce = -300.0 * SlimeBall::kMass;

// Total impulse at or below which an impact makes no sound.
constexpr float kSilentImpulse = 20000.0f;
// Impulse above the silent one over which the gain climbs from 0 to full.
constexpr float kFullGainImpulseRange = 60000.0f;
// Distance from the creature up to which distance does not lower the gain.
constexpr float kFullGainDistance = 100.0f;
// Distance from the creature at or beyond which an impact makes no sound.
constexpr float kSilentDistance = 500.0f;

}  // namespace

// After this, the next ball made is named SLIMEBALL_0.
void SlimeBall::initializeLevel() { nameCounter() = 0; }

RefPtr<SlimeBall> SlimeBall::init() { return makeRef<SlimeBall>(); }

SlimeBall::SlimeBall() {
    // Three balls made after a reset are named SLIMEBALL_0, SLIMEBALL_1 and SLIMEBALL_2.
    uniqueName_ = fmt::format("SLIMEBALL_{}", nameCounter()++);
    // The framed sprite is asked for only when its frame is in the cache; otherwise the ball falls
    // back to a plain node sprite.
    if (CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(kSpriteFrame)) {
        sprite_ = CCSprite::spriteWithSpriteFrameName(kSpriteFrame);
    }
    if (!sprite_) sprite_ = CCSprite::node();

    body_ = PhysicsBody::newBody(kMass, kMoment);
    PhysicsBody::setAngularVelocityLimit(body_, 0);
    // The body's owner is the ball, so physics callbacks on this body reach it.
    setBodyOwner(body_, this);

    // The circle is centred on the body, with radius kRadius.
    shape_ = GameRunner::circleShapeLogging(uniqueName_, body_, kRadius, cpvzero);
    cpShapeSetCollisionType(shape_, kCollisionType);
    PhysicsShape::setLayers(shape_, kLayers);
    PhysicsShape::setGroup(shape_, 0);
    // Zero friction and zero elasticity: contacts neither drag the ball sideways nor bounce it.
    cpShapeSetFriction(shape_, 0);
    cpShapeSetElasticity(shape_, 0);
    setShapeOwner(shape_, this);

    soundSource_ = makeRef<ZetSoundSource>();
    // The source is set up for the splash group that handleCollisionEndWith plays from.
    soundSource_->initGroupOfDataName(kSoundGroup);
}

SlimeBall::~SlimeBall() {
    // By now the cache has taken the ball out of the space (or the world's space is gone with it).
    freeConstraints();
    if (sprite_ && sprite_->parent()) sprite_->removeFromParentAndCleanup(true);
    if (shape_) {
        if (cpShapeGetSpace(shape_)) cpSpaceRemoveShape(cpShapeGetSpace(shape_), shape_);
        PhysicsShape::freeShape(shape_);
    }
    if (body_) {
        if (cpBodyGetSpace(body_)) cpSpaceRemoveBody(cpBodyGetSpace(body_), body_);
        PhysicsBody::freeBody(body_);
    }
}

// Each owned spring leaves its space, if it is in one, and is freed. The list is then cleared, so
// a second call does nothing.
void SlimeBall::freeConstraints() {
    for (cpConstraint* c : constraints_) {
        if (cpSpace* s = cpConstraintGetSpace(c)) cpSpaceRemoveConstraint(s, c);
        cpConstraintFree(c);
    }
    constraints_.clear();
}

bool SlimeBall::tick(float dt) {
    // The sound advances even while a callback controls the ball.
    soundSource_->tick(dt);
    // With a callback set, its answer decides removal, and no gravity or sprite update happens
    // here.
    if (tickCallback_) return tickCallback_->tickCB(dt, this);
    // Forces are cleared and gravity applied again each tick. For a mass of 100 that is a downward
    // force of 30000.
    PhysicsBody::resetForces(body_);
    PhysicsBody::applyForce(body_, cpv(0, kGravityForce), cpvzero);
    PhysConstructBase::setSpritePosition(sprite_.get(), body_);
    // Becomes true on the tick after a despawn contact cleared isAlive_.
    return !isAlive_;
}

void SlimeBall::addToSpace(PhysicsSpace* space) {
    // The body is added before the shape that hangs on it.
    GameRunner::addBodyLogging(space, body_);
    GameRunner::addShapeLogging(space, shape_);
}

void SlimeBall::removeFromSpace(PhysicsSpace* space) {
    // Springs of other balls that end on this one leave the space too (their owner frees them later):
    // left in, they would tie the owner to this ball again when the pool reuses it elsewhere.
    std::vector<cpConstraint*> attached;
    // Collects every constraint touching this body: its own springs and those of other balls that
    // end here.
    cpBodyEachConstraint(
        body_, [](cpBody*, cpConstraint* c, void* out) { static_cast<std::vector<cpConstraint*>*>(out)->push_back(c); },
        &attached);
    // Another ball's spring gets a max force of 0, so it pulls no more, and leaves the space. It
    // is not freed, because its owner frees it.
    for (cpConstraint* c : attached) {
        if (std::find(constraints_.begin(), constraints_.end(), c) != constraints_.end()) continue;
        cpConstraintSetMaxForce(c, 0);
        if (space && space->containsConstraint(c)) GameRunner::removeConstraintLogging(space, c);
    }
    // The ball's own springs are removed and freed. With a null space they are only freed.
    for (cpConstraint* c : constraints_) {
        if (space && space->containsConstraint(c)) GameRunner::removeConstraintLogging(space, c);
        cpConstraintFree(c);
    }
    constraints_.clear();
    // The shape and the body leave only a space that actually holds them, so a second call does
    // nothing.
    if (space && space->containsShape(shape_)) GameRunner::removeShapeLogging(space, shape_);
    if (space && space->containsBody(body_)) GameRunner::removeBodyLogging(space, body_);
}

bool SlimeBall::handleCollisionWith(cpShape* other, cpVect, cpVect, float) {
    // Returning false refuses the contact. The cleared flag makes the next tick answer true, and
    // the cache then queues the ball for removal.
    if (other && cpShapeGetCollisionType(other) == kDespawnAreaType) {
        isAlive_ = false;
        return false;
    }
    return true;
}

// Example: j = 50000 and d = 300 give a = 30000/60000 = 0.5 and f = 1 - 200/400 = 0.5, so the gain
// is 0.25. j = 100000 and d = 50 give a = 1 and f = 1, so the gain is 1. The negated tests also
// send NaN inputs to -1.
float SlimeBall::impactGain(float j, float d) {
    if (!(j > kSilentImpulse) || !(d < kSilentDistance)) return -1.0f;
    const float a = std::min((j - kSilentImpulse) / kFullGainImpulseRange, 1.0f);
    const float f = d <= kFullGainDistance ? 1.0f : 1.0f - (d - kFullGainDistance) / (kSilentDistance - kFullGainDistance);
    return std::min(a * f, 1.0f);
}

void SlimeBall::handleCollisionEndWith(cpShape*, PhysicsArbiter& arbiter) {
    // The strength is recorded on every contact end, before the first-contact test.
    lastImpactStrength_ = cpvlength(arbiter.totalImpulse());
    // Only the first contact plays a splash; later contact ends just update the strength.
    if (!arbiter.isFirstContact()) return;
    GameRunner* world = GameRunner::instance();
    PhysConstruct* creature = world ? world->creatureConstruct() : nullptr;
    // Without a world or a creature construct there is no listener position, so no sound plays.
    if (!creature) return;
    const float d = static_cast<float>(cpvdist(creature->pos(), cpBodyGetPosition(body_)));
    const float gain = impactGain(static_cast<float>(lastImpactStrength_), d);
    if (gain < 0) return;
    soundSource_->setRelativeGain(gain, kSoundGroup);
    soundSource_->playOnceFromGroup(kSoundGroup);
}
