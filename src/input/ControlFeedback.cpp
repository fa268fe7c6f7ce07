#include "input/ControlFeedback.h"

#include "core/GameRunner.h"
#include "creature/Zent2.h"

namespace {
ControlVisualizer*& currentVisualizer() {
    static ControlVisualizer* v = nullptr;
    return v;
}
AutoAimReceiver*& currentAutoAim() {
    static AutoAimReceiver* r = nullptr;
    return r;
}
}  // namespace

ControlVisualizer* ControlVisualizer::instance() { return currentVisualizer(); }
void ControlVisualizer::setInstance(ControlVisualizer* v) { currentVisualizer() = v; }
ControlVisualizer::~ControlVisualizer() {
    if (currentVisualizer() == this) currentVisualizer() = nullptr;
}

AutoAimReceiver* AutoAimReceiver::instance() { return currentAutoAim(); }
void AutoAimReceiver::setInstance(AutoAimReceiver* r) { currentAutoAim() = r; }
AutoAimReceiver::~AutoAimReceiver() {
    if (currentAutoAim() == this) currentAutoAim() = nullptr;
}

CCPoint ControlFeedback::screenPoint(cpVect world) {
    GameRunner* runner = GameRunner::instance();
    const CCPoint offset = runner ? runner->worldOffset() : CCPoint();
    return CCPoint(world.x + offset.x, world.y + offset.y);
}

int32_t ControlFeedback::creatureBehaviour() {
    GameRunner* runner = GameRunner::instance();
    Zent2* zent = runner ? runner->theZent() : nullptr;
    return zent ? zent->currentBehaviourState() : 0;
}
