#include "creature/ZentBodyPart.h"

#include <cmath>

#include "creature/Tentacle4.h"
#include "creature/Zent2.h"
#include "enemies/Bouncer.h"
#include "physics/ChipmunkHelper.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsShape.h"

namespace {

struct PartRow {
    double middleAngle;
    float halfWidth;
};

// Middle direction and half-width of each part's sector; together they cover the full circle.
constexpr PartRow kParts[3] = {
    {2.2689280275926285, 0.8726647f},
    {0.5235987755982988, 0.8726647f},
    {-1.7453292519943295, 1.3962634f},
};

}  // namespace

ZentBodyPart::~ZentBodyPart() = default;

RefPtr<ZentBodyPart> ZentBodyPart::initWithZent(Zent2* zent, int32_t ndx) {
    auto part = makeRef<ZentBodyPart>();
    const int32_t i = ndx < 0 ? 0 : (ndx > 2 ? 2 : ndx);
    part->ndx_ = i;
    cpBody* body = PhysicsBody::newBody(kMass, cpMomentForCircle(kMass, 0, kRadius, cpvzero));
    setBodyOwner(body, part.get());
    part->setBody(body);
    cpShape* circle = PhysicsShape::newCircle(body, kRadius, cpvzero);
    cpShapeSetCollisionType(circle, kCollisionType);
    cpShapeSetElasticity(circle, static_cast<double>(0.1f));
    cpShapeSetFriction(circle, 1);
    PhysicsShape::setLayers(circle, 1);
    setShapeOwner(circle, part.get());
    part->addShape(circle);
    part->middleDir_ = cpvforangle(kParts[i].middleAngle);
    part->sectionAngle_ = kParts[i].halfWidth;
    if (cpBody* zb = zent ? zent->body() : nullptr) {
        PhysicsBody::setPosition(body, cpBodyGetPosition(zb));
        PhysicsBody::setAngle(body, cpBodyGetAngle(zb));
        PhysicsBody::setVelocity(body, cpBodyGetVelocity(zb));
        PhysicsBody::setAngularVelocity(body, cpBodyGetAngularVelocity(zb));
    }
    part->setUniqueName("zent_face_part" + std::to_string(i + 1));
    part->postInit();
    return part;
}

bool ZentBodyPart::shouldContainTentacle(Tentacle4* leg) const {
    if (!leg) return false;
    const float x = ChipmunkHelper::angleFrom(middleDir_, leg->startOffset());
    return (x >= 0 && x <= sectionAngle_) || (x < 0 && -x < sectionAngle_);
}

void ZentBodyPart::attachTentacle(Tentacle4* leg) {
    if (!leg) return;
    leg->reAttach(body_);
    leg->onZentRipped();
    connectedTentacles_.emplace_back(leg);
}

void ZentBodyPart::explodeAt(cpVect point, float explosionStrength, cpVect impulse, int32_t deathCause) {
    if (body_)
        PhysicsBody::setVelocity(body_, Bouncer::velocityAfterExplosion(point, explosionStrength, cpBodyGetPosition(body_),
                                                                       cpBodyGetVelocity(body_), impulse));
    for (const auto& leg : connectedTentacles_)
        if (!leg->rippedOff()) leg->explodeAt(point, explosionStrength, impulse, deathCause);
    setState(2);
    connectedTentacles_.clear();
}
