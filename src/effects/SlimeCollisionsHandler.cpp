/*
 * Keeps one slime-collision handler per level in a static strong reference. It is made at level
 * start or on first demand, and released at teardown. The handler ticks its own sound source. Its
 * two-argument applyForces pulls a body's velocity towards that of the slime areas listed by a
 * per-body contact handler.
 */
#include "effects/SlimeCollisionsHandler.h"

#include <algorithm>

#include "audio/ZetSoundSource.h"
#include "effects/UnaccurateSlimeCollisionHandler.h"
#include "physics/PhysConstructBase.h"
#include "physics/PhysicsBody.h"

namespace {

RefPtr<SlimeCollisionsHandler>& current() {
    static RefPtr<SlimeCollisionsHandler> handler;
    return handler;
}

}  // namespace

SlimeCollisionsHandler::SlimeCollisionsHandler() : soundSource_(makeRef<ZetSoundSource>()) {}

SlimeCollisionsHandler::~SlimeCollisionsHandler() = default;

SlimeCollisionsHandler* SlimeCollisionsHandler::instance() {
    // Makes a handler on demand, so instance is not null after a teardown.
    if (!current()) current() = makeRef<SlimeCollisionsHandler>();
    return current().get();
}

void SlimeCollisionsHandler::initializeLevel() { current() = makeRef<SlimeCollisionsHandler>(); }

void SlimeCollisionsHandler::tearDownLevel() { current().reset(); }

void SlimeCollisionsHandler::tick(float dt) { soundSource_->tick(dt); }

// Each area's velocity is taken at the body's position, counting the area's spin. Its weight is
// min(2t, 1) for t time under slime, so t = 0.25 gives 0.5. Example: one area at rest at full
// weight, and a body of mass 100 moving at (100, 0). The target is (-100, 0), the impulse 100 *
// 0.35 * (-100, 0) = (-3500, 0), and the velocity becomes (65, 0).
void SlimeCollisionsHandler::applyForces(cpBody* body, UnaccurateSlimeCollisionHandler* h) {
    if (!body || !h || h->slimeAreas().empty()) return;
    cpVect sum = cpvzero;
    float maxWeight = 0;
    const cpVect p = cpBodyGetPosition(body);
    for (const auto& [id, area] : h->slimeAreas()) {
        cpBody* ab = area->body();
        if (!ab) continue;
        const float w = std::min(2.0f * h->timeUnderSlime(area.get()), 1.0f);
        const cpVect ap = cpBodyGetPosition(ab), av = cpBodyGetVelocity(ab);
        const cpFloat omega = cpBodyGetAngularVelocity(ab);
        const cpVect v = cpv(av.x - omega * (p.y - ap.y), av.y + omega * (p.x - ap.x));
        sum = cpvadd(sum, cpvmult(v, w));
        maxWeight = std::max(maxWeight, w);
    }
    // The weighted sum is divided by the count of all listed areas.
    const double n = static_cast<double>(h->slimeAreas().size());
    const cpVect target = cpvsub(cpvmult(sum, 1.0 / n), cpvmult(cpBodyGetVelocity(body), maxWeight));
    PhysicsBody::applyImpulse(body, cpvmult(target, cpBodyGetMass(body) * kDrag), cpvzero);
    // Spin is multiplied by 0.35 on each call, so it falls to 35% each tick.
    PhysicsBody::setAngularVelocity(body, cpBodyGetAngularVelocity(body) * kDrag);
}
