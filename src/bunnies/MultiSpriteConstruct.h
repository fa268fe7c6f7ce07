#pragma once
// One body part of an exploding bunny: a physics body with its shapes and several sprites, joined to
// its neighbours by constraints that the bunny owns the bookkeeping of. The part type decides whether
// its shapes collide from the start, whether it can be eaten and whether it bleeds:
//
//   type  name        shapes in the space from the start   edible  bleeds  skin burst
//    0    "PT_SKIN"   yes                                  yes     yes     yes
//    1    "PT_FLESH"  black bunny only                     yes     yes     no
//    2    "PT_BONE"   black bunny only                     no      no      yes
//    3    "PT_ORGAN"  black bunny only                     yes     yes     no
//   -1    other       black bunny only                     yes     yes     no
//
// No part of a final-level bunny is edible. The part counts the constraints to each neighbour; when the
// last one goes the two parts let their held-back shapes collide (from the next tick, never inside the
// physics step), bleed, and their group splits when they no longer reach each other.
#include <chipmunk/chipmunk.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "creature/RagdollActor.h"
#include "effects/UnaccurateSlimeCollider.h"
#include "bunnies/PartGroup.h"
#include "bunnies/RagdollLimb.h"
#include "framework/CCSprite.h"
#include "platform/Ref.h"

class ExplodingBunny;
class TentacleActionWrapper;

class MultiSpriteConstruct : public UnaccurateSlimeCollider, public RagdollActor, public RagdollLimb {
public:
    static constexpr uint64_t kCollisionType = 812;
    static constexpr int32_t kSkin = 0, kFlesh = 1, kBone = 2, kOrgan = 3;
    static constexpr int32_t kDeathByEaten = 11, kDeathBySplit = 12;
    static constexpr uint32_t kLayers = 41;             // layers 0, 3 and 5
    static constexpr uint64_t kCreatureShapeGroup = 1002;  // the group of the creature's shapes
    static constexpr uint64_t kCreatureBodyCollisionType = 703;

    MultiSpriteConstruct(uint64_t collisionType, cpBody* body, const std::vector<cpShape*>& shapes,
                         const std::vector<RefPtr<CCSprite>>& sprites, int32_t type, ExplodingBunny* parent);
    ~MultiSpriteConstruct() override;

    // A part of the bunny over the body (woken, owned), its shapes (owned) and sprites. `isBlack` is
    // not used: the part asks its bunny.
    static RefPtr<MultiSpriteConstruct> initWithCollisionType(uint64_t collisionType, cpBody* body,
                                                              const std::vector<cpShape*>& shapes,
                                                              const std::vector<RefPtr<CCSprite>>& sprites,
                                                              int32_t type, bool isBlack, ExplodingBunny* parent);

    // Part type names ("PT_SKIN" ...) and back; -1 / none for anything else.
    static int32_t enumForString(const std::string& s);
    static std::optional<std::string> nameForNdx(int32_t i);

    void postInit() override;
    // "METAL_BUNNY_PART" for a black or final-level bunny, "BUNNY_PART" otherwise.
    std::string colliderSubType() const;
    bool isBigCollider() override { return connectedParts_.size() > 3; }
    bool subjectToGrabity() override { return false; }

    void setVisible(bool visible);
    void hideSprites(bool hide) { setVisible(!hide); }

    // The held-back shapes join the space at the part's next tick.
    void enableCollisions();
    void executeEnableCollisions();

    void onTick(float dt, bool hasMoved) override;
    void onDeathInWorld(GameRunner* world) override;

    // Once the bunny has put the part into a group: the neighbours named by the connection counts.
    void onParentBunnyInited();
    // Whether the receiver can be reached from `from` through connected parts.
    bool graphConnectedTo(MultiSpriteConstruct* from, std::vector<MultiSpriteConstruct*>& visited);
    // One constraint to the other part has been cut.
    void notifyDisconnectFrom(MultiSpriteConstruct* other);

    bool handleCollisionWith(cpShape* other, cpVect collisionPoint, cpVect collisionNormal, float depth) override;
    using UnaccurateSlimeCollider::handleCollisionWith;
    // After the physics step: the creature's body touched the part of a bunny not yet grabbed.
    void handleGrabWhenSafe();

    // Eaten (death cause 11), split off (12) or blown: see the .cpp.
    void explodeAt(cpVect point, float explosionStrength, cpVect impulse, int32_t deathCause) override;
    void cutAllConstraints();

    // -1 when this part is grabbed before the other (lower grab order), 1 after, 0 equal.
    int grabOrder(const MultiSpriteConstruct* other) const;
    bool isEdible() const;
    bool shouldSpillBlood() const { return particleType_ != kBone; }
    // The tentacle holding the part, else the holder given to addConnection when it is a tentacle.
    TentacleActionWrapper* grabber() const override;
    // Whatever holds the part: the tentacle, else the holder given to addConnection.
    Ref* holder() const;
    // Something (a rope, a tentacle) holds the part; not kept.
    void addConnection(Ref* holder) override { grabberObject_ = holder; }

    // ---- RagdollActor ----
    GravityController* gravityController() override { return PhysConstructBase::gravityController(); }
    void setGravityController(GravityController* c) override { PhysConstructBase::setGravityController(c); }
    GravityController* previousGravityController() override { return PhysConstructBase::previousGravityController(); }
    void setPreviousGravityController(GravityController* c) override {
        PhysConstructBase::setPreviousGravityController(c);
    }
    // Areas that cover the part use this controller too.
    void setCoveringGravityController(GravityController* c) { setGravityController(c); }

    // ---- RagdollLimb ----
    // A part is a limb of its own: no tree, no behaviour, no renderer; it spans its body position and
    // the world ticks it as a construct.
    void joinToLimb(RagdollLimb*) override {}
    void removeFromSpace(PhysicsSpace* space) override;
    void tick(float) override {}
    using UnaccurateSlimeCollider::tick;
    cpVect startPos() const override;
    cpVect endPos() const override { return startPos(); }
    cpVect dir() const override;
    float widthInPixels() const override { return 0; }
    RagdollLimb* findLimbRoot() override { return this; }
    const std::vector<RagdollLimbHandle>& children() const override { return noChildren_; }
    void setChildren(const std::vector<RagdollLimbHandle>&) override {}
    const std::string& limbName() const override { return limbName_; }
    void setLimbName(const std::string& name) override { limbName_ = name; }
    Renderable* renderer() const override { return nullptr; }
    void setRenderer(Renderable*) override {}
    cpBody* body() override { return body_; }
    void setBody(cpBody* body) override { PhysConstructBase::setBody(body); }
    cpShape* shape() const override { return shapesList_.empty() ? nullptr : shapesList_.front(); }
    void setShape(cpShape*) override {}
    RagdollLimb* parentLimb() const override { return nullptr; }
    void setParentLimb(RagdollLimb*) override {}
    Ragdoll* parentRD() const override { return nullptr; }
    void setParentRD(Ragdoll*) override {}
    RagdollLimbBehaviour* behaviour() const override { return nullptr; }
    void setBehaviour(RagdollLimbBehaviour*) override {}
    // Always empty.
    const std::vector<RefPtr<Ref>>& connections() const override { return connections_; }
    void setConnections(const std::vector<RefPtr<Ref>>&) override {}

    // ---- fields ----
    std::map<std::string, int>& nConnectionsByName() { return nConnectionsByName_; }
    void setNConnectionsByName(std::map<std::string, int> n) { nConnectionsByName_ = std::move(n); }
    const std::vector<WeakRef<MultiSpriteConstruct>>& connectedParts() const { return connectedParts_; }
    void clearConnectedParts() { connectedParts_.clear(); }
    const std::vector<WeakRef<MultiSpriteConstruct>>& coveredParts() const { return coveredParts_; }
    void setCoveredParts(const std::vector<MultiSpriteConstruct*>& parts);
    PartGroup* parentGroup() const { return parentGroup_.get(); }
    void setParentGroup(PartGroup* g) { parentGroup_ = g; }
    TentacleActionWrapper* grabbingTentacle() const;
    void setGrabbingTentacle(TentacleActionWrapper* w);
    int32_t grabOrderNumber() const { return grabOrder_; }
    void setGrabOrder(int32_t g) { grabOrder_ = g; }
    bool finished() const { return finished_; }
    int32_t particleType() const { return particleType_; }
    // The shapes still outside the space (none once they joined).
    const std::optional<std::vector<cpShape*>>& shapesNotInSpace() const { return shapesNotInSpace_; }
    bool shapeAddRequested() const { return shapeAddRequested_; }
    ExplodingBunny* parentBunny() const;
    float collisionDisableTimer() const { return collisionDisableTimer_; }
    void setCollisionDisableTimer(float t) { collisionDisableTimer_ = t; }
    cpVect grabOffset() const { return grabOffset_; }
    void setGrabOffset(cpVect o) { grabOffset_ = o; }

private:
    bool bunnyIsBlack() const;
    bool bunnyIsBT() const;
    static void removeFrom(std::vector<WeakRef<MultiSpriteConstruct>>& list, const MultiSpriteConstruct* part);
    static bool holds(const std::vector<WeakRef<MultiSpriteConstruct>>& list, const MultiSpriteConstruct* part);
    void applyTemplateCollisionSettings();

    std::map<std::string, int> nConnectionsByName_;
    std::vector<WeakRef<MultiSpriteConstruct>> connectedParts_;
    std::vector<WeakRef<MultiSpriteConstruct>> coveredParts_;
    WeakRef<PartGroup> parentGroup_;
    WeakRef<TentacleActionWrapper> grabbingTentacle_;
    int32_t grabOrder_ = 0;
    bool finished_ = false;
    int32_t particleType_ = -1;
    WeakRef<Ref> grabberObject_;
    std::optional<std::vector<cpShape*>> shapesNotInSpace_;
    bool shapeAddRequested_ = false;
    WeakRef<ExplodingBunny> parentBunny_;
    float collisionDisableTimer_ = 0;
    cpVect grabOffset_ = cpvzero;
    std::string limbName_;
    std::vector<RagdollLimbHandle> noChildren_;
    std::vector<RefPtr<Ref>> connections_;
};
