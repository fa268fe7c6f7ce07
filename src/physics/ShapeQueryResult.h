#pragma once
// Result records of the world's physics queries and the filter callers hand to them.
#include <chipmunk/chipmunk.h>

#include "platform/Ref.h"

// Lets a query report only the shapes the caller is interested in.
class QueryIncludePolicy {
public:
    virtual ~QueryIncludePolicy() = default;
    virtual bool includeShape(cpShape* shape) = 0;
};

// One shape found by a point or shape query.
class ShapeQueryResult : public Ref {
public:
    cpBody* body = nullptr;
    cpShape* shape = nullptr;
    cpVect surfaceNormal = cpvzero;
    cpVect collisionPoint = cpvzero;
    float depth = 0;
    bool hitFound = false;
};

// One hit of a ray cast.
class RayCastResult : public Ref {
public:
    cpShape* shape = nullptr;
    cpVect start = cpvzero;
    cpVect end = cpvzero;
    cpVect hitLocation = cpvzero;
    cpBody* targetedBody = nullptr;
    bool hitFound = false;
    cpVect normal = cpvzero;
    QueryIncludePolicy* includePolicy = nullptr;  // not kept

    static RefPtr<RayCastResult> rayCastResultForTarget(cpBody* target, cpVect from, cpVect to) {
        RefPtr<RayCastResult> r = makeRef<RayCastResult>();
        r->targetedBody = target;
        r->start = from;
        r->end = to;
        return r;
    }
};
