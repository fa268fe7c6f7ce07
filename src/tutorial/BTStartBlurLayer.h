#pragma once
// The blur over the first tutorial level's start. The least the level scene needs until tutorials
// are built: a layer made with its flag.
#include "framework/CCLayer.h"

class BTStartBlurLayer : public CCLayer {
public:
    static RefPtr<BTStartBlurLayer> init(bool beforeFirstTutorialLevel) {
        RefPtr<BTStartBlurLayer> l = makeRef<BTStartBlurLayer>();
        l->CCLayer::init();
        l->first_ = beforeFirstTutorialLevel;
        return l;
    }
    using CCLayer::init;
    bool beforeFirstTutorialLevel() const { return first_; }

private:
    bool first_ = false;
};
