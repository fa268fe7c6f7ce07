#pragma once
// A lone bunny body part for the rope tests: a skin part (its shape in the space from the start) on a
// small dynamic body with one circle, outside any bunny, with a grab offset.
#include <chipmunk/chipmunk.h>

#include "bunnies/MultiSpriteConstruct.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsShape.h"

namespace ropetest {

inline RefPtr<MultiSpriteConstruct> makePart(cpVect at, double mass, cpVect grabOffset = cpvzero) {
    cpBody* body = PhysicsBody::newBody(mass, cpMomentForCircle(mass, 0, 3, cpvzero));
    PhysicsBody::setPosition(body, at);
    cpShape* shape = PhysicsShape::newCircle(body, 3, cpvzero);
    auto part = MultiSpriteConstruct::initWithCollisionType(MultiSpriteConstruct::kCollisionType, body, {shape}, {},
                                                             MultiSpriteConstruct::kSkin, false, nullptr);
    part->setUniqueName("rope_test_part");
    part->setGrabOffset(grabOffset);
    return part;
}

}  // namespace ropetest
