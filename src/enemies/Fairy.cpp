/*
 * Builds and steers the fairy enemy and its variant that falls and jumps to the right. initFairy
 * makes the circle body and sprite and stores the stay mode. A staying fairy also gets a speed
 * cap, a push in a random direction and a damped spring to its start point. On each tick,
 * updateVelocity applies that push and turns it slightly, while a fairy that does not stay is held
 * at a fall of 40. FloatJumpingFairy reuses initFairy with stay off and adds 100 to its x velocity
 * once per second.
 */
#include "enemies/Fairy.h"

#include <cmath>
#include <cstdlib>

#include "core/GameRunner.h"
#include "framework/CCSprite.h"
#include "physics/PhysicsBody.h"
#include "platform/Log.h"

namespace {

// The C library's generator in [0, 1).
double unitRand() { return static_cast<double>(std::rand()) / 2147483648.0; }

}  // namespace

void Fairy::initFairy(cpVect at, bool stayAtPosition) {
    FlyingEnemyBase::initAt(at, kShapeCollisionType, 905, kRadius);
    RefPtr<CCSprite> picture = CCSprite::spriteWithFile("fairy.png");
    // The empty node keeps setSprite and addSprite from getting null.
    if (!picture) picture = CCSprite::node();  // the missing image is logged; the fairy still works
    setSprite(picture.get());
    addSprite(picture.get());
    startPosition_ = at;
    stay_ = stayAtPosition;
    // A fairy that does not stay gets no cap, push or spring here; FloatJumpingFairy sets its own
    // cap afterwards.
    if (!stay_) return;
    cpBody* b = body();
    PhysicsBody::setVelocityLimit(b, kSpeedLimit);
    const double angle = unitRand() * 2 * M_PI;
    // The push always has size 50; for example, an angle of π/2 gives (0, 50).
    acceleration_ = cpv(50 * std::cos(angle), 50 * std::sin(angle));
    GameRunner* world = GameRunner::instance();
    if (!world || !world->space()) {
        zlog::warn("Fairy: made without a world; nothing holds it to its place");
        return;
    }
    // The spring has rest length 0, stiffness 10 and damping 10, and its anchor on the static body
    // is the start point, so any distance from that point pulls the fairy back.
    addConstraint(cpDampedSpringNew(b, cpSpaceGetStaticBody(world->space()), cpvzero, at, 0, 10, 10));
}

RefPtr<Fairy> Fairy::initAt(cpVect at, bool stayAtPosition) {
    auto fairy = makeRef<Fairy>();
    fairy->initFairy(at, stayAtPosition);
    return fairy;
}

void Fairy::updateVelocity(float) {
    cpBody* b = body();
    if (!b) return;
    if (!stay_) {
        PhysicsBody::setVelocity(b, cpv(0, -40));
        return;
    }
    // Applying the force at the body's own position adds no spin.
    cpBodyApplyForceAtWorldPoint(b, acceleration_, cpBodyGetPosition(b));
    // Each step turns the push by a random angle in [-0.15, 0.15) radians, so its size stays 50
    // and its direction wanders slowly.
    acceleration_ = cpvrotate(acceleration_, cpvforangle((unitRand() - 0.5) * 0.3));
}

bool Fairy::onCollidedWithGround(cpShape* metal, cpVect at, cpVect normal, float depth) {
    // Returning true keeps a staying fairy alive on metal instead of reaching the base's death.
    if (stay_) return true;
    return FlyingEnemyBase::onCollidedWithGround(metal, at, normal, depth);
}

void Fairy::onBirthInWorld(GameRunner* world) {
    FlyingEnemyBase::onBirthInWorld(world);
    CCNode* layer = world ? world->enemiesLayer() : nullptr;
    // The sprite is added only when it has no parent yet, so a second birth does not add it twice.
    if (layer && sprite() && !sprite()->parent()) layer->addChild(sprite());
}

float Fairy::rotation() {
    cpBody* b = body();
    if (!b) return 0;
    const cpVect r = cpBodyGetRotation(b);
    // cpBodyGetRotation gives (cos, sin), so atan2 returns radians, while spriteRotation works in
    // degrees.
    return static_cast<float>(std::atan2(r.y, r.x));
}

RefPtr<FloatJumpingFairy> FloatJumpingFairy::initAt(cpVect at) {
    auto fairy = makeRef<FloatJumpingFairy>();
    fairy->initFairy(at, false);
    PhysicsBody::setVelocityLimit(fairy->body(), kSpeedLimit);
    fairy->jumpTimer_ = 1;
    return fairy;
}

void FloatJumpingFairy::updateVelocity(float dt) {
    jumpTimer_ -= dt;
    if (!(jumpTimer_ < 0)) return;
    // The timer is reset to 1 rather than increased by 1, so any overshoot below zero is dropped.
    jumpTimer_ = 1;
    if (cpBody* b = body()) PhysicsBody::setVelocity(b, cpvadd(cpBodyGetVelocity(b), cpv(100, 0)));
}
