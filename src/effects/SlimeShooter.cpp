/*
 * Shooters fire pooled slime balls in waves, driven by timers in tick; droppers fire a whole wave
 * at once, fade it in while it hangs, then let it fall. Each tick runs the base construct, links
 * earlier balls with damped springs, then advances timers while enabled. Settings events switch
 * enabled on and off. spawnSlime takes a ball from SlimeCache, sets its group and velocity and
 * hands it back to the cache. It then calls onSlimeSpawned, the hook the dropper uses to track
 * hanging balls. Each spring carries its shooter as user data for the pre-solve break test.
 */
#include "effects/SlimeShooter.h"

#include <algorithm>
#include <cmath>

#include "core/EventSystem.h"
#include "core/GameRunner.h"
#include "effects/SlimeCache.h"
#include "physics/PhysConstructBase.h"
#include "physics/PhysicsShape.h"
#include "physics/PhysicsSpace.h"
#include "platform/Log.h"

namespace {

// A missing key reads as 0.
float floatOf(const PlistValue& s, const char* key) {
    const PlistValue* v = s.find(key);
    return v ? v->asFloat() : 0.0f;
}

// A spring stretched beyond its shooter's maximum length breaks for good: it stays in the space without
// any effect until its first ball leaves the space.
void breakTest(cpConstraint* spring, cpSpace*) {
    // A spring already broken has no force left and is skipped.
    if (cpConstraintGetMaxForce(spring) == 0) return;
    auto* shooter = static_cast<SlimeShooter*>(cpConstraintGetUserData(spring));
    if (!shooter) return;
    const cpVect a = cpBodyGetPosition(cpConstraintGetBodyA(spring));
    const cpVect b = cpBodyGetPosition(cpConstraintGetBodyB(spring));
    const float d2 = static_cast<float>(cpvdistsq(a, b));
    // Squared lengths avoid a square root. Example: max length 10 gives 100, so balls 11 apart
    // (121) break the spring.
    if (d2 > shooter->viscosityMaxLengthSQ()) {
        cpConstraintSetMaxForce(spring, 0);
        cpDampedSpringSetStiffness(spring, 0);
        cpDampedSpringSetDamping(spring, 0);
    }
}

bool inSpace(SlimeBall* b) { return cpBodyGetSpace(b->body()) != nullptr; }

}  // namespace

SlimeShooter::Config SlimeShooter::Config::fromSettings(const PlistValue& s) {
    Config c;
    c.slimeDelay = floatOf(s, "slimeDelay");
    c.waveDelay = floatOf(s, "waveDelay");
    // Absent integer, boolean and event keys keep the Config defaults; absent numeric keys become
    // 0.
    if (const PlistValue* v = s.find("nSlimes")) c.nSlimes = v->asInt();
    c.shootSpeed = floatOf(s, "shootSpeed");
    c.initialDelay = floatOf(s, "initialDelay");
    c.speedVar = floatOf(s, "varShootSpeed");
    c.angleVar = floatOf(s, "varShootAngle");
    c.posVar = floatOf(s, "varPosition");
    if (const PlistValue* v = s.find("viscosity")) c.viscosity = v->asBool();
    if (const PlistValue* v = s.find("collisions")) c.collisions = v->asBool();
    c.viscosityForce = floatOf(s, "viscosityForce");
    c.viscosityDamping = floatOf(s, "viscosityDamping");
    c.viscosityMaxLength = floatOf(s, "viscosityMaxLength");
    if (const PlistValue* v = s.find("startOnEvent")) c.startOnEvent = v->asString();
    if (const PlistValue* v = s.find("endOnEvent")) c.endOnEvent = v->asString();
    return c;
}

SlimeShooter::SlimeShooter(const Config& c, cpVect at, cpVect rot, bool dropsWaves)
    : SimpleConstruct(kCollisionType, anchorAt(at), {}, nullptr) {
    // Only the direction of rot is kept, so it need not be a unit vector.
    rot_ = static_cast<float>(std::atan2(rot.y, rot.x));
    speedVariance_ = c.speedVar;
    angleVariance_ = c.angleVar;
    posVariance_ = c.posVar;
    useViscosity_ = c.viscosity;
    mutualCollisions_ = c.collisions;
    viscosityForce_ = c.viscosityForce;
    viscosityDamping_ = c.viscosityDamping;
    viscosityMaxLengthSQ_ = c.viscosityMaxLength * c.viscosityMaxLength;
    setAffectedByGravity(false);
    delayBetweenSlimes_ = c.slimeDelay;
    delayBetweenWaves_ = c.waveDelay;
    nSlimesInWave_ = c.nSlimes;
    initialSpeed_ = c.shootSpeed;
    slimeTimer_ = 0;
    // The first wave waits for the initial delay.
    waveTimer_ = c.initialDelay;
    enabled_ = true;
    startOnEvent_ = c.startOnEvent;
    endOnEvent_ = c.endOnEvent;
    if (nSlimesInWave_ < 0) {
        zlog::warn("slime shooter at ({}, {}): a wave of {} balls read as 0", at.x, at.y, nSlimesInWave_);
        nSlimesInWave_ = 0;
    }
    // With no slime delay the clock relies on the end of the wave to stop firing; a wave that never
    // ends (size 0) would fire without end.
    if (!(delayBetweenSlimes_ > 0) && nSlimesInWave_ == 0 && !dropsWaves) {
        zlog::warn("slime shooter at ({}, {}): slime delay {} with an endless wave; it never fires", at.x, at.y,
                   delayBetweenSlimes_);
        refused_ = true;
    }
    // A shooter with a start event stays idle until that event arrives.
    if (!startOnEvent_.empty()) {
        EventSystem::listen(this, startOnEvent_);
        enabled_ = false;
    }
    if (!endOnEvent_.empty()) EventSystem::listen(this, endOnEvent_);
    postInit();
}

RefPtr<SlimeShooter> SlimeShooter::initWithSettings(const PlistValue& settings, cpVect at, cpVect rot) {
    return makeRef<SlimeShooter>(Config::fromSettings(settings), at, rot);
}

void SlimeShooter::notifyEvent(const std::string& eventName, Ref* triggerer, const EventPayload& event) {
    // If start and end events share a name, the start wins.
    if (!startOnEvent_.empty() && eventName == startOnEvent_) {
        enabled_ = true;
    } else if (!endOnEvent_.empty() && eventName == endOnEvent_) {
        enabled_ = false;
    } else {
        SimpleConstruct::notifyEvent(eventName, triggerer, event);
    }
}

void SlimeShooter::tick(float dt, GameRunner* world, bool parentStationary) {
    SimpleConstruct::tick(dt, world, parentStationary);
    // Springs are still added while disabled, so a wave stopped by its end event keeps linking.
    addViscosityConstraintsToPreviouslySpawned(world);
    if (enabled_) updateTimers(dt);
}

int SlimeShooter::maxShotsPerCall() const {
    SlimeCache* cache = SlimeCache::instance();
    // Without a cache, or with maxSlimes below 1, one shot per call is allowed.
    return std::max(cache ? cache->maxSlimes() : 0, 1);
}

void SlimeShooter::updateTimers(float dt) {
    if (refused_) return;
    waveTimer_ -= dt;
    // The wave timer stays negative through a whole wave and is reset only when the wave ends.
    if (waveTimer_ >= 0) return;
    slimeTimer_ -= dt;
    if (slimeTimer_ >= 0) return;
    const int cap = maxShotsPerCall();
    int n = cap;
    if (delayBetweenSlimes_ > 0) {
        // Counts the whole delays overdue. Example: delay 0.1 and slimeTimer -0.25 give q 2.5, so
        // 2 shots, leaving slimeTimer at -0.05.
        const float q = std::fabs(slimeTimer_ / delayBetweenSlimes_);
        n = q >= static_cast<float>(cap) ? cap : static_cast<int>(q);
    }
    // Firing needs a full delay overdue, so the first shot of a wave comes one delay after the
    // wave timer runs out.
    if (n < 1) return;
    for (int i = 0; i < n; ++i) {
        slimeTimer_ += delayBetweenSlimes_;
        spawnSlime();
        ++nSlimesShooted_;
        // A wave size of 0 never matches here, so such a wave never ends.
        if (nSlimesShooted_ == nSlimesInWave_) {
            waveTimer_ = delayBetweenWaves_;
            slimeTimer_ = 0;
            nSlimesShooted_ = 0;
            return;
        }
    }
}

void SlimeShooter::spawnSlime() {
    SlimeCache* cache = SlimeCache::instance();
    if (!cache) return;
    cpBody* own = body();
    SlimeBall* ball = cache->initBallAt(cpBodyGetPosition(own));
    if (!ball) return;
    // Keeps the ball alive through this call.
    RefPtr<SlimeBall> hold(ball);
    PhysicsShape::setGroup(ball->shape(), mutualCollisions_ ? 0 : SlimeBall::kNoCollisionGroup);
    ball->setParent(this);
    // The configured angle is turned with the body, and the speed adds to the body's own velocity.
    const cpVect dir = cpvrotate(cpvforangle(rot_), cpBodyGetRotation(own));
    PhysicsBody::setVelocity(ball->body(), cpvadd(cpBodyGetVelocity(own), cpvmult(dir, initialSpeed_)));
    if (useViscosity_) previouslySpawned_.push_back(hold);
    cache->spawnBall(ball);
    onSlimeSpawned(ball);
}

void SlimeShooter::addViscosityConstraintsToPreviouslySpawned(GameRunner* world) {
    if (previouslySpawned_.size() >= 3) {
        // Sliding windows of three. With 5 balls in the space, balls 0 to 2 are each linked to
        // their next two and dropped, and balls 3 and 4 wait for later balls. A window with a ball
        // not yet in the space is skipped.
        for (size_t i = 0; i + 2 < previouslySpawned_.size(); ++i) {
            SlimeBall* a = previouslySpawned_[i];
            SlimeBall* b = previouslySpawned_[i + 1];
            SlimeBall* c = previouslySpawned_[i + 2];
            if (inSpace(a) && inSpace(b) && inSpace(c)) {
                connect(a, b, world);
                connect(a, c, world);
                tmp_.push_back(previouslySpawned_[i]);
            }
        }
        // Removal waits until the loop ends so the window indices stay valid.
        for (auto& t : tmp_) {
            auto it = std::find(previouslySpawned_.begin(), previouslySpawned_.end(), t);
            if (it != previouslySpawned_.end()) previouslySpawned_.erase(it);
        }
        tmp_.clear();
    }
    // Between waves the list is emptied, so balls from different waves are never linked.
    if (nSlimesShooted_ == 0) previouslySpawned_.clear();
}

void SlimeShooter::connect(SlimeBall* a, SlimeBall* b, GameRunner* world) {
    cpConstraint* spring =
        cpDampedSpringNew(a->body(), b->body(), cpvzero, cpvzero, kSpringRestLength, viscosityForce_, viscosityDamping_);
    cpConstraintSetUserData(spring, this);
    cpConstraintSetPreSolveFunc(spring, breakTest);
    a->addConstraint(spring);
    // With no world the spring is passed a null space.
    GameRunner::addConstraintLogging(world ? world->physicsSpace() : nullptr, spring);
}

// ---- SlimeDropper ----

SlimeDropper::SlimeDropper(const Config& c, cpVect at, cpVect rot) : SlimeShooter(c, at, rot, true) {
    // A dropper reads the slime delay as its hanging time; -1 means no wave is hanging.
    hangTime_ = delayBetweenSlimes_;
    hangTimer_ = -1;
    hangingSlimes_.reserve(static_cast<size_t>(std::max(nSlimesInWave_, 0)));
    if (nSlimesInWave_ == 0)
        zlog::warn("slime dropper at ({}, {}): a wave of 0 balls; it never drops anything", at.x, at.y);
    if (!(hangTime_ > 0))
        zlog::warn("slime dropper at ({}, {}): slime delay {}; its waves fall at once without hanging", at.x, at.y,
                   hangTime_);
}

SlimeDropper::~SlimeDropper() {
    // The balls outlive the dropper in the pool: none may call back into it.
    for (auto& b : hangingSlimes_) {
        if (b->tickCallback() == this) b->setTickCallback(nullptr);
    }
}

RefPtr<SlimeDropper> SlimeDropper::initWithSettings(const PlistValue& settings, cpVect at, cpVect rot) {
    return makeRef<SlimeDropper>(Config::fromSettings(settings), at, rot);
}

// The released balls get full opacity and no callback; the dropper forgets them.
void SlimeDropper::releaseWave() {
    for (auto& b : hangingSlimes_) {
        if (b->tickCallback() == this) b->setTickCallback(nullptr);
        if (CCSprite* s = b->sprite()) s->setOpacity(255);
    }
    hangingSlimes_.clear();
}

void SlimeDropper::updateTimers(float dt) {
    // While a wave hangs, the wave timer is held at the wave delay. Example: hang 1 s and wave
    // delay 2 s drop a wave every 3 s.
    if (hangTimer_ > 0) {
        hangTimer_ -= dt;
        if (hangTimer_ <= 0) releaseWave();
        waveTimer_ = delayBetweenWaves_;
        return;
    }
    waveTimer_ -= dt;
    if (waveTimer_ >= 0) return;
    // More balls than the pool holds would only be empty shots.
    const int n = std::min(nSlimesInWave_, maxShotsPerCall());
    for (int i = 0; i < n; ++i) spawnSlime();
    hangTimer_ = hangTime_;
    if (!(hangTime_ > 0)) {
        // No hanging time: the wave falls at once, and the next one waits for the wave delay.
        releaseWave();
        waveTimer_ = delayBetweenWaves_;
    }
}

void SlimeDropper::onSlimeSpawned(SlimeBall* ball) {
    hangingSlimes_.emplace_back(ball);
    ball->setTickCallback(this);
    // Reused balls keep the opacity of their last release: the wave starts invisible.
    if (CCSprite* s = ball->sprite()) s->setOpacity(0);
}

bool SlimeDropper::tickCB(float, SlimeBall* slime) {
    CCSprite* s = slime->sprite();
    if (!s) return false;
    // The fade grows linearly from 0 at spawn to 1 at release. Example: hang 2 with 0.5 left gives
    // 0.75, opacity 191.
    float k = hangTime_ > 0 ? (hangTime_ - hangTimer_) / hangTime_ : 1.0f;
    k = std::clamp(k, 0.0f, 1.0f);
    s->setOpacity(static_cast<uint8_t>(255.0f * k));
    // The sprite is moved to the body on each callback.
    PhysConstructBase::setSpritePosition(s, slime->body());
    return false;
}
