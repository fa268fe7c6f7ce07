#pragma once
// The stencil pre-pass of the slime. The least the level scene needs until slime is built: an empty
// layer that keeps its slime-area stencil layer.
#include "effects/SlimeAreaStencilLayer.h"
#include "framework/CCLayer.h"

class PrePassSlimeStencilLayer : public CCLayer {
public:
    static RefPtr<PrePassSlimeStencilLayer> node() {
        RefPtr<PrePassSlimeStencilLayer> l = makeRef<PrePassSlimeStencilLayer>();
        l->init();
        return l;
    }
    void setSasLayer(SlimeAreaStencilLayer* layer) { sasLayer_ = layer; }
    SlimeAreaStencilLayer* sasLayer() const { return sasLayer_.get(); }

private:
    WeakRef<SlimeAreaStencilLayer> sasLayer_;
};
