#include "bunnies/BunnyRope.h"

#include <cmath>

#include "core/ConstraintCommands.h"
#include "core/EventSystem.h"
#include "core/GameRunner.h"
#include "bunnies/MultiSpriteConstruct.h"
#include "physics/CollisionHandler.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsSpace.h"
#include "platform/Log.h"
#include "render/RopeLayer.h"

namespace {

// Takes a joint or body out of whatever space still holds it, through that space's adapter.
void removeFromItsSpace(cpConstraint* c) {
    // A joint that is in no space is left as it is, and a joint whose space has no PhysicsSpace
    // adapter is not removed.
    if (!c || !cpConstraintGetSpace(c)) return;
    if (PhysicsSpace* space = PhysicsSpace::fromSpace(cpConstraintGetSpace(c))) GameRunner::removeConstraintLogging(space, c);
}
void removeFromItsSpace(cpBody* b) {
    if (!b || !cpBodyGetSpace(b)) return;
    if (PhysicsSpace* space = PhysicsSpace::fromSpace(cpBodyGetSpace(b))) GameRunner::removeBodyLogging(space, b);
}
void freeJoint(cpConstraint*& c) {
    if (!c) return;
    removeFromItsSpace(c);
    // The joint is freed only if removal really took it out of its space. The caller's pointer is
    // cleared either way, so a later call (for example, from the destructor) never touches the
    // joint again.
    if (!cpConstraintGetSpace(c)) cpConstraintFree(c);
    c = nullptr;
}
void freeBody(cpBody*& b) {
    if (!b) return;
    removeFromItsSpace(b);
    if (!cpBodyGetSpace(b)) PhysicsBody::freeBody(b);
    b = nullptr;
}

}  // namespace

BunnyRope::~BunnyRope() {
    // The joints go first: they hold the bodies.
    freeJoint(slideJoint_);
    freeJoint(finalRopeConstraint_);
    // The end body is freed only when the rope made it; a part's body is left to the part.
    if (ownEndBody_) freeBody(endBody_);
    freeBody(finalEndBody_);
}

RefPtr<BunnyRope> BunnyRope::ropeOver(const std::vector<cpVect>& points, float sectionLength) {
    auto rope = makeRef<BunnyRope>();
    if (RopeLayer* layer = RopeLayer::instance()) layer->registerRope(rope.get());
    if (points.size() < 2)
        zlog::warn("BunnyRope: a rope path needs two points, this one has {}; the rope has no length and is not drawn",
                   points.size());
    rope->verletRope_ = BVerletRope::initWithPathPoints(points, sectionLength);
    // The length measured here becomes the slide joint's maximum distance in newSlideJoint.
    rope->length_ = rope->verletRope_->calcLength();
    // An empty path leaves the initial end at the origin.
    rope->initialEnd_ = points.empty() ? cpvzero : points.back();
    return rope;
}

RefPtr<BunnyRope> BunnyRope::initWithPathPoints(const std::vector<cpVect>& points, float sectionLength) {
    return ropeOver(points, sectionLength);
}

RefPtr<BunnyRope> BunnyRope::initFrom(cpVect a, cpVect b, float sectionLength) { return ropeOver({a, b}, sectionLength); }

void BunnyRope::setSoundsEnabled(bool enabled) {
    soundsEnabled_ = enabled;
    if (enabled && !soundSource_) {
        soundSource_ = makeRef<ZetSoundSource>();
        soundSource_->initGroupOfDataName("BUNNY_ROPE_TIGHTEN");
        EventSystem::listen(this, "FEAST_STARTED");
    }
}

void BunnyRope::setSoundSource(ZetSoundSource* s) { soundSource_ = s; }

MultiSpriteConstruct* BunnyRope::objectAttachedAtEnd() const { return objectAttachedAtEnd_.get(); }

void BunnyRope::setObjectAttachedAtEnd(MultiSpriteConstruct* part) { objectAttachedAtEnd_ = part; }

void BunnyRope::attachToFixedPoint(cpVect point) {
    GameRunner* world = GameRunner::instance();
    if (!world || !world->space()) {
        zlog::error("BunnyRope: no world to fix the rope to; the rope stays loose");
        return;
    }
    startBody_ = cpSpaceGetStaticBody(world->space());
    // Starting at a fixed point drops any earlier hold on another rope.
    startRope_.reset();
    startOffset_ = point;
    ropeStartInited_ = true;
}

void BunnyRope::attachToRope(BunnyRope* rope) {
    if (!rope || !rope->ropeEndBody()) {
        zlog::error("BunnyRope: the rope to start at has no end yet; the rope stays loose");
        return;
    }
    startBody_ = rope->ropeEndBody();
    // Holding the other rope keeps its end body alive for as long as this rope starts at it.
    startRope_ = rope;
    startOffset_ = cpvzero;
    ropeStartInited_ = true;
}

cpConstraint* BunnyRope::newSlideJoint(cpBody* endBody, cpVect endOffset) const {
    if (!startBody_ || !endBody) return nullptr;
    // The ends may come anywhere from 0 to length_ apart, so the rope can go slack but never
    // stretches past its path's length. The user data points back to this rope.
    cpConstraint* joint = cpSlideJointNew(startBody_, endBody, startOffset_, endOffset, 0, length_);
    cpConstraintSetUserData(joint, const_cast<BunnyRope*>(this));
    return joint;
}

void BunnyRope::initOtherEndAsFree() {
    if (endBody_ || slideJoint_) {
        zlog::error("BunnyRope: the rope's end is already attached");
        return;
    }
    ropeEndInited_ = true;
    ownEndBody_ = true;
    // The moment is that of a disc of radius 1: 10 × (0² + 1²) / 2 = 5.
    const double moment = cpMomentForCircle(kOwnEndMass, 0, 1, cpvzero);
    endBody_ = PhysicsBody::newBody(kOwnEndMass, moment);
    PhysicsBody::setPosition(endBody_, verletRope_->endPos());
    endOffset_ = cpvzero;
    setBodyOwner(endBody_, this);
    PhysicsBody::applyForce(endBody_, cpv(0, -GameRunner::kGravity * kOwnEndMass), cpvzero);
    if (!startBody_) zlog::error("BunnyRope: a free end on a rope without a start; it has no joint");
    // Without a start, newSlideJoint returns null, so the rope has no joint.
    slideJoint_ = newSlideJoint(endBody_, cpvzero);
    if (startBody_) cpBodyActivate(startBody_);
    cpBodyActivate(endBody_);
}

void BunnyRope::attachOtherEndTo(MultiSpriteConstruct* part) {
    if (!part || !part->body()) {
        zlog::error("BunnyRope: no body part to attach the rope to; the rope's end stays loose");
        return;
    }
    if (endBody_ || slideJoint_) {
        zlog::error("BunnyRope: the rope's end is already attached");
        return;
    }
    ropeEndInited_ = true;
    ownEndBody_ = false;
    endBody_ = part->body();
    endOffset_ = part->grabOffset();
    objectAttachedAtEnd_ = part;
    if (!startBody_) zlog::error("BunnyRope: a rope without a start attached to a part; it has no joint");
    slideJoint_ = newSlideJoint(endBody_, endOffset_);

    // The stand-in that the rope swaps to once the part is gone.
    const double mass = cpBodyGetMass(endBody_);
    finalEndBody_ = PhysicsBody::newBody(mass, cpBodyGetMoment(endBody_));
    PhysicsBody::setPosition(finalEndBody_, cpBodyGetPosition(endBody_));
    PhysicsBody::applyForce(finalEndBody_, cpv(0, -GameRunner::kGravity * mass), cpvzero);
    setBodyOwner(finalEndBody_, this);
    finalRopeConstraint_ = newSlideJoint(finalEndBody_, cpvzero);
}

void BunnyRope::onBirthInWorld(GameRunner* world) {
    inSpace_ = true;
    PhysicsSpace* space = world ? world->physicsSpace() : nullptr;
    if (!space) return;
    // Only bodies the rope made itself are added; a part's body is not added here.
    if (slideJoint_) GameRunner::addConstraintLogging(space, slideJoint_);
    if (ownEndBody_ && endBody_) GameRunner::addBodyLogging(space, endBody_);
    if (finalEndBody_) GameRunner::addBodyLogging(space, finalEndBody_);
}

void BunnyRope::swapToFinalEnd() {
    ropeSwapped_ = true;
    // The departed part's body is read only while the part is alive (the world keeps removed
    // constructs for a while, so it normally is).
    if (objectAttachedAtEnd_.get()) PhysicsBody::setVelocity(finalEndBody_, cpBodyGetVelocity(endBody_));
    GameRunner* world = GameRunner::instance();
    if (!world) return;
    if (slideJoint_) world->runWhenSafe(ActivateConstraintCommand::setActivated(slideJoint_, false));
    if (finalRopeConstraint_) world->runWhenSafe(ActivateConstraintCommand::setActivated(finalRopeConstraint_, true));
}

void BunnyRope::tick(float dt) {
    // A cut found at the end of one tick is acted on here at the start of the next.
    if (!ropeSwapped_ && finalEndBody_) {
        if (cutted_) {
            swapToFinalEnd();
        } else if (endBody_ && objectAttachedAtEnd_.get()) {
            PhysicsBody::setPosition(finalEndBody_, endPos());
            PhysicsBody::setVelocity(finalEndBody_, cpBodyGetVelocity(endBody_));
        }
    }
    if (ropeSwapped_) PhysicsBody::setVelocity(finalEndBody_, cpvmult(cpBodyGetVelocity(finalEndBody_), kFinalEndDamping));
    if (ownEndBody_) {
        if (endBody_) PhysicsBody::setVelocity(endBody_, cpvmult(cpBodyGetVelocity(endBody_), kOwnEndDamping));
    } else if (!cutted_ && endBody_ && (!objectAttachedAtEnd_.get() || !cpBodyGetSpace(endBody_))) {
        // The part's body has left the space (eaten): the swap follows at the next tick.
        cutted_ = true;
    }
    if (soundSource_) soundSource_->tick(dt);
    // The Verlet rope is moved after damping and the cut check, so it is drawn between this tick's
    // ends.
    if (verletRope_) verletRope_->tick(dt, startPos(), endPos());
    // A tighten sound plays on each tick the joint's impulse exceeds 3000, while sounds are still
    // on.
    if (soundSource_ && soundsEnabled_ && slideJoint_ && cpConstraintGetImpulse(slideJoint_) > kTightenImpulse)
        playTightenSound();
}

void BunnyRope::playTightenSound() {
    soundSource_->setSourceMasterGain(1);
    soundSource_->playOnceFromGroup("BUNNY_ROPE_TIGHTEN");
}

void BunnyRope::notifyEvent(const std::string& eventName, Ref* triggerer, const EventPayload& event) {
    (void)eventName, (void)triggerer, (void)event;
    // Only "FEAST_STARTED" is listened for, so any call here means the feast has started, and the
    // sounds stop for good.
    soundsEnabled_ = false;
}

cpVect BunnyRope::startPos() const {
    if (!startBody_) return verletRope_ ? verletRope_->startPos() : cpvzero;
    // The offset is turned by the body's rotation: a body at (100, 0) rotated 90° with offset (10,
    // 0) gives (100, 10).
    return cpvadd(cpBodyGetPosition(startBody_), cpvrotate(startOffset_, cpBodyGetRotation(startBody_)));
}

cpVect BunnyRope::endPos() const {
    if (cutted_ && finalEndBody_) return cpBodyGetPosition(finalEndBody_);
    // A part's body is only read while the part is there.
    if (!endBody_ || (!ownEndBody_ && !objectAttachedAtEnd_.get())) return verletRope_ ? verletRope_->endPos() : cpvzero;
    return cpvadd(cpBodyGetPosition(endBody_), cpvrotate(endOffset_, cpBodyGetRotation(endBody_)));
}

SimpleRenderDataWithTexCoords* BunnyRope::renderData() const { return verletRope_ ? verletRope_->srd() : nullptr; }
