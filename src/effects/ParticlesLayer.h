#pragma once
// The layer of the level's slime particle systems, among the world layers between the slime
// stencil pre-pass and the slime-area stencil layer. Its own draw runs the fill pass of every slime
// system it holds; each system's own draw (its visit as a child at z 0) runs the outline pass, so
// all fills are drawn before any outline.
#include "framework/CCLayer.h"

class ParticlesLayer : public CCLayer {
public:
    ~ParticlesLayer() override;
    // A new layer, recorded as the instance.
    static RefPtr<ParticlesLayer> node();
    // The recorded layer, or null.
    static ParticlesLayer* instance();

    bool init() override;
    // Refreshes the slime pattern's screen coordinates, then the usual visit.
    void visit() override;
    // The fill pass of every slime particle system among the children, in child order.
    void draw() override;
};
