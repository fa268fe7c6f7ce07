/*
 * Drives a boss shredder. It rides on its tick parent at the offset it had when born and adds a
 * sine swing along x or y, whose phase speed ramps up once the machine starts it. When particles
 * are enabled, a circle shape kept out of the space is queried each started tick. Metal or slime
 * under it that allows shredding switches the spark or slime particle system on, aimed at the
 * body. The machine calls onShreddingStarted, swapDir and onShreddingStopped; after the stop the
 * shredder stays frozen.
 */
#include "boss/BTTShredder.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <GLES2/gl2.h>

#include "app/CrossPlatformPaths.h"
#include "core/GameRunner.h"
#include "core/QueryResult.h"
#include "effects/BetterParticleSystem.h"
#include "effects/ParticlesLayer.h"
#include "effects/SlimeAreaConstruct.h"
#include "effects/SlimeParticleSystem.h"
#include "boss/DizerIzaruzaza.h"
#include "level/LoaderRecordValues.h"
#include "level/SpriteData.h"
#include "physics/MetalArea.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsShape.h"
#include "platform/Log.h"

namespace {

// One full turn in radians, the range the phase is kept in.
constexpr double kTwoPi = 6.283185307179586;
// Three full swings per phase time.
constexpr double kSwingsPerPhaseTime = 18.84955592153876;

}  // namespace

BTTShredder::BTTShredder(cpBody* body) : SimpleConstruct(kCollisionType, body, {}, nullptr) {
    setFreeMovement(true);
    postInit();
}

BTTShredder::~BTTShredder() {
    detachParticleSystems();
    // The cutting shape was never added to the space, so it is freed directly.
    if (shredderShape_) PhysicsShape::freeShape(shredderShape_);
}

RefPtr<BTTShredder> BTTShredder::initWithData(const SpriteData& r, cpBody* body) {
    using LoaderRecordValues::exactTrue;
    using LoaderRecordValues::number;
    RefPtr<BTTShredder> s = makeRef<BTTShredder>(body);
    s->isVertical_ = exactTrue(r, "verticalMovement");
    s->pathWidth_ = number(r, "pathLength");
    const float phaseTime = number(r, "phaseTime");
    if (phaseTime == 0) {
        // No time for a swing: the phase speed has no top and keeps growing by its acceleration.
        zlog::warn("boss shredder \"{}\": \"phaseTime\" is 0; its swing speeds up without a limit", r.ID());
        s->pathSpeed_ = std::numeric_limits<float>::infinity();
    } else {
        if (phaseTime < 0) zlog::warn("boss shredder \"{}\": \"phaseTime\" {} is negative; it swings backwards", r.ID(), phaseTime);
        // For example, a phaseTime of 3 gives 6π/3 = 2π rad/s, one swing per second and three in
        // three seconds. A negative time gives a negative top speed, which the min in tick takes
        // at once.
        s->pathSpeed_ = static_cast<float>(kSwingsPerPhaseTime / phaseTime);
    }
    // pathOffset is a fraction of a turn. For example, 0.25 starts the phase at π/2, the positive
    // end of the swing.
    s->currentPathPhase_ = static_cast<float>(number(r, "pathOffset") * kTwoPi);
    s->shootParticles_ = exactTrue(r, "shootParticles");

    const float radius = number(r, "shreddinRadius");
    if (radius <= 0) {
        // Without a cutting radius there is no shape or particle systems, so the particle code in
        // tick is skipped.
        s->shootParticles_ = false;
    } else if (s->shootParticles_) {
        // Used only as the query shape in updateShreddingState.
        s->shredderShape_ = PhysicsShape::newCircle(body, radius, cpvzero);
        PhysicsShape::setLayers(s->shredderShape_, kShredLayers);
        const std::string file =
            CrossPlatformPaths::crossplatformPathFor("shredder", "plist", "../particles").value_or("shredder.plist");
        s->shredParticleSystem_ = BetterParticleSystem::particleWithFile(file);
        s->slimeParticles_ = BetterParticleSystem::particleWithFile<SlimeParticleSystem>(file);
        // Both systems start silent and are switched on only by updateParticleSystem.
        for (BetterParticleSystem* p : {s->shredParticleSystem_.get(), static_cast<BetterParticleSystem*>(s->slimeParticles_.get())}) {
            p->setStencilMode(2);
            p->setPositionType(kCCPositionTypeRelative);
            p->setPosition(CCPoint(0, 0));
            p->setEmittingEnabled(false);
        }
        // Sparks stay off the parts of the screen the stencil marks 255.
        s->shredParticleSystem_->enableStencil(GL_NOTEQUAL, 255, 255);
        // The base speed, to which the body's speed is later added.
        s->originalEmitSpeed_ = s->shredParticleSystem_->speed();
    }
    return s;
}

// Filter for the shape query in updateShreddingState, to which this object is passed.
bool BTTShredder::includeShape(cpShape* shape) {
    const cpCollisionType type = cpShapeGetCollisionType(shape);
    return type == MetalArea::kCollisionType || type == SlimeAreaConstruct::kInnerType ||
           type == SlimeAreaConstruct::kCentreType;
}

void BTTShredder::onRegisteredWithBTT(DizerIzaruzaza* machine) { parentBTT_ = machine; }

DizerIzaruzaza* BTTShredder::machine() const { return parentBTT_.get(); }

cpVect BTTShredder::parentPos() {
    PhysConstruct* parent = tickParent();
    return parent ? parent->pos() : cpvzero;
}

void BTTShredder::onBirthInWorld(GameRunner* world) {
    SimpleConstruct::onBirthInWorld(world);
    // Captured once, so the swing centre keeps this offset from the parent however the parent
    // moves.
    pathCenterOffsetFromParent_ = cpvsub(pos(), parentPos());
    if (shredParticleSystem_ && !shredParticleSystem_->parent())
        if (CCNode* front = world ? world->frontMostLayer() : nullptr) front->addChild(shredParticleSystem_.get());
}

void BTTShredder::onRemoveInWorld(GameRunner* world) {
    SimpleConstruct::onRemoveInWorld(world);
    detachParticleSystems();
}

void BTTShredder::detachParticleSystems() {
    if (shredParticleSystem_ && shredParticleSystem_->parent()) shredParticleSystem_->removeFromParentAndCleanup(true);
    if (slimeParticles_ && slimeParticles_->parent()) slimeParticles_->removeFromParentAndCleanup(true);
}

void BTTShredder::holdStill() {
    setVelocity(cpvzero);
    if (body()) PhysicsBody::setVelocity(body(), cpvzero);
}

void BTTShredder::swapDir() {
    isVertical_ = !isVertical_;
    if (isVertical_ && !shreddingStarted_) holdStill();
}

void BTTShredder::onShreddingStopped() {
    shreddingStarted_ = false;
    shreddingStopped_ = true;
    holdStill();
    // A frozen shredder cuts nothing: what it was spraying stops with it.
    if (shredParticleSystem_) shredParticleSystem_->setEmittingEnabled(false);
    if (slimeParticles_) slimeParticles_->setEmittingEnabled(false);
}

void BTTShredder::tick(float dt, GameRunner* world, bool) {
    if (!firstTickDone_) {
        firstTickDone_ = true;
        if (shootParticles_ && slimeParticles_ && !slimeParticles_->parent())
            if (ParticlesLayer* layer = ParticlesLayer::instance()) layer->addChild(slimeParticles_.get(), 0);
    }
    // A vertical shredder waits unmoved for its start; a stopped one stays where it stopped (the step
    // would otherwise carry its body on with the velocity it last had).
    if ((isVertical_ && !shreddingStarted_) || shreddingStopped_) {
        holdStill();
        return;
    }
    // Before the start, the phase stays fixed and a horizontal shredder sits at sin(phase) along
    // its path.
    if (shreddingStarted_) {
        // Trace with acc 20 and a 2π top: the speed is reached after about 0.31 s. An infinite top
        // never caps it.
        currentSpeed_ = std::min(pathSpeed_, currentSpeed_ + acc_ * dt);
        // Kept within one turn so that the swing stays exact however long it runs.
        currentPathPhase_ = static_cast<float>(std::fmod(static_cast<double>(currentPathPhase_) + currentSpeed_ * dt, kTwoPi));
    }
    // Half of pathLength either way. For example, a 100 length swings ±50 about the centre.
    const double o = std::sin(static_cast<double>(currentPathPhase_)) * pathWidth_ * 0.5;
    const cpVect swing = isVertical_ ? cpv(0, o) : cpv(o, 0);
    cpBody* b = body();
    PhysicsBody::setPosition(b, cpvadd(cpvadd(parentPos(), pathCenterOffsetFromParent_), swing));
    DizerIzaruzaza* btt = machine();
    // The position is set directly, so the velocity is the machine body's, not the swing's. It
    // feeds the step and the particle speed.
    setVelocity(btt && btt->body() ? cpBodyGetVelocity(btt->body()) : cpvzero);
    PhysicsBody::setVelocity(b, velocity());
    if (shootParticles_ && shreddingStarted_) {
        updateShreddingState(world);
        updateParticleSystem();
    }
    SimpleConstruct::tick(dt, world, false);
}

void BTTShredder::updateShreddingState(GameRunner* world) {
    // Reset on each scan. With no shape or world, both systems are switched off at the next
    // update.
    collidingWithMetal_ = collidingWithSlime_ = false;
    if (!shredderShape_ || !world) return;
    cpShapeCacheBB(shredderShape_);
    RefPtr<QueryResult> found = world->findEntitiesWithShape(shredderShape_, kShredLayers, this);
    if (!found) return;
    for (const RefPtr<Ref>& r : found->result) {
        auto* c = dynamic_cast<PhysConstruct*>(r.get());
        if (!c) continue;
        // The query filter matches slime inner and centre shapes, but here the constructs are told
        // apart by their own collision types.
        if (c->collisionType() == MetalArea::kCollisionType) {
            if (auto* metal = dynamic_cast<MetalArea*>(c); metal && metal->shootShredderParticles()) collidingWithMetal_ = true;
        } else if (c->collisionType() == SlimeAreaConstruct::kCollisionType) {
            if (auto* slime = dynamic_cast<SlimeAreaConstruct*>(c); slime && slime->shootShredderParticles())
                collidingWithSlime_ = true;
        }
    }
}

void BTTShredder::updateParticleSystem() {
    cpBody* b = body();
    const cpVect p = cpBodyGetPosition(b);
    // Particles move faster while the machine moves. At rest they use the system's own speed.
    const float speed = static_cast<float>(cpvlength(cpBodyGetVelocity(b))) + originalEmitSpeed_;
    const float angle = isVertical_ ? 90.0f : 0.0f;
    if (shredParticleSystem_) {
        shredParticleSystem_->setSpeed(speed);
        shredParticleSystem_->setAngle(angle);
        shredParticleSystem_->setSourcePosition(CCPoint(p.x, p.y));
        shredParticleSystem_->setEmittingEnabled(collidingWithMetal_);
    }
    if (slimeParticles_) {
        slimeParticles_->setSpeed(speed);
        slimeParticles_->setAngle(angle);
        slimeParticles_->setSourcePosition(CCPoint(p.x, p.y));
        slimeParticles_->setEmittingEnabled(collidingWithSlime_);
    }
}
