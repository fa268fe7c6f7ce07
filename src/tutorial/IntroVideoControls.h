#pragma once
// The intro's controller. The least the intro scene needs until the intro is built: a controller.
#include "input/GestureControllerBase.h"

class IntroVideoControls : public GestureControllerBase {
public:
    static RefPtr<IntroVideoControls> node() {
        RefPtr<IntroVideoControls> c = makeRef<IntroVideoControls>();
        c->init();
        return c;
    }
};
