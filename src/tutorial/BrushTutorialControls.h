#pragma once
// The brush tutorial's controller. The least the tutorial scene and the application need until the
// tutorial is built: a layer, the current one reachable, that can forget the touches it tracks.
#include "framework/CCLayer.h"

class BrushTutorialControls : public CCLayer {
public:
    static RefPtr<BrushTutorialControls> node() {
        RefPtr<BrushTutorialControls> l = makeRef<BrushTutorialControls>();
        l->init();
        current() = l.get();
        return l;
    }
    ~BrushTutorialControls() override {
        if (current() == this) current() = nullptr;
    }
    // The tutorial's controller, or null.
    static BrushTutorialControls* btcInstance() { return current(); }
    // Forgets every tracked touch.
    void cleanTouchesWorkaround() {}

private:
    static BrushTutorialControls*& current() {
        static BrushTutorialControls* c = nullptr;
        return c;
    }
};
