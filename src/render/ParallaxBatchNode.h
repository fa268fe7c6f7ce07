#pragma once
// The level's sprite-sheet layers. Each ParallaxBatchNode is one batch node over one sheet placed
// at a world z, which sets its parallax speed, its place in the draw order and, for slime and hole
// sheets, how it draws. The class side keeps the level's table of drawing layers by name, sorts
// them into draw order and gives the parallax formula used by everything placed at a world z.
#include <GLES2/gl2.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/Tickable.h"
#include "framework/CCGeometry.h"
#include "framework/CCSpriteBatchNode.h"
#include "platform/Ref.h"
#include "render/CCSpriteBatchNodeMultiTC.h"
#include "render/ScreenBounds.h"

class BatchNodeData;

// What every member of the level's layer table answers: the batch-node layers and the other
// drawing nodes that register themselves (chain renderer, recorded runs).
class ParallaxBatchNodeProtocol : public Tickable {
public:
    virtual const std::string& name() const = 0;
    virtual const std::string& uniqueName() const = 0;
    virtual int32_t worldZ() const = 0;
    virtual int32_t layerZ() const = 0;
    virtual void setLayerZ(int32_t z) = 0;
    virtual bool wantsPreRender() const = 0;
    // The node the level scene adds to the scroller.
    virtual CCNode* layerNode() = 0;

    void tick(float) override {}
    bool isFinished() override { return false; }
    bool tickInPausedMode() override { return true; }
};

// Entity type tags that change a layer.
constexpr int32_t kSlimeSheetTag = 106;
constexpr int32_t kNegativeSlimeSheetTag = 110;
constexpr int32_t kHoleLayerTag = 112;

// A description of a layer before it is made.
class ParallaxBatchNodeSettings : public Ref {
public:
    static RefPtr<ParallaxBatchNodeSettings> batchNodeAt(int32_t z, const std::string& name);
    static RefPtr<ParallaxBatchNodeSettings> batchNodeAt(int32_t z, const std::string& name, ccBlendFunc blend);
    static RefPtr<ParallaxBatchNodeSettings> batchNodeAt(int32_t z, const std::string& name, ccBlendFunc blend,
                                                         const std::string& sheetName);
    static RefPtr<ParallaxBatchNodeSettings> batchNodeAt(int32_t z, const std::string& name, ccBlendFunc blend,
                                                         const std::string& sheetName, int32_t type);

    int32_t zIndex() const { return zIndex_; }
    void setZIndex(int32_t z) { zIndex_ = z; }
    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }
    ccBlendFunc blendFunc() const { return blendFunc_; }
    void setBlendFunc(ccBlendFunc f) { blendFunc_ = f; }
    const std::string& sheetName() const { return sheetName_; }
    void setSheetName(std::string s) { sheetName_ = std::move(s); }
    int32_t type() const { return type_; }
    void setType(int32_t t) { type_ = t; }
    int32_t pixelFormat() const { return pixelFormat_; }
    void setPixelFormat(int32_t f) { pixelFormat_ = f; }
    // Set and not a slime layer.
    bool useMultiTC() const { return useMultiTC_ && !isSlimeLayer(); }
    void setUseMultiTC(bool v) { useMultiTC_ = v; }
    bool isSlimeLayer() const { return type_ == kSlimeSheetTag || type_ == kNegativeSlimeSheetTag; }
    bool gradientMode() const { return gradientMode_; }
    void setGradientMode(bool v) { gradientMode_ = v; }
    const ccColor4F& gradientBottomColor() const { return gradientBottomColor_; }
    void setGradientBottomColor(const ccColor4F& c) { gradientBottomColor_ = c; }
    const ccColor4F& gradientTopColor() const { return gradientTopColor_; }
    void setGradientTopColor(const ccColor4F& c) { gradientTopColor_ = c; }
    float gradientOffset() const { return gradientOffset_; }
    void setGradientOffset(float v) { gradientOffset_ = v; }
    float gradientLength() const { return gradientLength_; }
    void setGradientLength(float v) { gradientLength_ = v; }
    bool affectedByShredderStencil() const { return affectedByShredderStencil_; }
    void setAffectedByShredderStencil(bool v) { affectedByShredderStencil_ = v; }
    BatchNodeData* bnd() const { return bnd_.get(); }
    void setBnd(BatchNodeData* b);
    bool isBlack() const { return isBlack_; }
    void setIsBlack(bool v) { isBlack_ = v; }
    bool needsCreation() const { return needsCreation_; }
    void setNeedsCreation(bool v) { needsCreation_ = v; }
    CCNode* node() const { return node_.get(); }
    void setNode(CCNode* n) { node_ = n; }
    // Ascending z index: -1, 0 or 1.
    int orderByZ(const ParallaxBatchNodeSettings* other) const;

private:
    int32_t zIndex_ = 0;
    std::string name_;
    ccBlendFunc blendFunc_{GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
    std::string sheetName_;
    int32_t type_ = 0;
    int32_t pixelFormat_ = 6;
    bool useMultiTC_ = false;
    bool gradientMode_ = false;
    ccColor4F gradientBottomColor_;
    ccColor4F gradientTopColor_;
    float gradientOffset_ = 0;
    float gradientLength_ = 0;
    bool affectedByShredderStencil_ = false;
    RefPtr<BatchNodeData> bnd_;
    bool isBlack_ = false;
    bool needsCreation_ = true;
    RefPtr<CCNode> node_;
};

class ParallaxBatchNode : public CCSpriteBatchNode, public ParallaxBatchNodeProtocol {
public:
    ParallaxBatchNode() = default;
    ~ParallaxBatchNode() override;

    // Null (logged) when the sheet's image cannot be loaded.
    static RefPtr<ParallaxBatchNode> initWithSettings(ParallaxBatchNodeSettings* settings);
    static RefPtr<ParallaxBatchNode> initWithName(const std::string& name, const std::string& spriteSheetName,
                                                  int32_t worldZ, int32_t layerZ, int32_t pixelFormat);

    // ---- the level's table (class state) ----
    static void initLevel();
    static void tearDownLevel();
    // Stores the node under its name, replacing an earlier node of that name.
    static void addBatchNode(ParallaxBatchNodeProtocol* node);
    static ParallaxBatchNodeProtocol* patchNodeWithName(const std::string& name);
    // All stored nodes in the table's order (by name).
    static std::vector<ParallaxBatchNodeProtocol*> patchNodesOfLevel();
    // Gives every stored node its layer z: worldZ when 0 or less, else 500 + its place in the
    // order by worldZ (ties by uniqueName).
    static void sortBatchNodes();

    // ---- parallax ----
    // True for -100 <= z <= 1000: no parallax.
    static bool zeroSpeed(float z);
    static CCPoint calcSpeedForZ(int32_t z);
    // (camera offset - camera start offset) x speed of z; (0, 0) in the no-parallax band.
    static CCPoint offsetForZ(int32_t z);

    // ---- the layer ----
    const std::string& name() const override { return name_; }
    const std::string& uniqueName() const override { return name_; }
    int32_t worldZ() const override { return worldZ_; }
    void setWorldZ(int32_t z) { worldZ_ = z; }
    // 418 for a hole layer whatever was set.
    int32_t layerZ() const override { return type_ == kHoleLayerTag ? 418 : layerZ_; }
    void setLayerZ(int32_t z) override { layerZ_ = z; }
    bool wantsPreRender() const override { return isSlimeLayer_; }
    CCNode* layerNode() override { return this; }

    int32_t type() const { return type_; }
    void setType(int32_t t) { type_ = t; }
    bool isSlimeLayer() const { return isSlimeLayer_; }
    void setIsSlimeLayer(bool v) { isSlimeLayer_ = v; }
    GLenum blendEquation() const { return blendEquation_; }
    void setBlendEquation(GLenum e) { blendEquation_ = e; }
    int32_t stencilMode() const { return stencilMode_; }
    // 0 normal, 2 only where stencil bit 0 is set, 3 only where it is clear; a gradient layer
    // stays in mode 0.
    void setStencilMode(int32_t mode);
    bool drawGradients() const { return drawGradients_; }
    float gradientOffset() const { return gradientOffset_; }
    float gradientLength() const { return gradientLength_; }
    const ccColor4F& gradientTopColor() const { return gradientTopColor_; }
    const ccColor4F& gradientBottomColor() const { return gradientBottomColor_; }
    bool forceFrameBuffer() const { return forceFrameBuffer_; }
    void setForceFrameBuffer(bool v) { forceFrameBuffer_ = v; }
    // The window rectangle a slime sheet covered when it last drew into the bound framebuffer
    // (forceFrameBuffer): where it marked the stencil.
    const ScreenBounds& forcedDrawBounds() const { return forcedDrawBounds_; }
    bool isBlack() const { return zOrder() >= 0; }
    // 1 draws the sprites straight into the target. A divisor above 1 draws them into an offscreen
    // target of 1/divisor the viewport's width and height and lays that over the target with one
    // blended quad limited to the sprites' screen bounds: large, soft, overlapping blended sprites
    // (the fog) fill far fewer pixels that way. Only a plain premultiplied layer (blend ONE,
    // ONE_MINUS_SRC_ALPHA, added, no stencil mode, no gradient, no slime or hole drawing) takes
    // it, since only premultiplied "over" gives the same result composited later; any other layer
    // keeps drawing straight.
    int lowResolutionDivisor() const { return lowResolutionDivisor_; }
    void setLowResolutionDivisor(int divisor) { lowResolutionDivisor_ = divisor < 1 ? 1 : divisor; }
    bool drawsAtLowResolution() const;
    // Draws the sprites into the offscreen target ahead of the layer's place in the frame, with
    // the model-view matrix of the layer's parent current; the layer's draw then only lays the
    // target over the frame. Drawing into another target in the middle of the frame makes the
    // renderer finish what it has of the frame so far and wait for the offscreen picture right
    // away; ahead of the frame's drawing neither waits. Nothing for a layer that does not draw at
    // low resolution or is hidden.
    void prerenderLowResolution();

    void updateGradients();
    void draw() override;

private:
    bool initCommon(const std::string& name, const std::string& sheetName, int32_t worldZ, int32_t layerZ,
                    int32_t pixelFormat);
    void drawAtlas();
    struct LowResolutionTarget {
        GLuint frameBuffer = 0, texture = 0;
        int width = 0, height = 0;
        void* context = nullptr;
        uint64_t generation = 0;
        // Made (again) at w x h in the current context; false when it cannot be.
        bool ensure(int w, int h);
        void release();
    };
    // The sprites into the low-resolution target, with the layer's model-view matrix current:
    // false when the target cannot be made (the caller draws them straight). `composite_` tells
    // what to lay over the frame (nothing when no sprite is on screen).
    bool renderLowResolution();
    void compositeLowResolution();
    // The parallax translation of the layer (pushed on the model-view stack; pop afterwards).
    void pushParallax();

    std::string name_;
    int32_t worldZ_ = 0;
    int32_t layerZ_ = 0;
    int32_t type_ = 0;
    bool isSlimeLayer_ = false;
    GLenum blendEquation_ = GL_FUNC_ADD;
    int32_t stencilMode_ = 0;
    bool drawGradients_ = false;
    GLint uColor_ = -1, uColor2_ = -1, uBottom_ = -1, uTop_ = -1;
    float gradientOffset_ = 0, gradientLength_ = 0;
    ccColor4F gradientTopColor_, gradientBottomColor_;
    bool forceFrameBuffer_ = false;
    ScreenBounds forcedDrawBounds_;
    int lowResolutionDivisor_ = 1;
    LowResolutionTarget lowResolution_;
    // The texels of the target to lay over the frame, as fractions of its size, in the viewport
    // the target was drawn for.
    struct Composite {
        bool any = false;
        float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    } composite_;
    bool prerendered_ = false;
};

// A node placed before a level's layers under the same parent: its drawing prerenders every layer
// of the level's table that draws at low resolution and shares its parent.
class LowResolutionPrerender : public CCNode {
public:
    void draw() override;
};

// The twin for sheets whose sprites carry a second texture coordinate: parallax by its world z
// (vertical lock of the camera not consulted), no stencil modes, gradients or slime drawing. The
// second texture on unit 1 is the batch node's (white unless one is set).
class ParallaxBatchNodeMultiTC : public CCSpriteBatchNodeMultiTC, public ParallaxBatchNodeProtocol {
public:
    ParallaxBatchNodeMultiTC() = default;

    // The sheet is always loaded sharp. Null (logged) when its image cannot be loaded.
    static RefPtr<ParallaxBatchNodeMultiTC> initWithSettings(ParallaxBatchNodeSettings* settings);
    static RefPtr<ParallaxBatchNodeMultiTC> initWithName(const std::string& name, const std::string& spriteSheetName,
                                                         int32_t worldZ, int32_t layerZ, int32_t pixelFormat);

    const std::string& name() const override { return name_; }
    const std::string& uniqueName() const override { return name_; }
    int32_t worldZ() const override { return worldZ_; }
    int32_t layerZ() const override { return layerZ_; }
    void setLayerZ(int32_t z) override { layerZ_ = z; }
    bool wantsPreRender() const override { return false; }
    CCNode* layerNode() override { return this; }

    int32_t type() const { return type_; }
    bool isSlimeLayer() const { return isSlimeLayer_; }
    GLenum blendEquation() const { return blendEquation_; }
    bool isBlack() const { return zOrder() >= 0; }
    // This kind has no stencil modes: the request is logged and the layer draws normally.
    void setStencilMode(int32_t mode);

    void draw() override;

private:
    std::string name_;
    int32_t worldZ_ = 0;
    int32_t layerZ_ = 0;
    int32_t type_ = 0;
    bool isSlimeLayer_ = false;
    GLenum blendEquation_ = GL_FUNC_ADD;
};
