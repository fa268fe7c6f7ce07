#pragma once
// Draws one chain: a textured quad per link, each with a link picture chosen at random and randomly
// flipped, fixed for the level. Positions come from the chain's `verts`, streamed into a buffer after
// every chain tick; texture coordinates and indices are uploaded once. Chains behind the play plane
// (negative world z) get a vertical colour gradient in screen space; the others the chain's tint.
//
// Links are drawn in one call per block of 16384 links (the most that 16-bit indices address), so a
// chain of any length is drawn whole. GL objects are made on the first draw: the chain and its
// renderer live in the game logic without a GL context until the layer is drawn.
#include <GLES2/gl2.h>

#include <cstdint>
#include <string>
#include <vector>

#include "framework/CCNode.h"
#include "render/FrameCoordinates.h"
#include "render/ParallaxBatchNode.h"

class CCGLProgram;
class CCSpriteFrame;
class Chain2;

class Chain2Layer : public CCNode, public ParallaxBatchNodeProtocol {
public:
    // The most links one draw call addresses with 16-bit indices.
    static constexpr int kLinksPerDraw = 16384;

    Chain2Layer(Chain2* chain, int32_t worldZ);
    ~Chain2Layer() override;

    // Restarts the numbering of the layers' names.
    static void initializeLevel();

    // The 11 link pictures ("chains_link.png", "uusilinkki_01.png" ... "uusilinkki_10.png") found in
    // the sprite-frame cache, in that order.
    static std::vector<RefPtr<FrameCoordinates>> loadSpriteFrames();
    static RefPtr<FrameCoordinates> frameCoordinatesOf(CCSpriteFrame* frame);
    static FrameCoordinates* selectNextFrameCoordinateFrom(const std::vector<RefPtr<FrameCoordinates>>& frames);

    // The size of the link picture; a chain without it uses square links of its link length.
    CCSize linkFrameSize() const;
    // Re-uploads the link positions (after each chain tick).
    void onUpdated();
    void draw() override;
    void draw2() {}
    void updateGradientColors(Chain2* chain);
    // Number of draw calls the last draw made.
    int lastDrawCalls() const { return lastDrawCalls_; }

    // ---- ParallaxBatchNodeProtocol / Tickable ----
    const std::string& name() const override { return name_; }
    const std::string& uniqueName() const override { return name_; }
    int32_t worldZ() const override { return worldZ_; }
    int32_t layerZ() const override { return layerZ_; }
    void setLayerZ(int32_t z) override { layerZ_ = z; }
    bool wantsPreRender() const override { return false; }
    CCNode* layerNode() override { return this; }
    void tick(float dt) override;
    bool isFinished() override { return false; }
    bool tickInPausedMode() override { return false; }
    bool isSlimeLayer() const { return false; }
    bool drawGradients() const { return drawGradients_; }
    Chain2* chain() const;
    // Texture coordinates of the links (4 vertices of (u, v) per link), kept until the first upload.
    const std::vector<float>& texCoords() const { return texCoords_; }

private:
    void ensureBuffers();
    void uploadPositions();
    void setChunkPointers(int chunk);

    std::string name_;
    WeakRef<Chain2> chain_;
    int nLinks_ = 0;
    int32_t worldZ_ = 0;
    int32_t layerZ_ = 0;
    RefPtr<CCSpriteFrame> spriteFrame_;
    bool drawGradients_ = false;
    CCGLProgram* program_ = nullptr;
    std::vector<GLuint> VAOs_;
    GLuint VBOs_[3] = {0, 0, 0};
    uint64_t glGeneration_ = 0;  // GLView::contextsMade() when the GL objects were made
    GLint colorLocation_ = -1;
    GLint gradientLocations_[4] = {-1, -1, -1, -1};
    std::vector<float> texCoords_;
    std::vector<GLushort> indices_;
    int lastDrawCalls_ = 0;
    bool missingProgramLogged_ = false;
};
