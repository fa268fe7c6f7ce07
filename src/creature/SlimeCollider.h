#pragma once
// A circle that can sink into slime: where it is, how fast it moves, how deep it sits in slime and for
// how long. The creature and its parts answer it; slime acts on the creature through its own per-step
// check, so the interface fixes the names and types.
#include <chipmunk/chipmunk.h>

class SlimeCollider {
public:
    virtual ~SlimeCollider() = default;
    virtual float radiusOfCircle() = 0;
    virtual cpVect posOfCircle() = 0;
    virtual cpVect vOfCircle() = 0;
    virtual float slimeDepth() = 0;
    virtual void setInsideSlime(bool inside, cpVect normal, float depth) = 0;
    virtual bool isInsideSlime() = 0;
    virtual float timeUnderSlime() = 0;
    virtual void setTimeUnderSlime(float time) = 0;
};
