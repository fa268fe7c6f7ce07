#pragma once
// Surface geometry as constructs and world queries use it: an outline is a closed loop of edges around
// one surface of a construct, following the construct's position and rotation. The level geometry
// code gives the real outlines; this base has no edges.
#include <chipmunk/chipmunk.h>

#include <string>

#include "platform/Ref.h"

class PhysConstruct;

// One straight edge of an outline.
class Edge : public Ref {
public:
    // Outward unit normal.
    cpVect normal = cpv(0, 1);
    // The collision type of the surface the edge belongs to (48 slippery, ...).
    uint64_t type = 0;
};

// A position on an edge.
class StepPosition : public Ref {
public:
    RefPtr<Edge> edge;
    cpVect stepPosition = cpvzero;
};

class SurfaceOutline : public Ref {
public:
    virtual const std::string& ID() { return id_; }
    // Records the followed construct's current position and rotation.
    virtual void updatePosition() {}
    // An edge near the point whose normal matches, or null.
    virtual Edge* findEdgeWithNormal(cpVect normal, cpVect point, float maxDistance) {
        (void)normal, (void)point, (void)maxDistance;
        return nullptr;
    }
    // The nearest edge within the circle, or null.
    virtual Edge* findEdgesWithCircleAt(cpVect point, float radius) {
        (void)point, (void)radius;
        return nullptr;
    }

protected:
    std::string id_;
};
