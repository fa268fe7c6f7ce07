/*
 * Implements the base construct: it owns and frees a body with its shapes and joints, places the
 * body each step from its path and tick parent, keeps a loop-free tree of tick children, stacks
 * gravity controllers, and passes life-cycle events on to listeners. tick decides whether the
 * construct is placed, and if so calls handleMove. handleMove reads the path pose, composes it
 * with the tick parent's pose, calls updateVelocity and then writes position, velocity, angle and
 * spin to the body. Children are ticked afterwards and told whether this construct moved. A
 * file-wide counter numbers constructs within a level, and initializeLevel resets it. Follow and
 * unfollow events are registered at birth and answered in notifyEvent.
 */
#include "physics/PhysConstructBase.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <unordered_set>

#include "core/EventSystem.h"
#include "core/GameRunner.h"
#include "framework/CCParticleSystemQuad.h"
#include "physics/ChipmunkPrivate.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsShape.h"
#include "platform/Log.h"
#include "render/OutlineRenderData.h"
#include "render/SimpleRenderData.h"
#include "render/VBORenderData.h"

namespace {

// Each constructor takes the current value as its ID and default name, then increments it.
// Example: after initializeLevel the first two constructs get 0 with "generated_id_0" and 1 with
// "generated_id_1".
int64_t gConstructCounter = 0;

// Rot(c) applied to d, for a rotation vector c = (cos, sin).
cpVect rotate(cpVect d, cpVect c) { return cpv(d.x * c.x - d.y * c.y, d.x * c.y + d.y * c.x); }
// Velocity of a point at offset o of something turning at w radians per second.
cpVect spin(double w, cpVect o) { return cpv(-w * o.y, w * o.x); }

}  // namespace

// ---- creation and destruction ----

PhysConstructBase::PhysConstructBase(uint64_t collisionType) {
    entityType_ = kDefaultEntityType;
    ID_ = gConstructCounter;
    uniqueName_ = "generated_id_" + std::to_string(gConstructCounter);
    ++gConstructCounter;
    rotateWithParent_ = true;
    state_ = 0;
    collisionType_ = collisionType;
    affectedByGravity_ = true;
    targetLayer_ = 1;
    // Every construct starts with a default controller, so the gravity controller is never null
    // before a setter changes it.
    gravityController_ = makeRef<DefaultGracvityController>();
}

PhysConstructBase::~PhysConstructBase() {
    bool somethingStillInSpace = false;
    // A joint still in a space is left unfreed and marks the construct, which keeps the body alive
    // below.
    for (cpConstraint* j : joints_) {
        if (cpConstraintGetSpace(j)) {
            somethingStillInSpace = true;
            continue;
        }
        cpConstraintFree(j);
    }
    joints_.clear();
    for (cpShape* s : shapesList_) {
        if (cpShapeGetSpace(s)) somethingStillInSpace = true;
        PhysicsShape::freeShape(s);  // keeps (and logs) a shape still in its space
    }
    shapesList_.clear();
    if (somethingStillInSpace) {
        // Freeing the body would leave those shapes or joints pointing at freed memory.
        zlog::error("PhysConstructBase \"{}\": destroyed while its shapes or joints are in a space; its body is kept",
                    uniqueName_);
    } else if (body_) {
        cpSpace* space = cpBodyGetSpace(body_);
        // The space's own static body belongs to the space, so it is never freed here.
        if (!(space && cpSpaceGetStaticBody(space) == body_)) PhysicsBody::freeBody(body_);
    }
    body_ = nullptr;
    // Display nodes are detached from their parents, with cleanup, before their references are
    // dropped.
    for (auto& sprite : sprites_) sprite->removeFromParentAndCleanup(true);
    sprites_.clear();
}

void PhysConstructBase::initializeLevel() { gConstructCounter = 0; }

// Reads the counter without advancing it.
int64_t PhysConstructBase::nextID() { return gConstructCounter; }

// handleMove uses initialPos when the construct has no path, so this must run after the body has
// been placed.
void PhysConstructBase::postInit() { initialPos_ = body_ ? cpBodyGetPosition(body_) : cpvzero; }

void PhysConstructBase::setBody(cpBody* body) {
    if (body == body_) return;
    // A previous body that is still in a space is not freed; only the pointer is replaced.
    if (body_ && !cpBodyGetSpace(body_)) PhysicsBody::freeBody(body_);
    body_ = body;
}

// ---- PhysConstruct ----

void PhysConstructBase::reset() {
    if (body_) PhysicsBody::resetForces(body_);
}

cpVect PhysConstructBase::pos() { return body_ ? cpBodyGetPosition(body_) : cpvzero; }

cpVect PhysConstructBase::rot() { return body_ ? cpBodyGetRotation(body_) : cpv(1, 0); }

float PhysConstructBase::mass() { return body_ ? static_cast<float>(cpBodyGetMass(body_)) : 0.0f; }

// Zero without a path or while the action is stopped; otherwise it is the velocity computed this
// tick.
cpVect PhysConstructBase::pathVelocity() { return (path_ && !actionStopped_) ? velocity_ : cpvzero; }

float PhysConstructBase::pathAngularVelocity() { return (path_ && !actionStopped_) ? angularVelocity_ : 0.0f; }

Edge* PhysConstructBase::findEdgeWithNormal(cpVect normal, cpVect point, float maxDistance) {
    // Outlines are tried in name order, and the first one with a matching edge wins.
    for (auto& outline : orderedOutlines()) {
        if (Edge* e = outline->findEdgeWithNormal(normal, point, maxDistance)) return e;
    }
    return nullptr;
}

RefPtr<StepPositionWithOffset> PhysConstructBase::findNewPositionWithTimeStep(float dt, float offset, Edge* edge) {
    if (!edge) return nullptr;
    // Distance is |surfaceVelocity × dt| and the direction flag is set for negative speeds.
    // Example: speed -3 with dt = 0.5 moves 1.5 backwards. A zero speed asks for a step of zero
    // length.
    return edge->findNextStepPositionFrom(offset, std::fabs(surfaceVelocity_ * dt), surfaceVelocity_ < 0);
}

RefPtr<StepPosition> PhysConstructBase::findNewPositionWithTimeStep(float dt, cpVect from, Edge* edge) {
    if (!edge) return nullptr;
    return edge->findNextStepPositionFrom(from, std::fabs(surfaceVelocity_ * dt), surfaceVelocity_ < 0);
}

bool PhysConstructBase::handleCollisionWith(cpShape* other, cpVect p, cpVect n, float depth) {
    // Without a proxy every collision is accepted.
    if (proxiedCH_) return proxiedCH_->handleCollisionWith(other, p, n, depth);
    return true;
}

void PhysConstructBase::setProxiedCH(RefPtr<Ref> handler) {
    // A handler that is not a CollisionHandler is logged and not kept. A null handler clears both
    // fields. The held Ref keeps the raw proxiedCH_ pointer valid.
    proxiedCH_ = dynamic_cast<CollisionHandler*>(handler.get());
    if (handler && !proxiedCH_) zlog::error("PhysConstructBase \"{}\": proxied handler answers no collisions", uniqueName_);
    proxiedHold_ = proxiedCH_ ? std::move(handler) : nullptr;
}

// ---- fields with behaviour ----

void PhysConstructBase::setPath(MovePath* path) {
    path_ = path;
    // A previous path is not removed from the life-cycle listeners.
    if (path) addLifeCycleEventListener(path);
}

void PhysConstructBase::addLifeCycleEventListener(LifeCycleEventListener* listener) {
    if (!listener) return;
    // Duplicates are ignored. Only listeners that are Refs are kept alive by lifeCycleHolds_;
    // others must outlive the construct.
    for (LifeCycleEventListener* l : lifeCycleEventListeners_)
        if (l == listener) return;
    lifeCycleEventListeners_.push_back(listener);
    if (Ref* r = dynamic_cast<Ref*>(listener)) lifeCycleHolds_.emplace_back(r);
}

const std::vector<RefPtr<PhysConstruct>>* PhysConstructBase::childrenOf(PhysConstruct* c) {
    auto* base = dynamic_cast<PhysConstructBase*>(c);
    // Null for any other kind of construct, which ends the subtree walk in addTickChild at that
    // node.
    return base ? &base->tickChildren_ : nullptr;
}

void PhysConstructBase::setTickParent(PhysConstruct* parent) {
    // Walk up from the new parent: meeting this construct would make the tree a loop.
    std::unordered_set<PhysConstruct*> seen;
    // The seen set also stops the walk on a loop that already exists above. Example: if B's parent
    // is A, then A.setTickParent(B) meets A at the second step and is refused.
    for (PhysConstruct* p = parent; p; p = p->tickParent()) {
        if (p == this || !seen.insert(p).second) {
            zlog::error("PhysConstructBase \"{}\": tick parent \"{}\" would make a loop of tick parents; refused",
                        uniqueName_, parent->uniqueName());
            return;
        }
    }
    tickParent_ = parent;
}

void PhysConstructBase::addTickChild(PhysConstruct* child) {
    if (!child) return;
    // This construct must not be in the child's subtree, or ticking would go round forever.
    std::vector<PhysConstruct*> stack{child};
    std::unordered_set<PhysConstruct*> seen;
    while (!stack.empty()) {
        PhysConstruct* c = stack.back();
        stack.pop_back();
        if (c == this) {
            zlog::error("PhysConstructBase \"{}\": tick child \"{}\" would make a loop of tick parents; refused",
                        uniqueName_, child->uniqueName());
            return;
        }
        if (!seen.insert(c).second) continue;
        if (auto* kids = childrenOf(c))
            for (auto& k : *kids) stack.push_back(k.get());
    }
    // Children are held strongly, while tickParent_ is only a weak reference.
    tickChildren_.emplace_back(child);
}

void PhysConstructBase::addEventListener(TickableHandle listener) {
    if (listener) eventListeners_.push_back(std::move(listener));
}

void PhysConstructBase::setGravityController(GravityController* controller) {
    // Hold the new controller first: it may be the previous one, whose only keeper is replaced below.
    RefPtr<GravityController> next(controller);
    // With no current controller, the previous one is left unchanged.
    if (gravityController_) previousGravityController_ = gravityController_;
    gravityController_ = std::move(next);
}

void PhysConstructBase::installGravityController(GravityController* controller) {
    if (!controller) return;
    // The first install remembers the controller in force before any area.
    if (installedControllers_.empty()) controllerBeforeAreas_ = gravityController_;
    installedControllers_.emplace_back(controller);
    // Installing the controller that is already current does not overwrite the previous one.
    if (gravityController_.get() != controller) setGravityController(controller);
}

void PhysConstructBase::releaseGravityController(GravityController* controller) {
    // Only the first matching entry is removed, so installing the same controller twice needs two
    // releases. An unknown controller is ignored. Example: with base G, install A and then B;
    // releasing A leaves B current, and releasing B brings back G.
    auto it = std::find(installedControllers_.begin(), installedControllers_.end(), RefPtr<GravityController>(controller));
    if (it == installedControllers_.end()) return;
    installedControllers_.erase(it);
    RefPtr<GravityController> next = installedControllers_.empty() ? controllerBeforeAreas_ : installedControllers_.back();
    // Cleared only after next has copied it, so G survives the reset.
    if (installedControllers_.empty()) controllerBeforeAreas_.reset();
    if (gravityController_ != next) setGravityController(next.get());
}

// ---- life cycle ----

void PhysConstructBase::onBirthInWorld(GameRunner* world) {
    // The event names come from uniqueName at birth, so renaming the construct later does not
    // change what it listens to.
    if (path_ && path_->waitForFollowEvent()) {
        followEventName_ = uniqueName_ + "_START_FOLLOWING";
        unfollowEventName_ = uniqueName_ + "_STOP_FOLLOWING";
        if (EventSystem* bus = EventSystem::instance()) {
            bus->registerListener(this, followEventName_);
            bus->registerListener(this, unfollowEventName_);
        }
    }
    // The path is initialised with this construct before the listeners, the path among them, hear
    // of the birth.
    if (path_) path_->afterInitWithEntity(this);
    // A listener may add listeners while it is told: walk a copy.
    auto listeners = lifeCycleEventListeners_;
    for (LifeCycleEventListener* l : listeners) l->onBirthInWorld(world);
}

void PhysConstructBase::onLevelStarted(GameRunner* world) {
    auto listeners = lifeCycleEventListeners_;
    for (LifeCycleEventListener* l : listeners) l->onLevelStarted(world);
}

void PhysConstructBase::onDeathInWorld(GameRunner* world) {
    // Keeps this construct alive even if a delegate or listener drops its last other reference
    // during the calls below.
    RefPtr<PhysConstructBase> keep(this);
    if (spillBlood() && world) {
        // Blood where the construct died, behind the creature; it removes itself when done.
        RefPtr<CCParticleSystemQuad> blood = CCParticleSystemQuad::particleWithFile("blood.plist");
        blood->setPositionType(kCCPositionTypeRelative);
        const cpVect p = pos();
        blood->setPositionInPixels(CCPoint(p.x, p.y));
        blood->setAutoRemoveOnFinish(true);
        // Without a layer behind the creature, the particle system is dropped with its last
        // reference.
        if (CCLayer* layer = world->layerBehindZent()) layer->addChild(blood.get());
    }
    // A dead construct hears no more events.
    if (EventSystem* bus = EventSystem::instance()) bus->unregisterListener(this);
    // The delegate is told before the life-cycle listeners, both here and on removal.
    if (delegate_) delegate_->onDelegatedDied(this);
    auto listeners = lifeCycleEventListeners_;
    for (LifeCycleEventListener* l : listeners) l->onDeathInWorld(world);
}

void PhysConstructBase::onRemoveInWorld(GameRunner* world) {
    RefPtr<PhysConstructBase> keep(this);
    if (EventSystem* bus = EventSystem::instance()) bus->unregisterListener(this);
    if (delegate_) delegate_->onDelegatedRemoved(this);
    auto listeners = lifeCycleEventListeners_;
    for (LifeCycleEventListener* l : listeners) l->onRemoveInWorld(world);
}

// ---- motion ----

void PhysConstructBase::tick(float dt, GameRunner* world, bool parentStationary) {
    // The event sound source ticks first, and the position sounds tick last, after the outlines
    // have moved.
    if (Tickable* s = soundSource_.get()) s->tick(dt);
    // A listener added while they tick (appended) waits for the next tick; the list keeps them alive.
    const size_t listenerCount = eventListeners_.size();
    for (size_t i = 0; i < listenerCount; ++i) eventListeners_[i]->tick(dt);
    // The construct is placed when its tick parent moved, when its own path is running, or when it
    // is always active. Otherwise its body velocities are zeroed.
    const bool placed =
        !parentStationary || (path_ && !stationary_ && !actionStopped_) || alwaysActive_;
    bool hasMoved = false;
    if (placed) {
        handleMove(dt);
        hasMoved = true;
    } else if (body_) {
        PhysicsBody::zeroVelocitiesQuietly(body_);
    }
    onTick(dt, hasMoved);
    if (!tickChildren_.empty()) {
        // A child could be added while the children tick; it joins at the next tick.
        const size_t n = tickChildren_.size();
        // The second bound guards against the list shrinking while children tick. The copied
        // RefPtr keeps a child alive during its own tick.
        for (size_t i = 0; i < n && i < tickChildren_.size(); ++i) {
            RefPtr<PhysConstruct> child = tickChildren_[i];
            // A child of a construct that did not move is placed only by its own path or by
            // alwaysActive.
            child->tick(dt, world, !hasMoved);
        }
    }
    // Outlines follow the body only on ticks where it was placed.
    if (hasMoved) updateOutlines();
    if (Tickable* s = posSounds_.get()) s->tick(dt);
}

void PhysConstructBase::handleMove(float dt) {
    // Marked dirty even when placement is skipped for free movement or a missing body.
    dirty_ = true;
    // Free movement leaves the body entirely to the physics simulation.
    if (freeMovement_ || !body_) return;
    cpVect p;
    float a;
    if (path_) {
        if (actionStopped_) {
            // A stopped action holds its current pose without advancing the path.
            p = path_->currentPos();
            a = path_->currentAngle();
        } else {
            p = path_->nextPos(dt);
            a = path_->nextRot(dt);
        }
    } else {
        p = initialPos_;
        a = 0;
    }
    if (PhysConstruct* parent = tickParent_.get()) {
        const cpVect P = notFollowing_ ? prevParentPos_ : parent->pos();
        // d reduces to p - initialTickParentPos, the path point measured from the parent's first
        // position. Example: with initial (10, 0), path point (12, 0) and the parent now at (20,
        // 5) turned a quarter turn (0, 1), d = (2, 0) rotates to (0, 2), giving p = (20, 7) and
        // adding π/2 to the angle. While not following, P and R are frozen.
        const cpVect d = cpvsub(cpvadd(p, cpvsub(P, initialTickParentPos_)), P);
        if (rotateWithParent_) {
            const cpVect R = notFollowing_ ? prevParentRot_ : parent->rot();
            p = cpvadd(P, rotate(d, R));
            a = static_cast<float>(static_cast<double>(a) + std::atan2(R.y, R.x));
        } else {
            p = cpvadd(P, d);
        }
    }
    // Runs before the body is moved, so the lever arm uses the body's position from the previous
    // tick.
    updateVelocity();
    // With negateParentRotation the body angle is held at 0 and the composed angle is discarded.
    const double b = negateParentRotation_ ? 0.0 : static_cast<double>(a);
    // pathOffset turns with the body angle. Example: offset (1, 0) at angle π/2 puts the body 1
    // unit above p.
    PhysicsBody::setPosition(body_, cpvadd(p, rotate(pathOffset_, rotationFor(b))));
    PhysicsBody::setVelocity(body_, velocity_);
    PhysicsBody::setAngle(body_, b);
    PhysicsBody::setAngularVelocity(body_, angularVelocity_);
}

void PhysConstructBase::updateVelocity() {
    const cpVect pathV = path_ ? path_->currentVelocity() : cpvzero;
    const float pathW = path_ ? path_->angularV() : 0.0f;
    const float pathA = path_ ? path_->currentAngle() : 0.0f;
    PhysConstruct* parent = tickParent_.get();
    if (!parent || notFollowing_) {
        velocity_ = pathV;
        angularVelocity_ = pathW;
        const cpVect o = rotate(pathOffset_, rotationFor(pathA));
        // Adds the spin of the offset point. Example: pathW = 1 with offset (2, 0) at angle 0 adds
        // (0, 2).
        velocity_ = cpvadd(velocity_, spin(angularVelocity_, o));
        return;
    }
    const cpVect vP = parent->velocity();
    const double wP = parent->angularVelocity();
    const cpVect c = parent->rot();
    const cpVect r = cpvsub(pos(), parent->pos());
    // Parent velocity plus the parent's spin at the lever arm. Example: v = (1, 0), wP = 0.5 and r
    // = (0, 2) give (1, 0) + (-1, 0) = (0, 0).
    const cpVect base = cpvadd(vP, spin(wP, r));
    const cpVect vPath = rotate(pathV, c);
    cpVect o;
    double w;
    if (negateParentRotation_) {
        o = cpvneg(rotate(pathOffset_, c));
        // Cancels the parent's spin, so angularVelocity_ ends at wP - wP = 0, matching the fixed
        // angle in handleMove.
        w = -wP;
    } else {
        o = rotate(pathOffset_, rotationFor(pathA));
        w = pathW;
    }
    const cpVect vSpin = rotate(spin(w, o), c);
    velocity_ = cpvadd(cpvadd(base, vPath), vSpin);
    angularVelocity_ = static_cast<float>(wP + w);
}

cpVect PhysConstructBase::rotationFor(double angle) {
    // Keyed on the exact bits: -0 and +0 compare equal but have sines of different sign.
    const uint64_t key = std::bit_cast<uint64_t>(angle);
    // The initial bits are those of +0.0, matching the cached (1, 0).
    if (key != rotationAngleBits_) {
        rotationAngleBits_ = key;
        rotationForAngle_ = cpv(std::cos(angle), std::sin(angle));
    }
    return rotationForAngle_;
}

void PhysConstructBase::notifyEvent(const std::string& eventName, Ref*, const EventPayload&) {
    // Only live constructs react. The names are set only at birth, for paths that wait for a
    // follow event.
    if (state_ != 0) return;
    PhysConstruct* parent = tickParent_.get();
    if (!followEventName_.empty() && eventName == followEventName_) {
        notFollowing_ = false;
        // Shifts the reference by how far the parent moved while unfollowed, so the child resumes
        // from its frozen spot. Example: frozen at (5, 0) with the parent now at (8, 1) shifts it
        // by (3, 1).
        if (parent) initialTickParentPos_ = cpvadd(initialTickParentPos_, cpvsub(parent->pos(), prevParentPos_));
    } else if (!unfollowEventName_.empty() && eventName == unfollowEventName_) {
        notFollowing_ = true;
        if (parent) {
            // Freezes the parent's pose that handleMove uses until following resumes.
            prevParentPos_ = parent->pos();
            prevParentRot_ = parent->rot();
        }
    }
}

void PhysConstructBase::stop() {
    if (!body_) return;
    PhysicsBody::setAngularVelocity(body_, 0);
    // Only the body is changed; velocity_ and angularVelocity_ keep their values.
    PhysicsBody::setVelocity(body_, cpvzero);
}

// ---- outlines and drawing ----

const std::vector<RefPtr<SurfaceOutline>>& PhysConstructBase::orderedOutlines() {
    // Built on the first call only, and null entries are skipped.
    if (!outlinesOrdered_) {
        outlinesOrdered_ = true;
        for (auto& [name, outline] : outlines_)
            if (outline) orderedOutlines_.push_back(outline);
    }
    return orderedOutlines_;
}

void PhysConstructBase::updateOutlines() {
    for (auto& outline : orderedOutlines()) outline->updatePosition();
}

void PhysConstructBase::setTrianglesRD(VBORenderDataVertIndicesUColor* rd) { trianglesRD_ = rd; }

void PhysConstructBase::setSoftEdges(VBORenderDataVertIndicesColors* rd) { softEdges_ = rd; }

void PhysConstructBase::generateCollisionLines(const ccColor4F& color) {
    collisionRenderData_.clear();
    for (cpShape* s : shapes()) {
        // Reads the shape type from Chipmunk's private shape class; segments and other kinds get
        // no debug outline.
        if (s->klass->type != CP_CIRCLE_SHAPE && s->klass->type != CP_POLY_SHAPE) continue;
        if (auto rd = SimpleRenderData::simpleRenderDataWithShape(s, color)) collisionRenderData_.push_back(rd);
    }
}

void PhysConstructBase::generateCollisionOutlines(const ccColor4F& color) {
    collisionOutlineRenderDatas_.clear();
    // One render data per outline, and null results are dropped.
    for (auto& outline : orderedOutlines())
        if (auto rd = OutlineRenderData::renderDataForEdges(outline->edges(), color, this))
            collisionOutlineRenderDatas_.push_back(rd);
}

int PhysConstructBase::depthOrder(PhysConstructBase* other) const {
    if (!other) return 0;
    // The same zIndex falls back to ID order, so 0 means the same zIndex and the same ID.
    if (zIndex_ == other->zIndex_) return ID_ < other->ID_ ? -1 : (ID_ > other->ID_ ? 1 : 0);
    return zIndex_ < other->zIndex_ ? -1 : 1;
}

void PhysConstructBase::setSpritePosition(CCNode* sprite, cpBody* body) {
    if (!sprite || !body) return;
    const float degrees = static_cast<float>(static_cast<float>(cpBodyGetAngle(body) * 180.0) / M_PI);
    setSpriteTo(sprite, cpBodyGetPosition(body), degrees);
}

void PhysConstructBase::setSpriteTo(CCNode* sprite, cpVect position, float rotation) {
    if (!sprite) return;
    sprite->setPositionInPixels(CCPoint(position.x, position.y));
    // The sign is flipped because Chipmunk angles run counter-clockwise while cocos2d node
    // rotation runs clockwise.
    sprite->setRotation(-rotation);
}
