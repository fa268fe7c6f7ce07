#pragma once
// The one layer that draws every leg's trail. Once per drawn frame, before drawing, it has each of
// the creature's legs refresh its drawn shape and add its tip to its trail; then it draws the trails
// as coloured triangles blended over what is behind.
#include <vector>

#include "framework/CCLayer.h"
#include "framework/CCVertexBuffer.h"

class CCGLProgram;
class Tail;

class TailLayer : public CCLayer {
public:
    static RefPtr<TailLayer> node();
    ~TailLayer() override;
    bool init() override;
    // The current tail layer (the newest made and not yet gone), or null.
    static TailLayer* instance();

    void addTail(Tail* tail);
    const std::vector<RefPtr<Tail>>& tails() const { return tails_; }

    void draw() override;
    // The legs' shapes and trails for this frame (the first half of draw).
    void updateTentacles();
    // The trails alone (the second half of draw).
    void drawTails();
    // Draws the trails with the position-colour program, streaming each through the buffers:
    // blended over what is behind, each at its line width; leaves the line width at 1 and the blend
    // function at one / one minus source alpha. What a replayed creature's trails are drawn with too.
    static void renderTails(CCGLProgram* program, const std::vector<RefPtr<Tail>>& tails, CCVertexBuffer& positions,
                            CCVertexBuffer& colors, CCVertexBuffer& indices);

private:
    std::vector<RefPtr<Tail>> tails_;
    CCVertexBuffer positions_;
    CCVertexBuffer colors_;
    CCVertexBuffer indices_{GL_ELEMENT_ARRAY_BUFFER};
};
