#pragma once
// The player creature, as far as the world and the surfaces it stands on use it: a construct of
// collision type 701 that applies its own gravity, can be hurt, and tells the surfaces where it
// stands. The creature subsystem builds the full creature on this.
#include "creature/RagdollActor.h"
#include "physics/PhysConstructBase.h"

class Zent2 : public PhysConstructBase, public RagdollActor {
public:
    static constexpr uint64_t kCollisionType = 701;

    Zent2() : PhysConstructBase(kCollisionType) {}

    bool subjectToGrabity() override { return false; }
    // Small mode: spikes do not hurt the creature.
    virtual bool miniZentMode() { return false; }
    // The edge under the body's centre now and in the last step (null when in the air).
    virtual Edge* centerEdge() { return nullptr; }
    virtual Edge* previousCenterEdge() { return nullptr; }
    // The point 30 below the body's centre along the surface normal.
    virtual cpVect groundPos() { return pos(); }
    // The follower the creature stands on jumped back on an open chain: the creature jumps off.
    virtual void onConnectedWarped() {}
};
