#pragma once
// The behaviour of a limb that does nothing when it is cut, ticked or blown up; it only knows its
// limb (not kept) and the limb's size for areas that scale their effect by it.
#include "bunnies/RagdollLimb.h"

class DefaultRDLBehaviour : public RagdollLimbBehaviour {
public:
    static RefPtr<DefaultRDLBehaviour> initWithParent(RagdollLimb* parent, float cubeRadius);

    void cutFromParent() override {}
    void tick(float dt) override { (void)dt; }
    void explodeAt(cpVect point, float explosionStrength, cpVect impulse, int32_t deathCause) override {
        (void)point, (void)explosionStrength, (void)impulse, (void)deathCause;
    }
    RagdollLimb* parent() const override { return parent_.get(); }
    void setParent(RagdollLimb* parent) override { parent_ = parent; }
    float approximateCubeRadius() const override { return approximateCubeRadius_; }
    void setApproximateCubeRadius(float radius) override { approximateCubeRadius_ = radius; }

protected:
    RagdollLimbRef parent_;
    float approximateCubeRadius_ = 0;
};
