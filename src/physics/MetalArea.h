#pragma once
// Grabbable, rope-able metal (collision type 25) as the world's queries use it: an edge search around
// a point over the construct's surface outlines. The full metal area builds on this.
#include "physics/SimpleConstruct.h"

class MetalArea : public SimpleConstruct {
public:
    static constexpr uint64_t kCollisionType = 25;

    MetalArea(cpBody* body, const std::vector<cpShape*>& shapes, CCNode* sprite)
        : SimpleConstruct(kCollisionType, body, shapes, sprite) {}

    // The first outline's nearest edge within the circle, in outline order, or null.
    virtual Edge* findEdgesWithCircleAt(cpVect point, float radius) {
        for (auto& outline : orderedOutlines())
            if (Edge* e = outline->findEdgesWithCircleAt(point, radius)) return e;
        return nullptr;
    }
};
