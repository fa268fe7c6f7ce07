/*
 * Keeps a smoke emitter under the creature. It is made with emission off in the layer behind the
 * creature and joins the world's tickables once runWhenSafe calls back. Each tick turns emission
 * on only while a tentacle is connected, and re-aims the emitter.
 */
#include "effects/RunSmoke.h"

#include <cmath>

#include "core/GameRunner.h"
#include "core/SelectorCommand.h"
#include "creature/Zent2.h"

RefPtr<RunSmoke> RunSmoke::initWithEmitterSettings(const std::string& file) {
    auto smoke = makeRef<RunSmoke>();
    smoke->particleEmitter_ = BetterParticleSystem::particleWithFile(file);
    BetterParticleSystem* e = smoke->particleEmitter_.get();
    e->setStencilMode(2);
    e->setPositionType(kCCPositionTypeRelative);
    e->setEmittingEnabled(false);
    e->setPosition(CCPointZero);
    if (GameRunner* world = GameRunner::instance()) {
        if (CCLayer* behind = world->behindZentLayer()) behind->addChild(e);
        world->runWhenSafe(SelectorCommand::selectorCommandWithDelegate(smoke.get(), &RunSmoke::birthTickable));
    }
    // Aims the emitter once at creation, so it is already in place before the first tick.
    smoke->updateEmitter(0);
    return smoke;
}

RunSmoke::~RunSmoke() {
    // The emitter is a child of the world layer, not of the trail, so it is taken out of that
    // layer when the trail is destroyed.
    if (particleEmitter_) particleEmitter_->removeFromParentAndCleanup(true);
}

void RunSmoke::birthTickable() {
    if (GameRunner* world = GameRunner::instance()) world->addTickable(TickableHandle(this));
}

void RunSmoke::tick(float dt) {
    GameRunner* world = GameRunner::instance();
    Zent2* zent = world ? world->theZent() : nullptr;
    if (!zent || zent->connectedTentacles().empty()) {
        particleEmitter_->setEmittingEnabled(false);
        return;
    }
    particleEmitter_->setEmittingEnabled(true);
    updateEmitter(dt);
}

void RunSmoke::updateEmitter(float dt) {
    (void)dt;
    GameRunner* world = GameRunner::instance();
    Zent2* zent = world ? world->theZent() : nullptr;
    if (!zent) return;
    const cpVect m = zent->meanSurfaceNormal();
    // For normal (0,1) the angle is 90 degrees, gravity is (0,−50) and the source sits 35 points
    // below the creature's position.
    particleEmitter_->setAngle(static_cast<float>(std::atan2(m.y, m.x) * 180.0 / M_PI));
    particleEmitter_->setGravity(CCPoint(-50 * m.x, -50 * m.y));
    const cpVect source = cpvsub(zent->pos(), cpvmult(m, 35));
    particleEmitter_->setSourcePosition(CCPoint(source.x, source.y));
}
