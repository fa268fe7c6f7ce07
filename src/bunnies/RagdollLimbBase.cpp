/*
 * Implements what every ragdoll limb shares: freeing the body and shape it owns, hanging itself
 * into a ragdoll's tree of limbs, resetting and reapplying forces each tick, and swapping gravity
 * controllers as it enters and leaves slime. initWithName is called first; the body and shape are
 * made afterwards and take the limb's friction, elasticity and velocity limits through
 * setShapeDetails and setBodyDetails. The current and previous gravity controllers form a two-slot
 * swap that setGravityController and setInsideSlime both work on.
 */
#include "bunnies/RagdollLimbBase.h"

#include <utility>

#include "core/GameRunner.h"
#include "effects/SlimeCollisionsHandler.h"
#include "bunnies/Ragdoll.h"
#include "physics/CollisionHandler.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsShape.h"
#include "physics/PhysicsSpace.h"
#include "platform/Log.h"

RagdollLimbBase::~RagdollLimbBase() {
    leaveSpaceOf(body_, shape_);
    if (shape_) {
        cpShapeSetUserData(shape_, nullptr);
        PhysicsShape::freeShape(shape_);
    }
    if (body_) {
        // leaveSpaceOf only removes through a PhysicsSpace found for the raw space, so a body that
        // is still in a space afterwards is logged and left allocated rather than freed while the
        // space holds it.
        if (cpBodyGetSpace(body_)) {
            zlog::error("ragdoll limb \"{}\": destroyed while its body is in a space that is stepping; the body is kept",
                        limbName_);
        } else {
            PhysicsBody::freeBody(body_);
        }
    }
    shape_ = nullptr;
    body_ = nullptr;
}

// The gravity controller is replaced by a fresh default one and the previous one is dropped, so
// leaving slime later has nothing old to restore. Friction, elasticity and limits set here reach
// the physics only when setShapeDetails and setBodyDetails run afterwards.
void RagdollLimbBase::initWithName(const std::string& name) {
    children_.clear();
    limbName_ = name;
    gravityController_ = makeRef<DefaultGracvityController>();
    previousGravityController_ = nullptr;
    friction_ = 10;
    elasticity_ = 0.2f;
    velocityLimit_ = 600;
    angularVelocityLimit_ = 100;
    connections_.clear();
}

// Each is removed only when it is in a space that maps back to a PhysicsSpace; a raw space with no
// PhysicsSpace is left untouched. The shape leaves before its body.
void RagdollLimbBase::leaveSpaceOf(cpBody* body, cpShape* shape) {
    if (shape && cpShapeGetSpace(shape))
        if (PhysicsSpace* space = PhysicsSpace::fromSpace(cpShapeGetSpace(shape))) space->removeShape(shape);
    if (body && cpBodyGetSpace(body))
        if (PhysicsSpace* space = PhysicsSpace::fromSpace(cpBodyGetSpace(body))) space->removeBody(body);
}

void RagdollLimbBase::setShapeDetails(cpShape* shape) {
    if (!shape) return;
    cpShapeSetElasticity(shape, elasticity_);
    cpShapeSetFriction(shape, friction_);
    PhysicsShape::setGroup(shape, kShapeGroup);
    PhysicsShape::setLayers(shape, kLayers);
    setShapeOwner(shape, this);
}

void RagdollLimbBase::setBodyDetails(cpBody* body) {
    if (!body) return;
    setBodyOwner(body, this);
    PhysicsBody::setVelocityLimit(body, velocityLimit_);
    PhysicsBody::setAngularVelocityLimit(body, angularVelocityLimit_);
}

void RagdollLimbBase::joinToLimb(RagdollLimb* parent) {
    if (!parent) {
        zlog::warn("ragdoll limb \"{}\": asked to join no limb; it stays on its own", limbName_);
        return;
    }
    // A limb hung under itself or under one of its own descendants would make the tree a loop.
    for (RagdollLimb* l = parent; l; l = l->parentLimb())
        if (l == this) {
            zlog::error("ragdoll limb \"{}\": joining \"{}\" would hang it from itself; refused", limbName_,
                        parent->limbName());
            return;
        }
    setParentRD(parent->parentRD());
    setParentLimb(parent);
    // The parent may be any RagdollLimb, whose children are readable only as const, so they are
    // copied, extended and set back. Joining the same parent twice appends the limb twice.
    std::vector<RagdollLimbHandle> siblings = parent->children();
    siblings.emplace_back(static_cast<RagdollLimb*>(this));
    parent->setChildren(siblings);
    // This runs last, so the ragdoll is told of a limb whose parent and ragdoll are already set.
    if (Ragdoll* rd = parentRD()) rd->notifyAddedLimb(this);
}

void RagdollLimbBase::removeFromSpace(PhysicsSpace* space) {
    // Children are visited before the null check, so each descendant's own removeFromSpace still
    // runs when the space is null. The contains checks keep a body or shape that has already left
    // from being removed again.
    for (const RagdollLimbHandle& child : children_)
        if (child) child->removeFromSpace(space);
    if (!space) return;
    if (shape_ && space->containsShape(shape_)) GameRunner::removeShapeLogging(space, shape_);
    if (body_ && space->containsBody(body_)) GameRunner::removeBodyLogging(space, body_);
}

void RagdollLimbBase::tick(float dt) {
    if (body_) {
        // Clearing first means the body carries only the forces this tick's controller applies,
        // not forces left over from earlier ticks.
        PhysicsBody::resetForces(body_);
        if (gravityController_) gravityController_->applyForces(body_);
    }
    if (behaviour_) behaviour_->tick(dt);
}

// With no body, (1, 0) is the rotation vector of angle zero.
cpVect RagdollLimbBase::dir() const { return body_ ? cpBodyGetRotation(body_) : cpv(1, 0); }

void RagdollLimbBase::addConnection(Ref* connection) {
    if (connection) connections_.emplace_back(connection);
}

Renderable* RagdollLimbBase::renderer() const {
    // Only a renderer that is also a Ref can be watched; once that Ref is gone this answers null,
    // while a renderer that is not a Ref is answered as given.
    if (rendererWatched_ && !rendererWatch_.get()) return nullptr;
    return renderer_;
}

void RagdollLimbBase::setRenderer(Renderable* renderer) {
    renderer_ = renderer;
    Ref* r = dynamic_cast<Ref*>(renderer);
    rendererWatch_ = r;
    rendererWatched_ = r != nullptr;
}

Ragdoll* RagdollLimbBase::parentRD() const { return parentRD_.get(); }
void RagdollLimbBase::setParentRD(Ragdoll* ragdoll) { parentRD_ = ragdoll; }

void RagdollLimbBase::takeDamage(float damage, bool continious, cpVect from, int32_t deathCause) {
    (void)damage, (void)continious, (void)from, (void)deathCause;
    if (Ragdoll* rd = parentRD()) rd->die();
}

void RagdollLimbBase::explodeAt(cpVect point, float explosionStrength, cpVect impulse, int32_t deathCause) {
    if (behaviour_) behaviour_->explodeAt(point, explosionStrength, impulse, deathCause);
}

float RagdollLimbBase::approximateCubeRadius() { return behaviour_ ? behaviour_->approximateCubeRadius() : 0; }

void RagdollLimbBase::setGravityController(GravityController* controller) {
    // The new controller may be the previous one, which only this limb keeps.
    RefPtr<GravityController> keep(controller);
    // Trace: with A current, setting B leaves A previous and B current; setting A again leaves B
    // previous and A current.
    previousGravityController_ = gravityController_;
    gravityController_ = std::move(keep);
}

cpVect RagdollLimbBase::posOfCircle() { return body_ ? cpBodyGetPosition(body_) : cpvzero; }
cpVect RagdollLimbBase::vOfCircle() { return body_ ? cpBodyGetVelocity(body_) : cpvzero; }

void RagdollLimbBase::setInsideSlime(bool inside, cpVect normal, float depth) {
    (void)normal;
    if (inside) {
        // The depth is refreshed on every call while the limb is inside.
        slimeDepth_ = depth;
        // Already in slime: installing the handler again would lose the controller to return to.
        if (!isInsideSlime()) setGravityController(SlimeCollisionsHandler::instance());
    } else if (isInsideSlime()) {
        // Setting the saved controller makes the slime handler the previous one, so the two slots
        // swap back.
        setGravityController(previousGravityController_.get());
    }
}

bool RagdollLimbBase::isInsideSlime() {
    // The single handler instance marks slime; a limb with no controller is never inside.
    return gravityController_ && gravityController_.get() == SlimeCollisionsHandler::instance();
}
