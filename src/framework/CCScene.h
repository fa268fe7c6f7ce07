#pragma once
// The root of a scene graph that the director runs. Its content size is the window size and its
// anchor is the centre.
#include "framework/CCNode.h"

class CCScene : public CCNode {
public:
    static RefPtr<CCScene> node();
    bool init() override;
};
