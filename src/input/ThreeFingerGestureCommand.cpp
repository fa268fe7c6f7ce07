#include "input/ThreeFingerGestureCommand.h"

#include "core/GameRunner.h"
#include "creature/Zent2.h"
#include "input/ControlFeedback.h"

bool ThreeFingerGestureCommand::executeWithParent(TapOnlyControls* parent) {
    (void)parent;
    if (ControlVisualizer* v = ControlVisualizer::instance()) v->onSuicideAt(CCPoint(iconPos_.x, iconPos_.y));
    GameRunner* world = GameRunner::instance();
    if (Zent2* zent = world ? world->theZent() : nullptr) zent->commitSuicide();
    return true;
}
