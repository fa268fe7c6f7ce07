#pragma once
// The receivers the controls report their actions to: the control labels and the auto-aim display.
// The controls never read anything back and either receiver may be absent (then a call does
// nothing). Each is reached anew at every call through its instance().
//
// ControlVisualizer gets screen points (the command's world point plus the world offset when it
// runs) and the creature's behaviour state read before the command acts; AutoAimReceiver gets world
// points.
//
// ControlVisualizer is also the label display itself: it keeps one ControlVisualization (the tap
// and press labels, the ring and the three-finger icon at the touch point) and tells it what each
// touch did. Nothing in the game makes one today; a made one registers itself as the instance.
#include <chipmunk/chipmunk.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/Tickable.h"
#include "framework/CCGeometry.h"
#include "platform/Ref.h"

class ControlVisualization;

class ControlVisualizer : public Ref, public Tickable {
public:
    static constexpr const char* kUniqueName = "CONTROL_VISUALIZER_INSTANCE";

    // A new visualizer that becomes the instance.
    static RefPtr<ControlVisualizer> init();
    // The current label receiver, or null.
    static ControlVisualizer* instance();
    // The registration keeps its visualizer: a new one replaces and releases the previous one.
    static void setInstance(ControlVisualizer* v);
    ControlVisualizer();
    ~ControlVisualizer() override;

    // YES while the creature eats: then the notifications change nothing.
    bool visualsDisabled();
    // The shown visualization, made when there is none; a fading one starts again (unless visuals
    // are disabled or it showed a give-up).
    ControlVisualization* currentControlVisualization();
    ControlVisualization* currentVisualization() const { return currentVisualization_.get(); }
    const std::vector<RefPtr<ControlVisualization>>& fadingVisualizations() const { return fadingVisualizations_; }

    virtual void onJumpAt(CCPoint p, int32_t prevBehaviour);
    virtual void onGrabAt(CCPoint p, int32_t prevBehaviour);
    virtual void onFailedGrabAt(CCPoint p, int32_t prevBehaviour);
    virtual void onEatAt(CCPoint p, int32_t prevBehaviour);
    virtual void onWalkAt(CCPoint p, int32_t prevBehaviour);
    virtual void onBrakeAt(CCPoint p, int32_t prevBehaviour);
    virtual void onFailedPullAt(CCPoint p, int32_t prevBehaviour);
    virtual void onPullAt(CCPoint p, int32_t prevBehaviour);
    virtual void onSuicideAt(CCPoint p);
    virtual void onTouchEnded();

    // Tickable: ticks the shown visualization (its fade).
    void tick(float dt) override;
    bool isFinished() override { return false; }
    bool tickInPausedMode() override { return false; }
    std::string uniqueName() const { return kUniqueName; }

private:
    // The shown visualization moved to p and told the state; then the tap or press command (none:
    // the touch did nothing), unless visuals are disabled.
    ControlVisualization* showAt(CCPoint p, int32_t prevBehaviour);
    void showTapCommand(CCPoint p, int32_t prevBehaviour, const std::optional<std::string>& command);
    void showPressCommand(CCPoint p, int32_t prevBehaviour, const std::optional<std::string>& command);

    RefPtr<ControlVisualization> currentVisualization_;
    std::vector<RefPtr<ControlVisualization>> fadingVisualizations_;
};

// What the level's auto-aim display hears; the display registers itself while it exists.
class AutoAimReceiver {
public:
    static AutoAimReceiver* instance();
    static void setInstance(AutoAimReceiver* r);
    virtual ~AutoAimReceiver();

    virtual void onRopeSucceededTowards(cpVect tapped, cpVect ropeLocation) { (void)tapped, (void)ropeLocation; }
    virtual void onRopeFailedTowards(cpVect tapped) { (void)tapped; }
    virtual void onWalkTouchAt(cpVect p, bool isBrake) { (void)p, (void)isBrake; }
    virtual void onPullAt(cpVect p) { (void)p; }
    virtual void onPressEnded() {}
};

namespace ControlFeedback {
// The screen point of a world point now (world point plus the world offset).
CCPoint screenPoint(cpVect world);
// The creature's behaviour state now, 0 without a creature.
int32_t creatureBehaviour();
// The running level's name: the world's level scene's, else the current level scene's, else "".
std::string currentLevelName();
// YES for the three tutorial levels that show the labels, the ring and the aiming display.
bool showsFeedbackIn(const std::string& levelName);
// A label text in the player's language (the English text when the table has none).
std::string localisedLabelText(const std::string& english);
}  // namespace ControlFeedback
