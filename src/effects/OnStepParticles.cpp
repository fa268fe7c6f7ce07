/*
 * Lends short bursts of two shared pooled systems to the creature's steps: init configures the
 * dust and pebble systems and fills each idle array with proxies built on them, each step moves an
 * idle proxy to the front of an active list and places it, and tick returns finished proxies to
 * their idle arrays.
 */
#include "effects/OnStepParticles.h"

#include <cmath>

#include "core/GameRunner.h"
#include "effects/ParticleEmitterPool.h"
#include "replay/SavedZentState.h"

namespace {

// Each proxy is made to shoot this many particles with this interval between them.
constexpr int32_t kParticlesPerBurst = 3;
constexpr float kTimeBetweenParticles = 0.01f;

}  // namespace

RefPtr<OnStepParticles> OnStepParticles::init() {
    auto steps = makeRef<OnStepParticles>();
    ParticleEmitterPool* pool = ParticleEmitterPool::instance();

    // Without a free "run_smoke" emitter smoke_ stays null, the block is skipped and the dust
    // array stays empty, so no step throws dust; the same holds for pebbles below.
    steps->smoke_ = pool->emitterFromPool("run_smoke");
    if (BetterParticleSystem* smoke = steps->smoke_.get()) {
        smoke->setStencilMode(2);
        smoke->setEmittingEnabled(false);
        smoke->setDuration(0.01f);
        smoke->setSpeed(0);
        smoke->setPosVar(CCPointZero);
        smoke->setLife(1.5f);
        smoke->setStartColor(ccColor4F{0, 0, 0, 200.0f / 255.0f});
        smoke->setStartSize(8);
        smoke->setEndSize(40);
        smoke->setGravity(CCPointZero);
        smoke->setAutoRemoveOnFinish(false);
        steps->smokeShootersPool_.reserve(kProxiesPerKind);
        for (int i = 0; i < kProxiesPerKind; ++i)
            steps->smokeShootersPool_.push_back(
                SharedParticleSystemProxy::initWithNParticlesToShoot(kParticlesPerBurst, kTimeBetweenParticles, smoke));
    }

    steps->rocks_ = pool->emitterFromPool("run_rock");
    if (BetterParticleSystem* rocks = steps->rocks_.get()) {
        rocks->setStencilMode(0);
        rocks->setPositionType(kCCPositionTypeRelative);
        rocks->setEmittingEnabled(false);
        rocks->setPosition(CCPointZero);
        rocks->setAutoRemoveOnFinish(false);
        rocks->setDuration(0.01f);
        rocks->setAngleVar(0);
        steps->rockShootersPool_.reserve(kProxiesPerKind);
        for (int i = 0; i < kProxiesPerKind; ++i)
            steps->rockShootersPool_.push_back(SharedParticleSystemProxyWithAngleAndSpeed::initWithNParticlesToShoot(
                kParticlesPerBurst, kTimeBetweenParticles, rocks));
    }

    // Attached now when the layer exists, otherwise on a later tick.
    steps->attachSharedSystems();
    if (GameRunner* world = GameRunner::instance()) world->addTickable(TickableHandle(steps));
    return steps;
}

void OnStepParticles::attachSharedSystems() {
    GameRunner* world = GameRunner::instance();
    CCNode* layer = world ? world->beforeZentLayer() : nullptr;
    if (!layer) return;
    for (BetterParticleSystem* s : {smoke_.get(), rocks_.get()})
        if (s && !s->parent()) layer->addChild(s);
}

void OnStepParticles::shootParticlesOnStepAt(cpVect point, cpVect surfaceNormal, float zentRunSpeed, bool clockwise,
                                             int32_t stepNdx) {
    // Only the magnitude counts: at -250 the step throws dust and pebbles, at 180 pebbles only, at
    // 100 nothing; every step that shows anything passes kRockSpeed and is saved.
    const float s = std::fabs(zentRunSpeed);
    if (s > kRockSpeed)
        if (SavedZentState* frame = SavedZentState::currentFrame())
            frame->saveStepParticlesAt(point, surfaceNormal, zentRunSpeed, clockwise, stepNdx);
    // With no idle proxy left this step's dust is dropped; nothing new is made.
    if (s > kSmokeSpeed && !smokeShootersPool_.empty()) {
        RefPtr<SharedParticleSystemProxy> proxy = std::move(smokeShootersPool_.back());
        smokeShootersPool_.pop_back();
        proxy->reset();
        proxy->setPos(point);
        activeSmokeShooters_.addFirst(proxy.get());
    }
    if (!(s > kRockSpeed) || rockShootersPool_.empty()) return;
    RefPtr<SharedParticleSystemProxyWithAngleAndSpeed> proxy = std::move(rockShootersPool_.back());
    rockShootersPool_.pop_back();
    proxy->reset();
    activeRockShooters_.addFirst(proxy.get());
    // The running direction along the surface.
    const cpVect t = clockwise ? cpv(surfaceNormal.y, -surfaceNormal.x) : cpv(-surfaceNormal.y, surfaceNormal.x);
    // Legs ahead of the body throw pebbles forward, low over the surface; the others throw them back.
    const bool forward = (clockwise && stepNdx > 3) || (!clockwise && stepNdx < 3);
    const double tangentAngle = std::atan2(t.y, t.x) * 180.0 / M_PI;
    // Tangent 0°, clockwise and forward gives 20°; backward gives 135°.
    proxy->setAngle(static_cast<float>(tangentAngle + (clockwise ? 1 : -1) * (forward ? 20 : 135)));
    // At s 217 forward pebbles get speed 150 and backward ones 100; at 434, twice that.
    proxy->setSpeed(s * (forward ? 150.0f : 100.0f) / kSmokeSpeed);
    proxy->setPos(point);
}

template <class P>
void OnStepParticles::runActive(LinkedList<SharedParticleSystemProxy>& active, std::vector<RefPtr<P>>& idle, float dt) {
    ListElement<SharedParticleSystemProxy>* e = active.firstElement();
    while (e) {
        // next is read before the tick because a finished proxy is unlinked from the list during
        // the walk.
        ListElement<SharedParticleSystemProxy>* next = e->next();
        if (e->data()->tick(dt)) {
            RefPtr<SharedParticleSystemProxy> done = active.removeListElement(e);
            // The cast to P holds since each active list only gets proxies taken from its matching
            // idle array.
            idle.push_back(RefPtr<P>(static_cast<P*>(done.get())));
        }
        e = next;
    }
}

void OnStepParticles::tick(float dt) {
    attachSharedSystems();
    runActive(activeSmokeShooters_, smokeShootersPool_, dt);
    runActive(activeRockShooters_, rockShootersPool_, dt);
}
