/*
 * Builds a marker at a point that carries a command string for the state-machine enemies touching
 * it.
 */
#include "enemies/ScriptLocation.h"

RefPtr<ScriptLocation> ScriptLocation::initWithCommand(const std::string& command, cpVect at) {
    auto location = makeRef<ScriptLocation>();
    location->FlyingEnemyBase::initAt(at, kShapeCollisionType, 0, kRadius);
    location->command_ = command;
    return location;
}
