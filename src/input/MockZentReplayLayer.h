#pragma once
// The creature replay layer of the brush tutorials. The least the level scene needs until visual
// replays are built: an empty layer.
#include "framework/CCLayer.h"

class MockZentReplayLayer : public CCLayer {
public:
    static RefPtr<MockZentReplayLayer> node() {
        RefPtr<MockZentReplayLayer> l = makeRef<MockZentReplayLayer>();
        l->init();
        return l;
    }
};
