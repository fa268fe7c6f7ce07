#pragma once
// The layer that plays the intro's recorded creature run. The least the level scene needs until
// visual replays are built: an empty layer.
#include "framework/CCLayer.h"

class ZentReplayLayer : public CCLayer {
public:
    static RefPtr<ZentReplayLayer> node() {
        RefPtr<ZentReplayLayer> l = makeRef<ZentReplayLayer>();
        l->init();
        return l;
    }
};
