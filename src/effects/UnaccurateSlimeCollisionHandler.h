#pragma once
// The slime contacts of one colliding body (a body part of the creature or of a bunny, a ragdolled leg
// segment). It counts the body's contacts with the centre shapes of slime areas, keeps a time under
// slime per area, gives the body the slime handler as gravity controller while any contact lasts (and
// plain gravity again when the last one ends), drags the body along with the slime every tick, and
// reports hits with slime, slime balls and metal to the collision effects.
//
// Areas are kept by construct number, so that they are always visited in the same order.
#include <chipmunk/chipmunk.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/Ref.h"

class GravityController;
class PhysConstructBase;
class RagdollActor;

// Asked before each report whether the hit should make sound and slime.
class CollisionCallback {
public:
    virtual ~CollisionCallback() = default;
    virtual bool playSoundsOnCollision(uint64_t otherCollisionType) = 0;
};

class UnaccurateSlimeCollisionHandler : public Ref {
public:
    static constexpr uint64_t kSlimeBallType = 817;
    static constexpr uint64_t kSlimeCentreType = 104;
    static constexpr uint64_t kMetalType = 25;
    // The collider's shapes meet the slime-area centres (layer bit 0) and the slime balls (bit 5).
    static constexpr uint32_t kColliderLayers = 33;
    // Collision kinds of the reports.
    static constexpr int32_t kSlimeHit = 0;
    static constexpr int32_t kMetalHit = 1;
    static constexpr float kMaxTimeUnderSlime = 0.5f;

    // One report for the collision effects.
    struct Hit {
        cpVect point, normal, relativeSpeed;
        bool bigObject;
        int32_t collisionType;
        std::string colliderSubType;
        int32_t slimeColor;
    };

    // The parent's body and gravity controller are used; the shapes get the collider layers.
    UnaccurateSlimeCollisionHandler(PhysConstructBase* parent, const std::vector<cpShape*>& shapes);
    // The same for a body that is not a construct's (a segment of a ragdolled leg): the actor's
    // gravity controller is swapped.
    UnaccurateSlimeCollisionHandler(RagdollActor* actor, cpBody* body, const std::vector<cpShape*>& shapes);
    static RefPtr<UnaccurateSlimeCollisionHandler> initWithParent(PhysConstructBase* parent,
                                                                  const std::vector<cpShape*>& shapes) {
        return makeRef<UnaccurateSlimeCollisionHandler>(parent, shapes);
    }

    // A contact begins; answers whether it is kept (slime-area centres are not: the body sinks in).
    bool handleCollisionWith(cpShape* other, cpVect collisionPoint, cpVect collisionNormal, float depth);
    void handleCollisionUpdateWith(cpShape* other, cpVect collisionPoint, cpVect collisionNormal, float depth);
    // A contact ends; only slime-area centres matter.
    void handleCollisionEndWith(cpShape* other);
    // Gravity (outside slime) or timers and slime drag (inside), once per tick.
    void tick(float dt);

    // The area's contact count goes up (its timer starts at 0 the first time).
    void addCollision(PhysConstructBase* area);
    // The area's contact count goes down; YES while the body still touches some slime.
    bool removeCollision(PhysConstructBase* area);
    // Seconds under the area's slime, 0 to 0.5; 0 for an unknown area.
    float timeUnderSlime(PhysConstructBase* area) const;
    int collisionCount(PhysConstructBase* area) const;
    // YES when the body touches at most one area, or none of the touched areas moves.
    bool allSlimeInSync() const;

    const std::map<int64_t, RefPtr<PhysConstructBase>>& slimeAreas() const { return slimeAreas_; }
    float slimeDepth() const { return currentSlimeDepth_; }
    float approximateCubeRadius() const { return buoyancy_; }
    void setBuoyancy(float b) { buoyancy_ = b; }
    bool subjectToGrabity() const { return false; }
    const std::string& colliderSubType() const { return colliderType_; }
    void setColliderType(const std::string& t) { colliderType_ = t; }
    void setCollisionCallback(CollisionCallback* cb) { collisionCallback_ = cb; }
    CollisionCallback* collisionCallback() const { return collisionCallback_; }
    PhysConstructBase* parent() const { return parent_; }
    cpBody* body() const;
    // Whether the parent counts as a big object in the reports.
    void setBigCollider(bool big) { bigCollider_ = big; }
    // Each report is passed here; the default hands it to the collision effects.
    virtual void report(const Hit& hit);

private:
    float currentSlimeDepth_ = 0;
    float buoyancy_ = 0;
    std::map<int64_t, RefPtr<PhysConstructBase>> slimeAreas_;
    std::map<int64_t, int> collisionCountsWithArea_;
    std::map<int64_t, float> collisionTimersByArea_;
    GravityController* gravityController() const;
    void setGravityController(GravityController* g);

    // The owner of this handler: a construct, or an actor with its body.
    PhysConstructBase* parent_ = nullptr;
    RagdollActor* actor_ = nullptr;
    cpBody* actorBody_ = nullptr;
    std::string colliderType_;
    CollisionCallback* collisionCallback_ = nullptr;
    bool bigCollider_ = false;
};
