/*
 * Holds the two global receivers the controls report to, plus the label-side ControlVisualizer
 * logic. Each registration is a function-local static pointer; the ControlVisualizer registration
 * holds a reference, and the AutoAimReceiver one does not. Each notification first checks
 * visualsDisabled. It then gets the current ControlVisualization (made or restarted on demand),
 * moves it to the touch point, passes the behaviour state and finally the tap or press command.
 * The ControlFeedback helpers read the running world, creature, level scene and localisation
 * table, and each copes with their absence.
 */
#include "input/ControlFeedback.h"

#include "app/Localisations.h"
#include "core/GameRunner.h"
#include "core/LevelSceneDelegate.h"
#include "creature/Zent2.h"
#include "input/ControlVisualization.h"

namespace {
ControlVisualizer*& currentVisualizer() {
    static ControlVisualizer* v = nullptr;
    return v;
}
AutoAimReceiver*& currentAutoAim() {
    static AutoAimReceiver* r = nullptr;
    return r;
}

Zent2* theZent() {
    GameRunner* runner = GameRunner::instance();
    return runner ? runner->theZent() : nullptr;
}
}  // namespace

RefPtr<ControlVisualizer> ControlVisualizer::init() {
    RefPtr<ControlVisualizer> v = makeRef<ControlVisualizer>();
    // The registration adds a reference, so the instance lives on after the returned RefPtr is
    // gone, until it is replaced.
    setInstance(v.get());
    return v;
}

ControlVisualizer* ControlVisualizer::instance() { return currentVisualizer(); }

void ControlVisualizer::setInstance(ControlVisualizer* v) {
    // The new visualizer is retained and stored before the old one is released. If that release
    // destroys the old one, its destructor finds a different instance and leaves the registration
    // alone. Setting the same visualizer again changes no reference counts.
    ControlVisualizer* previous = currentVisualizer();
    if (previous == v) return;
    if (v) v->retain();
    currentVisualizer() = v;
    if (previous) previous->release();
}

ControlVisualizer::ControlVisualizer() = default;

ControlVisualizer::~ControlVisualizer() {
    if (currentVisualizer() == this) currentVisualizer() = nullptr;
}

bool ControlVisualizer::visualsDisabled() {
    Zent2* zent = theZent();
    // Creature state 1 turns every notification into a no-op; any other state, or no creature,
    // leaves them on.
    return zent && zent->currentState() == 1;
}

ControlVisualization* ControlVisualizer::currentControlVisualization() {
    // The first call makes the visualization, which adds itself to the world's HUD layer. A fading
    // one is reset for the new touch, but not while visuals are disabled and not after a
    // three-finger give-up, which then fades out undisturbed.
    if (!currentVisualization_) {
        currentVisualization_ = ControlVisualization::node();
    } else if (currentVisualization_->isFading() && !visualsDisabled() && !currentVisualization_->hasSuicided()) {
        currentVisualization_->restart();
    }
    return currentVisualization_.get();
}

ControlVisualization* ControlVisualizer::showAt(CCPoint p, int32_t prevBehaviour) {
    ControlVisualization* v = currentControlVisualization();
    v->updatePos(p);
    v->updateState(prevBehaviour);
    return v;
}

void ControlVisualizer::showTapCommand(CCPoint p, int32_t prevBehaviour, const std::optional<std::string>& command) {
    if (visualsDisabled()) return;
    showAt(p, prevBehaviour)->updateTapCommand(command);
}

void ControlVisualizer::showPressCommand(CCPoint p, int32_t prevBehaviour, const std::optional<std::string>& command) {
    if (visualsDisabled()) return;
    showAt(p, prevBehaviour)->updatePressCommand(command);
}

void ControlVisualizer::onJumpAt(CCPoint p, int32_t prevBehaviour) {
    // Jump and grab label the tap by the state from before the command: state 4 shows GRAB, 6
    // shows DROP and any other state JUMP.
    showTapCommand(p, prevBehaviour, ControlVisualization::tapCommandForState(prevBehaviour));
}

void ControlVisualizer::onGrabAt(CCPoint p, int32_t prevBehaviour) {
    showTapCommand(p, prevBehaviour, ControlVisualization::tapCommandForState(prevBehaviour));
}

// A null command leaves the tap label as updateState set it.
void ControlVisualizer::onFailedGrabAt(CCPoint p, int32_t prevBehaviour) { showTapCommand(p, prevBehaviour, std::nullopt); }

void ControlVisualizer::onEatAt(CCPoint p, int32_t prevBehaviour) {
    showTapCommand(p, prevBehaviour, std::string("EAT"));
}

void ControlVisualizer::onWalkAt(CCPoint p, int32_t prevBehaviour) {
    showPressCommand(p, prevBehaviour, ControlVisualization::pressCommandForState(prevBehaviour));
}

void ControlVisualizer::onBrakeAt(CCPoint p, int32_t prevBehaviour) {
    showPressCommand(p, prevBehaviour, ControlVisualization::pressCommandForState(prevBehaviour));
}

void ControlVisualizer::onPullAt(CCPoint p, int32_t prevBehaviour) {
    showPressCommand(p, prevBehaviour, ControlVisualization::pressCommandForState(prevBehaviour));
}

void ControlVisualizer::onFailedPullAt(CCPoint p, int32_t prevBehaviour) {
    // A null press command clears the remembered one, so the next real command shows lit again.
    showPressCommand(p, prevBehaviour, std::nullopt);
}

void ControlVisualizer::onSuicideAt(CCPoint p) {
    if (visualsDisabled()) return;
    ControlVisualization* v = currentControlVisualization();
    v->updatePos(p);
    // The position is set first, which also builds the labels on first use. The give-up flag is
    // set next, so that startFading picks the give-up fade time.
    v->onThreeFingersAt(p);
    v->startFading();
}

void ControlVisualizer::onTouchEnded() {
    // When visuals are disabled and a fade is already running, startFading is skipped so that the
    // running fade's timer is not reset.
    const bool disabled = visualsDisabled();
    ControlVisualization* v = currentControlVisualization();
    if (disabled && v->isFading()) return;
    v->startFading();
}

void ControlVisualizer::tick(float dt) {
    if (currentVisualization_) currentVisualization_->tick(dt);
}

AutoAimReceiver* AutoAimReceiver::instance() { return currentAutoAim(); }
void AutoAimReceiver::setInstance(AutoAimReceiver* r) { currentAutoAim() = r; }
AutoAimReceiver::~AutoAimReceiver() {
    if (currentAutoAim() == this) currentAutoAim() = nullptr;
}

CCPoint ControlFeedback::screenPoint(cpVect world) {
    GameRunner* runner = GameRunner::instance();
    // For example, the world point (100, 50) with offset (-30, 0) gives (70, 50). Without a world,
    // the offset is zero.
    const CCPoint offset = runner ? runner->worldOffset() : CCPoint();
    return CCPoint(world.x + offset.x, world.y + offset.y);
}

int32_t ControlFeedback::creatureBehaviour() {
    Zent2* zent = theZent();
    return zent ? zent->currentBehaviourState() : 0;
}

std::string ControlFeedback::currentLevelName() {
    GameRunner* runner = GameRunner::instance();
    // The world's own level name is used only when the world has its game layer.
    if (runner && runner->gsLayer()) return runner->currentLevelName();
    LevelSceneDelegate* scene = LevelSceneDelegate::current();
    return scene ? scene->currentLevel() : std::string();
}

bool ControlFeedback::showsFeedbackIn(const std::string& levelName) {
    return levelName == "j_tutorial_01" || levelName == "j_tutorial_10" || levelName == "j_tutorial_08";
}

std::string ControlFeedback::localisedLabelText(const std::string& english) {
    Localisations* texts = Localisations::instance();
    if (!texts || english.empty()) return english;
    // An empty translation falls back to the English text; an empty input returns at once without
    // a lookup.
    std::string shown = texts->translate(english);
    return shown.empty() ? english : shown;
}
