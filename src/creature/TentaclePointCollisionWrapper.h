#pragma once
// What one segment of a ragdolled tentacle is to the world: the owner of its body and box shape, so
// the collision dispatch asks it the collision questions; the carrier of the segment's own gravity
// controller, which water, wind and slime swap; the receiver of damage and explosions, passed to the
// tentacle model. Withering freezes segments in place through it.
//
// Its slime contacts go to its own slime contact handler ("TENTACLE", with the proxy deciding which hits
// make an effect), which applies the gravity controller, or the slime drag inside slime, each step.
#include <chipmunk/chipmunk.h>

#include <string>

#include "creature/RagdollActor.h"
#include "effects/UnaccurateSlimeCollisionHandler.h"
#include "physics/CollisionHandler.h"
#include "platform/Ref.h"

class GravityController;
class InertiaTentacleRepresentation;

class TentaclePointCollisionWrapper : public Ref, public RagdollActor, public CollisionHandler, public CollisionCallback {
public:
    static constexpr uint64_t kMetalType = 25;
    static constexpr uint64_t kSlimeShapeType = 104;
    static constexpr uint64_t kBunnyPartType = 812;

    static RefPtr<TentaclePointCollisionWrapper> initWithBody(cpBody* body, cpShape* shape,
                                                              InertiaTentacleRepresentation* parent);

    // Holds the segment where it is now; its velocity still changes.
    void freeze();
    void unfreeze() { freezed_ = false; }
    // One world step: a frozen segment is put back; gravity or slime drag is applied.
    void tick(float dt);

    // ---- CollisionHandler: segments pass through bunny parts and sink into slime ----
    bool handleCollisionWith(cpShape* other, cpVect collisionPoint, cpVect collisionNormal, float depth) override;
    void handleCollisionUpdateWith(cpShape* other, cpVect collisionPoint, cpVect collisionNormal,
                                   float depth) override;
    void handleCollisionEndWith(cpShape* other) override;
    // Whether a contact of this collision type makes a collision effect: metal only while the creature
    // is dying.
    bool playSoundsOnCollision(uint64_t collisionType) override;
    UnaccurateSlimeCollisionHandler* collisionHandler() const { return slimeHandler_.get(); }

    // ---- RagdollActor: passed to the tentacle model ----
    void takeDamage(float damage, bool continious, cpVect from, int32_t deathCause) override;
    float approximateCubeRadius() override;
    void startDrippingBlood() override;
    void explodeAt(cpVect point, float explosionStrength, cpVect impulse, int32_t deathCause) override;
    GravityController* gravityController() override { return gravityController_.get(); }
    void setGravityController(GravityController* c) override;
    GravityController* previousGravityController() override { return previousGravityController_.get(); }
    void setPreviousGravityController(GravityController* c) override { previousGravityController_ = c; }

    bool isBigCollider() const { return false; }
    std::string uniqueName() const;
    cpBody* body() const { return body_; }
    InertiaTentacleRepresentation* parentTR() const { return parentTR_; }
    bool freezed() const { return freezed_; }
    cpVect freezePos() const { return freezePos_; }

private:
    cpBody* body_ = nullptr;                           // not owned: the model's segment
    cpShape* shape_ = nullptr;                         // not owned
    InertiaTentacleRepresentation* parentTR_ = nullptr;  // not kept: the model owns its proxies
    RefPtr<GravityController> gravityController_;
    RefPtr<GravityController> previousGravityController_;
    RefPtr<UnaccurateSlimeCollisionHandler> slimeHandler_;
    cpVect freezePos_ = cpvzero;
    bool freezed_ = false;
};
