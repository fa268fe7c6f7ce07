#pragma once
// Draws the triangles of the level's spike areas in translucent red. It never draws as part of a
// scene (its visit does nothing); a debugging view calls draw itself.
#include <GLES2/gl2.h>

#include "framework/CCNode.h"

class PhysConstructBase;

class SpikeLayer : public CCNode {
public:
    static RefPtr<SpikeLayer> node();
    bool init() override;
    void visit() override {}
    // The triangles of every spike construct (collision type 38) of the world.
    void draw() override;
    // One construct's triangles, placed at its position (with its depth's parallax) and turned.
    void drawTrianglesOf(PhysConstructBase* construct);

private:
    GLint colorLocation_ = -1;
};
