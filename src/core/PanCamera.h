#pragma once
// The level camera, as far as the world uses it: clamping the focus point to the level.
#include "framework/CCGeometry.h"

class PanCamera {
public:
    virtual ~PanCamera() = default;
    static PanCamera* instance() { return current(); }
    static void setInstance(PanCamera* camera) { current() = camera; }
    virtual CCPoint clamp(CCPoint p) { return p; }

    // What the parallax layers read: the translation the camera gives the root layer, the offset
    // it started from, and whether vertical panning is locked.
    virtual CCPoint cameraOffset() { return CCPointZero; }
    virtual CCPoint cameraStartPos() { return CCPointZero; }
    virtual bool verticalMovementLocked() { return false; }

private:
    static PanCamera*& current() {
        static PanCamera* c = nullptr;
        return c;
    }
};
