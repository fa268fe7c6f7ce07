/*
 * Fires the grip burst: saves the grab to the current replay frame, takes a pooled "on_grab"
 * emitter, puts it at the grip point, aims it and adds it to the layer in front of the creature.
 */
#include "effects/OnGrabParticles.h"

#include <cmath>

#include "core/GameRunner.h"
#include "effects/ParticleEmitterPool.h"
#include "replay/SavedZentState.h"
#include "physics/ChipmunkHelper.h"

RefPtr<BetterParticleSystem> OnGrabParticles::particlesOnCrabAt(cpVect point, cpVect zentPos, cpVect surfaceNormal) {
    // Saved before any early return, so the replay keeps the grab even when no layer or emitter is
    // free.
    if (SavedZentState* frame = SavedZentState::currentFrame()) frame->saveGrabParticlesAt(point, zentPos, surfaceNormal);
    GameRunner* world = GameRunner::instance();
    CCNode* layer = world ? world->beforeZentLayer() : nullptr;
    if (!layer) return nullptr;
    RefPtr<BetterParticleSystem> emitter = ParticleEmitterPool::instance()->emitterFromPool("on_grab");
    if (!emitter) return nullptr;
    emitter->setStencilMode(0);
    emitter->setEmittingEnabled(true);
    emitter->setSourcePosition(CCPoint(point.x, point.y));
    // Halfway between the normal and the creature's direction mirrored about it.
    const float a = ChipmunkHelper::angleFrom(cpvsub(zentPos, point), surfaceNormal);
    const double normalAngle = std::atan2(surfaceNormal.y, surfaceNormal.x);
    emitter->setAngle(static_cast<float>((normalAngle + a / 2) * 180.0 / M_PI));
    layer->addChild(emitter.get());
    return emitter;
}
