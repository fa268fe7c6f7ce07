#include "input/ThreeFingerGestureCommand.h"

#include "core/GameRunner.h"
#include "creature/Zent2.h"

bool ThreeFingerGestureCommand::executeWithParent(TapOnlyControls* parent) {
    (void)parent;
    GameRunner* world = GameRunner::instance();
    if (Zent2* zent = world ? world->theZent() : nullptr) zent->commitSuicide();
    return true;
}
