/*
 * Drives one burst through a shared particle system. Each tick moves the shared source to the
 * burst's position while particles remain, then shoots one particle for each interval that has
 * passed.
 */
#include "effects/SharedParticleSystemProxy.h"

#include <cstdint>

RefPtr<SharedParticleSystemProxy> SharedParticleSystemProxy::initWithNParticlesToShoot(int32_t nParticlesToShoot,
                                                                                       float timeBetweenParticles,
                                                                                       BetterParticleSystem* proxied) {
    return makeProxy<SharedParticleSystemProxy>(nParticlesToShoot, timeBetweenParticles, proxied);
}

void SharedParticleSystemProxy::reset() {
    nParticlesToShoot_ = nTotalParticles_;
    shootTimer_ = 0;
}

bool SharedParticleSystemProxy::tick(float dt) {
    if (nParticlesToShoot_ > 0) repositionSharedSystem();
    shootTimer_ += dt;
    // Several intervals in one tick shoot several particles: with an interval of 0.1 and a dt of
    // 0.25, two are shot and 0.05 is carried to the next tick.
    while (shootTimer_ >= timeBetweenParticles_) {
        shootTimer_ -= timeBetweenParticles_;
        const int32_t n = nParticlesToShoot_;
        // The count keeps falling below zero on later calls; the guard stops it at the lowest
        // int32 value instead of overflowing.
        if (n > INT32_MIN) nParticlesToShoot_ = n - 1;
        // The check uses the count before the decrement, so all nTotalParticles are shot before
        // the next due interval returns true.
        if (n <= 0) return true;
        // A full shared system shoots nothing for this particle; it still counts.
        if (BetterParticleSystem* s = sharedParticleSystem_.get()) s->shootParticle();
    }
    return false;
}

void SharedParticleSystemProxy::repositionSharedSystem() {
    if (BetterParticleSystem* s = sharedParticleSystem_.get()) s->setSourcePosition(CCPoint(pos_.x, pos_.y));
}

void SharedParticleSystemProxyWithAngleAndSpeed::repositionSharedSystem() {
    SharedParticleSystemProxy::repositionSharedSystem();
    if (BetterParticleSystem* s = sharedParticleSystem_.get()) {
        s->setAngle(angle_);
        s->setSpeed(speed_);
    }
}
