#pragma once
// The level's tap controls. The least the level scene needs until the controls are built: a
// controller it can make, put in tutorial mode, and tell that the level started.
#include "input/GestureControllerBase.h"

class TapOnlyControls : public GestureControllerBase {
public:
    static RefPtr<TapOnlyControls> node() {
        RefPtr<TapOnlyControls> c = makeRef<TapOnlyControls>();
        c->init();
        return c;
    }
    static void initializeStatics() {}
    static void onLevelStarted() {}
    void setTutorialMode(bool on) { tutorialMode_ = on; }
    bool tutorialMode() const { return tutorialMode_; }

private:
    bool tutorialMode_ = false;
};
