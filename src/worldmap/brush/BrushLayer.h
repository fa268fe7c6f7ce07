#pragma once
// The brush strokes of one brush layer index, grouped by brush image file. Each tick the strokes
// queue their stamps as textured quads in one preallocated buffer per brush file (300 quads a file
// and tick; more are dropped); the owner then draws the queued quads into the render-target tiles
// they touch and clears the queue. The tiles keep the painting.
//
// A layer index stands for channels of the tile mask: background red, highlight alpha, fill green,
// outline blue, all four, fill + highlight + background; the eraser (6) subtracts from all four.
#include <GLES2/gl2.h>
#include <chipmunk/chipmunk.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/CCGeometry.h"
#include "framework/CCVertexBuffer.h"
#include "platform/Ref.h"
#include "render/SimpleRenderData.h"
#include "worldmap/brush/BrushBox.h"
#include "worldmap/brush/BrushFill.h"

class BrushTextureStore;
class MapHijackLayer;

class BrushLayer : public Ref {
public:
    static constexpr int kMaxQuadsPerFile = 300;
    static constexpr int kVertsPerQuad = 6;
    static constexpr int kVertsPerFile = kMaxQuadsPerFile * kVertsPerQuad;

    using BrushesByFile = std::map<std::string, std::vector<RefPtr<BrushFill>>>;

    // `resetViewPort` has no effect.
    static RefPtr<BrushLayer> initWithBrushesByFile(const BrushesByFile& brushes, int layerNdx, bool resetViewPort = true);

    // Replaces the strokes: for every file the strokes of this layer's index (all of them when
    // `careAboutLayer` is NO), each file with a stroke getting a fresh quad buffer.
    void setBrushes(const BrushesByFile& brushes, bool careAboutLayer);
    // Ticks every stroke; YES when all are finished (at once when forcedFinish is set).
    bool tick(float dt);
    // Queues one quad of 128 x scale units centred on the point; its box, or none when the file's
    // buffer is full this tick (or the file has no buffer in this layer).
    std::optional<BrushBox> addBrushAt(cpVect p, float angle, float scale, bool mirrorX, bool mirrorY, const ccColor4F& color,
                                       const std::string& file);
    // Draws the queued quads of every file with the owner's brush textures (shader, blending and
    // target are the caller's).
    void drawWithParent(const BrushTextureStore* parent);
    // Empties the queue and this tick's change box.
    void cleanUpAfterDraw();

    // What one frame of an owner does after ticking: every layer's queued quads are drawn into the
    // tiles they touch with "BrushShader" (additively with the layer's channel colour, the eraser
    // layers subtracting afterwards), then every layer's queue is emptied.
    static void paintIntoTiles(const std::vector<BrushLayer*>& layers, const std::vector<MapHijackLayer*>& tiles,
                               const BrushTextureStore* parent);

    // This tick's quads and all quads ever queued; none when nothing was queued.
    std::optional<BrushBox> currentChangedBB() const {
        return changedAreaInited_ ? std::optional<BrushBox>(changedAreaBB_) : std::nullopt;
    }
    std::optional<BrushBox> overLifetimeChangedBB() const {
        return changedAreaOverLifetimeInited_ ? std::optional<BrushBox>(changedAreaOverLifetimeBB_) : std::nullopt;
    }
    // The channel colour of the layer index.
    ccColor4F color() const;
    static ccColor4F colorForLayer(int layerNdx);
    bool isEraser() const { return layerNdx_ == BRUSH_ERASER; }

    const BrushesByFile& brushesByFile() const { return brushesByFile_; }
    const std::map<std::string, int>& brushCountByFile() const { return brushCountByFile_; }
    SimpleRenderDataWithTexCoords* renderDataForFile(const std::string& file) const;
    bool allBrushesFinished() const { return allBrushesFinished_; }
    BrushTextureStore* parentMDL() const { return parentMDL_; }
    void setParentMDL(BrushTextureStore* p) { parentMDL_ = p; }
    bool forcedFinish() const { return forcedFinish_; }
    void setForcedFinish(bool f) { forcedFinish_ = f; }
    int layerNdx() const { return layerNdx_; }

private:
    struct FileQuads {
        RefPtr<SimpleRenderDataWithTexCoords> renderData;
        // Positions, texture coordinates and colours packed for upload.
        std::vector<float> packed;
        std::unique_ptr<CCVertexBuffer> buffer;
        bool dirty = true;
    };

    std::map<std::string, int> brushCountByFile_;
    std::map<std::string, FileQuads> renderDatasByFile_;
    BrushesByFile brushesByFile_;
    int layerNdx_ = 0;
    bool changedAreaInited_ = false;
    BrushBox changedAreaBB_;
    bool allBrushesFinished_ = false;
    bool changedAreaOverLifetimeInited_ = false;
    BrushBox changedAreaOverLifetimeBB_;
    BrushTextureStore* parentMDL_ = nullptr;
    bool forcedFinish_ = false;
};
