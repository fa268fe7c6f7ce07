/*
 * Keeps the slime contact state of one body, whose owner is either a construct or an actor with a
 * bare body. Body and gravity-controller lookups try the construct first. Begin, update and end
 * callbacks change the per-area contact counts, the sink depth and the owner's gravity controller.
 * Tick reads which controller is set: the shared slime handler means slime timers and drag, and
 * any other controller only applies its own forces.
 */
#include "effects/UnaccurateSlimeCollisionHandler.h"

#include <algorithm>

#include "creature/RagdollActor.h"
#include "audio/ZetSoundSource.h"
#include "effects/CollisionEffects.h"
#include "effects/SlimeAreaConstruct.h"
#include "effects/SlimeBall.h"
#include "effects/SlimeCollisionsHandler.h"
#include "physics/CollisionHandler.h"
#include "physics/PhysConstructBase.h"
#include "physics/PhysicsShape.h"

namespace {

// A missing body counts as standing still.
cpVect velocityOf(cpBody* b) { return b ? cpBodyGetVelocity(b) : cpvzero; }

}  // namespace

namespace {

void giveColliderLayers(const std::vector<cpShape*>& shapes) {
    for (cpShape* s : shapes) {
        if (!s) continue;
        PhysicsShape::setLayers(s, UnaccurateSlimeCollisionHandler::kColliderLayers);
        // Wakes the body if it sleeps, but only once it is in a space.
        if (cpBody* b = cpShapeGetBody(s); b && cpBodyGetSpace(b)) cpBodyActivate(b);
    }
}

}  // namespace

UnaccurateSlimeCollisionHandler::UnaccurateSlimeCollisionHandler(PhysConstructBase* parent,
                                                                 const std::vector<cpShape*>& shapes)
    : parent_(parent) {
    giveColliderLayers(shapes);
}

UnaccurateSlimeCollisionHandler::UnaccurateSlimeCollisionHandler(RagdollActor* actor, cpBody* body,
                                                                 const std::vector<cpShape*>& shapes)
    : actor_(actor), actorBody_(body) {
    giveColliderLayers(shapes);
}

cpBody* UnaccurateSlimeCollisionHandler::body() const { return parent_ ? parent_->body() : actorBody_; }

GravityController* UnaccurateSlimeCollisionHandler::gravityController() const {
    if (parent_) return parent_->gravityController();
    return actor_ ? actor_->gravityController() : nullptr;
}

void UnaccurateSlimeCollisionHandler::setGravityController(GravityController* g) {
    if (parent_) parent_->setGravityController(g);
    else if (actor_) actor_->setGravityController(g);
}

bool UnaccurateSlimeCollisionHandler::handleCollisionWith(cpShape* other, cpVect point, cpVect normal, float depth) {
    // A handler with no owner keeps every contact and does nothing else.
    if (!other || (!parent_ && !actor_)) return true;
    cpBody* own = body();
    // Own velocity minus the other body's velocity; this is passed to the effects as the hit
    // speed.
    const cpVect rel = cpvsub(velocityOf(own), velocityOf(cpShapeGetBody(other)));
    const uint64_t type = cpShapeGetCollisionType(other);
    // Without a callback, every hit is reported.
    const bool gate = collisionCallback_ ? collisionCallback_->playSoundsOnCollision(type) : true;
    // The body's position is used rather than the contact point, which is a fallback only when
    // there is no body.
    const cpVect at = own ? cpBodyGetPosition(own) : point;
    if (type == kSlimeBallType) {
        auto* ball = dynamic_cast<SlimeBall*>(shapeOwner(other));
        // An owner that is not a slime ball falls back to the default ball colour.
        if (gate) report({at, normal, rel, bigCollider_, kSlimeHit, colliderType_, ball ? ball->color() : SlimeBall::kColor});
        return true;
    }
    if (type == kSlimeCentreType) {
        auto* area = dynamic_cast<PhysConstructBase*>(shapeOwner(other));
        if (!area) return true;
        // Every begin adds one to the count, so overlapping centre shapes of one area need as many
        // ends before the area is left.
        addCollision(area);
        currentSlimeDepth_ = std::fabs(depth);
        setGravityController(SlimeCollisionsHandler::instance());
        if (gate) {
            auto* slime = dynamic_cast<SlimeAreaConstruct*>(area);
            report({at, normal, rel, bigCollider_, kSlimeHit, colliderType_, slime ? slime->color() : 0});
        }
        // Dropping the contact lets the body pass into the slime instead of resting on its
        // surface.
        return false;
    }
    if (type == kMetalType) {
        if (gate) report({at, normal, rel, bigCollider_, kMetalHit, colliderType_, 0});
        return true;
    }
    return true;
}

void UnaccurateSlimeCollisionHandler::handleCollisionUpdateWith(cpShape*, cpVect, cpVect, float depth) {
    // Updates from any shape overwrite the depth, so with several contacts the last update wins.
    currentSlimeDepth_ = std::fabs(depth);
}

void UnaccurateSlimeCollisionHandler::handleCollisionEndWith(cpShape* other) {
    if (!other || (!parent_ && !actor_) || cpShapeGetCollisionType(other) != kSlimeCentreType) return;
    auto* area = dynamic_cast<PhysConstructBase*>(shapeOwner(other));
    if (!area) return;
    // The controller goes back to plain gravity only when removeCollision reports that no area is
    // still touched.
    if (!removeCollision(area)) setGravityController(makeRef<DefaultGracvityController>().get());
}

void UnaccurateSlimeCollisionHandler::addCollision(PhysConstructBase* area) {
    const int64_t id = area->ID();
    slimeAreas_[id] = area;
    ++collisionCountsWithArea_[id];
    // emplace leaves an existing timer alone. A body that re-enters while the area's timer is
    // still decaying, say at 0.3, resumes from 0.3 rather than 0.
    collisionTimersByArea_.emplace(id, 0.0f);
}

bool UnaccurateSlimeCollisionHandler::removeCollision(PhysConstructBase* area) {
    const int64_t id = area->ID();
    auto count = collisionCountsWithArea_.find(id);
    // For example, a count of 2 drops to 1 and the area stays listed.
    if (count != collisionCountsWithArea_.end() && count->second > 1) {
        --count->second;
        return true;
    }
    slimeAreas_.erase(id);
    if (count != collisionCountsWithArea_.end()) collisionCountsWithArea_.erase(count);
    // The timer is not erased here; tick lets it run down.
    return !slimeAreas_.empty();
}

float UnaccurateSlimeCollisionHandler::timeUnderSlime(PhysConstructBase* area) const {
    if (!area) return 0;
    auto it = collisionTimersByArea_.find(area->ID());
    return it == collisionTimersByArea_.end() ? 0.0f : it->second;
}

int UnaccurateSlimeCollisionHandler::collisionCount(PhysConstructBase* area) const {
    if (!area) return 0;
    auto it = collisionCountsWithArea_.find(area->ID());
    return it == collisionCountsWithArea_.end() ? 0 : it->second;
}

bool UnaccurateSlimeCollisionHandler::allSlimeInSync() const {
    // Zero or one area cannot be out of step with itself.
    if (slimeAreas_.size() <= 1) return true;
    for (const auto& [id, area] : slimeAreas_) {
        cpBody* b = area->body();
        if (b && (cpvlengthsq(cpBodyGetVelocity(b)) > 0 || cpBodyGetAngularVelocity(b) > 0)) return false;
    }
    return true;
}

void UnaccurateSlimeCollisionHandler::tick(float dt) {
    cpBody* body = this->body();
    if (!body) return;
    SlimeCollisionsHandler* slime = SlimeCollisionsHandler::instance();
    GravityController* g = gravityController();
    // Timers change only while the slime handler is the controller.
    if (g != slime) {
        if (g && body) g->applyForces(body);
        return;
    }
    // A touched area's timer rises and is capped: 0.45 plus a dt of 0.1 gives 0.5. An untouched
    // one falls by dt and is dropped once it would go below 0: 0.01 minus 0.016 erases it.
    for (auto it = collisionTimersByArea_.begin(); it != collisionTimersByArea_.end();) {
        auto count = collisionCountsWithArea_.find(it->first);
        float& t = it->second;
        if (count != collisionCountsWithArea_.end() && count->second != 0) {
            t = std::min(t + dt, kMaxTimeUnderSlime);
        } else if (t - dt < 0) {
            it = collisionTimersByArea_.erase(it);
            continue;
        } else {
            t -= dt;
        }
        ++it;
    }
    // The slime handler reads this handler's areas, depth and timers to drag the body.
    slime->applyForces(body, this);
}

void UnaccurateSlimeCollisionHandler::report(const Hit& hit) {
    if (CollisionEffects* effects = CollisionEffects::instance())
        effects->onCollisionAt(hit.point, hit.normal, hit.relativeSpeed, hit.bigObject, hit.collisionType,
                               hit.colliderSubType, hit.slimeColor);
}
