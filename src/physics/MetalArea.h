#pragma once
// Grabbable, rope-able metal (collision type 25): every static or moving piece of metal that the
// creature's tentacles may hold and a thrown rope may hit. Besides being a physics surface it answers
// edge searches around a point over its surface outlines. Chains and hinged platforms build on it.
#include <vector>

#include "physics/SimpleConstruct.h"

// What the creature and the bunny ask of a surface before they hold it.
class GrabbableArea {
public:
    virtual ~GrabbableArea() = default;
    virtual bool canBeNinjaroped() = 0;
    virtual bool canBeGrabbed() = 0;
    // Told when the area is grabbed.
    virtual void onGrab() = 0;
};

class MetalArea : public SimpleConstruct, public GrabbableArea {
public:
    static constexpr uint64_t kCollisionType = 25;
    static constexpr uint64_t kCollisionGroup = 902;
    static constexpr uint32_t kCollisionLayers = 112;

    // Group 902 and layers 112 on every shape; not affected by the world's gravity.
    MetalArea(cpBody* body, const std::vector<cpShape*>& shapes, CCNode* sprite);

    // The outlines in search order (by outline ID). The area keeps its own list, built from all of its
    // outlines by the first search and kept from then on: outlines added later are not searched. It
    // does not share the construct's ordered outlines, which the loader may fix (drawing a chain's
    // outlines) before the last outline of the area is added.
    const std::vector<RefPtr<SurfaceOutline>>& sortedOutlines();
    void setSortedOutlines(std::vector<RefPtr<SurfaceOutline>> outlines);

    // The answer of the first outline, in search order, that has an edge within the circle (that
    // outline's nearest edge), or null. Not the nearest over all outlines.
    virtual Edge* findEdgesWithCircleAt(cpVect point, float radius);
    // Every edge within the circle, outline by outline in search order; empty when there is none.
    std::vector<Edge*> findEdgesWithCircleAt2(cpVect point, float radius);
    // Each outline's best edge for aiming from `from` towards `towards` within the radius, in search
    // order; empty when there is none.
    std::vector<RefPtr<EdgeClosenessResult>> findEdgesWithDirectionFrom(cpVect from, cpVect towards, float radius);

    // ---- GrabbableArea ----
    bool canBeNinjaroped() override { return true; }
    bool canBeGrabbed() override { return true; }
    void onGrab() override {}

    // The area's triangles are drawn in the custom colour band of the level's triangle layer.
    bool customColorMode() const { return customColorMode_; }
    void setCustomColorMode(bool on) { customColorMode_ = on; }
    // A shredder that touches this metal shoots particles.
    bool shootShredderParticles() const { return shootShredderParticles_; }
    void setShootShredderParticles(bool on) { shootShredderParticles_ = on; }

private:
    std::vector<RefPtr<SurfaceOutline>> sortedOutlines_;
    bool outlinesSorted_ = false;
    bool customColorMode_ = false;
    bool shootShredderParticles_ = true;
};
