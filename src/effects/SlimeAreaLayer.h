#pragma once
// Paints the level's static slime areas into the slime buffer (see SlimeLayer), early in every
// frame right after the slime sheets: each area's triangulated fill is written with a fixed
// metaball value (red 1, alpha 0.85), and a soft strip along its outline is painted with an edge
// texture whose alpha falls off outwards, so that the composite later draws a smooth contour with
// a rim. Areas of drawing group 2 (areas drawn like sprites) are written with their own per-vertex
// colour instead.
//
// All areas are merged at scene build into four sets (ordinary and group-2 fills, ordinary and
// group-2 edge strips); every frame only the areas that moved are transformed again. The same sets
// serve the slime-area stencil layer, which draws the visible fills on the screen.
#include <GLES2/gl2.h>

#include <vector>

#include "effects/SlimeRenderData.h"
#include "framework/CCGLProgram.h"
#include "framework/CCLayer.h"
#include "framework/CCSprite.h"
#include "framework/CCTexture2D.h"

class SurfaceOutline;
class SlimeAreaConstruct;

class SlimeAreaLayer : public CCLayer {
public:
    static constexpr uint64_t kSlimeAreaType = 105;
    // The metaball value written inside ordinary areas.
    static constexpr ccColor4F kFillValue{1.0f, 0.0f, 0.0f, 0.85f};

    SlimeAreaLayer() = default;
    ~SlimeAreaLayer() override;

    // The layer over the level's outlines, the areas being the world's constructs of type 105.
    static RefPtr<SlimeAreaLayer> initWithOutlines(const std::vector<RefPtr<SurfaceOutline>>& outlines, CCSprite* sprite);
    // The same over a given list of areas.
    static RefPtr<SlimeAreaLayer> initWithOutlines(const std::vector<RefPtr<SurfaceOutline>>& outlines, CCSprite* sprite,
                                                   const std::vector<RefPtr<SlimeAreaConstruct>>& areas);
    static SlimeAreaLayer* instance();
    using CCLayer::init;

    // Transforms the areas (all of them, or only those that moved) into the merged sets.
    void updateTransformations(bool all);
    void updateTargetTransformations(bool all);
    void updateTargetTransformationsG2(bool all);
    void updateEdgeTransformations(bool all);
    void updateEdgeTransformationsG2(bool all);
    // Paints into the slime buffer (activating it when no slime sheet did) and ends the buffer's
    // part of the frame.
    void draw() override;
    void onCameraMoved(CCPoint delta, CCPoint clampedPos) { (void)delta, offset_ = clampedPos; }

    const std::vector<RefPtr<SlimeRenderData>>& slimeAreas() const { return slimeAreas_; }
    const std::vector<RefPtr<SlimeRenderData>>& slimeAreasG2() const { return slimeAreasG2_; }
    const std::vector<RefPtr<SlimeAreaConstruct>>& targets() const { return targets_; }
    const std::vector<RefPtr<SlimeAreaConstruct>>& targetsG2() const { return targetsG2_; }
    // The merged sets: fills carry pattern coordinates (texCoords) and slime-buffer coordinates
    // (texCoords2); group-2 sets carry colours; edge strips carry edge-texture coordinates.
    SlimeMeshSet& fills() { return fills_; }
    SlimeMeshSet& fillsG2() { return fillsG2_; }
    SlimeMeshSet& edges() { return edges_; }
    SlimeMeshSet& edgesG2() { return edgesG2_; }
    CCSprite* sprite() const { return sprite_.get(); }
    CCSprite* whiteEdgeSprite() const { return whiteEdgeSprite_.get(); }
    CCPoint offset() const { return offset_; }
    // How many times each target's fill was transformed (first frame and moves), for checks.
    int fillTransforms() const { return fillTransforms_; }

    // An edge texture made in memory (alpha falling off from the inner to the outer side, red or
    // white premultiplied), for bundles without the edge images.
    static RefPtr<CCTexture2D> makeEdgeTexture(bool white);

private:
    bool initLayer(const std::vector<RefPtr<SurfaceOutline>>& outlines, CCSprite* sprite,
                   const std::vector<RefPtr<SlimeAreaConstruct>>& areas);
    void initTargets(const std::vector<RefPtr<SlimeAreaConstruct>>& areas);
    // Merges the strips of the render data into the set; answers each one's first vertex.
    static std::vector<int> mergeStrips(const std::vector<RefPtr<SlimeRenderData>>& strips, SlimeMeshSet& set,
                                        bool withColors);

    std::vector<RefPtr<SlimeRenderData>> slimeAreas_;
    std::vector<RefPtr<SlimeRenderData>> slimeAreasG2_;
    std::vector<int> edgeFirst_, edgeFirstG2_;
    RefPtr<CCSprite> sprite_;
    RefPtr<CCSprite> whiteEdgeSprite_;
    CCPoint offset_;
    GLint colorLocation_ = -1;
    RefPtr<CCGLProgram> innerShader_;
    RefPtr<CCGLProgram> innerShaderG2_;
    RefPtr<CCGLProgram> edgeShaderG2_;
    std::vector<RefPtr<SlimeAreaConstruct>> targets_;
    std::vector<int> targetFirst_;
    std::vector<RefPtr<SlimeAreaConstruct>> targetsG2_;
    std::vector<int> targetFirstG2_;
    SlimeMeshSet fills_;
    SlimeMeshSet fillsG2_;
    SlimeMeshSet edges_;
    SlimeMeshSet edgesG2_;
    bool transformsInited_ = false;
    int fillTransforms_ = 0;
};
