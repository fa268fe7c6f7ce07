/*
 * Pools the slime droplets of each colour and launches, ages and retires them. The constructor
 * builds every droplet once. shootParticleAt takes the front of a colour's resting pool, starts it
 * and moves it to the active list. tick ages every active droplet and returns the expired ones to
 * the back of their colour's pool. Bodies enter and leave the world's space only through commands
 * the world runs when safe. Every random value comes from draw, whose key counter initializeLevel
 * resets together with the name counter.
 */
#include "effects/SlimeParticles.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "core/GameRunner.h"
#include "effects/OnSlimeSplashParticles.h"
#include "framework/CCSpriteBatchNode.h"
#include "framework/CCSpriteFrameCache.h"
#include "physics/CollisionHandler.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsShape.h"
#include "render/ParallaxBatchNode.h"

namespace {

// Suffix of the next droplet name; each constructed droplet takes one, and initializeLevel sets it
// back to 0.
int gNameCounter = 0;
// Key of the next random draw; each draw takes the next one, so the order of draws decides every
// drawn value.
int gDrawKey = 0;
// Set by the most recently constructed pool and cleared only by that same pool's destructor.
SlimeParticles* gInstance = nullptr;

// The droplet's sprite, in the level's "slime" batch node when there is one. A batch node only takes
// sprites of its own sheet: when the colour's frame is elsewhere the slime sheet's own droplet frame
// is used (the slime buffer tints every droplet with the level's slime colour anyway).
RefPtr<CCSprite> dropletSprite(int32_t color) {
    CCSpriteFrameCache* frames = CCSpriteFrameCache::sharedSpriteFrameCache();
    auto* batch = dynamic_cast<CCSpriteBatchNode*>(ParallaxBatchNode::patchNodeWithName("slime"));
    CCSpriteFrame* frame = frames->spriteFrameByName(SlimeParticle::frameForColor(color));
    // The fallback is tried only for a textured batch whose texture the colour's frame is missing
    // from; it replaces the frame only if it is itself on the batch's texture.
    if (batch && batch->texture() && (!frame || frame->texture() != batch->texture()))
        if (CCSpriteFrame* own = frames->spriteFrameByName(SlimeParticle::kFallbackFrame);
            own && own->texture() == batch->texture())
            frame = own;
    // Without a frame, or if building from it fails, an empty sprite is used, so sprite_ is never
    // null; startAt, tick and stopParticle call it unchecked.
    RefPtr<CCSprite> sprite = frame ? CCSprite::spriteWithSpriteFrame(frame) : CCSprite::node();
    if (!sprite) sprite = CCSprite::node();
    // A sprite whose frame is on another texture, or with no frame, stays without a parent.
    if (batch && frame && frame->texture() == batch->texture()) batch->addChild(sprite.get());
    sprite->setVisible(false);
    return sprite;
}

}  // namespace

// ---------------------------------------------------------------- SlimeParticle

const char* SlimeParticle::frameForColor(int32_t color) {
    // Colour 0 and every colour outside 1 and 2 share the default frame.
    switch (color) {
        case 2: return "blue_particle.png";
        case 1: return "green_particle.png";
        default: return "particle_test8.png";
    }
}

SlimeParticle::SlimeParticle(int32_t color) : color_(color) {
    uniqueName_ = fmt::format("SYS_SLIME_PARTICLE_{}", gNameCounter++);
    body_ = PhysicsBody::newBody(1, 2);
    setBodyOwner(body_, this);
    // A circle of radius kRadius centred on the body.
    shape_ = GameRunner::circleShapeLogging(uniqueName_, body_, kRadius, cpvzero);
    cpShapeSetCollisionType(shape_, kCollisionType);
    PhysicsShape::setGroup(shape_, kGroup);
    PhysicsShape::setLayers(shape_, kLayers);
    setShapeOwner(shape_, this);
    sprite_ = dropletSprite(color);
}

// The sprite is detached first; the shape is then taken out of any space and freed before the body
// it hangs on.
SlimeParticle::~SlimeParticle() {
    if (sprite_ && sprite_->parent()) sprite_->removeFromParentAndCleanup(true);
    if (shape_) {
        if (cpSpace* space = cpShapeGetSpace(shape_)) cpSpaceRemoveShape(space, shape_);
        PhysicsShape::freeShape(shape_);
    }
    if (body_) {
        if (cpSpace* space = cpBodyGetSpace(body_)) cpSpaceRemoveBody(space, body_);
        PhysicsBody::freeBody(body_);
    }
}

// Every motion state is reset, so a reused droplet keeps no spin or force from its last flight.
void SlimeParticle::startAt(cpVect point, cpVect velocity, float timeToLive) {
    cpBodySetPosition(body_, point);
    cpBodySetVelocity(body_, velocity);
    cpBodySetAngle(body_, 0);
    cpBodySetAngularVelocity(body_, 0);
    cpBodySetTorque(body_, 0);
    cpBodySetForce(body_, cpvzero);
    sprite_->setVisible(true);
    pos_ = point;
    v_ = velocity;
    timeToLive_ = timeToLive;
    alpha_ = 1;
    // Without a world instance the droplet is shown and moved by tick but never enters a space.
    if (GameRunner* world = GameRunner::instance()) world->runWhenSafe(AddParticleToSpace::initWith(this));
    // A zero step puts the sprite at the start point at full opacity without ageing the droplet.
    tick(0);
}

bool SlimeParticle::tick(float dt) {
    // Force and torque are cleared before the droplet's own gravity is applied, so the pull never
    // piles up across ticks.
    cpBodySetForce(body_, cpvzero);
    cpBodySetTorque(body_, 0);
    cpBodyApplyForceAtWorldPoint(body_, cpv(0, -kGravityForce), cpBodyGetPosition(body_));
    // The 1% loss is per call, not per second, so the damping depends on the tick rate.
    cpBodySetVelocity(body_, cpvmult(cpBodyGetVelocity(body_), kVelocityKeep));
    pos_ = cpBodyGetPosition(body_);
    v_ = cpBodyGetVelocity(body_);
    timeToLive_ -= dt;
    sprite_->setPosition(CCPoint(pos_.x, pos_.y));
    // Example: 0.2 s left gives 0.2 / 0.4 * 255 = 127.5, stored as 127; a negative time left gives
    // 0.
    const float opacity = timeToLive_ >= kFadeTime ? 255.0f : std::max(0.0f, timeToLive_ / kFadeTime * 255.0f);
    sprite_->setOpacity(static_cast<uint8_t>(opacity));
    // A droplet reaching exactly 0 counts as expired.
    return timeToLive_ > 0;
}

void SlimeParticle::stopParticle() {
    sprite_->setVisible(false);
    // The sprite hides at once, but the body leaves the space only when the world flushes its
    // commands.
    if (GameRunner* world = GameRunner::instance()) world->runWhenSafe(RemoveParticleFromSpace::initWith(this));
}

// ---------------------------------------------------------------- commands

RefPtr<AddParticleToSpace> AddParticleToSpace::initWith(SlimeParticle* particle) {
    auto c = makeRef<AddParticleToSpace>();
    c->particle_ = particle;
    return c;
}

// Skips any part already in the space, so a repeated add is harmless.
void AddParticleToSpace::execute() {
    GameRunner* world = GameRunner::instance();
    if (!world || !particle_ || !world->physicsSpace()) return;
    // A droplet stopped and shot again before the flush is already in the space.
    if (!cpBodyGetSpace(particle_->body())) GameRunner::addBodyLogging(world->physicsSpace(), particle_->body());
    if (!cpShapeGetSpace(particle_->shape())) GameRunner::addShapeLogging(world->physicsSpace(), particle_->shape());
}

RefPtr<RemoveParticleFromSpace> RemoveParticleFromSpace::initWith(SlimeParticle* particle) {
    auto c = makeRef<RemoveParticleFromSpace>();
    c->particle_ = particle;
    return c;
}

void RemoveParticleFromSpace::execute() {
    GameRunner* world = GameRunner::instance();
    // With no world or space the command does nothing and the droplet stays where it is.
    if (!world || !particle_ || !world->physicsSpace()) return;
    // Mirrors the destructor: the shape leaves the space before its body.
    if (cpShapeGetSpace(particle_->shape())) GameRunner::removeShapeLogging(world->physicsSpace(), particle_->shape());
    if (cpBodyGetSpace(particle_->body())) GameRunner::removeBodyLogging(world->physicsSpace(), particle_->body());
}

// ---------------------------------------------------------------- SlimeParticles

SlimeParticles::SlimeParticles() {
    for (auto& pool : dead_) pool.reserve(kDropletsPerColor);
    active_.reserve(kMaxFlying);
    dying_.reserve(kMaxFlying);
    // Ten droplets of each of the three colours, made in interleaved colour order, so their names
    // interleave too.
    for (int i = 0; i < kDropletsPerColor; ++i)
        for (int32_t color = 0; color < 3; ++color) dead_[color].push_back(SlimeParticle::initWithColor(color));
    gInstance = this;
}

SlimeParticles::~SlimeParticles() {
    if (gInstance == this) gInstance = nullptr;
}

SlimeParticles* SlimeParticles::instance() { return gInstance; }

void SlimeParticles::initializeLevel() {
    gNameCounter = 0;
    gDrawKey = 0;
}

const std::string& SlimeParticles::uniqueName() const {
    static const std::string name = "SLIME_PARTICLES";
    return name;
}

// The key is converted to float before it reaches GameRunner::safeRandom.
float SlimeParticles::draw(float mean, float variance) {
    const float key = static_cast<float>(gDrawKey++);
    return GameRunner::safeRandom(key, mean, variance);
}

void SlimeParticles::shootNParticles(int count, cpVect point, cpVect dir, float scale, bool isBig, int32_t color) {
    if (!isBig) {
        OnSlimeSplashParticles::shootSmallParticlesFrom(point, dir, scale);
        return;
    }
    const int flying = static_cast<int>(active_.size());
    // Example: count 5 at scale 1.5 wants 7.5; with 25 already flying only 5 fit, so n is 5. An
    // empty pool can still launch fewer.
    const double wanted = std::min(static_cast<double>(count) * scale, static_cast<double>(kMaxFlying - flying));
    // A NaN scale or a negative count throws nothing.
    const int n = wanted > 0 ? static_cast<int>(wanted) : 0;
    for (int i = 0; i < n; ++i) shootParticleAt(point, dir, scale, color);
    // The splash fires even when no droplet is launched.
    OnSlimeSplashParticles::particlesOnFrom(point, dir, scale);
}

void SlimeParticles::shootParticleAt(cpVect point, cpVect dir, float scale, int32_t color) {
    // A zero variance still takes a key, so the draw sequence stays the same for every shot.
    const float jx = draw(0, 0);
    const float jy = draw(0, 0);
    const float e = draw(0, 100 * scale);
    // Example: scale 0.5 gives 250; scale 1 gives 400, the cap.
    const float sp = std::min(300 * scale + 100, 400.0f);
    cpVect velocity = cpvzero;
    if (sp != 0) {
        // The direction is turned by a random angle drawn around 0, and its speed is |sp + e|.
        const float t = draw(0, 0.6981317f);
        velocity = cpvrotate(cpvmult(dir, std::fabs(sp + e)), cpvforangle(t));
    } else if (e != 0) {
        // With no base speed, the droplet gets speed e along an angle drawn around 0 with variance
        // pi.
        const float t = draw(0, static_cast<float>(M_PI));
        velocity = cpv(e * std::cos(t), e * std::sin(t));
    }
    // The colour is checked after the draws, so a rejected shot still takes its keys.
    if (color < 0 || color > 2) return;
    std::vector<RefPtr<SlimeParticle>>& pool = dead_[color];
    if (pool.empty()) return;
    const float life = draw(3, 0.3f);
    // The oldest resting droplet is reused; retired droplets go to the back of the pool.
    RefPtr<SlimeParticle> droplet = pool.front();
    droplet->startAt(cpvadd(point, cpv(jx, jy)), velocity, life);
    active_.push_back(droplet);
    pool.erase(pool.begin());
}

void SlimeParticles::tick(float dt) {
    // Droplets are gathered first and removed afterwards, because erasing from active_ inside the
    // loop would break the iteration.
    dying_.clear();
    for (const RefPtr<SlimeParticle>& p : active_) {
        if (!p->tick(dt)) {
            p->stopParticle();
            dying_.push_back(p);
        }
    }
    for (const RefPtr<SlimeParticle>& p : dying_) {
        const int32_t c = p->color();
        // A droplet whose colour was changed outside 0 to 2 is dropped from the pools for good.
        if (c >= 0 && c <= 2) dead_[c].push_back(p);
        // find always succeeds here, because every dying droplet was taken from active_ in this
        // same call.
        active_.erase(std::find(active_.begin(), active_.end(), p));
    }
    dying_.clear();
}
