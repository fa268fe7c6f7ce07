#pragma once
// The solid geometry of a level (metal surfaces, fills, fill lines) in one z band: the triangles
// of every construct of the band merged into one buffer and their soft outlines into another,
// kept in world coordinates as the constructs move (only constructs that report `dirty` are
// re-placed), each buffer drawn with one call per 65536 vertices.
#include <cstdint>
#include <vector>

#include "framework/CCLayer.h"
#include "physics/PhysConstructBase.h"
#include "platform/Ref.h"
#include "render/MergedGeometry.h"

class CCGLProgram;
class PhysConstruct;

class TriangleShapesLayer : public CCLayer {
public:
    // Entity types drawn, and the collision type never drawn.
    static constexpr int32_t kMetalAreaTag = 25;
    static constexpr int32_t kFillTag = 96;
    static constexpr int32_t kFillLineTag = 129;
    static constexpr uint64_t kExcludedCollisionType = 105;

    TriangleShapesLayer() = default;
    ~TriangleShapesLayer() override;

    // A band layer over the constructs of the current world whose z index lies in [minZ, maxZ].
    static RefPtr<TriangleShapesLayer> initWithMinZ(int32_t minZ, int32_t maxZ, int32_t refZ);
    // The layer of custom-colour fills, any z.
    static RefPtr<TriangleShapesLayer> initWithCustomColor();
    // The same over a given construct list instead of the current world's.
    static RefPtr<TriangleShapesLayer> initWithMinZ(int32_t minZ, int32_t maxZ, int32_t refZ,
                                                    const std::vector<RefPtr<PhysConstruct>>& constructs);
    static RefPtr<TriangleShapesLayer> initWithCustomColor(const std::vector<RefPtr<PhysConstruct>>& constructs);

    // Whether the construct's custom data asks for the custom-colour band.
    static bool constructHasCustomColor(PhysConstructBase* construct);

    void initTargets(const std::vector<RefPtr<PhysConstruct>>& constructs);
    void initVAO();
    // Re-places the vertices of dirty constructs (all with force) and re-uploads the positions
    // when any was re-placed. Returns how many constructs were re-placed.
    int updateTransformations(bool force);
    void updateGradientColors(PhysConstructBase* construct);
    void updateOutlineGradientColors(PhysConstructBase* construct);
    void draw() override;

    int32_t minZLimit() const { return minZLimit_; }
    int32_t maxZLimit() const { return maxZLimit_; }
    int32_t referenceZ() const { return referenceZ_; }
    bool positiveZ() const { return positiveZ_; }
    bool customColorMode() const { return customColorMode_; }
    bool drawGradients() const { return drawGradients_; }
    bool transformsInited() const { return transformsInited_; }
    const std::vector<RefPtr<PhysConstructBase>>& targets() const { return targets_; }
    const MergedGeometry& triangles() const { return triangles_; }
    const MergedGeometry& edges() const { return edges_; }
    int nVerts() const { return triangles_.nVerts(); }
    int nIndices() const { return triangles_.nIndices(); }
    int nEdgeVerts() const { return edges_.nVerts(); }
    int nEdgeIndices() const { return edges_.nIndices(); }
    CCGLProgram* outlineShader() const { return outlineShader_.get(); }

private:
    bool initBand(int32_t minZ, int32_t maxZ, int32_t refZ, bool customColor);
    void chooseShaders();
    bool isFlatLayer() const { return !customColorMode_ && positiveZ_ && minZLimit_ > 0; }
    bool isHolesLayer() const { return !customColorMode_ && positiveZ_ && minZLimit_ <= 0; }

    int32_t minZLimit_ = 0, maxZLimit_ = 0, referenceZ_ = 0;
    bool positiveZ_ = false;
    bool customColorMode_ = false;
    bool drawGradients_ = false;
    bool transformsInited_ = false;
    std::vector<RefPtr<PhysConstructBase>> targets_;
    std::vector<int> triangleSlices_, edgeSlices_;  // per target; -1 when it has no outline
    RefPtr<CCGLProgram> outlineShader_;
    GLint uColor_ = -1;
    GLint uGradColor_ = -1, uGradColor2_ = -1, uGradBottom_ = -1, uGradTop_ = -1;
    GLint uEdgeColor_ = -1, uEdgeColor2_ = -1, uEdgeBottom_ = -1, uEdgeTop_ = -1;
    MergedGeometry triangles_;
    MergedGeometry edges_;
};
