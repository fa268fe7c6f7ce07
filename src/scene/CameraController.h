#pragma once
// A per-level switch that, when on, gives the level step its own camera target instead of the
// world's focus. Made on first use of instance(); the per-level initialisation switches it off.
#include "framework/CCGeometry.h"
#include "platform/Ref.h"

class CameraController : public Ref {
public:
    // The controller, made on first use.
    static CameraController* instance();
    // The controller if one was made, without making one.
    static CameraController* existingInstance();
    // Switches the existing controller off; makes none.
    static void initializeLevel();
    // Drops the controller (for a fresh start).
    static void destroyInstance();
    ~CameraController() override;

    bool willAdjustCamera() const { return willAdjustCamera_; }
    void setWillAdjustCamera(bool on) { willAdjustCamera_ = on; }
    CCPoint targetCameraPos() const { return targetCameraPos_; }
    void setTargetCameraPos(CCPoint p) { targetCameraPos_ = p; }

private:
    bool willAdjustCamera_ = false;
    CCPoint targetCameraPos_;
};
