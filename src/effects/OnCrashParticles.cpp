#include "effects/OnCrashParticles.h"

#include <algorithm>
#include <cmath>

#include "core/GameRunner.h"
#include "effects/ParticleEmitterPool.h"
#include "replay/SavedZentState.h"
#include "physics/ChipmunkHelper.h"

float OnCrashParticles::lerpForCrashSpeed(float atMin, float atFull, float crashSpeed) {
    // In double precision so that the values at the two ends come out exactly.
    const double k = (static_cast<double>(crashSpeed) - kMinCrashSpeed) / (kFullCrashSpeed - kMinCrashSpeed);
    return static_cast<float>(atMin + (static_cast<double>(atFull) - atMin) * k);
}

RefPtr<BetterParticleSystem> OnCrashParticles::particlesOnCrashAt(cpVect point, cpVect surfaceNormal, cpVect crashSpeed,
                                                                  cpVect velocityBeforeCollision) {
    // Every landing goes into the visual replay, soft ones too: its playback calls this again and the
    // same test decides there what is shown.
    if (SavedZentState* frame = SavedZentState::currentFrame())
        frame->saveCrashParticlesAt(point, surfaceNormal, crashSpeed, velocityBeforeCollision);
    const float s = static_cast<float>(cpvlength(crashSpeed));
    // Soft landings (and unusable speeds) take no emitter.
    if (!(s > kMinCrashSpeed) || !std::isfinite(s)) return nullptr;
    GameRunner* world = GameRunner::instance();
    CCNode* layer = world ? world->beforeZentLayer() : nullptr;
    if (!layer) return nullptr;
    RefPtr<BetterParticleSystem> emitter = ParticleEmitterPool::instance()->emitterFromPool("on_crash");
    if (!emitter) return nullptr;

    // The budget grows with the speed; the setter grows the buffers through the framework's checked
    // path, which caps any budget at its limit, so the cast below stays in range whatever the speed.
    const double budget = std::clamp(static_cast<double>(lerpForCrashSpeed(120, 300, s)), 0.0,
                                     static_cast<double>(CCParticleSystem::kMaxParticles));
    emitter->setTmpMaxParticles(static_cast<int32_t>(budget));
    emitter->setStencilMode(2);
    emitter->setEmittingEnabled(true);
    emitter->setSpeed(lerpForCrashSpeed(40, 120, s));
    emitter->setSpeedVar(lerpForCrashSpeed(20, 60, s));
    emitter->setLife(lerpForCrashSpeed(0.5f, 0.8f, s));
    emitter->setLifeVar(lerpForCrashSpeed(0.25f, 0.4f, s));
    emitter->setGravity(CCPointZero);

    // The incoming velocity mirrored about the normal: the direction the creature bounces to.
    const float a = ChipmunkHelper::angleFrom(cpvneg(velocityBeforeCollision), surfaceNormal);
    const double normalAngle = std::atan2(surfaceNormal.y, surfaceNormal.x);
    emitter->setAngle(static_cast<float>((normalAngle + a) * 180.0 / M_PI));
    // A spread of 50 either way along the surface, a little inside it.
    emitter->setPosVar(CCPoint(-50 * surfaceNormal.y, 50 * surfaceNormal.x));
    const cpVect source = cpvsub(point, cpvmult(surfaceNormal, 30));
    emitter->setSourcePosition(CCPoint(source.x, source.y));
    layer->addChild(emitter.get());
    return emitter;
}
