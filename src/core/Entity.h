#pragma once
// A plain physical entity of the world (not a construct): a body with shapes, ticked by the world.
#include <chipmunk/chipmunk.h>

#include <cstdint>
#include <vector>

#include "core/Tickable.h"
#include "platform/Ref.h"

class GameRunner;

class Entity : public Ref, public virtual LifeCycleEventListener {
public:
    // 0 alive, 1 removed, 2 dead.
    virtual int32_t state() = 0;
    virtual bool isDynamic() = 0;
    virtual cpBody* body() = 0;
    virtual const std::vector<cpShape*>& shapeList() = 0;
    virtual int32_t entityType() = 0;
    virtual void reset() = 0;
    virtual void tick(double dt, GameRunner* world) = 0;
};
