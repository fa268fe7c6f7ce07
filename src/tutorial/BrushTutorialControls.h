#pragma once
// The brush tutorial's controller. The least the tutorial scene needs until the tutorial is built: an empty layer.
#include "framework/CCLayer.h"

class BrushTutorialControls : public CCLayer {
public:
    static RefPtr<BrushTutorialControls> node() {
        RefPtr<BrushTutorialControls> l = makeRef<BrushTutorialControls>();
        l->init();
        return l;
    }
};
