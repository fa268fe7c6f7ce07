#pragma once
// A construct without shapes that follows the creature inside the camera's limits, so that the level
// can attach things to the view (made by the level loader).
#include "physics/SimpleConstruct.h"

class CameraBody : public SimpleConstruct {
public:
    static constexpr uint64_t kCollisionType = 818;

    // The point is not used: the body starts at the camera's clamp of (0, 0).
    explicit CameraBody(cpVect at);
    static RefPtr<CameraBody> initAt(cpVect at) { return makeRef<CameraBody>(at); }

    // Moves the body to the camera's clamp of the creature's position, then ticks as a construct.
    void tick(float dt, GameRunner* world, bool parentStationary) override;
};
