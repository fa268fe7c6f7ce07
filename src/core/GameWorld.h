#pragma once
// The world as entities see it: spawning, lookup, deferred commands, level flow and time.
#include <cstdint>
#include <string>
#include <vector>

#include "core/ChipmunkCommand.h"
#include "core/Tickable.h"
#include "framework/CCGeometry.h"
#include "platform/Ref.h"

class PhysConstruct;
class Zent2;

class GameWorld {
public:
    virtual ~GameWorld() = default;

    virtual void spawnPhysConstruct(PhysConstruct* construct) = 0;
    virtual void addTickable(TickableHandle tickable) = 0;
    virtual PhysConstruct* findConstructWithID(const std::string& name) = 0;
    virtual Zent2* theZent() = 0;
    virtual std::vector<RefPtr<PhysConstruct>>& constructsOfType(uint64_t type) = 0;

    // Runs the command now, or right after the physics step / the object ticks while the world updates.
    virtual void runWhenSafe(RefPtr<ChipmunkCommand> command) = 0;
    // Queues the command to the end of the tick. Safe from any thread.
    virtual void runAfterTick(RefPtr<ChipmunkCommand> command) = 0;

    virtual void restartLevel() = 0;
    virtual void restartLevelInstantly() = 0;
    virtual void onLevelFinished(bool bySecret) = 0;
    virtual void onZentDied() = 0;

    virtual int32_t timeStamp() = 0;
    virtual float time() = 0;
    virtual bool outsideWorldBoundaries(CCPoint p) = 0;
};
