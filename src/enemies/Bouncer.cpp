#include "enemies/Bouncer.h"

#include <cmath>

#include "core/GameRunner.h"
#include "core/QueryResult.h"
#include "core/RandomHelper.h"
#include "creature/RagdollActor.h"
#include "creature/Zent2.h"
#include "enemies/SpriteAnimationWrapper.h"
#include "physics/ChipmunkHelper.h"
#include "physics/PhysicsBody.h"

namespace {

constexpr cpCollisionType kMetal = 25, kSpikes = 38, kSpikeKin1 = 55, kSpikeKin2 = 67;
constexpr cpCollisionType kZentBody = 703, kFirstZentPart = 810, kLastZentPart = 813;

bool finite(cpVect v) { return std::isfinite(v.x) && std::isfinite(v.y); }

}  // namespace

RefPtr<Bouncer> Bouncer::initAt(cpVect at, cpVect dir, bool isStatic, float speed) {
    auto mine = makeRef<Bouncer>();
    mine->FlyingEnemyBase::initAt(at, Enemy::kShapeCollisionType, kGroup, kRadius);
    mine->speed_ = speed;
    mine->ghostTimeAfterSpawn_ = -1;
    mine->dieWhenOutsideScreen_ = false;
    mine->dieOnCollision_ = false;
    mine->isImmovable_ = isStatic;
    cpBody* body = mine->body();
    if (!isStatic) {
        const cpVect v = cpvmult(dir, speed);
        PhysicsBody::setVelocity(body, finite(v) ? v : cpvzero);
    }
    RefPtr<SpriteAnimationWrapper> animation = SpriteAnimationWrapper::initWithFile(kPicture);
    mine->animation_ = animation.get();
    mine->setSprite(animation.get());
    mine->addSprite(animation.get());
    animation->start();
    // The spin belongs to the simulated world (the body turns and strikes with it), so it comes from
    // the replay-safe numbers of the level's step and the mine's place: the same run spins the mine
    // the same way whatever was played before it in the program (a replay, the game after the map).
    const double key = std::isfinite(at.x) && std::isfinite(at.y) ? std::fmod(std::abs(at.x) * 0.013 + std::abs(at.y) * 0.029, 97.0) : 0.0;
    const float sign = RandomHelper::safeRandom(static_cast<float>(key)) > 0.5f ? 1.0f : -1.0f;
    const float magnitude = RandomHelper::safeRandom(static_cast<float>(key) + 0.5f, 3, 1);
    cpBodySetAngularVelocity(body, sign * magnitude);
    return mine;
}

cpVect Bouncer::velocityAfterExplosion(cpVect explosion, double strength, cpVect bodyPos, cpVect v, cpVect impulse) {
    const cpVect d = cpvsub(bodyPos, explosion);
    const double l = cpvlength(d);
    if (!(l > 0) || !std::isfinite(l)) return v;
    const cpVect u = cpvmult(d, 1.0 / l);
    const cpVect kept = cpvsub(v, cpvmult(u, cpvdot(v, u) / cpvdot(u, u)));
    return cpvadd(cpvadd(impulse, cpvmult(u, strength)), kept);
}

void Bouncer::onBirthInWorld(GameRunner* world) {
    FlyingEnemyBase::onBirthInWorld(world);
    if (animation_ && !animation_->parent() && world)
        if (CCNode* layer = world->enemiesLayer()) layer->addChild(animation_);
}

void Bouncer::tick(float dt, GameRunner* world, bool parentStationary) {
    FlyingEnemyBase::tick(dt, world, parentStationary);
    if (animation_) animation_->tick(dt);
    ghostTimeAfterSpawn_ -= dt;
    if (isImmovable_ || state() != 0) return;
    cpBody* body = this->body();
    if (!body) return;
    // Above, right, below, left; each from where the body is at its check (a reflection does not move it).
    static const cpVect kProbes[] = {cpv(0, kRadius), cpv(kRadius, 0), cpv(0, -kRadius), cpv(-kRadius, 0)};
    for (const cpVect& probe : kProbes)
        if (checkCollisionWithWorldBoundaryAt(cpvadd(cpBodyGetPosition(body), probe))) break;
}

bool Bouncer::checkCollisionWithWorldBoundaryAt(cpVect q) {
    GameRunner* world = GameRunner::instance();
    if (!world || !world->outsideWorldBoundaries(CCPoint(q.x, q.y))) return false;
    if (dieWhenOutsideScreen_ && ghostTimeAfterSpawn_ > 0) {
        setState(2);
        return true;
    }
    const cpVect d = cpvsub(q, pos());
    const double l = cpvlength(d);
    onCollidedWithGround(nullptr, q, l > 0 ? cpvmult(d, 1.0 / l) : cpvzero, 0);
    return true;
}

bool Bouncer::onCollidedWithGround(cpShape*, cpVect, cpVect n, float) {
    if (dieOnCollision_ && ghostTimeAfterSpawn_ > 0) {
        setState(2);
        return false;
    }
    if (isImmovable_) return false;
    cpBody* body = this->body();
    if (!body || !finite(n)) return false;
    const cpVect v = cpBodyGetVelocity(body);
    // Only a mine moving into the surface turns; a zero or unknown normal leaves it as it is.
    if (!(cpvdot(v, n) > 0)) return false;
    const cpVect r = ChipmunkHelper::mirrorVect(cpvneg(v), cpvneg(n));
    const double l = cpvlength(r);
    const cpVect out = (l > 0 && std::isfinite(l)) ? cpvmult(r, speed_ / l) : cpv(0, speed_);
    PhysicsBody::setVelocity(body, out);
    return false;
}

bool Bouncer::handleCollisionWith(cpShape* other, cpVect point, cpVect normal, float depth) {
    if (!other) return false;
    switch (cpShapeGetCollisionType(other)) {
        case kMetal:
        case kSpikes:
        case kSpikeKin1:
        case kSpikeKin2:
            return onCollidedWithGround(other, point, normal, depth);
        default:
            break;
    }
    if (includeShape(other) && state() != 2) explode();
    return false;
}

bool Bouncer::includeShape(cpShape* shape) {
    if (!shape) return false;
    const cpCollisionType t = cpShapeGetCollisionType(shape);
    return (t >= kFirstZentPart && t <= kLastZentPart) || t == kZentBody;
}

void Bouncer::explode() {
    GameRunner* world = GameRunner::instance();
    const cpVect at = pos();
    if (world) {
        // Copied first: an owner told to explode may ask the world more questions, which reuse its result.
        std::vector<RefPtr<Ref>> found;
        if (RefPtr<QueryResult> r = world->findEntitiesWithRadius(kExplosionRadius, at, this)) found = r->result;
        for (const RefPtr<Ref>& owner : found)
            if (auto* actor = dynamic_cast<RagdollActor*>(owner.get()))
                actor->explodeAt(at, kExplosionStrength, cpvzero, Zent2::kDeathByMine);
    }
    setState(2);
}
