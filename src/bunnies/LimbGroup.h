#pragma once
// Limbs of a ragdoll bunny pulled by one shared gravity controller: each tick every part's force is
// cleared and the group's controller pulls it. Any damage to the group makes the bunny die. Nothing in
// the game makes one yet.
#include <vector>

#include "creature/RagdollActor.h"
#include "bunnies/RagdollLimb.h"
#include "physics/GravityController.h"
#include "platform/Ref.h"

class RagdollBunny;

class LimbGroup : public Ref, public RagdollActor {
public:
    // An empty group of the bunny (not kept) with a new default gravity controller.
    static RefPtr<LimbGroup> initWithParent(RagdollBunny* parent, float approximateCubeRadius);

    void addLimbPart(RagdollLimb* limb);
    void tick(float dt);

    // ---- RagdollActor ----
    void takeDamage(float damage, bool continious, cpVect from, int32_t deathCause) override;
    float approximateCubeRadius() override { return approximateCubeRadius_; }
    void setApproximateCubeRadius(float r) { approximateCubeRadius_ = r; }
    GravityController* gravityController() override { return gravityController_.get(); }
    // The replaced controller becomes the previous one.
    void setGravityController(GravityController* controller) override;
    GravityController* previousGravityController() override { return previousGravityController_.get(); }
    void setPreviousGravityController(GravityController* controller) override {
        previousGravityController_ = controller;
    }

    const std::vector<RagdollLimbHandle>& limbParts() const { return limbParts_; }
    void setLimbParts(const std::vector<RagdollLimbHandle>& parts) { limbParts_ = parts; }
    RagdollBunny* parent() const;
    void setParent(RagdollBunny* parent);

private:
    RefPtr<GravityController> gravityController_;
    std::vector<RagdollLimbHandle> limbParts_;
    float approximateCubeRadius_ = 0;
    RefPtr<GravityController> previousGravityController_;
    WeakRef<RagdollBunny> parent_;
};
