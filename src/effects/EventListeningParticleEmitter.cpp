/*
 * Builds particle emitter constructs from level sprite records, in three kinds, plus a holder that
 * is built from explicit arguments. LevelEmitterSettings::read parses every custom key once. Each
 * constructor copies what its kind needs from that result, and the initWith… factories then
 * subscribe the new object to its events. The burst kind borrows a system from ParticleEmitterPool
 * by its unique name on each shoot event. The continuous and chain kinds own one system and move
 * it every tick. The shared placeAndAim step rescales from the values cached by
 * initOriginalParticleEmitterStats, so that cache must be filled before placeAndAim runs.
 */
#include "effects/EventListeningParticleEmitter.h"

#include <algorithm>
#include <cmath>

#include "core/EventSystem.h"
#include "core/GameRunner.h"
#include "effects/BetterParticleSystem.h"
#include "effects/ParticleEmitterPool.h"
#include "level/LevelValues.h"
#include "physics/Chain2.h"
#include "platform/Log.h"
#include "scene/GameSimulationLayer.h"

namespace {

// Multiplies radians from atan2 into the degrees that the particle systems' angles take.
constexpr double kDegrees = 180.0 / M_PI;

// Composes two unit rotation vectors like complex numbers, so their angles add: (0,1) with (0,1)
// gives (-1,0), that is 90° plus 90° is 180°.
cpVect composed(cpVect a, cpVect b) { return cpv(a.x * b.x - a.y * b.y, a.y * b.x + a.x * b.y); }

// Keeps the previous value when a computed angle or speed comes out NaN or infinite, for example
// from a non-finite body velocity.
float finiteOr(double v, float fallback) { return std::isfinite(v) ? float(v) : fallback; }

// A missing or non-text key reads as an empty string, and the factories treat an empty event name
// as "listen to nothing".
std::string text(const SpriteData& r, const char* key) { return LevelValues::text(r.custom(key)).value_or(""); }

}  // namespace

// ---- settings ----

std::string LevelEmitterSettings::particleFileName(const std::string& name) {
    // Only a dot after the last slash counts as an extension: "fx/smoke.png" becomes
    // "fx/smoke.plist", "fx.d/smoke" becomes "fx.d/smoke.plist", and "smoke" becomes
    // "smoke.plist".
    const size_t slash = name.find_last_of('/');
    const size_t dot = name.find_last_of('.');
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasExtension ? name.substr(0, dot) : name) + ".plist";
}

LevelEmitterSettings LevelEmitterSettings::read(const SpriteData& r) {
    LevelEmitterSettings s;
    // The name is normalised here so that the pool and particleWithBufferedFile always receive a
    // ".plist" path.
    s.emitterFile = particleFileName(text(r, "emitterFile"));
    s.maxEmitters = LevelValues::intValue(r.custom("maxEmitters"));
    s.maxParticlesPerEmitter = LevelValues::intValue(r.custom("maxParticlesPerEmitter"));
    s.shootOnEvent = text(r, "shootOnEvent");
    s.startOnEvent = text(r, "startOnEvent");
    s.endOnEvent = text(r, "endOnEvent");
    s.realisticMotion = LevelValues::exactFlag(r.custom("realisticMotion"));
    s.scaleSpeed = LevelValues::exactFlag(r.custom("scaleSpeed"));
    // A record without "damping" keeps the file's motion: a missing damping read as 0 would freeze
    // every particle where it is born. A damping that is given, 0 included, is used as it is.
    s.damping = r.custom("damping") ? LevelValues::floatValue(r.custom("damping")) : 1.0f;
    s.speedMultiplier = LevelValues::floatValue(r.custom("speedMultiplier"));
    s.rateMultiplier = LevelValues::floatValue(r.custom("rateMultiplier"));
    s.lifeTimeMultiplier = LevelValues::floatValue(r.custom("lifeTimeMultiplier"));
    s.minSpeed = LevelValues::floatValue(r.custom("minSpeed"));
    s.maxSpeed = LevelValues::floatValue(r.custom("maxSpeed"));
    s.cutoffSpeed = LevelValues::floatValue(r.custom("cutoffSpeed"));
    s.chain = text(r, "chain");
    return s;
}

// ---- burst emitter ----

EventListeningParticleEmitter::EventListeningParticleEmitter(uint64_t collisionType, const SpriteData& record,
                                                             cpBody* body, const std::string& uniqueName, float scale)
    : SimpleConstruct(collisionType, body, {}, nullptr), settings_(LevelEmitterSettings::read(record)) {
    setUniqueName(uniqueName);
    // A non-finite scale would poison every size and speed derived from it, so it falls back to 1.
    scale_ = std::isfinite(scale) ? scale : 1.0f;
    zOrder_ = record.zOrder();
    realisticMotion_ = settings_.realisticMotion;
    scaleSpeed_ = settings_.scaleSpeed;
    damping_ = settings_.damping;
    shootEvent_ = settings_.shootOnEvent;
    initialRot_ = record.rot();
    postInit();
}

RefPtr<EventListeningParticleEmitter> EventListeningParticleEmitter::initWithSettings(const SpriteData& record,
                                                                                      cpBody* body,
                                                                                      const std::string& uniqueName,
                                                                                      float scale) {
    // Inside this class kCollisionType is 121. The derived constructors pass their own
    // kCollisionType instead.
    auto e = makeRef<EventListeningParticleEmitter>(kCollisionType, record, body, uniqueName, scale);
    const LevelEmitterSettings& s = e->settings_;
    // The pool builds every emitter now: what a record asks for is held to what the pool can make.
    const int nEmitters = std::clamp(s.maxEmitters, 0, kMaxPooledEmitters);
    const int nParticles = std::clamp(s.maxParticlesPerEmitter, 0, int(CCParticleSystem::kMaxParticles));
    if (nEmitters != s.maxEmitters || nParticles != s.maxParticlesPerEmitter)
        zlog::warn("EventListeningParticleEmitter \"{}\": {} emitters of {} particles asked; {} of {} made", uniqueName,
                   s.maxEmitters, s.maxParticlesPerEmitter, nEmitters, nParticles);
    // The group is keyed by uniqueName, and shootParticles later asks the pool for a system by
    // that same name, so the two must match.
    ParticleEmitterPool::instance()->addEmitterToPool(s.emitterFile, uniqueName, nEmitters, nParticles);
    // Only the burst kind subscribes to the shoot event. The continuous factories subscribe to
    // start and end instead.
    if (!e->shootEvent_.empty()) EventSystem::listen(e.get(), e->shootEvent_);
    return e;
}

void EventListeningParticleEmitter::initOriginalParticleEmitterStats(BetterParticleSystem* system) {
    // These values are the file's own, read before any scaling. placeAndAim always scales from
    // them, so a pooled system that is reused shot after shot does not grow by scale each time.
    originalSpeed_ = system->speed();
    originalStartSize_ = system->startSize();
    originalEndSize_ = system->endSize();
    originalStartSizeVar_ = system->startSizeVar();
    originalEndSizeVar_ = system->endSizeVar();
    inited_ = true;
}

void EventListeningParticleEmitter::shootParticles() {
    ParticleEmitterPool* pool = ParticleEmitterPool::instance();
    // Returns null when every system of the group is in use, and the shot is then dropped.
    RefPtr<BetterParticleSystem> system = pool->emitterFromPool(uniqueName());
    if (!system) return;
    // This must come before repositionParticleSystem, because placeAndAim multiplies the cached
    // originals, which are 0 until this call.
    if (!inited_) initOriginalParticleEmitterStats(system.get());
    system->setDamping(damping_);
    system->setStencilMode(0);
    system->setEmittingEnabled(true);
    repositionParticleSystem(system.get());
    // The system joins the level's root layer at the record's z order. It is returned to the group
    // later, via onEmitterFinished, not here.
    if (CCNode* root = GameSimulationLayer::rootLayer()) {
        root->addChild(system.get(), zOrder_);
    } else if (ParticleEmitterGroup* group = pool->group(uniqueName())) {
        // Outside a level scene a burst has nowhere to show: it goes straight back to the pool
        // instead of staying in use for the rest of the level.
        system->unscheduleUpdate();
        group->onEmitterFinished(system.get());
    }
}

void EventListeningParticleEmitter::placeAndAim(BetterParticleSystem* system, cpVect aim) {
    cpBody* b = body();
    const cpVect p = cpBodyGetPosition(b);
    system->setSourcePosition(CCPoint(p.x, p.y));
    // Sizes are set absolutely from the cached originals, so calling this every tick, as the
    // continuous kind does, does not compound them.
    system->setStartSize(scale_ * originalStartSize_);
    system->setEndSize(scale_ * originalEndSize_);
    system->setStartSizeVar(scale_ * originalStartSizeVar_);
    system->setEndSizeVar(scale_ * originalEndSizeVar_);
    // With scaleSpeed a scale of 2 doubles the file's speed. Without it the file's speed is used
    // unchanged.
    const float fileSpeed = scaleSpeed_ ? scale_ * originalSpeed_ : originalSpeed_;
    if (realisticMotion_) {
        const cpVect v = cpBodyGetVelocity(b);
        // The direction is the sum of the emitter's own velocity along aim and the body's
        // velocity. With aim (1,0), a current speed of 100 and a body velocity of (0,100), the sum
        // is (100,100) and the angle is 45°.
        const cpVect u = cpvmult(aim, system->speed());
        const cpVect s = cpvadd(u, v);
        system->setAngle(finiteOr(std::atan2(s.y, s.x) * kDegrees, system->angle()));
        // The speed adds the body's speed to the file speed rather than taking the length of the
        // sum: a body speed of 100 and a file speed of 100 give 200.
        system->setSpeed(finiteOr(cpvlength(v) + fileSpeed, system->speed()));
    } else {
        system->setAngle(finiteOr(std::atan2(aim.y, aim.x) * kDegrees, system->angle()));
        // Without realisticMotion and without scaleSpeed, the system keeps whatever speed it
        // already has.
        if (scaleSpeed_) system->setSpeed(fileSpeed);
    }
}

void EventListeningParticleEmitter::repositionParticleSystem(BetterParticleSystem* system) {
    // A burst emitter aims along the body's rotation alone, because its record rotation is carried
    // by the body.
    placeAndAim(system, cpBodyGetRotation(body()));
}

void EventListeningParticleEmitter::notifyEvent(const std::string& eventName, Ref* triggerer,
                                                const EventPayload& event) {
    // The shoot event is consumed here. Every other event goes on to SimpleConstruct.
    if (!shootEvent_.empty() && eventName == shootEvent_) {
        shootParticles();
        return;
    }
    SimpleConstruct::notifyEvent(eventName, triggerer, event);
}

// ---- continuous emitter ----

ContinuousEventListeningParticleEmitter::ContinuousEventListeningParticleEmitter(const SpriteData& record,
                                                                                 cpBody* body,
                                                                                 const std::string& uniqueName,
                                                                                 float scale, cpVect initialRot)
    : EventListeningParticleEmitter(kCollisionType, record, body, uniqueName, scale) {
    // The loader's rotation replaces the record's rot() that the base constructor stored, and it
    // is combined with the body's rotation on each tick.
    initialRot_ = initialRot;
    startOnEvent_ = settings_.startOnEvent;
    endOnEvent_ = settings_.endOnEvent;
    emitter_ = BetterParticleSystem::particleWithBufferedFile(settings_.emitterFile);
    // The system sits at the layer's origin in relative mode, so only the source position set on
    // each tick decides where particles are born.
    emitter_->setPositionType(kCCPositionTypeRelative);
    emitter_->setPosition(CCPoint(0, 0));
    // The system is kept when emission stops, so the end event can be followed by another start.
    emitter_->setAutoRemoveOnFinish(false);
    emitter_->setSourcePosition(CCPoint(0, 0));
    // The system stays silent until the start event, or shootParticles, turns it on.
    emitter_->setEmittingEnabled(false);
    emitter_->setDamping(damping_);
    // The system stays in the level's root layer for the whole level, emitting or not.
    if (CCNode* root = GameSimulationLayer::rootLayer()) root->addChild(emitter_.get(), zOrder_);
}

ContinuousEventListeningParticleEmitter::~ContinuousEventListeningParticleEmitter() {
    // Detaches the owned system from whatever layer holds it, so no particles outlive the
    // construct.
    if (emitter_) emitter_->removeFromParentAndCleanup(true);
}

RefPtr<ContinuousEventListeningParticleEmitter> ContinuousEventListeningParticleEmitter::initWithSettings(
    const SpriteData& record, cpBody* body, const std::string& uniqueName, float scale, cpVect initialRot) {
    auto e = makeRef<ContinuousEventListeningParticleEmitter>(record, body, uniqueName, scale, initialRot);
    // Empty names are skipped, so a record without a start event never emits unless shootParticles
    // is called.
    if (!e->startOnEvent_.empty()) EventSystem::listen(e.get(), e->startOnEvent_);
    if (!e->endOnEvent_.empty()) EventSystem::listen(e.get(), e->endOnEvent_);
    return e;
}

void ContinuousEventListeningParticleEmitter::shootParticles() { emitter_->setEmittingEnabled(true); }

void ContinuousEventListeningParticleEmitter::initOriginalParticleEmitterStats(BetterParticleSystem* system) {
    EventListeningParticleEmitter::initOriginalParticleEmitterStats(system);
}

void ContinuousEventListeningParticleEmitter::repositionParticleSystem(BetterParticleSystem* system) {
    // For example, a body rotation of (1,0) with an initialRot of (0,1) aims straight up, at 90°.
    placeAndAim(system, composed(cpBodyGetRotation(body()), initialRot_));
}

void ContinuousEventListeningParticleEmitter::tick(float dt, GameRunner* world, bool parentStationary) {
    EventListeningParticleEmitter::tick(dt, world, parentStationary);
    // On the first tick the file's values are captured from the owned system, before placeAndAim
    // reads them.
    if (!inited_) initOriginalParticleEmitterStats(emitter_.get());
    // Runs every tick, so the source position and angle follow a moving or rotating body.
    repositionParticleSystem(emitter_.get());
}

void ContinuousEventListeningParticleEmitter::notifyEvent(const std::string& eventName, Ref*, const EventPayload&) {
    // The start wins when both events have the same name.
    if (!startOnEvent_.empty() && eventName == startOnEvent_)
        emitter_->setEmittingEnabled(true);
    else if (!endOnEvent_.empty() && eventName == endOnEvent_)
        emitter_->setEmittingEnabled(false);
}

// ---- chain emitter ----

ChainListeningParticleEmitter::ChainListeningParticleEmitter(const SpriteData& record, cpBody* body,
                                                             const std::string& uniqueName, float scale,
                                                             cpVect initialRot)
    : ContinuousEventListeningParticleEmitter(record, body, uniqueName, scale, initialRot) {
    // The speed snapshots are pre-scaled here because tick sets the speed from them directly,
    // overriding what placeAndAim set in the parent's tick.
    const float speedScale = scaleSpeed_ ? scale_ : 1.0f;
    // These are read once from the system just created, so the per-tick multiplication by k never
    // compounds.
    initialEmissionRate_ = emitter_->emissionRate();
    initialSpeed_ = emitter_->speed() * speedScale;
    initialSpeedVar_ = emitter_->speedVar() * speedScale;
    initialTTL_ = emitter_->life();
    initialTTLVar_ = emitter_->lifeVar();
    speedMultiplier_ = settings_.speedMultiplier;
    emissionRateMultiplier_ = settings_.rateMultiplier;
    ttlMultiplier_ = settings_.lifeTimeMultiplier;
    minChainSpeed_ = settings_.minSpeed;
    maxChainSpeed_ = settings_.maxSpeed;
    chainCutoffSpeed_ = settings_.cutoffSpeed;
    chainName_ = settings_.chain;
}

RefPtr<ChainListeningParticleEmitter> ChainListeningParticleEmitter::initWithSettings(const SpriteData& record,
                                                                                      cpBody* body,
                                                                                      const std::string& uniqueName,
                                                                                      float scale, cpVect initialRot) {
    auto e = makeRef<ChainListeningParticleEmitter>(record, body, uniqueName, scale, initialRot);
    if (!e->startOnEvent_.empty()) EventSystem::listen(e.get(), e->startOnEvent_);
    if (!e->endOnEvent_.empty()) EventSystem::listen(e.get(), e->endOnEvent_);
    return e;
}

Chain2* ChainListeningParticleEmitter::targetChain() const { return dynamic_cast<Chain2*>(targetChain_.get()); }

void ChainListeningParticleEmitter::setTargetChain(Chain2* chain) { targetChain_ = chain; }

void ChainListeningParticleEmitter::onBirthInWorld(GameRunner* world) {
    ContinuousEventListeningParticleEmitter::onBirthInWorld(world);
    if (!world) return;
    const auto& byID = world->constructsByID();
    auto it = byID.find(chainName_);
    // A missing name, or a construct that is not a Chain2, leaves the target null. The tick then
    // treats the chain speed as 0.
    Chain2* chain = it != byID.end() ? dynamic_cast<Chain2*>(it->second.get()) : nullptr;
    if (!chain) zlog::warn("ChainListeningParticleEmitter \"{}\": no chain \"{}\"", uniqueName(), chainName_);
    // The chain is held weakly, so targetChain() can become null later and the tick falls back to
    // a speed of 0.
    setTargetChain(chain);
}

float ChainListeningParticleEmitter::factorAtChainSpeed(float c) const {
    float f = 1;
    // A maxSpeed of 0 turns the speed response off: f stays 1 and k is 1 at every chain speed.
    if (maxChainSpeed_ != 0) {
        // Held between the two speeds (the lower bound wins should a record swap them).
        const float held = std::max(minChainSpeed_, std::min(c, maxChainSpeed_));
        // With minSpeed 0 and maxSpeed 10, a chain speed of 5 gives f = 0.5, and 20 is held at 10,
        // which gives f = 1.
        f = std::min(held / maxChainSpeed_, 1.0f);
    }
    // This blends linearly from speedMultiplier at f = 0 to 1 at f = 1. With a multiplier of 0.2
    // and f = 0.5, k = 1 − 0.8 × 0.5 = 0.6.
    const float k = 1 - (1 - speedMultiplier_) * (1 - f);
    // A NaN factor, for example from non-finite settings, silences speed, life and rate instead of
    // spreading NaN into the system.
    return std::isfinite(k) ? k : 0.0f;
}

void ChainListeningParticleEmitter::tick(float dt, GameRunner* world, bool parentStationary) {
    ContinuousEventListeningParticleEmitter::tick(dt, world, parentStationary);
    Chain2* chain = targetChain();
    // The direction of the chain does not matter, only its magnitude.
    float c = chain ? std::fabs(chain->chainSpeed()) : 0.0f;
    if (!std::isfinite(c)) c = 0;
    // Only after the start event does the chain speed switch emission. Emission runs only when the
    // speed is strictly above the cutoff, so a speed of 2 with a cutoff of 2 stays off.
    if (emitterEnabled_) emitter_->setEmittingEnabled(c > chainCutoffSpeed_);
    // The one factor k drives all five values, taken from the snapshots on every tick.
    const float k = factorAtChainSpeed(c);
    emitter_->setSpeed(initialSpeed_ * k);
    emitter_->setSpeedVar(initialSpeedVar_ * k);
    emitter_->setLife(initialTTL_ * k);
    emitter_->setLifeVar(initialTTLVar_ * k);
    emitter_->setEmissionRate(initialEmissionRate_ * k);
}

void ChainListeningParticleEmitter::notifyEvent(const std::string& eventName, Ref*, const EventPayload&) {
    if (!startOnEvent_.empty() && eventName == startOnEvent_) {
        // A start only arms the emitter. Emission begins on the next tick if the chain is fast
        // enough.
        emitterEnabled_ = true;
    } else if (!endOnEvent_.empty() && eventName == endOnEvent_) {
        emitterEnabled_ = false;
        // An end stops emission at once, instead of waiting for the next tick.
        emitter_->setEmittingEnabled(false);
    }
}

// ---- holder ----

ParticleEmitterHolder::ParticleEmitterHolder(const std::string& emitterFile, const std::string& startOn,
                                             const std::string& endOn, const std::string& shootOn, cpBody* body,
                                             float scale, float initialAngle, bool realisticMotion, bool scaleSpeed,
                                             bool rotateWithParent)
    : SimpleConstruct(kCollisionType, body, {}, nullptr) {
    // The holder's body is kept out of gravity.
    setAffectedByGravity(false);
    scale_ = std::isfinite(scale) ? scale : 1.0f;
    scaleSpeed_ = scaleSpeed;
    realisticMotion_ = realisticMotion;
    startOnEvent_ = startOn;
    endOnEvent_ = endOn;
    shootOnEvent_ = shootOn;
    emitterRotateWithParent_ = rotateWithParent;
    // The emitter file is normalised to ".plist" the same way records are.
    emitter_ = BetterParticleSystem::particleWithBufferedFile(LevelEmitterSettings::particleFileName(emitterFile));
    emitter_->setPositionType(kCCPositionTypeRelative);
    emitter_->setPosition(CCPoint(0, 0));
    emitter_->setAutoRemoveOnFinish(false);
    emitter_->setSourcePosition(CCPoint(0, 0));
    emitter_->setEmittingEnabled(false);
    // The angle is stored in radians: a file angle of 90° adds π/2 to the given angle.
    initialAngle_ = initialAngle + float(emitter_->angle() / kDegrees);
    // Sizes are scaled once, directly on the owned system. Nothing rescales them later, so no
    // originals are cached.
    emitter_->setStartSize(emitter_->startSize() * scale_);
    emitter_->setEndSize(emitter_->endSize() * scale_);
    emitter_->setStartSizeVar(emitter_->startSizeVar() * scale_);
    emitter_->setEndSizeVar(emitter_->endSizeVar() * scale_);
    // Only this speed is scaled. The tick uses it as the length of the aim vector.
    initialSpeed_ = emitter_->speed() * (scaleSpeed_ ? scale_ : 1.0f);
    postInit();
}

ParticleEmitterHolder::~ParticleEmitterHolder() {
    if (emitter_) emitter_->removeFromParentAndCleanup(true);
}

RefPtr<ParticleEmitterHolder> ParticleEmitterHolder::initWithEmitterFile(
    const std::string& emitterFile, const std::string& startOn, const std::string& endOn, const std::string& shootOn,
    cpBody* body, float scale, float initialAngle, bool realisticMotion, bool scaleSpeed, bool rotateWithParent) {
    auto h = makeRef<ParticleEmitterHolder>(emitterFile, startOn, endOn, shootOn, body, scale, initialAngle,
                                            realisticMotion, scaleSpeed, rotateWithParent);
    if (!startOn.empty()) EventSystem::listen(h.get(), startOn);
    if (!endOn.empty()) EventSystem::listen(h.get(), endOn);
    return h;
}

void ParticleEmitterHolder::onBirthInWorld(GameRunner* world) {
    SimpleConstruct::onBirthInWorld(world);
    // The emitter joins the front-most layer only if it has no parent yet, so a second birth does
    // not add it twice. With no world it stays detached.
    if (CCNode* layer = world ? world->frontMostLayer() : nullptr)
        if (!emitter_->parent()) layer->addChild(emitter_.get());
}

void ParticleEmitterHolder::tick(float dt, GameRunner* world, bool parentStationary) {
    SimpleConstruct::tick(dt, world, parentStationary);
    cpBody* b = body();
    const cpVect p = cpBodyGetPosition(b);
    emitter_->setSourcePosition(CCPoint(p.x, p.y));
    // Without realisticMotion, only the direction of w is used: the body's rotation.
    cpVect w = cpvmult(cpBodyGetRotation(b), initialSpeed_);
    // For example, a rotation of (0,1), an initialSpeed of 50 and a velocity of (50,0) give w =
    // (50,50), a speed of about 70.7 and an angle of 45°.
    if (realisticMotion_) {
        w = cpvadd(w, cpBodyGetVelocity(b));
        emitter_->setSpeed(finiteOr(cpvlength(w), emitter_->speed()));
    }
    emitter_->setAngle(finiteOr(std::atan2(w.y, w.x) * kDegrees, emitter_->angle()));
}

void ParticleEmitterHolder::notifyEvent(const std::string& eventName, Ref*, const EventPayload&) {
    // While enabled, only the end event matters. While disabled, only the start event matters.
    // When both events share a name, each occurrence therefore toggles emission.
    if (enabled_) {
        if (eventName == endOnEvent_) enabled_ = false;
    } else if (eventName == startOnEvent_) {
        enabled_ = true;
    }
    // Applied on every event heard, so the system always matches enabled_.
    emitter_->setEmittingEnabled(enabled_);
}
