#pragma once
// Constructs and tick links for the physics tests.
#include <string>
#include <vector>

#include "physics/PhysicsBody.h"
#include "physics/PhysicsShape.h"
#include "physics/SimpleConstruct.h"

namespace physicstest {

// A named construct with a rogue (game-placed) body at a point and one small circle.
inline RefPtr<SimpleConstruct> rogueConstruct(cpVect at, const std::string& name) {
    cpBody* body = PhysicsBody::newRogueBody();
    PhysicsBody::setPosition(body, at);
    cpShape* s = PhysicsShape::newCircle(body, 1, cpvzero);
    auto c = makeRef<SimpleConstruct>(1, body, std::vector<cpShape*>{s}, nullptr);
    c->setUniqueName(name);
    return c;
}

// Links the child to its tick parent the way the level loader does.
inline void linkToTickParent(PhysConstructBase* child, PhysConstructBase* parent) {
    child->setTickParent(parent);
    child->setInitialTickParentPos(parent->pos());
    parent->addTickChild(child);
}

}  // namespace physicstest
