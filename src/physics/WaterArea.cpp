/*
 * Damages and slows ragdoll parts that enter the water. On entry it may damage the creature,
 * halves the part's speed, installs a WaterGravityController recorded in inside_ by shape, and
 * tries a splash scaled by momentum. On exit the latest record for that shape is removed and
 * released. The controller asks its parent for buoyancy, which comes from the surface line that
 * computeSurface finds at birth. Before onBirthInWorld runs, surfaceNormal_ is zero, so depthAt
 * returns 0 everywhere.
 */
#include "physics/WaterArea.h"

#include <cmath>

#include "audio/ZetSoundSource.h"
#include "core/GameRunner.h"
#include "creature/RagdollActor.h"
#include "effects/BetterParticleSystem.h"
#include "physics/ChipmunkHelper.h"
#include "physics/PhysicsBody.h"
#include "platform/Log.h"

namespace {

// The downward pull per unit of mass that the controller applies alongside the buoyancy.
constexpr float kGravity = 300.0f;

float cube(float side) { return side * side * side; }

}  // namespace

// ---- WaterGravityController ----

RefPtr<WaterGravityController> WaterGravityController::waterGravityWithParent(WaterArea* parent, float shapeRadius) {
    auto c = makeRef<WaterGravityController>();
    c->parent_ = parent;
    c->collidedShapeRadius_ = shapeRadius;
    return c;
}

void WaterGravityController::applyForces(cpBody* body) {
    if (!body) return;
    const cpVect p = cpBodyGetPosition(body);
    WaterArea* water = parent_.get();
    // When the weak parent is gone, the controller falls back to full immersion, which is the
    // largest buoyancy.
    const cpVect b = water ? water->buoyanceAt(p, collidedShapeRadius_)
                           : WaterArea::buoyanceAtFullImmersion(p, collidedShapeRadius_);
    // Only dynamic bodies are pushed: a body of infinite mass would get an infinite force.
    const double mass = cpBodyGetMass(body);
    if (cpBodyGetType(body) == CP_BODY_TYPE_DYNAMIC && std::isfinite(mass))
        PhysicsBody::applyForce(body, cpv(b.x, b.y - kGravity * mass), cpvzero);
    const cpVect v = cpBodyGetVelocity(body);
    // This damping runs on every call for every body type. For example, (100, -40) becomes (35,
    // -14), and this compounds with each call.
    PhysicsBody::setVelocity(body, cpv(v.x * kVelocityFactor, v.y * kVelocityFactor));
}

// ---- WaterArea ----

WaterArea::WaterArea(cpBody* body, const std::vector<cpShape*>& shapes)
    : SpikeArea(SpikeArea::kCollisionType, body, shapes, nullptr) {
    setIsWater(true);
    setSoundSource(makeRef<ZetSoundSource>());
}

void WaterArea::onBirthInWorld(GameRunner* world) {
    SpikeArea::onBirthInWorld(world);
    computeSurface();
}

void WaterArea::computeSurface() {
    // The two highest start points of the outlines' edges (outlines in ID order, edges in loop order).
    // A higher point moves the highest down to second place; on equal height the point seen first stays.
    bool haveHighest = false, haveSecond = false;
    cpVect highest = cpvzero, second = cpvzero;
    // The points are copied, so the line follows later motion of the area only if computeSurface
    // runs again.
    for (auto& outline : orderedOutlines()) {
        for (auto& edge : outline->edges()) {
            const cpVect p = edge->startPoint();
            if (!haveHighest) {
                highest = p;
                haveHighest = true;
            } else if (p.y > highest.y) {
                second = highest;
                haveSecond = true;
                highest = p;
            } else if (!haveSecond || p.y > second.y) {
                second = p;
                haveSecond = true;
            }
        }
    }
    // With no points the surface is left level at the origin with no log. With one point the
    // surface is level through that point, and this is logged.
    if (!haveSecond) {
        surfaceStart_ = surfaceEnd_ = highest;
        surfaceNormal_ = cpv(0, 1);
        if (!haveHighest) return;
        zlog::error("water area \"{}\": its outline has fewer than two points; the surface is level", uniqueName());
        return;
    }
    // The end with the smaller x starts the line; on equal x the second highest does.
    if (highest.x < second.x) {
        surfaceStart_ = highest;
        surfaceEnd_ = second;
    } else {
        surfaceStart_ = second;
        surfaceEnd_ = highest;
    }
    // This is start→end turned left. Because start has the smaller x, its y part is never
    // negative. For (10, 8)→(40, 10) it is (-2, 30), about (-0.066, 0.998) once divided by its
    // length.
    const cpVect n = cpv(-(surfaceEnd_.y - surfaceStart_.y), surfaceEnd_.x - surfaceStart_.x);
    const double len = cpvlength(n);
    if (len > 0 && std::isfinite(len)) {
        surfaceNormal_ = cpvmult(n, 1.0 / len);
    } else {
        // Both points in one place: a level surface through it.
        zlog::error("water area \"{}\": its two highest points coincide; the surface is level", uniqueName());
        surfaceNormal_ = cpv(0, 1);
    }
}

float WaterArea::depthAt(cpVect p) const {
    const float dx = static_cast<float>(p.x - surfaceStart_.x), dy = static_cast<float>(p.y - surfaceStart_.y);
    // This is the negated projection on the normal. With start (0, 100) and normal (0, 1), the
    // point (10, 80) is 20 deep and (10, 120) is -20.
    return -(dx * static_cast<float>(surfaceNormal_.x) + dy * static_cast<float>(surfaceNormal_.y));
}

cpVect WaterArea::buoyanceAt(cpVect p, float r) const {
    // With r = 10: a depth of -10 or less gives nothing, a depth of 5 gives h = 15 and 4 × 20 × 20
    // × 15 = 24000, and a depth of 10 or more caps at 32000, the full-immersion value.
    const float h = depthAt(p) + r;
    // The negated test also turns a NaN depth into no force.
    if (!(h >= 0)) return cpvzero;
    const float side = 2 * r;
    return cpv(0, 4 * side * side * std::min(h, side));
}

cpVect WaterArea::buoyanceAtFullImmersion(cpVect, float r) { return cpv(0, 4 * cube(2 * r)); }

RefPtr<WaterGravityController> WaterArea::waterGravityForShapeRadius(float r) {
    return WaterGravityController::waterGravityWithParent(nullptr, r);
}

bool WaterArea::handleCollisionWith(cpShape* other, cpVect p, cpVect n, float depth) {
    (void)n, (void)depth;
    // A contact spared by metal gets no damage, no controller and no splash.
    if (sparedByMetal(p)) return false;
    const uint64_t t = cpShapeGetCollisionType(other);
    cpBody* body = cpShapeGetBody(other);
    if (!body) return false;
    const double mass = cpBodyGetMass(body);
    cpVect v = cpBodyGetVelocity(body);
    // Shapes that are not ragdoll parts only get a splash.
    if (SpikeArea::isRagdollPart(t)) {
        auto* actor = dynamic_cast<RagdollActor*>(shapeOwner(other));
        // Only three part types take damage. Every ragdoll part with an actor gets a controller,
        // sized by the whole actor's approximateCubeRadius rather than by the shape.
        if (actor && (t == SpikeArea::kZentBody || t == SpikeArea::kRagdollBox || t == SpikeArea::kZentBodyPart))
            actor->takeDamage(100, false, p, SpikeArea::kDeathByWater);
        if (actor) {
            auto controller = WaterGravityController::waterGravityWithParent(this, actor->approximateCubeRadius());
            AreaGravityController::installOn(actor, controller.get());
            inside_.emplace_back(other, controller);
        }
        // The halved velocity also feeds the splash momentum below.
        v = cpvmult(v, 0.5);
        PhysicsBody::setVelocity(body, v);
    }
    splashAt(p, cpvmult(v, mass));
    return false;
}

void WaterArea::handleCollisionEndWith(cpShape* other) {
    if (!SpikeArea::isRagdollPart(cpShapeGetCollisionType(other))) return;
    // Searching from the end removes the latest record first when a shape entered more than once.
    // The RefPtr copy keeps the controller alive past the erase until releaseFrom runs. An exit
    // with no record does nothing.
    for (auto it = inside_.rbegin(); it != inside_.rend(); ++it) {
        if (it->first != other) continue;
        RefPtr<WaterGravityController> controller = it->second;
        // std::next(it).base() is the forward iterator to the element that it points at.
        inside_.erase(std::next(it).base());
        AreaGravityController::releaseFrom(dynamic_cast<RagdollActor*>(shapeOwner(other)), controller.get());
        return;
    }
}

void WaterArea::splashAt(cpVect point, cpVect momentum) {
    const float m = static_cast<float>(cpvlength(momentum));
    // A body of infinite mass has no usable momentum.
    if (!std::isfinite(m) || m <= kSplashMomentum) return;
    // Example: a momentum length of 150 gives k = 0.5, and 300 or more gives 1.
    const float k = std::min(m / kFullSplashMomentum, 1.0f);
    auto first = BetterParticleSystem::particleWithBufferedFile("water_splash.plist");
    auto second = BetterParticleSystem::particleWithBufferedFile("water_splash2.plist");
    const float a = ChipmunkHelper::angleFrom(cpv(0, 1), cpvneg(momentum));
    // Only the second system is turned. Its angle is the angle between up and the reversed
    // momentum, in degrees, scaled by -0.6 and offset by 90.
    second->setAngle(a * -0.6f * 180.0f / static_cast<float>(M_PI) + 90.0f);
    for (BetterParticleSystem* s : {first.get(), second.get()}) {
        s->setStencilMode(2);
        s->setPositionType(kCCPositionTypeRelative);
        s->setActive(true);
        s->setPositionInPixels(CCPoint(0, 0));
        s->setSourcePosition(CCPoint(static_cast<float>(point.x), static_cast<float>(point.y)));
        s->setAutoRemoveOnFinish(true);
        s->setSpeed(s->speed() * k);
        s->setSpeedVar(s->speedVar() * k);
        s->setEmissionRate(s->emissionRate() * k);
    }
    GameRunner* world = GameRunner::instance();
    // Without a world or its layer, both systems are built and set up but never added.
    if (CCNode* layer = world ? world->beforeZentLayer() : nullptr) {
        layer->addChild(first.get());
        layer->addChild(second.get());
    }
}
