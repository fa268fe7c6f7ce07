#pragma once
// What every limb of a ragdoll shares: its body and box shape (owned, freed with the limb), its
// children, its behaviour, the gravity controller that pulls it each tick (swapped by water, wind and
// slime), and its place in the ragdoll's tree. The limbs are not constructs of the world: their
// ragdoll ticks them, and nothing but their own gravity controller pulls them.
//
// A limb is also a part of a limb strip (DeformedLimbPart): the strip that draws a chain keeps its
// limbs.
#include <chipmunk/chipmunk.h>

#include <cstdint>
#include <string>
#include <vector>

#include "creature/RagdollActor.h"
#include "creature/SlimeCollider.h"
#include "bunnies/DeformedLimbRenderer.h"
#include "bunnies/RagdollLimb.h"
#include "physics/GravityController.h"
#include "platform/Ref.h"

class FreeSurface;
class Ragdoll;

class RagdollLimbBase : public DeformedLimbPart, public RagdollLimb, public RagdollActor, public SlimeCollider {
public:
    // Shapes of limbs never meet each other.
    static constexpr uintptr_t kShapeGroup = 1001;
    static constexpr uint32_t kLayers = 40;
    static constexpr float kSlimeCollisionRadius = 2.5f;

    ~RagdollLimbBase() override;

    // The defaults: no children, a default gravity controller, friction 10, elasticity 0.2, velocity
    // limit 600, angular velocity limit 100.
    virtual void initWithName(const std::string& name);

    // The elasticity and friction of the limb, the limbs' group and layers, and the limb as owner.
    void setShapeDetails(cpShape* shape);
    // The limb as owner and its velocity limits.
    void setBodyDetails(cpBody* body);

    // ---- RagdollLimb ----
    void joinToLimb(RagdollLimb* parent) override;
    void removeFromSpace(PhysicsSpace* space) override;
    // Clears the body's force and torque, applies the gravity controller, ticks the behaviour.
    void tick(float dt) override;
    cpVect startPos() const override = 0;
    cpVect endPos() const override = 0;
    float widthInPixels() const override = 0;
    cpVect dir() const override;
    RagdollLimb* findLimbRoot() override { return this; }
    void addConnection(Ref* connection) override;
    // Ragdoll limbs are never held by a tentacle wrapper.
    TentacleActionWrapper* grabber() const override { return nullptr; }
    const std::vector<RagdollLimbHandle>& children() const override { return children_; }
    void setChildren(const std::vector<RagdollLimbHandle>& children) override { children_ = children; }
    const std::string& limbName() const override { return limbName_; }
    void setLimbName(const std::string& name) override { limbName_ = name; }
    Renderable* renderer() const override;
    void setRenderer(Renderable* renderer) override;
    cpBody* body() override { return body_; }
    // The limb takes the body (and frees it with itself).
    void setBody(cpBody* body) override { body_ = body; }
    cpShape* shape() const override { return shape_; }
    void setShape(cpShape* shape) override { shape_ = shape; }
    RagdollLimb* parentLimb() const override { return parentLimb_.get(); }
    void setParentLimb(RagdollLimb* parent) override { parentLimb_ = parent; }
    Ragdoll* parentRD() const override;
    void setParentRD(Ragdoll* ragdoll) override;
    RagdollLimbBehaviour* behaviour() const override { return behaviour_.get(); }
    void setBehaviour(RagdollLimbBehaviour* behaviour) override { behaviour_ = behaviour; }
    const std::vector<RefPtr<Ref>>& connections() const override { return connections_; }
    void setConnections(const std::vector<RefPtr<Ref>>& connections) override { connections_ = connections; }

    // ---- RagdollActor ----
    // Any damage makes the ragdoll die.
    void takeDamage(float damage, bool continious, cpVect from, int32_t deathCause) override;
    void explodeAt(cpVect point, float explosionStrength, cpVect impulse, int32_t deathCause) override;
    float approximateCubeRadius() override;
    void startDrippingBlood() override {}
    GravityController* gravityController() override { return gravityController_.get(); }
    // The replaced controller becomes the previous one.
    void setGravityController(GravityController* controller) override;
    GravityController* previousGravityController() override { return previousGravityController_.get(); }
    void setPreviousGravityController(GravityController* controller) override {
        previousGravityController_ = controller;
    }
    // Limbs ride on no chain.
    FreeSurface* connectedChain() { return nullptr; }

    // ---- slime ----
    float slimeCollisionRadius() const { return kSlimeCollisionRadius; }
    float radiusOfCircle() override { return kSlimeCollisionRadius; }
    cpVect posOfCircle() override;
    cpVect vOfCircle() override;
    float slimeDepth() override { return slimeDepth_; }
    // Inside: the depth is kept and the level's slime handler becomes the gravity controller.
    // Outside: the controller it replaced comes back.
    void setInsideSlime(bool inside, cpVect normal, float depth) override;
    bool isInsideSlime() override;
    float timeUnderSlime() override { return timeUnderSlime_; }
    void setTimeUnderSlime(float time) override { timeUnderSlime_ = time; }

    float friction() const { return friction_; }
    void setFriction(float f) { friction_ = f; }
    float elasticity() const { return elasticity_; }
    void setElasticity(float e) { elasticity_ = e; }
    float velocityLimit() const { return velocityLimit_; }
    void setVelocityLimit(float v) { velocityLimit_ = v; }
    float angularVelocityLimit() const { return angularVelocityLimit_; }
    void setAngularVelocityLimit(float v) { angularVelocityLimit_ = v; }

protected:
    // Takes the body and shape out of whatever space holds them (used before freeing them).
    void leaveSpaceOf(cpBody* body, cpShape* shape);

    std::vector<RagdollLimbHandle> children_;
    std::string limbName_;
    RefPtr<RagdollLimbBehaviour> behaviour_;
    cpBody* body_ = nullptr;
    cpShape* shape_ = nullptr;
    RefPtr<GravityController> gravityController_;
    RefPtr<GravityController> previousGravityController_;
    // Not kept; watched so that a renderer that is gone is never asked to render.
    Renderable* renderer_ = nullptr;
    WeakRef<Ref> rendererWatch_;
    bool rendererWatched_ = false;
    RagdollLimbRef parentLimb_;
    WeakRef<Ragdoll> parentRD_;
    float friction_ = 10;
    float elasticity_ = 0.2f;
    float velocityLimit_ = 600;
    float angularVelocityLimit_ = 100;
    std::vector<RefPtr<Ref>> connections_;
    float slimeDepth_ = 0;
    float timeUnderSlime_ = 0;
};
