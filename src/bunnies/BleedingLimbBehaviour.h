#pragma once
// The behaviour of a limb that can be cut off: cutting takes the limb's joints out of the world's
// space and, the first time, opens two wounds, one at the limb's near end and one on the parent where
// the limb hung. An explosion throws the limb and cuts its whole chain off, once the space is safe to
// change.
#include "bunnies/DefaultRDLBehaviour.h"

class BloodEmitter;
class ExplosionDataWrapper;

class BleedingLimbBehaviour : public DefaultRDLBehaviour {
public:
    static constexpr const char* kWoundSettings = "blood_spill_small.plist";

    static RefPtr<BleedingLimbBehaviour> initWithParent(RagdollLimb* parent, float cubeRadius);
    ~BleedingLimbBehaviour() override;

    void cutFromParent() override;
    void explodeAt(cpVect point, float explosionStrength, cpVect impulse, int32_t deathCause) override;
    // The limb takes the velocity the explosion gives it, then its chain is cut off.
    void doExplodeAt(ExplosionDataWrapper* explosion);

    BloodEmitter* limbEmitter() const { return limbEmitter_.get(); }
    BloodEmitter* bodyEmitter() const { return bodyEmitter_.get(); }
    bool cutted() const { return cutted_; }

private:
    RefPtr<BloodEmitter> limbEmitter_;
    RefPtr<BloodEmitter> bodyEmitter_;
    bool cutted_ = false;
};
