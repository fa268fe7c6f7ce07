#pragma once
// A head for the creature made as a construct of its own: one round body (mass 100, radius 12) with
// the creature's body collision type. It takes no part in the world's step.
#include <chipmunk/chipmunk.h>

#include "physics/PhysConstructBase.h"

class ZentHead : public PhysConstructBase {
public:
    static constexpr uint64_t kCollisionType = 703;
    static constexpr double kMass = 100;
    static constexpr double kRadius = 12;
    static constexpr uintptr_t kGroup = 702;
    static constexpr uint32_t kLayers = 32;

    ZentHead() : PhysConstructBase(kCollisionType) {}
    static RefPtr<ZentHead> initWithLocation(cpVect location);

    void tick(float dt, GameRunner* world, bool parentStationary) override;
    void onDeathInWorld(GameRunner* world) override;
    void onRemoveInWorld(GameRunner* world) override;
    void collideWithConstruct(PhysConstruct* other, float timeStep);
};
