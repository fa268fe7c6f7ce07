#pragma once
// Draws the ghosts of one target layer of a ghost-run archive. A ghost is seven textured quads: a
// ball body and two fans of three tentacles that swing with its motion, or one animated walking
// sprite while it walks on a surface, plus a rope quad while it swings on a rope. All quads of the
// layer are one indexed draw over a fixed index buffer (a ghost that leaves only moves its quads off
// screen); the ropes are a second draw. Both vertex buffers are streamed once per drawn frame.
//
// The layer also takes queued runs from the archive and starts them, so that no more ghosts than
// its maximum (150, 150, 110 for target layers 0, 1, 2) show at once.
//
// GL objects are made on the first draw, so the archive and its layers can be built and ticked
// without a GL context.
#include <GLES2/gl2.h>
#include <chipmunk/chipmunk.h>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "framework/CCNode.h"
#include "framework/CCGeometry.h"
#include "render/ParallaxBatchNode.h"

class CCGLProgram;
class CCTexture2D;
class RunFrame;
class SavedRun;
class ZentRunArchive;

// One picture of the ghost sheet: its texture rectangle (`top` the smaller v) and half its extent
// along (`width`) and across (`height`) its drawing direction, in points.
struct FrameData {
    float left = 0, right = 0, top = 0, bottom = 0;
    float width = 0, height = 0;
    static FrameData initWithWidth(float width, float height, float left, float right, float bottom, float top);
};

class SimpleSavedZentLayer : public CCNode, public ParallaxBatchNodeProtocol {
public:
    static constexpr float kHiddenCoordinate = -99999.0f;
    static constexpr int kSlotsPerGhost = 7;
    static constexpr int kRopeVertsPerGhost = 6;

    static RefPtr<SimpleSavedZentLayer> initWithArchive(ZentRunArchive* archive, int targetLayer);
    ~SimpleSavedZentLayer() override;

    // Most ghosts a target layer shows at once.
    static int maxZentsForTargetLayer(int targetLayer);

    void draw() override;
    void onLevelRestart();

    // ---- the per-frame steps (public so tests can drive them without drawing) ----
    void updateRunQueue();
    void randomizeStartFrames();
    void updateSprites();

    // ---- ParallaxBatchNodeProtocol / Tickable ----
    const std::string& name() const override { return name_; }
    const std::string& uniqueName() const override;
    int32_t worldZ() const override { return worldZ_; }
    int32_t layerZ() const override { return layerZ_; }
    void setLayerZ(int32_t z) override { layerZ_ = z; }
    bool wantsPreRender() const override { return false; }
    bool isSlimeLayer() const { return false; }
    CCNode* layerNode() override { return this; }

    // ---- what it shows ----
    int targetLayer() const { return targetLayer_; }
    int maxZentsInLayer() const { return maxZentsInLayer_; }
    int nSprites() const { return nSprites_; }
    int nCurrentRopeNdx() const { return nCurrentRopeNdx_; }
    const std::vector<RefPtr<SavedRun>>& currentlyActiveRuns() const { return currentlyActiveRuns_; }
    // Corner positions of every slot (4 per slot) and their texture coordinates.
    const std::vector<ccVertex2F>& verts() const { return verts_; }
    const std::vector<ccVertex2F>& texCoords() const { return texCoords_; }
    const std::vector<ccVertex2F>& ropeVerts() const { return ropeVerts_; }
    const std::vector<FrameData>& runFrames() const { return runFrames_; }
    const std::vector<FrameData>& tentacleFrames() const { return tentacleFrames_; }
    const ccColor4F& gradientTopColor() const { return gradientTopColor_; }
    const ccColor4F& gradientBottomColor() const { return gradientBottomColor_; }
    // The fan scale of tentacle k at speed factor f.
    static double scaleForNdx(int k, float speedFactor, double effectiveScale);

private:
    SimpleSavedZentLayer() = default;

    void loadFrames();
    void ensureGL();
    void onUpdated();
    void updateSpritesOfRun(SavedRun* run, RunFrame* frame, int index);
    void updateWalkFrameOfRun(SavedRun* run, RunFrame* frame, int index);
    void updateAirFrameOfRun(SavedRun* run, RunFrame* frame, int index);
    const FrameData* tentacleFrameDataForFrame(RunFrame* frame, SavedRun* run, int counterIndex);
    const FrameData* centerFramerameDataForFrame(RunFrame* frame, SavedRun* run);
    void setSpriteAt(cpVect p, cpVect dir, const FrameData& frame, int index, bool invertY, double scale);
    void hideSpriteOfIndex(int index);
    void hideZentOfIndex(int index);
    void appendRopeOf(RunFrame* frame);

    GLuint VAOname_ = 0;
    GLuint VBOs_[3] = {0, 0, 0};
    GLuint ropeVBOs_[2] = {0, 0};
    uint64_t glGeneration_ = 0;  // GLView::contextsMade() when the GL objects were made
    int nSprites_ = 0;
    int nVerts_ = 0;
    int nCurrentRopeNdx_ = 0;
    std::vector<ccVertex2F> verts_, texCoords_;
    std::vector<ccVertex2F> ropeVerts_, ropeTexCoords_;
    std::vector<GLushort> indices_;
    CCGLProgram* program_ = nullptr;
    CCGLProgram* ropeShader_ = nullptr;
    WeakRef<ZentRunArchive> runArchive_;
    std::string name_;
    mutable std::string uniqueName_;
    int32_t worldZ_ = 0;
    int32_t layerZ_ = 0;
    std::map<std::string, FrameData> frameDatas_;
    std::vector<std::string> allFrames_;
    GLuint textureName_ = 0;
    int targetLayer_ = 0;
    std::vector<RefPtr<SavedRun>> currentlyActiveRuns_;
    int maxZentsInLayer_ = 0;
    RefPtr<CCTexture2D> texture_;
    ccColor4F gradientTopColor_{1, 1, 1, 1};
    ccColor4F gradientBottomColor_{1, 1, 1, 1};
    GLint color1_ = -1, color2_ = -1;
    GLint ropeColor1_ = -1, ropeColor2_ = -1;
    GLuint ropeTexture_ = 0;
    bool ropeTextureLoaded_ = false;
    std::vector<FrameData> runFrames_;
    std::vector<FrameData> tentacleFrames_;
    bool missingProgramLogged_ = false;
};
