#pragma once
// The shared slime-collision handler: a tickable of every level. The least the level loader needs: the
// slime subsystem handles the slime contacts and gives slimed bodies its gravity. It is also the gravity
// controller of bodies inside slime (until slime is built it applies nothing).
#include "core/Tickable.h"
#include "physics/GravityController.h"
#include "platform/Ref.h"

class SlimeCollisionsHandler : public GravityController, public Tickable {
public:
    static SlimeCollisionsHandler* instance() {
        static RefPtr<SlimeCollisionsHandler> handler = makeRef<SlimeCollisionsHandler>();
        return handler.get();
    }
    void tick(float) override {}
    void applyForces(cpBody* body) override { (void)body; }
    float damping() override { return damping_; }
    void setDamping(float d) override { damping_ = d; }
    // The per-level reset and teardown.
    static void initializeLevel() {}
    static void tearDownLevel() {}

private:
    float damping_ = -1.0f;
};
