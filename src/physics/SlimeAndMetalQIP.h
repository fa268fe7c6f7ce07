#pragma once
// The query filter the creature hands to the world's queries when it looks for metal and slime: it
// admits metal (25), inner slime-area shapes (104) and slime balls (817) only.
#include "physics/ShapeQueryResult.h"
#include "platform/Ref.h"

class SlimeAndMetalQIP : public Ref, public QueryIncludePolicy {
public:
    bool includeShape(cpShape* shape) override {
        if (!shape) return false;
        const cpCollisionType t = cpShapeGetCollisionType(shape);
        return t == 25 || t == 104 || t == 817;
    }
};
