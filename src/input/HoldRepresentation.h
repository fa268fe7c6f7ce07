#pragma once
// The ripple that marks a held finger: a particle system whose source sits at the finger and whose
// emission points along the line from the finger to the creature. The in-level controls keep its
// emission off, so during play it shows nothing; tutorial animations use the same class.
#include <chipmunk/chipmunk.h>

#include "effects/BetterParticleSystem.h"

class HoldRepresentation : public BetterParticleSystem {
public:
    static constexpr const char* kParticleFile = "ripple_rings2.plist";
    static constexpr int kZOrder = 999999;

    // A ripple on the world's front-most layer with its emission off; null when the particle file
    // cannot be read.
    static RefPtr<HoldRepresentation> node();
    // The emission angle in degrees for a finger at p and the creature at c: atan2 of the x
    // difference over the y difference, so a finger straight below gives 0 and one to the left 90.
    static float angleTowards(cpVect p, cpVect c);

    // Moves the source to the finger (world point) and aims it at the creature.
    void updatePos(cpVect p);
    void setEmittingEnabled(bool on);
    bool emittingEnabled() const { return emitting_; }

private:
    bool emitting_ = true;
};
