/*
 * Wraps a library space with the game's fixed settings and routes every add, remove, step,
 * collision callback and query through it. Adds and removes go through apply, which skips what the
 * space already holds or lacks. While the library has the space locked, apply queues the request
 * in pending_ for runPending to carry out once step returns. Collision handlers live in handlers_,
 * keyed by the sorted type pair, and the trampolines turn each library callback into a call of the
 * matching phase.
 */
#include "physics/PhysicsSpace.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "physics/ChipmunkPrivate.h"
#include "physics/PhysicsBody.h"
#include "platform/Log.h"

namespace {

// Each trampoline gets as data the CollisionHandler that addCollisionHandler put in the library
// entry, wraps the arbiter and calls the phase. An empty begin or preSolve answers true, so the
// pair keeps colliding and gets its response.
struct Trampolines {
    static cpBool begin(cpArbiter* arb, cpSpace*, cpDataPointer data) {
        auto* h = static_cast<PhysicsSpace::CollisionHandler*>(data);
        PhysicsArbiter a(arb);
        return h->begin ? h->begin(a) : cpTrue;
    }
    static cpBool preSolve(cpArbiter* arb, cpSpace*, cpDataPointer data) {
        auto* h = static_cast<PhysicsSpace::CollisionHandler*>(data);
        PhysicsArbiter a(arb);
        return h->preSolve ? h->preSolve(a) : cpTrue;
    }
    static void postSolve(cpArbiter* arb, cpSpace*, cpDataPointer data) {
        auto* h = static_cast<PhysicsSpace::CollisionHandler*>(data);
        PhysicsArbiter a(arb);
        if (h->postSolve) h->postSolve(a);
    }
    static void separate(cpArbiter* arb, cpSpace*, cpDataPointer data) {
        auto* h = static_cast<PhysicsSpace::CollisionHandler*>(data);
        PhysicsArbiter a(arb);
        if (h->separate) h->separate(a);
    }
};

}  // namespace

PhysicsSpace::PhysicsSpace() : space_(cpSpaceNew()) {
    cpSpaceSetIterations(space_, kIterations);
    cpSpaceSetDamping(space_, 1.0);
    cpSpaceSetGravity(space_, cpvzero);
    cpSpaceSetUserData(space_, this);
}

PhysicsSpace::~PhysicsSpace() {
    // The space's own static body goes with it; everything else belongs to its makers.
    cpSpaceFree(space_);
}

void PhysicsSpace::removeEverything() {
    // Collected first: the library's iterators must not see the space change under them.
    std::vector<cpConstraint*> constraints;
    std::vector<cpShape*> shapes;
    std::vector<cpBody*> bodies;
    cpSpaceEachConstraint(
        space_, [](cpConstraint* c, void* out) { static_cast<std::vector<cpConstraint*>*>(out)->push_back(c); },
        &constraints);
    cpSpaceEachShape(
        space_, [](cpShape* s, void* out) { static_cast<std::vector<cpShape*>*>(out)->push_back(s); }, &shapes);
    cpSpaceEachBody(
        space_, [](cpBody* b, void* out) { static_cast<std::vector<cpBody*>*>(out)->push_back(b); }, &bodies);
    // Constraints go first, then shapes, then bodies, so nothing left in the space refers to a
    // body already taken out. The contains checks keep anything from being removed twice.
    for (cpConstraint* c : constraints)
        if (cpSpaceContainsConstraint(space_, c)) cpSpaceRemoveConstraint(space_, c);
    for (cpShape* s : shapes)
        if (cpSpaceContainsShape(space_, s)) cpSpaceRemoveShape(space_, s);
    // Removing the space's own static body is skipped; it stays for the space's whole life.
    cpBody* own = cpSpaceGetStaticBody(space_);
    for (cpBody* b : bodies)
        if (b != own && cpSpaceContainsBody(space_, b)) cpSpaceRemoveBody(space_, b);
}

PhysicsSpace* PhysicsSpace::fromSpace(cpSpace* space) {
    return space ? static_cast<PhysicsSpace*>(cpSpaceGetUserData(space)) : nullptr;
}

void PhysicsSpace::step(cpFloat dt) {
    // NaN fails isfinite, so it is refused too; a step of 0 still goes to the library.
    if (!std::isfinite(dt) || dt < 0) {
        zlog::error("physics: invalid time step {} refused", dt);
        return;
    }
    if (isStepping()) {
        zlog::error("physics: the space was asked to step inside its own step");
        return;
    }
    cpSpaceStep(space_, dt);
    // The step has unlocked the space by now, so the queued requests are applied directly.
    runPending();
}

bool PhysicsSpace::isStepping() const { return cpSpaceIsLocked(space_); }

// A null object is ignored. While the space is locked the request is only recorded, because the
// library must not see the space change then; otherwise it is applied at once.
void PhysicsSpace::apply(Op op, void* object) {
    if (!object) return;
    if (isStepping()) {
        pending_.emplace_back(op, object);
        return;
    }
    switch (op) {
        case Op::AddBody: {
            auto* body = static_cast<cpBody*>(object);
            // A static body is skipped without a log; the space never holds one, though shapes on
            // it can still be added.
            if (cpBodyGetType(body) == CP_BODY_TYPE_STATIC) return;
            if (cpBodyGetSpace(body)) {
                if (cpBodyGetSpace(body) != space_) zlog::error("physics: a body already in another space was not added");
                return;
            }
            PhysicsBody::adopt(body);
            cpSpaceAddBody(space_, body);
            break;
        }
        case Op::AddShape: {
            auto* shape = static_cast<cpShape*>(object);
            if (cpShapeGetSpace(shape)) {
                if (cpShapeGetSpace(shape) != space_) zlog::error("physics: a shape already in another space was not added");
                return;
            }
            if (!cpShapeGetBody(shape)) {
                zlog::error("physics: a shape without a body cannot be added to the space");
                return;
            }
            cpSpaceAddShape(space_, shape);
            break;
        }
        case Op::AddConstraint: {
            auto* c = static_cast<cpConstraint*>(object);
            if (cpConstraintGetSpace(c)) {
                if (cpConstraintGetSpace(c) != space_) zlog::error("physics: a constraint already in another space was not added");
                return;
            }
            cpSpaceAddConstraint(space_, c);
            break;
        }
        case Op::RemoveBody: {
            auto* body = static_cast<cpBody*>(object);
            if (cpSpaceContainsBody(space_, body) && body != cpSpaceGetStaticBody(space_)) cpSpaceRemoveBody(space_, body);
            break;
        }
        case Op::RemoveShape: {
            auto* shape = static_cast<cpShape*>(object);
            if (cpSpaceContainsShape(space_, shape)) cpSpaceRemoveShape(space_, shape);
            break;
        }
        case Op::RemoveConstraint: {
            auto* c = static_cast<cpConstraint*>(object);
            if (cpSpaceContainsConstraint(space_, c)) cpSpaceRemoveConstraint(space_, c);
            break;
        }
    }
}

void PhysicsSpace::runPending() {
    // Each batch is swapped out before it runs, so pending_ can take new requests without
    // disturbing the loop over this batch. The outer loop repeats until nothing is left.
    while (!pending_.empty()) {
        std::vector<std::pair<Op, void*>> ops;
        ops.swap(pending_);
        for (auto& [op, object] : ops) apply(op, object);
    }
}

void PhysicsSpace::addBody(cpBody* body) { apply(Op::AddBody, body); }
void PhysicsSpace::addShape(cpShape* shape) { apply(Op::AddShape, shape); }
void PhysicsSpace::addConstraint(cpConstraint* constraint) { apply(Op::AddConstraint, constraint); }
void PhysicsSpace::removeBody(cpBody* body) { apply(Op::RemoveBody, body); }
void PhysicsSpace::removeShape(cpShape* shape) { apply(Op::RemoveShape, shape); }
void PhysicsSpace::removeConstraint(cpConstraint* constraint) { apply(Op::RemoveConstraint, constraint); }

bool PhysicsSpace::containsBody(cpBody* body) const { return body && cpSpaceContainsBody(space_, body); }
bool PhysicsSpace::containsShape(cpShape* shape) const { return shape && cpSpaceContainsShape(space_, shape); }
bool PhysicsSpace::containsConstraint(cpConstraint* c) const { return c && cpSpaceContainsConstraint(space_, c); }

void PhysicsSpace::addCollisionHandler(cpCollisionType first, cpCollisionType second, CollisionHandler handler) {
    // minmax makes (7, 3) and (3, 7) the same key. The record is kept behind a unique_ptr and
    // never erased, so the handler's address stays valid for as long as this adapter lives, since
    // the library keeps that address as user data.
    auto key = std::minmax(first, second);
    auto& record = handlers_[{key.first, key.second}];
    if (!record) record = std::make_unique<HandlerRecord>();
    record->first = first;
    record->second = second;
    record->handler = std::move(handler);
    // Registering (3, 7) and then (7, 3) finds the same record and the same library entry. The
    // writes below set that entry's typeA to 7 and typeB to 3, so callbacks see the types in the
    // newest order.
    cpCollisionHandler* h = cpSpaceAddCollisionHandler(space_, first, second);
    // The library answers the existing entry for a pair registered before in the other order.
    // (The fields are declared const for users of the library; the entry itself is ordinary memory.)
    *const_cast<cpCollisionType*>(&h->typeA) = first;
    *const_cast<cpCollisionType*>(&h->typeB) = second;
    h->beginFunc = Trampolines::begin;
    h->preSolveFunc = Trampolines::preSolve;
    h->postSolveFunc = Trampolines::postSolve;
    h->separateFunc = Trampolines::separate;
    h->userData = &record->handler;
}

// A null shape finds nothing. The library uses the shape's own filter and position, and answers
// true when any shape was touched, even if found is empty.
bool PhysicsSpace::shapeQuery(cpShape* shape, const std::function<void(cpShape*, const cpContactPointSet&)>& found) {
    if (!shape) return false;
    struct Ctx {
        const std::function<void(cpShape*, const cpContactPointSet&)>* fn;
    } ctx{&found};
    return cpSpaceShapeQuery(
        space_, shape,
        [](cpShape* s, cpContactPointSet* points, void* data) {
            auto* c = static_cast<Ctx*>(data);
            if (*c->fn) (*c->fn)(s, *points);
        },
        &ctx);
}

void PhysicsSpace::pointQuery(cpVect point, cpFloat maxDistance, uint32_t layers, uintptr_t group,
                              const std::function<void(cpShape*, cpVect, cpFloat)>& found) {
    // A non-finite point or a NaN distance gives no results and no log; an infinite maxDistance
    // still passes.
    if (!std::isfinite(point.x) || !std::isfinite(point.y) || std::isnan(maxDistance)) return;
    // The layers serve as both categories and mask, so a shape is reported only when its layers
    // share a bit with these, and not when it is in the same non-zero group. The library's
    // gradient is dropped. found passes through a void pointer and is only read.
    cpSpacePointQuery(
        space_, point, maxDistance, cpShapeFilterNew(group, layers, layers),
        [](cpShape* s, cpVect p, cpFloat d, cpVect, void* data) {
            (*static_cast<const std::function<void(cpShape*, cpVect, cpFloat)>*>(data))(s, p, d);
        },
        const_cast<void*>(static_cast<const void*>(&found)));
}

void PhysicsSpace::segmentQuery(cpVect a, cpVect b, uint32_t layers, uintptr_t group,
                                const std::function<void(cpShape*, cpFloat, cpVect)>& found) {
    if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y)) return;
    // The segment has radius 0. Of the library's point, normal and fraction, only the fraction and
    // normal are passed on, in that order.
    cpSpaceSegmentQuery(
        space_, a, b, 0, cpShapeFilterNew(group, layers, layers),
        [](cpShape* s, cpVect, cpVect n, cpFloat t, void* data) {
            (*static_cast<const std::function<void(cpShape*, cpFloat, cpVect)>*>(data))(s, t, n);
        },
        const_cast<void*>(static_cast<const void*>(&found)));
}

void PhysicsSpace::bbQuery(cpBB box, uint32_t layers, uintptr_t group, const std::function<void(cpShape*)>& found) {
    cpSpaceBBQuery(
        space_, box, cpShapeFilterNew(group, layers, layers),
        [](cpShape* s, void* data) { (*static_cast<const std::function<void(cpShape*)>*>(data))(s); },
        const_cast<void*>(static_cast<const void*>(&found)));
}

bool PhysicsSpace::resetShapeIdCounter() {
    bool empty = true;
    // The callback clears the flag on the first shape it meets, so empty stays true only when the
    // space holds no shapes.
    cpSpaceEachShape(space_, [](cpShape*, void* data) { *static_cast<bool*>(data) = false; }, &empty);
    if (!empty) {
        zlog::error("physics: the shape numbering cannot restart while the space holds shapes");
        return false;
    }
    space_->shapeIDCounter = 0;
    return true;
}
