#pragma once
// The test ragdoll bunny: a 30 x 30 box body with two two-part legs, two hands and two three-part
// ears of stiff limbs, drawn by one limb strip per chain. The level loader makes one for each sprite
// record of the bunny tag; the world ticks it.
#include <chipmunk/chipmunk.h>

#include <string>
#include <vector>

#include "bunnies/Ragdoll.h"

class DeformedLimbRenderer;
class PhysicsSpace;

class RagdollBunny : public Ragdoll {
public:
    // The sheet and time per frame of the limb pictures.
    static constexpr const char* kSheet = "FIX_vurod.png";
    static constexpr float kTimePerFrameMs = 13;

    // The bunny standing at the point, built in the current world's space (with no world, its bodies
    // join no space).
    static RefPtr<RagdollBunny> initAt(cpVect at);
    // The same in the given space.
    static RefPtr<RagdollBunny> initAt(cpVect at, PhysicsSpace* space);

    // Silences the bunny's sounds.
    void die() override;

    // Where the body is now.
    cpVect pos() const;
    // The strips drawing the body, legs, hands and ears, in that order.
    const std::vector<RefPtr<DeformedLimbRenderer>>& renderers() const { return renderers_; }

private:
    void addRenderer(float width, const char* prefix, bool flipped, const std::vector<const char*>& limbNames);

    std::vector<RefPtr<DeformedLimbRenderer>> renderers_;
};
