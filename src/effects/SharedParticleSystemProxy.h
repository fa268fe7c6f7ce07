#pragma once
// One short burst fired from a particle system that many bursts share: before each of its particles
// the proxy moves the shared system's source to its own position (and, for the angle-and-speed
// kind, sets the system's emission angle and speed), then shoots one particle. So dozens of bursts
// cost no particle system of their own.
#include <chipmunk/chipmunk.h>

#include <cstdint>

#include "effects/BetterParticleSystem.h"
#include "platform/Ref.h"

class SharedParticleSystemProxy : public Ref {
public:
    // A burst of `nParticlesToShoot` particles `timeBetweenParticles` seconds apart from `proxied`
    // (not kept: its owner keeps it for as long as the proxy is used).
    static RefPtr<SharedParticleSystemProxy> initWithNParticlesToShoot(int32_t nParticlesToShoot,
                                                                       float timeBetweenParticles,
                                                                       BetterParticleSystem* proxied);

    // Ready to fire the whole burst again.
    void reset();
    // Shoots the particles due in dt; true once the burst is over (and on every later call).
    bool tick(float dt);
    // Puts the shared system's source at this burst's position.
    virtual void repositionSharedSystem();

    int32_t nParticlesToShoot() const { return nParticlesToShoot_; }
    void setNParticlesToShoot(int32_t n) { nParticlesToShoot_ = n; }
    float shootTimer() const { return shootTimer_; }
    void setShootTimer(float t) { shootTimer_ = t; }
    float timeBetweenParticles() const { return timeBetweenParticles_; }
    void setTimeBetweenParticles(float t) { timeBetweenParticles_ = t; }
    BetterParticleSystem* sharedParticleSystem() const { return sharedParticleSystem_.get(); }
    void setSharedParticleSystem(BetterParticleSystem* s) { sharedParticleSystem_ = s; }
    cpVect pos() const { return pos_; }
    void setPos(cpVect p) { pos_ = p; }
    int32_t nTotalParticles() const { return nTotalParticles_; }
    void setNTotalParticles(int32_t n) { nTotalParticles_ = n; }

protected:
    template <class T>
    static RefPtr<T> makeProxy(int32_t n, float interval, BetterParticleSystem* proxied) {
        auto p = makeRef<T>();
        p->nTotalParticles_ = n;
        p->timeBetweenParticles_ = interval;
        p->sharedParticleSystem_ = proxied;
        p->reset();
        return p;
    }

    int32_t nParticlesToShoot_ = 0;
    float shootTimer_ = 0;
    float timeBetweenParticles_ = 0;
    WeakRef<BetterParticleSystem> sharedParticleSystem_;
    cpVect pos_ = cpvzero;
    int32_t nTotalParticles_ = 0;
};

// A shared-system burst with its own emission angle (degrees) and speed.
class SharedParticleSystemProxyWithAngleAndSpeed : public SharedParticleSystemProxy {
public:
    static RefPtr<SharedParticleSystemProxyWithAngleAndSpeed> initWithNParticlesToShoot(int32_t nParticlesToShoot,
                                                                                        float timeBetweenParticles,
                                                                                        BetterParticleSystem* proxied) {
        return makeProxy<SharedParticleSystemProxyWithAngleAndSpeed>(nParticlesToShoot, timeBetweenParticles, proxied);
    }

    // Source, angle and speed of the shared system become this burst's.
    void repositionSharedSystem() override;

    float angle() const { return angle_; }
    void setAngle(float a) { angle_ = a; }
    float speed() const { return speed_; }
    void setSpeed(float s) { speed_ = s; }

private:
    float speed_ = 0;
    float angle_ = 0;
};
