/*
 * Builds the game's collision shapes on the physics library, checking every number first so that
 * NaN, infinite or negative values never reach it. Bad lengths fall back to 0 and bad offsets or
 * segment ends to the origin. A polygon with too few, non-finite or collinear vertices yields null
 * instead of a shape. Shapes are freed only once out of their space, one layer mask fills both
 * category and mask of a filter, and detached query shapes are placed directly.
 */
#include "physics/PhysicsShape.h"

#include <cmath>
#include <vector>

#include "platform/Log.h"

namespace {

bool finite(cpVect v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// Zero is accepted; a negative, NaN or infinite length is logged and replaced by 0, so a radius of
// -2 gives a circle of radius 0.
cpFloat validLength(cpFloat r, const char* what) {
    if (!std::isfinite(r) || r < 0) {
        zlog::error("physics: invalid {} {}; using 0", what, r);
        return 0;
    }
    return r;
}

}  // namespace

cpShape* PhysicsShape::newCircle(cpBody* body, cpFloat radius, cpVect offset) {
    radius = validLength(radius, "circle radius");
    if (!finite(offset)) {
        zlog::error("physics: invalid circle offset; using (0, 0)");
        offset = cpvzero;
    }
    return cpCircleShapeNew(body, radius, offset);
}

cpShape* PhysicsShape::newBox(cpBody* body, cpFloat width, cpFloat height) {
    width = validLength(width, "box width");
    height = validLength(height, "box height");
    return cpBoxShapeNew(body, width, height, 0);
}

cpShape* PhysicsShape::newSegment(cpBody* body, cpVect a, cpVect b, cpFloat radius) {
    if (!finite(a) || !finite(b)) {
        zlog::error("physics: invalid segment end; using (0, 0)");
        // Only the bad end is replaced, so a segment from (3, 4) to NaN becomes (3, 4) to (0, 0).
        if (!finite(a)) a = cpvzero;
        if (!finite(b)) b = cpvzero;
    }
    return cpSegmentShapeNew(body, a, b, validLength(radius, "segment radius"));
}

cpShape* PhysicsShape::newPolygon(cpBody* body, const cpVect* vertices, int count, cpVect offset) {
    if (!vertices || count < 3) {
        zlog::error("physics: a polygon needs at least 3 vertices, got {}", count);
        return nullptr;
    }
    if (!finite(offset)) {
        zlog::error("physics: invalid polygon offset");
        return nullptr;
    }
    std::vector<cpVect> verts(vertices, vertices + count);
    for (const cpVect& v : verts) {
        if (!finite(v)) {
            zlog::error("physics: polygon vertex is not a finite number");
            return nullptr;
        }
    }
    // The library builds the convex hull; a hull without area (all points on a line) is refused.
    // Its hull routine reads one vertex past the end of the buffer it works in (a plain clockwise
    // triangle is enough), so the buffer carries one spare slot the routine never writes.
    std::vector<cpVect> hull(verts.size() + 1);
    int n = cpConvexHull(count, verts.data(), hull.data(), nullptr, 0);
    // The area is signed by winding, hence fabs; a hull whose points lie on a line has area near
    // zero and is refused.
    if (n < 3 || std::fabs(cpAreaForPoly(n, hull.data(), 0)) <= 1e-12) {
        zlog::error("physics: degenerate polygon of {} vertices refused", count);
        return nullptr;
    }
    // The offset moves every hull vertex by a translation; the radius of 0 keeps the corners
    // sharp.
    return cpPolyShapeNew(body, n, hull.data(), cpTransformTranslate(offset), 0);
}

void PhysicsShape::freeShape(cpShape* shape) {
    if (!shape) return;
    // A shape still in a space is left allocated rather than freed under it.
    if (cpShapeGetSpace(shape)) {
        zlog::error("physics: a shape was freed while still in its space; it is kept instead");
        return;
    }
    cpShapeFree(shape);
}

// Categories and mask get the same bits, so two shapes collide only when their layer sets share a
// bit: layers 0b01 and 0b11 collide, 0b01 and 0b10 do not (groups aside).
void PhysicsShape::setLayers(cpShape* shape, uint32_t layers) {
    cpShapeFilter f = cpShapeGetFilter(shape);
    f.categories = layers;
    f.mask = layers;
    cpShapeSetFilter(shape, f);
}

// Reads back only the categories, which setLayers keeps equal to the mask.
uint32_t PhysicsShape::layers(const cpShape* shape) { return static_cast<uint32_t>(cpShapeGetFilter(shape).categories); }

void PhysicsShape::setGroup(cpShape* shape, uintptr_t group) {
    cpShapeFilter f = cpShapeGetFilter(shape);
    f.group = group;
    cpShapeSetFilter(shape, f);
}

uintptr_t PhysicsShape::group(const cpShape* shape) { return cpShapeGetFilter(shape).group; }

// Gives the same filter that setLayers followed by setGroup would leave on a shape.
cpShapeFilter PhysicsShape::filterFor(uint32_t layers, uintptr_t group) {
    return cpShapeFilterNew(group, layers, layers);
}

void PhysicsShape::placeDetached(cpShape* shape, cpVect position, cpVect rotation) {
    if (!shape) return;
    if (!finite(position) || !finite(rotation)) {
        zlog::error("physics: invalid placement of a query shape; using the origin");
        position = cpvzero;
        rotation = cpv(1, 0);
    }
    // The rotation is a direction vector turned into an angle, so its length does not matter; an
    // invalid placement falls back to the origin with no rotation.
    cpShapeUpdate(shape, cpTransformRigid(position, cpvtoangle(rotation)));
}
