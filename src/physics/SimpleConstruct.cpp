/*
 * Builds the one-body constructs and the composite that groups them. The main SimpleConstruct
 * constructor takes the body, drops null shapes, attaches the sprite and adopts each kept shape
 * (owner, collision type, waking its body). It then places the sprite with a zero tick and calls
 * postInit. The radius constructor goes through circleBody and a protected constructor, so the
 * body and its circle exist before delegating. ShapeHolder keeps its shapes apart from the base
 * list, places them once at birth and frees them when destroyed, while CompositeConstruct holds
 * its parts by reference and passes queries and lifecycle calls to each part in turn.
 */
#include "physics/SimpleConstruct.h"

#include <cstdio>

#include "core/GameRunner.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsShape.h"
#include "platform/Log.h"
#include "render/BodyFollowingSprite.h"

// ---- SimpleConstruct ----

SimpleConstruct::SimpleConstruct(uint64_t collisionType, cpBody* body, const std::vector<cpShape*>& shapes,
                                 CCNode* sprite)
    : PhysConstructBase(collisionType) {
    if (!body) {
        // Every movement, mass and position operation needs a body: give it a still one.
        zlog::error("SimpleConstruct: created without a body; it gets a body that nothing moves");
        body = PhysicsBody::newRogueBody();
    }
    body_ = body;
    sprite_ = sprite;
    setBodyOwner(body_, this);
    // Null entries are dropped, so shapesList_ and the layer and group setters only ever see real
    // shapes; an empty or all-null vector leaves a construct with a bare body.
    for (cpShape* s : shapes)
        if (s) shapesList_.push_back(s);
    if (sprite) addSprite(sprite);
    for (cpShape* s : shapesList_) adoptShape(s);
    // A zero-dt tick puts the sprite on the body from the start instead of waiting for the first
    // onTick.
    tickSprite(0);
    postInit();
}

// The body and circle are made before delegating so the shape can be passed as the single element
// of the shape vector; radius 2.5 gives the label "SimpleConstruct_(2.500000)".
SimpleConstruct::BodyAndShape SimpleConstruct::circleBody(float radius) {
    cpBody* body = PhysicsBody::newBody(1, 1);
    char label[64];
    std::snprintf(label, sizeof label, "SimpleConstruct_(%f)", static_cast<double>(radius));
    return {body, GameRunner::circleShapeLogging(label, body, radius, cpvzero)};
}

SimpleConstruct::SimpleConstruct(uint64_t collisionType, float bodyRadius)
    : SimpleConstruct(collisionType, circleBody(bodyRadius)) {}

// Activating the shape's body wakes it if it sleeps; a shape without a body is only owned and
// typed.
void SimpleConstruct::adoptShape(cpShape* shape) {
    setShapeOwner(shape, this);
    cpShapeSetCollisionType(shape, collisionType());
    if (cpBody* b = cpShapeGetBody(shape)) cpBodyActivate(b);
}

// Only shapesList_ is touched, so a ShapeHolder's own shapes keep their layers and group.
void SimpleConstruct::setCollisionLayers(uint32_t layers) {
    for (cpShape* s : shapesList_) PhysicsShape::setLayers(s, layers);
}

void SimpleConstruct::setCollisionGroup(uint64_t group) {
    for (cpShape* s : shapesList_) PhysicsShape::setGroup(s, static_cast<uintptr_t>(group));
}

void SimpleConstruct::tickSprite(float dt) {
    if (!sprite_) return;
    // A body-following sprite places itself (offset, initial rotation, parallax, fades); any
    // other node is put on the body.
    if (auto* follower = dynamic_cast<BodyFollowingSpriteProtocol*>(sprite_))
        follower->tick(dt, this);
    else
        setSpritePosition(sprite_, body_);
}

// A construct that neither moved nor is always active leaves its sprite where it was last placed.
void SimpleConstruct::onTick(float dt, bool hasMoved) {
    if (hasMoved || alwaysActive()) tickSprite(dt);
}

// ---- ShapeHolder ----

ShapeHolder::ShapeHolder(uint64_t collisionType, cpBody* body, const std::vector<cpShape*>& shapes)
    : SimpleConstruct(collisionType, body, {}, nullptr) {
    // These shapes go only to shapeList_, never to the base list, so they get no owner or
    // collision type from adoptShape.
    for (cpShape* s : shapes)
        if (s) shapeList_.push_back(s);
    setAffectedByGravity(false);
}

// The holder frees its shapes itself because the base never received them.
ShapeHolder::~ShapeHolder() {
    for (cpShape* s : shapeList_) PhysicsShape::freeShape(s);
    shapeList_.clear();
}

// One rigid transform from the body's position and angle is applied to every shape, refreshing
// their world-space data without a space; the empty tick means later body motion is not followed.
void ShapeHolder::onBirthInWorld(GameRunner*) {
    if (!body_) return;
    const cpTransform t = cpTransformRigid(cpBodyGetPosition(body_), cpBodyGetAngle(body_));
    for (cpShape* s : shapeList_) cpShapeUpdate(s, t);
}

// ---- CompositeConstruct ----

CompositeConstruct::CompositeConstruct(uint64_t collisionType) : PhysConstructBase(collisionType) { postInit(); }

// Null parts and the composite itself are refused; a part added twice is stored twice.
void CompositeConstruct::addPart(PhysConstruct* part) {
    if (!part || part == this) return;
    parts_.emplace_back(part);
    part->setParent(this);
}

// partShapes_ is rebuilt on every call, so the returned reference holds only until the next call.
const std::vector<cpShape*>& CompositeConstruct::shapes() {
    partShapes_.clear();
    for (auto& p : parts_) partShapes_.insert(partShapes_.end(), p->shapes().begin(), p->shapes().end());
    return partShapes_;
}

const std::vector<cpConstraint*>& CompositeConstruct::constraints() {
    partConstraints_.clear();
    for (auto& p : parts_)
        partConstraints_.insert(partConstraints_.end(), p->constraints().begin(), p->constraints().end());
    return partConstraints_;
}

// Only parts that are PhysConstructBase contribute sprites.
std::vector<RefPtr<CCNode>> CompositeConstruct::partSprites() const {
    std::vector<RefPtr<CCNode>> out;
    for (auto& p : parts_)
        if (auto* b = dynamic_cast<PhysConstructBase*>(p.get())) out.insert(out.end(), b->sprites().begin(), b->sprites().end());
    return out;
}

// Nested composites are flattened recursively, giving bodies of every depth in part order; a part
// without a body adds nothing.
std::vector<cpBody*> CompositeConstruct::bodies() const {
    std::vector<cpBody*> out;
    for (auto& p : parts_) {
        if (auto* c = dynamic_cast<CompositeConstruct*>(p.get())) {
            auto inner = c->bodies();
            out.insert(out.end(), inner.begin(), inner.end());
        } else if (cpBody* b = p->body()) {
            out.push_back(b);
        }
    }
    return out;
}

void CompositeConstruct::reset() {
    for (auto& p : parts_) p->reset();
}

void CompositeConstruct::tick(float dt, GameRunner* world, bool parentStationary) {
    for (auto& p : parts_) p->tick(dt, world, parentStationary);
}

void CompositeConstruct::onDeathInWorld(GameRunner* world) {
    // Looping over a copy keeps the iteration valid if a death handler changes parts_, and the
    // copied RefPtrs keep every part alive until the loop ends.
    auto parts = parts_;
    for (auto& p : parts) p->onDeathInWorld(world);
}

void CompositeConstruct::onRemoveInWorld(GameRunner* world) {
    auto parts = parts_;
    for (auto& p : parts) p->onRemoveInWorld(world);
}
