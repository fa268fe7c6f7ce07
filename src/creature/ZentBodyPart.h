#pragma once
// One of the three parts the creature's body bursts into: it flies off carrying the legs that grew
// from its side of the body (its sector) and spills blood until a second explosion blows it away.
// The part is built from the "zent_face_part<n>" construct template; where the template bundle has no
// such template it is a circle of the template's mass instead. Its slime contacts go to its own slime
// contact handler, which applies the part's gravity controller (plain gravity, or the slime drag
// while the part lies in a slime pool) every tick.
#include <chipmunk/chipmunk.h>

#include <cstdint>
#include <vector>

#include "creature/RagdollActor.h"
#include "effects/BloodEmitter.h"
#include "effects/UnaccurateSlimeCollisionHandler.h"
#include "physics/PhysConstructBase.h"

class Zent2;
class Tentacle4;

class ZentBodyPart : public PhysConstructBase, public RagdollActor {
public:
    static constexpr uint64_t kCollisionType = 813;
    static constexpr uint64_t kTentacleSegmentType = 810;
    static constexpr float kMass = 100.0f / 3.0f;
    // The circle used where the template is missing.
    static constexpr float kRadius = 6.0f;

    ZentBodyPart() : PhysConstructBase(kCollisionType) {}
    ~ZentBodyPart() override;

    // Part 0, 1 or 2 of the creature, placed at the creature's body with its angle and velocities.
    static RefPtr<ZentBodyPart> initWithZent(Zent2* zent, int32_t ndx);
    // Whether the leg's root direction lies in this part's sector (inclusive on the positive side,
    // exclusive on the negative side, so a leg on a border belongs to one part only).
    bool shouldContainTentacle(Tentacle4* leg) const;
    // The leg now hangs from this part.
    void attachTentacle(Tentacle4* leg);

    // Parts pass through the legs' segments and sink into slime pools; everything else collides.
    bool handleCollisionWith(cpShape* other, cpVect collisionPoint, cpVect collisionNormal, float depth) override;
    using PhysConstructBase::handleCollisionWith;
    void handleCollisionUpdateWith(cpShape* other, cpVect collisionPoint, cpVect collisionNormal, float depth) override;
    void handleCollisionEndWith(cpShape* other) override;
    using PhysConstructBase::handleCollisionEndWith;
    // Gravity or slime drag through the slime contact handler (the part is left out of the world's
    // gravity).
    void onTick(float dt, bool hasMoved) override;
    UnaccurateSlimeCollisionHandler* collisionHandler() const { return slimeHandler_.get(); }
    bool isBigCollider() const { return true; }

    const std::vector<RefPtr<Tentacle4>>& connectedTentacles() const { return connectedTentacles_; }
    void setConnectedTentacles(std::vector<RefPtr<Tentacle4>> legs) { connectedTentacles_ = std::move(legs); }
    cpVect middleDir() const { return middleDir_; }
    void setMiddleDir(cpVect d) { middleDir_ = d; }
    float sectionAngle() const { return sectionAngle_; }
    void setSectionAngle(float a) { sectionAngle_ = a; }
    float radius() const { return radius_; }
    int32_t ndx() const { return ndx_; }
    BloodEmitter* bloodEmitter() const { return bloodEmitter_.get(); }

    // ---- RagdollActor ----
    // A third of the current creature's.
    float approximateCubeRadius() override;
    // Takes on the explosion's velocity, passes it to the legs still attached, stops bleeding and dies.
    void explodeAt(cpVect point, float explosionStrength, cpVect impulse, int32_t deathCause) override;
    void takeDamage(float, bool, cpVect, int32_t) override {}
    void startDrippingBlood() override {}
    GravityController* gravityController() override { return PhysConstructBase::gravityController(); }
    void setGravityController(GravityController* c) override { PhysConstructBase::setGravityController(c); }
    GravityController* previousGravityController() override { return PhysConstructBase::previousGravityController(); }
    void setPreviousGravityController(GravityController* c) override { PhysConstructBase::setPreviousGravityController(c); }

private:
    void buildBody(int32_t ndx);

    std::vector<RefPtr<Tentacle4>> connectedTentacles_;
    cpVect middleDir_ = cpv(1, 0);
    float sectionAngle_ = 0;
    float radius_ = kRadius;
    int32_t ndx_ = 0;
    // Kept until the part explodes; the emitter is not yet a world tickable that keeps itself alive.
    RefPtr<BloodEmitter> bloodEmitter_;
    RefPtr<UnaccurateSlimeCollisionHandler> slimeHandler_;
};
