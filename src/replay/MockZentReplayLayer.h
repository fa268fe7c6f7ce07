#pragma once
// The creature replay node of the brush tutorials: it draws nothing itself, but moves the visual
// replay on by one frame every drawn frame (while a replay is recorded, that appends a frame).
#include "framework/CCNode.h"

class MockZentReplayLayer : public CCNode {
public:
    static RefPtr<MockZentReplayLayer> node();
    void draw() override;
};
