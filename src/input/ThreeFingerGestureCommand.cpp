#include "input/ThreeFingerGestureCommand.h"

#include "core/EventSystem.h"
#include "core/GameRunner.h"
#include "creature/Zent2.h"
#include "input/ControlFeedback.h"
#include "input/GestureControllerBase.h"
#include "input/TapOnlyControls.h"

bool ThreeFingerGestureCommand::executeWithParent(TapOnlyControls* parent) {
    (void)parent;
    // A hint screen waiting for the player holds the world: the give-up ends it first, as the
    // player's tap would. The command runs at the same step in a replay, which ends its screen
    // there too and gives up where the run did.
    if (GestureControllerBase::waitingForTap()) EventSystem::fire(TapOnlyControls::kHintScreenDoneEvent);
    if (ControlVisualizer* v = ControlVisualizer::instance()) v->onSuicideAt(CCPoint(iconPos_.x, iconPos_.y));
    GameRunner* world = GameRunner::instance();
    if (Zent2* zent = world ? world->theZent() : nullptr) zent->commitSuicide();
    return true;
}
