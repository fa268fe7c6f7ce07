/*
 * Implements the game's particle system on top of the framework's quad system. Both loaders fall
 * back to an empty system on failure. Each update is emitByRate followed by moveParticles, and
 * draw renders only the quads that update wrote. Every birth reseeds the global generator from a
 * per-system counter. unscheduleUpdate, also reached through auto-removal, runs the finished
 * command. particlesThisTimeStep links shootParticle to draw, so particles shot after an update
 * wait for the next one.
 */
#include "effects/BetterParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "framework/CCDirector.h"
#include "level/TextureStore.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/PropertyList.h"
#include "render/ShaderWarmUp.h"

namespace {

// Running number of the systems made in this process.
int64_t gLastPsID = 0;

}  // namespace

RefPtr<BetterParticleSystem> BetterParticleSystem::particleWithBufferedFile(const std::string& file) {
    auto system = makeRef<BetterParticleSystem>();
    system->bufferedFile_ = file;
    const PlistValue& dict = TextureStore::fileAsDict(file);
    if (!dict.isDict() || !system->initWithDictionary(dict)) system->makeEmpty();
    return system;
}

bool BetterParticleSystem::initWithTotalParticles(unsigned numberOfParticles) {
    const bool ok = CCParticleSystemQuad::initWithTotalParticles(numberOfParticles);
    // This is set after the framework's set-up, so damping restarts at 1 even when the system is
    // initialised again.
    damping_ = 1;
    // A system made again (a second initialiser call) keeps its number.
    if (psID_ == 0) psID_ = ++gLastPsID;
    stencilMode_ = 0;
    return ok;
}

bool BetterParticleSystem::initWithFile(const std::string& file, int maxParticles) {
    plistFile_ = file;
    std::filesystem::path path(file);
    std::error_code ec;
    // A path that is not an existing regular file is looked up as a bundle name. A filesystem
    // error counts as not found.
    if (!std::filesystem::is_regular_file(path, ec)) {
        auto found = Files::bundlePath(file);
        if (!found) {
            zlog::error("particle file {} not found", file);
            makeEmpty();
            return false;
        }
        path = *found;
    }
    std::string err;
    auto dict = Plist::readFile(path, &err);
    if (!dict || !dict->isDict()) {
        zlog::error("particle file {} cannot be read: {}", file, dict ? "the top level is no dictionary" : err);
        makeEmpty();
        return false;
    }
    // The budget is forced into the dictionary before initialisation, with negative values clamped
    // to 0. The file's directory goes along as the base path.
    dict->set("maxParticles", std::max(maxParticles, 0));
    if (!initWithDictionary(*dict, path.parent_path().string())) {
        makeEmpty();
        return false;
    }
    return true;
}

void BetterParticleSystem::enableStencil(GLenum func, GLint ref, GLint mask) {
    stencilEnabled_ = true;
    stencilFunc_ = func;
    stencilRef_ = ref;
    stencilMask_ = mask;
}

void BetterParticleSystem::softReset() {
    emitCounter_ = 0;
    elapsed_ = 0;
    active_ = true;
}

void BetterParticleSystem::setTmpMaxParticles(int32_t n) {
    // The quad system's own setter: it grows the buffers through its checked path and caps the
    // budget at the framework's limit, so no budget ever exceeds the arrays.
    CCParticleSystemQuad::setTotalParticles(unsigned(std::max(n, 0)));
}

bool BetterParticleSystem::shootParticle() {
    if (!addParticle()) return false;
    ++particlesThisTimeStep_;
    ++particleIdx_;
    return true;
}

void BetterParticleSystem::unscheduleUpdate() {
    CCParticleSystemQuad::unscheduleUpdate();
    // Without a parent the command is skipped, so a system already taken out of its layer finishes
    // silently.
    if (onFinished_ && parent_) {
        // The command may drop the last other hold on this system or replace itself.
        RefPtr<BetterParticleSystem> keep(retainCount() > 0 ? this : nullptr);
        RefPtr<ChipmunkCommand> command = onFinished_;
        command->execute();
    }
}

void BetterParticleSystem::initParticle(tCCParticle* particle) {
    ccParticleRandomSeed(unsigned(randomSeed_));
    // Wraps instead of overflowing after 2^31 births.
    randomSeed_ = int32_t(uint32_t(randomSeed_) + 1u);
    CCParticleSystemQuad::initParticle(particle);
}

void BetterParticleSystem::update(ccTime dt) {
    // Auto-removal may drop the last reference to this system (one not held by anybody, as on the
    // stack, is left alone).
    RefPtr<BetterParticleSystem> keepAlive(retainCount() > 0 ? this : nullptr);
    emitByRate(dt);
    moveParticles(dt);
}

void BetterParticleSystem::emitByRate(ccTime dt) {
    if (!active_ || emissionRate_ == 0) return;
    // rate is seconds per particle. At 20 per second it is 0.05, so a 0.12 s frame with an empty
    // counter adds two particles and leaves 0.02.
    const float rate = 1.0f / emissionRate_;
    // The counter only grows while there is room, so a full system does not build up a burst for
    // later.
    if (particleCount_ < totalParticles_) emitCounter_ += float(dt);
    while (particleCount_ < totalParticles_ && emitCounter_ > rate) {
        addParticle();
        emitCounter_ -= rate;
    }
    elapsed_ += float(dt);
    if (duration_ != kCCParticleDurationInfinity && duration_ < elapsed_) stopSystem();
}

void BetterParticleSystem::moveParticle(tCCParticle* p, ccTime dt) {
    if (emitterMode_ == kCCParticleModeGravity) {
        CCPoint radial;
        // A particle exactly at the origin keeps a zero radial direction instead of dividing by
        // zero, so only tangential-free gravity acts on it.
        if (p->pos.x != 0 || p->pos.y != 0) radial = p->pos * (1.0 / ccpLength(p->pos));
        const CCPoint tangential(-radial.y, radial.x);
        const CCPoint accel(
            radial.x * p->modeA.radialAccel + tangential.x * p->modeA.tangentialAccel + modeA_.gravity.x,
            radial.y * p->modeA.radialAccel + tangential.y * p->modeA.tangentialAccel + modeA_.gravity.y);
        p->modeA.dir = p->modeA.dir + accel * dt;
        // Damping is applied once per update regardless of dt. For example, 0.9 at 60 updates a
        // second leaves about 0.2% of the speed after one second.
        p->modeA.dir = p->modeA.dir * double(damping_);
        p->pos = p->pos + p->modeA.dir * dt;
    } else {
        p->modeB.angle += p->modeB.degreesPerSecond * float(dt);
        p->modeB.radius += p->modeB.deltaRadius * float(dt);
        p->pos.x = -std::cos(p->modeB.angle) * p->modeB.radius;
        p->pos.y = -std::sin(p->modeB.angle) * p->modeB.radius;
    }
}

bool BetterParticleSystem::moveParticles(ccTime dt) {
    particleIdx_ = 0;
    CCPoint currentPosition = CCPointZero;
    if (positionType_ == kCCPositionTypeFree)
        currentPosition = convertToWorldSpace(CCPointZero);
    else if (positionType_ == kCCPositionTypeRelative)
        currentPosition = position_;

    if (visible_) {
        while (particleIdx_ < particleCount_) {
            tCCParticle* p = &particles_[particleIdx_];
            p->timeToLive -= dt;
            if (p->timeToLive > 0) {
                moveParticle(p, dt);
                p->color.r += p->deltaColor.r * float(dt);
                p->color.g += p->deltaColor.g * float(dt);
                p->color.b += p->deltaColor.b * float(dt);
                p->color.a += p->deltaColor.a * float(dt);
                p->size = std::max(0.0f, p->size + p->deltaSize * float(dt));
                p->rotation += p->deltaRotation * float(dt);

                CCPoint newPos = p->pos;
                if (positionType_ == kCCPositionTypeFree || positionType_ == kCCPositionTypeRelative)
                    newPos = p->pos - (currentPosition - p->startPos);
                updateQuadWithParticle(p, newPos);
                ++particleIdx_;
            } else {
                // The last particle is moved into the dead one's slot and the index is not
                // advanced, so the moved particle is handled in this same pass. Particle order is
                // not kept.
                if (particleIdx_ != particleCount_ - 1) particles_[particleIdx_] = particles_[particleCount_ - 1];
                --particleCount_;
                if (particleCount_ == 0 && autoRemoveOnFinish_) {
                    unscheduleUpdate();
                    if (parent_) parent_->removeChild(this, true);
                    // This returns before postStep, so nothing is uploaded once the system has
                    // removed itself.
                    return false;
                }
            }
        }
    }
    postStep();
    return true;
}

void BetterParticleSystem::draw() {
    // After an update particleIdx_ equals the live count, and each shot raises both counters. For
    // example, 10 live and then 3 shot gives 13 - 3 = 10 quads drawn.
    const int32_t written = int32_t(particleIdx_) - particlesThisTimeStep_;
    unsigned n = written > 0 ? unsigned(written) : 0u;
    particlesThisTimeStep_ = 0;
    // A system still empty at load (a burst that comes in play) draws one quad into the warm-up's
    // thrown-away target, so that its drawing code is built before the first frame.
    if (n == 0 && ShaderWarmUp::drawing()) n = 1;
    if (n == 0 || !CCDirector::sharedDirector()->isGLEnabled()) return;
    if (stencilEnabled_) {
        // Stencil values are only tested, never written, since every operation is KEEP. The test
        // is disabled again right after drawing.
        glEnable(GL_STENCIL_TEST);
        glStencilFunc(stencilFunc_, stencilRef_, GLuint(stencilMask_));
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    }
    drawParticleQuads(n);
    if (stencilEnabled_) glDisable(GL_STENCIL_TEST);
}
