#pragma once
// The level clock shown on the HUD. The least the level scene needs until the HUD is built: a node
// that adds up the time it is ticked with.
#include "framework/CCNode.h"

class LevelTimer : public CCNode {
public:
    static RefPtr<LevelTimer> node() { return makeRef<LevelTimer>(); }
    virtual void tick(float dt) { time_ += dt; }
    double time() const { return time_; }

private:
    double time_ = 0;
};
