#include "ui/HintTap.h"

#include <utility>

#include "physics/CollisionHandler.h"
#include "physics/PhysicsBody.h"

namespace {

HintTap::TapShower& tapShower() {
    static HintTap::TapShower shower;
    return shower;
}

}  // namespace

HintTap::HintTap(cpVect at, float delay) : PhysConstructBase(kCollisionType), delay_(delay), pos_(at) {
    cpBody* b = PhysicsBody::newBody(1, 1);
    cpBodySetPosition(b, at);
    setBody(b);
    setBodyOwner(b, this);
    postInit();
}

void HintTap::setTapShower(TapShower shower) { tapShower() = std::move(shower); }

void HintTap::tick(float dt, GameRunner* world, bool parentStationary) {
    PhysConstructBase::tick(dt, world, parentStationary);
    if (shown_) return;
    delay_ -= dt;
    if (delay_ >= 0) return;
    shown_ = true;
    if (tapShower()) tapShower()(pos_, ccColor4F{1, 1, 1, 1});
    setState(2);
}
