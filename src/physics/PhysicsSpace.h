#pragma once
// The game's physics space: the physics library's space with the game's settings (10 solver
// iterations, no damping, no gravity: the world applies its own gravity force), collision handlers per
// pair of collision types, queries that honour collision layers and groups, and add/remove operations
// that never misuse the library: adding what the space holds, or removing what it does not hold, is
// skipped, and a change asked for while the space steps is carried out right after the step.
#include <chipmunk/chipmunk.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "physics/PhysicsArbiter.h"

class PhysicsSpace {
public:
    static constexpr int kIterations = 10;

    // The four phases of a collision. Begin answers whether the pair collides until it separates;
    // pre-solve whether this step's contact gets a physical response. An empty phase keeps the
    // default: collide, do nothing.
    struct CollisionHandler {
        std::function<bool(PhysicsArbiter&)> begin;
        std::function<bool(PhysicsArbiter&)> preSolve;
        std::function<void(PhysicsArbiter&)> postSolve;
        std::function<void(PhysicsArbiter&)> separate;
    };

    PhysicsSpace();
    ~PhysicsSpace();
    PhysicsSpace(const PhysicsSpace&) = delete;
    PhysicsSpace& operator=(const PhysicsSpace&) = delete;

    cpSpace* space() const { return space_; }
    // The adapter that owns a library space, or null.
    static PhysicsSpace* fromSpace(cpSpace* space);

    // Steps the space; a non-finite or negative step is refused. Changes asked for during the step
    // are carried out after it, in the order they were asked for.
    void step(cpFloat dt);
    bool isStepping() const;

    // Adding also gives a body the game's force handling (PhysicsBody::adopt). A static body is never
    // added (its shapes are static shapes); the space's own static body is always there.
    // Takes every constraint, shape and body out of the space (the space's own static body stays),
    // so that whoever made them can free them after the space has gone.
    void removeEverything();
    void addBody(cpBody* body);
    void addShape(cpShape* shape);
    void addConstraint(cpConstraint* constraint);
    void removeBody(cpBody* body);
    void removeShape(cpShape* shape);
    void removeConstraint(cpConstraint* constraint);
    bool containsBody(cpBody* body) const;
    bool containsShape(cpShape* shape) const;
    bool containsConstraint(cpConstraint* constraint) const;

    // Registers the handler for the unordered pair of types; a later registration of the same pair
    // replaces the earlier one (with the new order of the types).
    void addCollisionHandler(cpCollisionType first, cpCollisionType second, CollisionHandler handler);
    size_t collisionHandlerCount() const { return handlers_.size(); }

    // Every shape overlapping the given one (which is placed by its body, or by PhysicsShape::placeDetached
    // when it has none), with the contacts as the library reports them; the shape's own layers and
    // group decide what it meets. Answers whether anything was found.
    bool shapeQuery(cpShape* shape, const std::function<void(cpShape*, const cpContactPointSet&)>& found);
    // Shapes within maxDistance of a point, with the nearest point and distance.
    void pointQuery(cpVect point, cpFloat maxDistance, uint32_t layers, uintptr_t group,
                    const std::function<void(cpShape*, cpVect nearest, cpFloat distance)>& found);
    // Shapes crossed by the segment a-b: fraction t of the segment at the crossing and surface normal
    // there, in the library's order (not by distance).
    void segmentQuery(cpVect a, cpVect b, uint32_t layers, uintptr_t group,
                      const std::function<void(cpShape*, cpFloat t, cpVect normal)>& found);
    // Shapes whose bounding box meets the box.
    void bbQuery(cpBB box, uint32_t layers, uintptr_t group, const std::function<void(cpShape*)>& found);

    // Restarts the numbering of shapes added to this space. The library numbers shapes per space, so a
    // new space already starts at 0; this refuses (and logs) while the space holds shapes.
    bool resetShapeIdCounter();

private:
    struct HandlerRecord {
        cpCollisionType first, second;
        CollisionHandler handler;
    };
    enum class Op { AddBody, AddShape, AddConstraint, RemoveBody, RemoveShape, RemoveConstraint };

    void apply(Op op, void* object);
    void runPending();

    cpSpace* space_;
    std::map<std::pair<cpCollisionType, cpCollisionType>, std::unique_ptr<HandlerRecord>> handlers_;
    std::vector<std::pair<Op, void*>> pending_;
};
