#pragma once
// The intro's fade overlay. The least the intro scene needs until the intro is built: an empty layer.
#include "framework/CCLayer.h"

class IntroFadeLayer : public CCLayer {
public:
    static RefPtr<IntroFadeLayer> node() {
        RefPtr<IntroFadeLayer> l = makeRef<IntroFadeLayer>();
        l->init();
        return l;
    }
};
