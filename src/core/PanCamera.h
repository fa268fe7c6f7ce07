#pragma once
// The level camera, as far as the world uses it: clamping the focus point to the level.
#include "framework/CCGeometry.h"

class PanCamera {
public:
    virtual ~PanCamera() = default;
    static PanCamera* instance() { return current(); }
    static void setInstance(PanCamera* camera) { current() = camera; }
    virtual CCPoint clamp(CCPoint p) { return p; }

private:
    static PanCamera*& current() {
        static PanCamera* c = nullptr;
        return c;
    }
};
