#pragma once
// Shapes of the game's physics space. The game speaks of collision "layers" (a 32-bit mask: two shapes
// meet only when they share a bit) and "groups" (shapes of the same non-zero group never meet); the
// physics library speaks of filters. A shape's filter is kept as categories = mask = layers and its
// group, so both rules hold in collisions and in every query.
//
// Shapes may be made without a body for queries; such a shape must be placed with placeDetached before
// it is used in a query.
#include <chipmunk/chipmunk.h>

#include <cstdint>

class PhysicsShape {
public:
    static constexpr uint32_t kAllLayers = 0xffffffffu;

    // Circle of the radius at an offset from the body's centre; body may be null. A negative or
    // non-finite radius is logged and replaced by 0; a non-finite offset by (0, 0).
    static cpShape* newCircle(cpBody* body, cpFloat radius, cpVect offset);
    // Box of the width and height centred on the body. Bad sizes are logged and replaced by 0.
    static cpShape* newBox(cpBody* body, cpFloat width, cpFloat height);
    // Segment from a to b with a rounding radius.
    static cpShape* newSegment(cpBody* body, cpVect a, cpVect b, cpFloat radius);
    // Convex polygon of the vertices (any winding), moved by the offset. Fewer than three usable
    // vertices, a non-finite vertex or a polygon without area gives null and a logged error.
    static cpShape* newPolygon(cpBody* body, const cpVect* vertices, int count, cpVect offset);
    // Frees a shape; a shape still in a space is kept (and logged) rather than freed.
    static void freeShape(cpShape* shape);

    static void setLayers(cpShape* shape, uint32_t layers);
    static uint32_t layers(const cpShape* shape);
    static void setGroup(cpShape* shape, uintptr_t group);
    static uintptr_t group(const cpShape* shape);
    // The filter of a query (or shape) with these layers and this group.
    static cpShapeFilter filterFor(uint32_t layers, uintptr_t group);

    // Places a shape that has no body: its bounding box and world coordinates follow the position and
    // rotation vector (cos, sin). A shape on a body is updated from its body instead.
    static void placeDetached(cpShape* shape, cpVect position, cpVect rotation);
};
