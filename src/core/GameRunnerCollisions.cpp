#include "core/GameRunner.h"
#include "physics/PhysicsSpace.h"

// The table of collision handlers per pair of collision types. Pairs without a handler collide
// normally and nobody is told.
void GameRunner::registerCollisionHandlers() {}
