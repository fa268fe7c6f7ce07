/*
 * Counts a random wait down each tick, then asks the current world to restart the level.
 */
#include "scene/ReloadMaster.h"

#include "core/GameRunner.h"

void ReloadMaster::onBirthInWorld(GameRunner*) { timeToWait_ = GameRunner::unsafeRandomWithMean(0.5f, 0.6f); }

void ReloadMaster::tick(float dt) {
    timeToWait_ -= dt;
    if (timeToWait_ < 0) {
        if (GameRunner* world = GameRunner::instance()) world->restartLevel();
    }
}
