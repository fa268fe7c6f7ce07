/*
 * Spreads bursts of particles over time from points on physics bodies, with all bursts sharing one
 * particle buffer. The system owns a fixed set of launchers and moves each one between the free
 * list and the in-use list. On each update every launcher in use reports how many particles are
 * due and points the shared system's source position and angle at its own body, so the addParticle
 * calls that follow are born there. After that, finished launchers go back to the free list and
 * all particles move.
 */
#include "effects/GroupedParticleSystem.h"

#include <algorithm>
#include <cmath>

// ---------------------------------------------------------------- ParticleLauncher

void ParticleLauncher::startWith(cpBody* body, cpVect offset, cpVect dir, int nParticles, float totalTime) {
    timer_ = 0;
    body_ = body;
    offset_ = offset;
    dir_ = dir;
    nParticlesToShoot_ = nParticles;
    nParticlesShot_ = 0;
    // For example, 10 particles over 2 s gives one particle every 0.2 s. A zero or negative time
    // gives 0, and tick then releases everything at once.
    shootTime_ = nParticles > 0 ? totalTime / float(nParticles) : 0;
}

int ParticleLauncher::tick(float dt, BetterParticleSystem* parent) {
    timer_ += dt;
    int k;
    if (shootTime_ > 0) {
        // A long frame against a short shooting time could ask for more than fits an int.
        const double due = std::floor(double(timer_) / double(shootTime_));
        k = int(std::clamp(due, 0.0, double(CCParticleSystem::kMaxParticles)));
        timer_ -= float(k) * shootTime_;
    } else {
        // No time to spread them over: everything left goes at once.
        k = std::max(0, nParticlesToShoot_ - nParticlesShot_);
        timer_ = 0;
    }
    nParticlesShot_ += k;
    if (parent && body_) {
        // The offset is rotated by the body's rotation before it is added, so the launch point
        // stays fixed on the body as the body turns.
        const cpVect p = cpvadd(cpBodyGetPosition(body_), cpvrotate(offset_, cpBodyGetRotation(body_)));
        parent->setSourcePosition(CCPoint(p.x, p.y));
        parent->setAngle(float(cpBodyGetAngle(body_) * 180.0 / M_PI));
    }
    return k;
}

bool ParticleLauncher::finished() const {
    // A launcher whose body has left its space counts as finished, so it is recycled even with
    // particles still owed.
    return nParticlesShot_ >= nParticlesToShoot_ || !body_ || !cpBodyGetSpace(body_);
}

// ---------------------------------------------------------------- GroupedParticleSystem

RefPtr<GroupedParticleSystem> GroupedParticleSystem::initWithNMaxLaunchers(int nMaxLaunchers, int nMaxParticles,
                                                                           const std::string& emitterSpecs) {
    auto system = makeRef<GroupedParticleSystem>();
    system->initWithFile(emitterSpecs, nMaxParticles);
    system->setStencilMode(2);
    system->setPositionType(kCCPositionTypeRelative);
    system->setEmittingEnabled(true);
    system->setPosition(CCPoint(0, 0));
    // A negative count gives no launchers, and every startEmittingFrom call is then ignored.
    const size_t n = size_t(std::max(nMaxLaunchers, 0));
    // Reserving every list for the full count keeps the moves between lists in update from
    // reallocating.
    system->launchers_.reserve(n);
    system->unUsedLaunchers_.reserve(n);
    system->removedLaunchers_.reserve(n);
    for (size_t i = 0; i < n; ++i) system->unUsedLaunchers_.push_back(makeRef<ParticleLauncher>());
    return system;
}

void GroupedParticleSystem::startEmittingFrom(cpBody* body, cpVect offset, cpVect dir, int nParticles, float totalTime) {
    // The request is dropped when all launchers are busy, when there is no body, or when no
    // particles are asked for.
    if (unUsedLaunchers_.empty() || !body || nParticles <= 0) return;
    RefPtr<ParticleLauncher> launcher = unUsedLaunchers_.back();
    unUsedLaunchers_.pop_back();
    launchers_.push_back(launcher);
    launcher->startWith(body, offset, dir, nParticles, totalTime);
}

void GroupedParticleSystem::update(ccTime dt) {
    // Holds a reference for the length of the update, but only when the system is already
    // referenced.
    RefPtr<GroupedParticleSystem> keepAlive(retainCount() > 0 ? this : nullptr);
    bool full = false;
    for (const RefPtr<ParticleLauncher>& launcher : launchers_) {
        const int k = launcher->tick(float(dt), this);
        for (int i = 0; i < k; ++i) {
            if (!addParticle()) {
                full = true;
                break;
            }
        }
        // Once the buffer is full, the remaining launchers are not ticked this frame, and their
        // timers wait until the next update.
        if (full || (k == 0 && isFull())) break;
    }
    removedLaunchers_.clear();
    // Finished launchers are collected first and erased afterwards, because erasing from
    // launchers_ inside the loop over it would invalidate that loop.
    for (const RefPtr<ParticleLauncher>& launcher : launchers_)
        if (launcher->finished()) removedLaunchers_.push_back(launcher);
    for (const RefPtr<ParticleLauncher>& launcher : removedLaunchers_) {
        launchers_.erase(std::find(launchers_.begin(), launchers_.end(), launcher));
        unUsedLaunchers_.push_back(launcher);
    }
    removedLaunchers_.clear();
    // Particles move after the new ones are added, so a newly born particle also moves in its
    // first frame.
    moveParticles(dt);
}
