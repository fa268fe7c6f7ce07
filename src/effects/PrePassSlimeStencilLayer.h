#pragma once
// The first slime pass of the frame, drawn before the particles: clears the stencil and has the
// slime-area stencil layer mark the level's slime stencil polygons (2 and 3).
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
    void draw() override;

private:
    WeakRef<SlimeAreaStencilLayer> sasLayer_;
};
