/*
 * Builds and runs one of the three pieces the creature bursts into. initWithZent clamps the index
 * and builds the body from a construct template, or from a fallback circle. It copies the creature
 * body's pose and velocities, then adds a blood emitter and a slime contact handler before a first
 * zero-length tick. shouldContainTentacle gives each leg to the part whose sector holds its root
 * direction, and attachTentacle re-hangs that leg on this part's body. Contacts and ticks go
 * through the slime handler, and explodeAt ends the part and passes the blast on to its legs.
 */
#include "creature/ZentBodyPart.h"

#include <cmath>
#include <string>

#include "core/GameRunner.h"
#include "creature/Tentacle4.h"
#include "creature/Zent2.h"
#include "effects/BloodEmitter.h"
#include "enemies/Bouncer.h"
#include "framework/CCSprite.h"
#include "level/TemplateData.h"
#include "level/ZentLevelLoader.h"
#include "physics/ChipmunkHelper.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsShape.h"
#include "render/BodyFollowingSprite.h"

namespace {

struct PartRow {
    int32_t templateNumber;
    // Radians. Row 0 is 130° ± 50° (80° to 180°), row 1 is 30° ± 50° (−20° to 80°), and row 2 is
    // −100° ± 80° (−180° to −20°).
    double middleAngle;
    float halfWidth;
};

// Template number, middle direction and half-width of each part's sector; together the sectors cover
// the full circle (100 + 100 + 160 degrees).
constexpr PartRow kParts[3] = {
    {1, 2.2689280275926285, 0.8726647f},
    {2, 0.5235987755982988, 0.8726647f},
    {3, -1.7453292519943295, 1.3962634f},
};

}  // namespace

ZentBodyPart::~ZentBodyPart() = default;

// The template name takes its number from kParts, so i = 0 loads "zent_face_part1". With a
// template that has a body, the part takes its radius, body, all its shapes and its first sprite.
// Otherwise it gets a circle of kMass and kRadius. Either way this part is registered as owner of
// the body and of each shape it adds.
void ZentBodyPart::buildBody(int32_t i) {
    const std::string name = "zent_face_part" + std::to_string(kParts[i].templateNumber);
    RefPtr<TemplateData> t = ZentLevelLoader::loadConstructTemplateForName(name, kMass);
    // A template that loads but has no body also takes the circle path.
    if (t && t->body()) {
        radius_ = t->radius();
        setBody(t->body());
        setBodyOwner(t->body(), this);
        for (cpShape* s : t->shapes()) {
            cpShapeSetCollisionType(s, kCollisionType);
            cpShapeSetElasticity(s, static_cast<double>(0.1f));
            setShapeOwner(s, this);
            addShape(s);
        }
        if (!t->sprites().empty()) {
            CCSprite* sprite = t->sprites().front().get();
            // Only a BodyFollowingSprite gets the initial rotation (1, 0). Any sprite is tinted
            // black.
            if (auto* f = dynamic_cast<BodyFollowingSprite*>(sprite)) f->setInitialRot(cpv(1, 0));
            sprite->setColor(ccColor3B{0, 0, 0});
            addSprite(sprite);
        }
        setUniqueName(t->ID());
        return;
    }
    // No template: a circle of the same mass.
    cpBody* body = PhysicsBody::newBody(kMass, cpMomentForCircle(kMass, 0, kRadius, cpvzero));
    setBodyOwner(body, this);
    setBody(body);
    cpShape* circle = PhysicsShape::newCircle(body, kRadius, cpvzero);
    cpShapeSetCollisionType(circle, kCollisionType);
    cpShapeSetElasticity(circle, static_cast<double>(0.1f));
    // Only the fallback circle is given friction 1 and layer 1 here; template shapes get just the
    // collision type and elasticity.
    cpShapeSetFriction(circle, 1);
    PhysicsShape::setLayers(circle, 1);
    setShapeOwner(circle, this);
    addShape(circle);
    radius_ = kRadius;
    // With no template ID to use, the template name itself becomes the unique name.
    setUniqueName(name);
}

RefPtr<ZentBodyPart> ZentBodyPart::initWithZent(Zent2* zent, int32_t ndx) {
    auto part = makeRef<ZentBodyPart>();
    // Clamps the index so kParts is never read out of range: −1 becomes 0 and 5 becomes 2.
    const int32_t i = ndx < 0 ? 0 : (ndx > 2 ? 2 : ndx);
    part->ndx_ = i;
    part->buildBody(i);
    cpBody* body = part->body();
    part->middleDir_ = cpvforangle(kParts[i].middleAngle);
    part->sectionAngle_ = kParts[i].halfWidth;
    // Without a creature, or a creature without a body, the part keeps the position buildBody gave
    // it.
    if (cpBody* zb = zent ? zent->body() : nullptr) {
        PhysicsBody::setPosition(body, cpBodyGetPosition(zb));
        PhysicsBody::setAngle(body, cpBodyGetAngle(zb));
        PhysicsBody::setVelocity(body, cpBodyGetVelocity(zb));
        PhysicsBody::setAngularVelocity(body, cpBodyGetAngularVelocity(zb));
    }
    // The emitter is tied to this part's body and given the direction opposite the sector's
    // middle.
    part->bloodEmitter_ = BloodEmitter::initWithBody(body, cpvneg(part->middleDir_), "blood_spill_small_3.plist");
    part->bloodEmitter_->setUseHeartBeat(false);
    // Always active with free movement: the world does not hold it still, it flies where it is thrown.
    part->setAlwaysActive(true);
    part->setFreeMovement(true);
    part->setIsStatic(false);
    part->setAffectedByGravity(false);
    part->postInit();
    // Built after postInit from the shapes buildBody added, so it sees every shape of the part.
    part->slimeHandler_ = UnaccurateSlimeCollisionHandler::initWithParent(part.get(), part->shapes());
    part->slimeHandler_->setColliderType("ZENT_PART");
    part->slimeHandler_->setBigCollider(part->isBigCollider());
    // A zero-length tick at creation runs the base tick and the slime handler's tick once before
    // the world steps the part.
    part->onTick(0, true);
    return part;
}

// A null leg belongs to no part. Example: a root exactly at 80° lies on the border between parts 0
// and 1. For one of them x comes out about +0.8727 and passes the inclusive test; for the other it
// is about −0.8727 and fails the strict test.
bool ZentBodyPart::shouldContainTentacle(Tentacle4* leg) const {
    if (!leg) return false;
    const float x = ChipmunkHelper::angleFrom(middleDir_, leg->startOffset());
    // The half-widths are rounded to floats, so a root on the border between two sectors may come out
    // a hair inside both; within this margin it counts as on the border, which belongs to the sector
    // on whose positive side it lies, so that every leg goes to exactly one part.
    constexpr float kBorder = 1e-5f;
    return (x >= 0 && x <= sectionAngle_ + kBorder) || (x < 0 && -x < sectionAngle_ - kBorder);
}

// Null is ignored. The leg is re-hung on body_ and kept in connectedTentacles_ so explodeAt can
// reach it; there is no duplicate check, so attaching a leg twice stores it twice.
void ZentBodyPart::attachTentacle(Tentacle4* leg) {
    if (!leg) return;
    leg->reAttach(body_);
    leg->onZentRipped();
    connectedTentacles_.emplace_back(leg);
}

bool ZentBodyPart::handleCollisionWith(cpShape* other, cpVect collisionPoint, cpVect collisionNormal, float depth) {
    // The base handler always runs first. Contacts with leg segments (type 810) are then rejected;
    // all others go to the slime handler, and are accepted when there is none.
    PhysConstructBase::handleCollisionWith(other, collisionPoint, collisionNormal, depth);
    if (other && cpShapeGetCollisionType(other) == kTentacleSegmentType) return false;
    return slimeHandler_ ? slimeHandler_->handleCollisionWith(other, collisionPoint, collisionNormal, depth) : true;
}

void ZentBodyPart::handleCollisionUpdateWith(cpShape* other, cpVect collisionPoint, cpVect collisionNormal, float depth) {
    if (slimeHandler_) slimeHandler_->handleCollisionUpdateWith(other, collisionPoint, collisionNormal, depth);
}

void ZentBodyPart::handleCollisionEndWith(cpShape* other) {
    if (slimeHandler_) slimeHandler_->handleCollisionEndWith(other);
}

// With no slime handler, gravity is applied straight from the base class's controller instead.
void ZentBodyPart::onTick(float dt, bool hasMoved) {
    PhysConstructBase::onTick(dt, hasMoved);
    if (slimeHandler_) {
        slimeHandler_->tick(dt);
    } else if (GravityController* g = PhysConstructBase::gravityController(); g && body_) {
        g->applyForces(body_);
    }
}

float ZentBodyPart::approximateCubeRadius() {
    GameRunner* world = GameRunner::instance();
    Zent2* zent = world ? world->theZent() : nullptr;
    // Falls back to 3 when there is no world or no current creature.
    return zent ? zent->approximateCubeRadius() / 3 : 3.0f;
}

// The Bouncer result replaces the velocity rather than adding to it, and legs already ripped off
// are skipped. Clearing the emitter and the leg list means a later explosion only changes this
// part's velocity.
void ZentBodyPart::explodeAt(cpVect point, float explosionStrength, cpVect impulse, int32_t deathCause) {
    if (body_)
        PhysicsBody::setVelocity(body_, Bouncer::velocityAfterExplosion(point, explosionStrength, cpBodyGetPosition(body_),
                                                                       cpBodyGetVelocity(body_), impulse));
    for (const auto& leg : connectedTentacles_)
        if (!leg->rippedOff()) leg->explodeAt(point, explosionStrength, impulse, deathCause);
    setState(2);
    if (bloodEmitter_) bloodEmitter_->stop();
    bloodEmitter_ = nullptr;
    connectedTentacles_.clear();
}
