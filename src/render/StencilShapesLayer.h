#pragma once
// Writes the triangles of the level's shredder stencil constructs into the stencil buffer once per
// frame (255 inside, 0 elsewhere), with colour writes off, so that the layers drawn after it can
// leave those areas out.
#include <cstdint>
#include <vector>

#include "framework/CCNode.h"
#include "physics/PhysConstructBase.h"
#include "platform/Ref.h"
#include "render/MergedGeometry.h"

class PhysConstruct;

class StencilShapesLayer : public CCNode {
public:
    static constexpr int32_t kShredderStencilTag = 97;

    StencilShapesLayer() = default;
    ~StencilShapesLayer() override;

    // Registers the new layer as the instance; targets from the current world's constructs.
    static RefPtr<StencilShapesLayer> node();
    // The same over a given construct list.
    static RefPtr<StencilShapesLayer> nodeWithConstructs(const std::vector<RefPtr<PhysConstruct>>& constructs);
    static StencilShapesLayer* instance();
    static bool shredderStencilsInUse();

    void initTargets(const std::vector<RefPtr<PhysConstruct>>& constructs);
    void initVAO();
    int updateTransformations(bool force);
    void draw() override;

    const std::vector<RefPtr<PhysConstructBase>>& targets() const { return targets_; }
    const MergedGeometry& geometry() const { return geometry_; }
    int nVerts() const { return geometry_.nVerts(); }
    int nIndices() const { return geometry_.nIndices(); }

private:
    bool initLayer();

    std::vector<RefPtr<PhysConstructBase>> targets_;
    std::vector<int> slices_;
    MergedGeometry geometry_;
    GLint uColor_ = -1;
    bool transformsInited_ = false;
};
