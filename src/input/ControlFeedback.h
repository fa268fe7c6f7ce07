#pragma once
// The receivers the controls report their actions to: the control labels and the auto-aim display.
// The controls never read anything back and either receiver may be absent (then a call does
// nothing). Each is reached anew at every call through its instance().
//
// ControlVisualizer gets screen points (the command's world point plus the world offset when it
// runs) and the creature's behaviour state read before the command acts; AutoAimReceiver gets world
// points.
#include <chipmunk/chipmunk.h>

#include <cstdint>

#include "framework/CCGeometry.h"
#include "platform/Ref.h"

class ControlVisualizer : public Ref {
public:
    // The current label receiver, or null (nothing in the game makes one).
    static ControlVisualizer* instance();
    static void setInstance(ControlVisualizer* v);
    ~ControlVisualizer() override;

    virtual void onJumpAt(CCPoint p, int32_t prevBehaviour) { (void)p, (void)prevBehaviour; }
    virtual void onGrabAt(CCPoint p, int32_t prevBehaviour) { (void)p, (void)prevBehaviour; }
    virtual void onFailedGrabAt(CCPoint p, int32_t prevBehaviour) { (void)p, (void)prevBehaviour; }
    virtual void onEatAt(CCPoint p, int32_t prevBehaviour) { (void)p, (void)prevBehaviour; }
    virtual void onWalkAt(CCPoint p, int32_t prevBehaviour) { (void)p, (void)prevBehaviour; }
    virtual void onBrakeAt(CCPoint p, int32_t prevBehaviour) { (void)p, (void)prevBehaviour; }
    virtual void onFailedPullAt(CCPoint p, int32_t prevBehaviour) { (void)p, (void)prevBehaviour; }
    virtual void onPullAt(CCPoint p, int32_t prevBehaviour) { (void)p, (void)prevBehaviour; }
    virtual void onSuicideAt(CCPoint p) { (void)p; }
    virtual void onTouchEnded() {}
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
}  // namespace ControlFeedback
