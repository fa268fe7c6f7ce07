#pragma once
// A ghost-run frame that pulls a ragdoll limb in on a rope: a small weighted body on a slide joint to
// the limb, whose length shrinks by 1.2 each tick until it is 10 or less; then the limb is burst and
// the rope let go. The body's position and velocity are the frame's; the limb's position is the
// rope's anchor. It stands in for a run's recorded frames in the run's simulated state.
#include <chipmunk/chipmunk.h>

#include "core/GameRunner.h"
#include "bunnies/RagdollLimb.h"
#include "replay/RunFrame.h"

class SimulationFrame : public RopeFrame {
public:
    // Starts where `previousFrame` is, moving as it moves; null (logged) without a world, a limb
    // body or a previous frame.
    static RefPtr<SimulationFrame> initWithLimb(RagdollLimb* limb, RunFrame* previousFrame);
    ~SimulationFrame() override;

    cpVect pos() const override;
    cpVect vel() const override;
    cpVect ropePos() const override;
    bool drawRope() const override { return frameType_ == kRope && !eaten_; }
    void tick();

    bool eaten() const { return eaten_; }
    cpBody* body() const { return body_; }
    cpShape* shape() const { return shape_; }
    cpConstraint* constraint() const { return constraint_; }
    RagdollLimb* limb() const { return limb_.get(); }

private:
    SimulationFrame() = default;

    cpBody* body_ = nullptr;
    cpShape* shape_ = nullptr;
    cpConstraint* constraint_ = nullptr;
    bool eaten_ = false;
    RagdollLimbRef limb_;
    WeakRef<GameRunner> world_;
};
