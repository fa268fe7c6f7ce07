#pragma once
// The stencil pass of the slime areas. The least the level scene needs until slime is built: an empty layer.
#include "framework/CCLayer.h"

class SlimeAreaStencilLayer : public CCLayer {
public:
    static RefPtr<SlimeAreaStencilLayer> node() {
        RefPtr<SlimeAreaStencilLayer> l = makeRef<SlimeAreaStencilLayer>();
        l->init();
        return l;
    }
};
