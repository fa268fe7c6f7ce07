#pragma once
// A piece of work handed to the world to run when it is safe to change the physics space and the
// world's lists (GameRunner::runWhenSafe, GameRunner::runAfterTick).
#include "platform/Ref.h"

class ChipmunkCommand : public Ref {
public:
    virtual void execute() = 0;
};
