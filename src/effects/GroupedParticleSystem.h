#pragma once
// One particle system shared by several launchers. Each launcher shoots a given number of particles
// over a given time from a point fixed on a moving body, in the direction the body faces; the system
// has no emission rate of its own. A fixed set of launchers is made with the system and passes from
// idle to active and back.
#include <chipmunk/chipmunk.h>

#include <string>
#include <vector>

#include "effects/BetterParticleSystem.h"

class ParticleLauncher : public Ref {
public:
    // Starts shooting `nParticles` over `totalTime` seconds from `offset` in the body's frame.
    void startWith(cpBody* body, cpVect offset, cpVect dir, int nParticles, float totalTime);
    // Gathers the time and answers how many particles are due now (not limited to those left to
    // shoot); points the system at the launcher's point and the body's angle.
    int tick(float dt, BetterParticleSystem* parent);
    // All shot, or the body has left the physics space.
    bool finished() const;

    float timer() const { return timer_; }
    void setTimer(float t) { timer_ = t; }
    float shootTime() const { return shootTime_; }
    void setShootTime(float t) { shootTime_ = t; }
    int nParticlesShot() const { return nParticlesShot_; }
    void setNParticlesShot(int n) { nParticlesShot_ = n; }
    cpVect offset() const { return offset_; }
    void setOffset(cpVect o) { offset_ = o; }
    // Not kept: the owner stops using the system before the body is freed.
    cpBody* body() const { return body_; }
    void setBody(cpBody* b) { body_ = b; }
    int nParticlesToShoot() const { return nParticlesToShoot_; }
    void setNParticlesToShoot(int n) { nParticlesToShoot_ = n; }
    cpVect dir() const { return dir_; }
    void setDir(cpVect d) { dir_ = d; }

private:
    float timer_ = 0;
    float shootTime_ = 0;
    int nParticlesShot_ = 0;
    cpVect offset_ = cpvzero;
    cpBody* body_ = nullptr;
    int nParticlesToShoot_ = 0;
    cpVect dir_ = cpvzero;
};

class GroupedParticleSystem : public BetterParticleSystem {
public:
    // A system of the particle file with room for `nMaxParticles` and `nMaxLaunchers` idle
    // launchers.
    static RefPtr<GroupedParticleSystem> initWithNMaxLaunchers(int nMaxLaunchers, int nMaxParticles,
                                                               const std::string& emitterSpecs);

    // Starts an idle launcher; dropped when none is idle, or when there is nothing to shoot.
    void startEmittingFrom(cpBody* body, cpVect offset, cpVect dir, int nParticles, float totalTime);
    // The launchers' particles, then the base motion (no emission by rate).
    void update(ccTime dt) override;

    // Active launchers in the order they started; idle ones; the scratch list of finished ones.
    const std::vector<RefPtr<ParticleLauncher>>& launchers() const { return launchers_; }
    const std::vector<RefPtr<ParticleLauncher>>& unUsedLaunchers() const { return unUsedLaunchers_; }
    const std::vector<RefPtr<ParticleLauncher>>& removedLaunchers() const { return removedLaunchers_; }

private:
    std::vector<RefPtr<ParticleLauncher>> launchers_;
    std::vector<RefPtr<ParticleLauncher>> unUsedLaunchers_;
    std::vector<RefPtr<ParticleLauncher>> removedLaunchers_;
};
