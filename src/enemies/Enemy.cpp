/*
 * Hands a body and its shapes to an enemy construct. The construct becomes owner of the body and
 * of each non-null shape, and each such shape gets the collision type and group before it is
 * added.
 */
#include "enemies/Enemy.h"

#include "physics/CollisionHandler.h"
#include "physics/PhysConstructBase.h"
#include "physics/PhysicsShape.h"

void Enemy::takeBodyAndShapes(PhysConstructBase& construct, cpBody* body, const std::vector<cpShape*>& shapes,
                              cpCollisionType collisionType, uint64_t collisionGroup) {
    construct.setBody(body);
    setBodyOwner(body, &construct);
    for (cpShape* s : shapes) {
        if (!s) continue;
        setShapeOwner(s, &construct);
        cpShapeSetCollisionType(s, collisionType);
        PhysicsShape::setGroup(s, static_cast<uintptr_t>(collisionGroup));
        construct.addShape(s);
    }
}
