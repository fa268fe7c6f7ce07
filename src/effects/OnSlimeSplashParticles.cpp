#include "effects/OnSlimeSplashParticles.h"

#include <algorithm>
#include <cmath>

#include "effects/ParticleEmitterPool.h"
#include "effects/ParticlesLayer.h"

BetterParticleSystem* OnSlimeSplashParticles::particlesOnFrom(cpVect point, cpVect dir, float multiplier) {
    if (!(multiplier >= kMinMultiplier)) return nullptr;
    return splash("slime_splash", point, dir, multiplier * kBigParticles);
}

BetterParticleSystem* OnSlimeSplashParticles::shootSmallParticlesFrom(cpVect point, cpVect dir, float multiplier) {
    if (!(multiplier >= kMinMultiplier)) return nullptr;
    return splash("slime_splash_small", point, dir, multiplier * kSmallParticles);
}

BetterParticleSystem* OnSlimeSplashParticles::splash(const char* group, cpVect point, cpVect dir, float particles) {
    ParticlesLayer* layer = ParticlesLayer::instance();
    if (!layer) return nullptr;
    RefPtr<BetterParticleSystem> emitter = ParticleEmitterPool::instance()->emitterFromPool(group);
    if (!emitter) return nullptr;
    emitter->setStencilMode(2);
    emitter->setEmittingEnabled(true);
    emitter->setSourcePosition(CCPoint(point.x, point.y));
    emitter->setAngle(static_cast<float>(cpvtoangle(dir) * 180.0 / M_PI));
    // A hard hit asks for more blobs than the emitter was made for: the budget stays within its
    // room, so the slime quads and their buffers never grow during play.
    const double room = std::max(1u, emitter->allocatedParticles());
    emitter->setTmpMaxParticles(static_cast<int32_t>(std::clamp(static_cast<double>(particles), 0.0, room)));
    layer->addChild(emitter.get(), 0);
    return emitter.get();
}
