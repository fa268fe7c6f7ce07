/*
 * Runs the eye burst as a particle system driven by hand. The first update places a ring of
 * particles around the eye, each moving with the eye. Each later update adds an outward push to
 * particles not yet pushed, up to 200 of them. Every update then applies gravity, damping and the
 * size and spin changes to the live particles. The eye centre, eye velocity and pop direction must
 * be set before the first update, because placeRing reads them only then.
 */
#include "effects/PopeyeParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "core/GameRunner.h"
#include "level/TextureStore.h"
#include "platform/PropertyList.h"

// The damping is set after the base set-up and overrides whatever the dictionary gave; it is set
// even when that set-up failed, and the base result is passed on.
bool PopeyeParticleSystem::initWithDictionary(const PlistValue& dict, const std::string& dirname) {
    const bool ok = BetterParticleSystem::initWithDictionary(dict, dirname);
    damping_ = kDamping;
    return ok;
}

RefPtr<PopeyeParticleSystem> PopeyeParticleSystem::burstWithBufferedFile(const std::string& file) {
    auto system = makeRef<PopeyeParticleSystem>();
    const PlistValue& cached = TextureStore::fileAsDict(file);
    // A file that is not a cached dictionary still gives a system, emptied rather than null, so
    // callers need not check for null.
    PlistValue dict = cached.isDict() ? cached : PlistValue::dict();
    // The room is forced to the pool's capacity of 50, which is just enough for the 50-particle
    // ring, whatever the file asks for.
    dict.set("maxParticles", kPoolCapacity);
    if (!cached.isDict() || !system->initWithDictionary(dict)) system->makeEmpty();
    system->setPositionType(kCCPositionTypeRelative);
    system->setPosition(CCPoint(0, 0));
    system->setAutoRemoveOnFinish(true);
    return system;
}

double PopeyeParticleSystem::angleForNdx(int ndx) {
    // Indices come in mirrored pairs: 0 gives π/50 and 1 gives −π/50, while 2 gives π/50 + π/25 =
    // 3π/50 and 3 gives −3π/50. So pair k sits at ±(2k+1)π/50, and indices 48 and 49 reach
    // ±49π/50. The 50 angles cover the whole circle, 2π/50 apart.
    const double c = M_PI / 50 + (ndx / 2) * (M_PI / 25);
    return ndx % 2 ? -c : c;
}

void PopeyeParticleSystem::initParticle(tCCParticle* p, cpVect position, cpVect velocity, float) {
    p->timeToLive = std::max(0.0f, life_ + lifeVar_ * CCRANDOM_MINUS1_1());
    // The source position's draws keep the generator's sequence; the given position replaces them.
    p->pos.x = sourcePosition_.x + posVar_.x * CCRANDOM_MINUS1_1();
    p->pos.y = sourcePosition_.y + posVar_.y * CCRANDOM_MINUS1_1();
    p->pos = CCPoint(position.x, position.y);
    p->startPos = p->pos;
    p->color = {253 / 255.0f, 234 / 255.0f, 184 / 255.0f, 1.0f};
    p->deltaColor = {0, 0, 0, 0};
    const float life = float(p->timeToLive);
    p->size = std::max(0.0f, startSize_ + startSizeVar_ * CCRANDOM_MINUS1_1());
    if (endSize_ == kCCParticleStartSizeEqualToEndSize) {
        p->deltaSize = 0;
    } else {
        const float end = std::max(0.0f, endSize_ + endSizeVar_ * CCRANDOM_MINUS1_1());
        // A particle without life dies at the next update; it needs no change.
        p->deltaSize = life > 0 ? (end - p->size) / life : 0;
    }
    p->rotation = startSpin_ + startSpinVar_ * CCRANDOM_MINUS1_1();
    const float endSpin = endSpin_ + endSpinVar_ * CCRANDOM_MINUS1_1();
    p->deltaRotation = life > 0 ? (endSpin - p->rotation) / life : 0;
    // The particle starts with the eye's velocity; popParticles adds the outward push later.
    p->modeA.dir = CCPoint(velocity.x, velocity.y);
    p->modeA.radialAccel = 0;
    p->modeA.tangentialAccel = 0;
}

void PopeyeParticleSystem::placeRing() {
    // Each ring point is 10 points from the eye, opposite popStartDir, rotated by its angle.
    // Starting from an empty system, particle 2k gets angleForNdx(2k) and particle 2k+1 its
    // negative, which is angleForNdx(2k+1): the same index-to-angle mapping that popParticles
    // uses.
    const cpVect back = cpvmult(popStartDir_, -kRingRadius);
    const int room = int(std::min(allocatedParticles_, totalParticles_));
    for (int k = 0; k < kRingParticles / 2; ++k) {
        const double c = angleForNdx(2 * k);
        for (double a : {c, -c}) {
            // A buffer or total smaller than the ring stops the loop early and leaves a partial
            // ring.
            if (int(particleCount_) >= room) return;
            const cpVect at = cpvadd(eyeCenter_, cpvrotate(back, cpvforangle(a)));
            tCCParticle* p = &particles_[particleCount_];
            initParticle(p, at, eyeVelocity_, float(a));
            p->atlasIndex = particleCount_;
            ++particleCount_;
        }
    }
}

void PopeyeParticleSystem::popParticles() {
    // Pushes from the first unpushed particle onward, at most 200 at a time, and never past the
    // live count.
    const int end = std::min<int>(int(std::min(totalParticles_, particleCount_)), nPoppedParticles_ + kMaxPopsPerUpdate);
    for (int i = nPoppedParticles_; i < end; ++i) {
        const float f = GameRunner::unsafeRandomWithMean(150, 100);
        // The push for particle i is its random speed f along −popStartDir rotated by
        // angleForNdx(i). That is the same direction as the particle's ring offset from the eye,
        // so it flies straight outwards.
        const cpVect out = cpvmult(cpvrotate(popStartDir_, cpvforangle(angleForNdx(i))), -f);
        particles_[i].modeA.dir = particles_[i].modeA.dir + CCPoint(out.x, out.y);
        ++nPoppedParticles_;
    }
}

void PopeyeParticleSystem::update(ccTime dt) {
    // Holds a reference for the whole update, because removing the system from its parent below
    // may drop the last reference held elsewhere.
    RefPtr<PopeyeParticleSystem> keepAlive(retainCount() > 0 ? this : nullptr);
    // The ring appears on the first update and is first pushed on the second, so it sits around
    // the eye for one update.
    if (!inited_) {
        inited_ = true;
        placeRing();
    } else {
        popParticles();
    }

    particleIdx_ = 0;
    if (visible_) {
        while (particleIdx_ < particleCount_) {
            tCCParticle* p = &particles_[particleIdx_];
            p->timeToLive -= dt;
            if (p->timeToLive > 0) {
                if (emitterMode_ == kCCParticleModeGravity) {
                    p->modeA.dir = p->modeA.dir + modeA_.gravity * dt;
                    // Damping scales the velocity by 0.97 per update, not per second, so how fast
                    // particles slow down depends on the frame rate.
                    p->modeA.dir = p->modeA.dir * double(damping_);
                    p->pos = p->pos + p->modeA.dir * dt;
                }
                p->color.r += p->deltaColor.r * float(dt);
                p->color.g += p->deltaColor.g * float(dt);
                p->color.b += p->deltaColor.b * float(dt);
                p->color.a += p->deltaColor.a * float(dt);
                p->size = std::max(0.0f, p->size + p->deltaSize * float(dt));
                p->rotation += p->deltaRotation * float(dt);
                updateQuadWithParticle(p, p->pos);
                ++particleIdx_;
            } else {
                // A dead particle is overwritten by the last one and the same index is checked
                // again, so the index does not advance.
                if (particleIdx_ != particleCount_ - 1) particles_[particleIdx_] = particles_[particleCount_ - 1];
                --particleCount_;
                // When auto-removal is on, the last death unschedules the system, takes it out of
                // its parent and returns before postStep.
                if (particleCount_ == 0 && autoRemoveOnFinish_) {
                    unscheduleUpdate();
                    if (parent_) parent_->removeChild(this, true);
                    return;
                }
            }
        }
    }
    postStep();
}
