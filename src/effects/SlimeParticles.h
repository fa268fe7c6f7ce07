#pragma once
// The tickable of the slime particles. The least the level loader needs.
#include "core/Tickable.h"
#include "platform/Ref.h"

class SlimeParticles : public Ref, public Tickable {
public:
    void tick(float) override {}
    // Restarts the per-level counters.
    static void initializeLevel() {}
};
