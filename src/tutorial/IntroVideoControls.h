#pragma once
// The intro's controller: every touch that begins goes, after the base's handling, to the intro's
// ender ("Tap to Start" and the way out). Three fingers do nothing in the intro.
#include "input/GestureControllerBase.h"

class IntroVideoControls : public GestureControllerBase {
public:
    static RefPtr<IntroVideoControls> node() {
        RefPtr<IntroVideoControls> c = makeRef<IntroVideoControls>();
        c->init();
        return c;
    }
    void onTouchBegan(TouchData* d) override;
    void onThreeFingers(ThreeFingerLocationWrapper* w) override { (void)w; }
};
