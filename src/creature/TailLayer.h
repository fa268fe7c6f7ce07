#pragma once
// The layer that draws the creature's tail. The least the level scene needs until the creature is built: an empty layer.
#include "framework/CCLayer.h"

class TailLayer : public CCLayer {
public:
    static RefPtr<TailLayer> node() {
        RefPtr<TailLayer> l = makeRef<TailLayer>();
        l->init();
        return l;
    }
};
