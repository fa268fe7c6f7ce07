#pragma once
// The staged level loader, as far as the world uses it: the constructs and tickables of the level, the
// post-load phase and the level's world rectangle.
#include <vector>

#include "core/Tickable.h"
#include "framework/CCGeometry.h"
#include "physics/PhysConstruct.h"
#include "platform/Ref.h"

class GameRunner;

class ZentLevelLoader : public Ref {
public:
    // Every construct of the level, in creation order, not yet in the world.
    virtual std::vector<RefPtr<PhysConstruct>> initConstructsForGameWorld(GameRunner* world) {
        (void)world;
        return {};
    }
    virtual std::vector<TickableHandle> initTickablesForGameWorld(GameRunner* world) {
        (void)world;
        return {};
    }
    virtual void doPostLoadPhase() {}
    // x, y, width, height in world points.
    virtual CCRect worldBoundary() { return CCRect(); }
};
