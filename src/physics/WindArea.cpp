/*
 * Pushes ragdoll parts inside the area along the wind. The area keeps its own controller with
 * damping 1. Each entering ragdoll part gets a WindGravityController that pulls it down and pushes
 * it along calcCurrentWindDir, the stored direction turned by the body's angle. Entries are
 * recorded in inside_ by shape and released latest-first on exit.
 */
#include "physics/WindArea.h"

#include <cmath>

#include "creature/RagdollActor.h"
#include "effects/WindEmitter.h"
#include "physics/PhysicsBody.h"
#include "platform/Log.h"

namespace {

constexpr double kGravity = 300.0;

bool finiteVect(cpVect v) { return std::isfinite(v.x) && std::isfinite(v.y); }

}  // namespace

// ---- WindGravityController ----

RefPtr<WindGravityController> WindGravityController::gravityControllerWithParent(WindArea* parent, float damping) {
    auto c = makeRef<WindGravityController>();
    c->parent_ = parent;
    c->damping_ = damping;
    return c;
}

void WindGravityController::applyForces(cpBody* body) {
    if (!body) return;
    const double mass = cpBodyGetMass(body);
    // Only dynamic bodies are pushed: a body of infinite mass would get an infinite force.
    if (cpBodyGetType(body) == CP_BODY_TYPE_DYNAMIC && std::isfinite(mass)) {
        PhysicsBody::applyForce(body, cpv(0, -kGravity * mass), cpvzero);
        WindArea* wind = parent_.get();
        auto* actor = dynamic_cast<RagdollActor*>(bodyOwner(body));
        const double r = actor ? actor->approximateCubeRadius() : 0.0;
        // The push is direction × mass × radius × 60: mass 2, radius 5 and direction (1, 0) give
        // (600, 0). A body whose owner is not a RagdollActor, a zero radius or a gone area gets
        // gravity only.
        if (wind && r != 0)
            PhysicsBody::applyForce(body, cpvmult(wind->calcCurrentWindDir(), mass * r * WindArea::kWindStrength), cpvzero);
    }
    // Below 0 the velocity is left alone, and 1 leaves it unchanged. A carried damping of 0 stops
    // the part on every call.
    if (damping_ >= 0) {
        const cpVect v = cpBodyGetVelocity(body);
        PhysicsBody::setVelocity(body, cpv(v.x * damping_, v.y * damping_));
    }
}

// ---- WindArea ----

WindArea::WindArea(cpBody* body, const std::vector<cpShape*>& shapes)
    : SpikeArea(kCollisionType, body, shapes, nullptr) {
    ownController_ = WindGravityController::gravityControllerWithParent(this, 1.0f);
    setGravityController(ownController_.get());
}

// Detaches the area's own controller before ownController_, which holds it, is destroyed with the
// members.
WindArea::~WindArea() { setGravityController(nullptr); }

cpVect WindArea::windDirectionFrom(cpVect first, cpVect last) {
    const cpVect d = cpvsub(last, first);
    const double len = cpvlength(d);
    // Example: (0, 0) to (3, 4) gives (0.6, 0.8). Equal points or a non-finite length give the
    // zero vector.
    if (!(len > 0) || !std::isfinite(len)) {
        zlog::error("wind area: its path from ({}, {}) to ({}, {}) has no direction; it blows no wind", first.x,
                    first.y, last.x, last.y);
        return cpvzero;
    }
    return cpvmult(d, 1.0 / len);
}

void WindArea::setWindDir(cpVect dir) {
    if (!finiteVect(dir)) {
        zlog::error("wind area \"{}\": wind direction ({}, {}) is not a number; it blows no wind", uniqueName(), dir.x,
                    dir.y);
        dir = cpvzero;
    }
    windDir_ = dir;
}

void WindArea::onBirthInWorld(GameRunner* world) {
    SpikeArea::onBirthInWorld(world);
    // Position, width, height and the unturned windDir_ are passed once, so later changes never
    // reach the emitter.
    WindEmitter::startWindAt(pos(), width_, height_, windDir_);
}

cpVect WindArea::calcCurrentWindDir() {
    // This is a rotation by the body's angle, which is 0 without a body. At a quarter turn, (1, 0)
    // becomes (0, 1).
    const double a = body() ? cpBodyGetAngle(body()) : 0.0;
    const double c = std::cos(a), s = std::sin(a);
    return cpv(windDir_.x * c - windDir_.y * s, windDir_.x * s + windDir_.y * c);
}

bool WindArea::handleCollisionWith(cpShape* other, cpVect p, cpVect n, float depth) {
    (void)p, (void)n, (void)depth;
    if (!SpikeArea::isRagdollPart(cpShapeGetCollisionType(other))) return false;
    auto* actor = dynamic_cast<RagdollActor*>(shapeOwner(other));
    if (!actor) return false;
    // The part keeps the damping it had: none by default, a water controller's 0 inside water.
    GravityController* had = actor->gravityController();
    auto controller = WindGravityController::gravityControllerWithParent(this, had ? had->damping() : -1.0f);
    AreaGravityController::installOn(actor, controller.get());
    // Each entry adds a record, even for a shape that is already inside.
    inside_.emplace_back(other, controller);
    return false;
}

void WindArea::handleCollisionEndWith(cpShape* other) {
    if (!SpikeArea::isRagdollPart(cpShapeGetCollisionType(other))) return;
    for (auto it = inside_.rbegin(); it != inside_.rend(); ++it) {
        if (it->first != other) continue;
        RefPtr<WindGravityController> controller = it->second;
        inside_.erase(std::next(it).base());
        AreaGravityController::releaseFrom(dynamic_cast<RagdollActor*>(shapeOwner(other)), controller.get());
        return;
    }
}
