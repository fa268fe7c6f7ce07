#include "effects/BloodEmitter.h"

#include <algorithm>
#include <cmath>

#include "core/GameRunner.h"
#include "core/SelectorCommand.h"
#include "effects/BetterParticleSystem.h"
#include "level/UniqueNames.h"
#include "scene/GameSimulationLayer.h"

BloodEmitter::BloodEmitter() = default;

BloodEmitter::~BloodEmitter() {
    // The wound's drops go with it.
    if (particleEmitter_) particleEmitter_->removeFromParentAndCleanup(true);
}

RefPtr<BloodEmitter> BloodEmitter::initWithBody(cpBody* body, cpVect offset, const std::string& emitterSettings) {
    auto e = initWithBody(body, offset, BetterParticleSystem::particleWithBufferedFile(emitterSettings));
    e->settings_ = emitterSettings;
    return e;
}

RefPtr<BloodEmitter> BloodEmitter::initWithBody(cpBody* body, cpVect offset, RefPtr<BetterParticleSystem> emitter) {
    auto e = makeRef<BloodEmitter>();
    // The system's file name is never set, so every wound draws from the same base name.
    e->uniqueName_ = UniqueNames::nextName("");
    e->lifeDir_ = 1;
    e->useHeartBeat_ = true;
    e->lifeTime_ = 0;
    e->body_ = body;
    e->offset_ = offset;
    e->particleEmitter_ = std::move(emitter);
    if (!e->particleEmitter_) e->particleEmitter_ = makeRef<BetterParticleSystem>();
    BetterParticleSystem* system = e->particleEmitter_.get();
    system->setStencilMode(2);
    system->setPositionType(kCCPositionTypeRelative);
    system->setActive(true);
    system->setPosition(CCPoint(0, 0));
    if (CCNode* root = GameSimulationLayer::rootLayer()) root->addChild(system, kZOrder);
    if (GameRunner* world = GameRunner::instance())
        world->runWhenSafe(SelectorCommand::selectorCommandWithDelegate(e.get(), &BloodEmitter::birthTickable));
    e->startSpeed_ = system->speed();
    e->startSpeedVar_ = system->speedVar();
    e->startEmissionRate_ = system->emissionRate();
    e->maxLifeTime_ = kDefaultMaxLifeTime;
    // Not replay-safe: the beat's phase is only for the eye.
    e->waveStage_ = GameRunner::unsafeRandom() * 2.0f * float(M_PI);
    e->updateEmitter(0);
    return e;
}

void BloodEmitter::birthTickable() {
    if (GameRunner* world = GameRunner::instance()) world->addTickable(TickableHandle(this));
}

void BloodEmitter::stop() {
    if (particleEmitter_) particleEmitter_->stopSystem();
    finished_ = true;
}

void BloodEmitter::setColor(float r, float g, float b, float a) {
    if (!particleEmitter_) return;
    auto component = [](float v) {
        // Truncated to a whole number first; outside data never gives more than a byte's range.
        const float t = std::isfinite(v) ? std::trunc(std::clamp(v, 0.0f, 255.0f)) : 0.0f;
        return t / 255.0f;
    };
    const ccColor4F c{component(r), component(g), component(b), component(a)};
    const ccColor4F none{0, 0, 0, 0};
    particleEmitter_->setStartColor(c);
    particleEmitter_->setEndColor(c);
    particleEmitter_->setStartColorVar(none);
    particleEmitter_->setEndColorVar(none);
}

float BloodEmitter::strength() const {
    float m = std::max(0.0f, 1.0f - lifeTime_ / maxLifeTime_);
    if (useHeartBeat_) m *= std::max(0.0f, std::sin(waveStage_));
    return std::isfinite(m) ? m : 0.0f;
}

void BloodEmitter::tick(float dt) {
    if (finished_) return;
    lifeTime_ += lifeDir_ * dt;
    updateEmitter(dt);
}

void BloodEmitter::updateEmitter(float dt) {
    BetterParticleSystem* system = particleEmitter_.get();
    // The owner took the system out of its layer: the wound is left as it is.
    if (!system || !system->parent() || !body_) return;
    const cpVect p = cpBodyGetPosition(body_);
    const cpVect d = constantDir_ ? *constantDir_ : cpBodyGetRotation(body_);
    // Kept within one turn so the phase keeps its precision over a long level.
    waveStage_ = std::fmod(waveStage_ + kHeartBeatSpeed * dt, 2.0f * float(M_PI));
    const float m = strength();
    system->setSpeedVar(m * startSpeedVar_);
    system->setEmissionRate(m * startEmissionRate_);
    const cpVect r = cpv(d.x * offset_.x - d.y * offset_.y, d.y * offset_.x + d.x * offset_.y);
    const cpVect source = cpvadd(p, r);
    system->setSourcePosition(CCPoint(source.x, source.y));
    // The wound's own velocity (the offset as stored, not turned).
    const cpVect v = cpBodyGetVelocity(body_);
    const double w = cpBodyGetAngularVelocity(body_);
    const cpVect woundV = cpv(v.x - offset_.y * w, v.y + offset_.x * w);
    // A wound at the body's centre has no outward direction: it only carries the body's motion.
    const double rl = cpvlength(r);
    const cpVect outward = rl > 0 ? cpvmult(r, double(startSpeed_) * m / rl) : cpvzero;
    const cpVect s = cpvadd(outward, woundV);
    const double speed = cpvlength(s);
    if (!std::isfinite(speed)) return;
    system->setSpeed(float(speed));
    system->setAngle(float(std::atan2(s.y, s.x) * 180.0 / M_PI));
}
