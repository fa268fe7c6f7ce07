#pragma once
// A pool of slime drawn in the level (collision type 105). Its shapes are sensors in group 1007, in
// three lists: inner (type 103, layer 2), centre (type 104, layer 1) and outer (type 105, layer 4).
// Only the centre shapes meet the game's bodies (whose slime layers are 33): bodies sink into the pool
// and are dragged by it. The inner outline answers the point query of findSlimeAt.
#include <chipmunk/chipmunk.h>

#include <optional>
#include <vector>

#include "framework/CCGeometry.h"
#include "level/SurfaceOutline.h"
#include "physics/ShapeQueryResult.h"
#include "physics/SimpleConstruct.h"

// The circle of a slime point query and the collision type it looks for.
class SlimeQuery : public Ref, public QueryIncludePolicy {
public:
    SlimeQuery();
    ~SlimeQuery() override;
    static RefPtr<SlimeQuery> init() { return makeRef<SlimeQuery>(); }

    // A new circle of the radius, placed at the point (without a body).
    void updatePos(cpVect point, float radius);
    bool includeShape(cpShape* shape) override { return shape && cpShapeGetCollisionType(shape) == targetType_; }

    cpShape* queryShape() const { return queryShape_; }
    uint64_t targetType() const { return targetType_; }
    void setTargetType(uint64_t t) { targetType_ = t; }

private:
    cpShape* queryShape_ = nullptr;
    uint64_t targetType_ = 0;
};

// How deep inside slime a point query found itself.
class SlimeQueryResult : public Ref {
public:
    static RefPtr<SlimeQueryResult> resultWithNormal(cpVect normal, bool insideEdge, float depth) {
        auto r = makeRef<SlimeQueryResult>();
        r->collisionNormal_ = normal;
        r->insideEdge_ = insideEdge;
        r->depth_ = depth;
        return r;
    }
    cpVect collisionNormal() const { return collisionNormal_; }
    bool insideEdge() const { return insideEdge_; }
    float depth() const { return depth_; }

private:
    cpVect collisionNormal_ = cpvzero;
    bool insideEdge_ = false;
    float depth_ = 0;
};

class SlimeAreaConstruct : public SimpleConstruct {
public:
    static constexpr uint64_t kCollisionType = 105;
    static constexpr uint64_t kInnerType = 103, kCentreType = 104, kOuterType = 105;
    static constexpr uint32_t kInnerLayers = 2, kCentreLayers = 1, kOuterLayers = 4;
    static constexpr uint64_t kShapeGroup = 1007;
    // Replaces the level's shared slime query.
    static void initializeLevel();
    static SlimeQuery* sharedQuery();

    // Takes ownership of the three lists' shapes (any may be empty); the centre shapes are the
    // construct's own. All three join the space with the construct, as sensors.
    SlimeAreaConstruct(cpBody* body, const std::vector<cpShape*>& innerShapes, const std::vector<cpShape*>& centerShapes,
                       const std::vector<cpShape*>& outerShapes);
    static RefPtr<SlimeAreaConstruct> initWithBody(cpBody* body, const std::vector<cpShape*>& innerShapes,
                                                   const std::vector<cpShape*>& centerShapes,
                                                   const std::vector<cpShape*>& outerShapes) {
        return makeRef<SlimeAreaConstruct>(body, innerShapes, centerShapes, outerShapes);
    }

    // Any contact reported to the area is refused.
    bool handleCollisionWith(cpShape* other, cpVect collisionPoint, cpVect collisionNormal, float depth) override;
    using SimpleConstruct::handleCollisionWith;

    // Drawing group 2: an untextured or glowing area reports colour 1, or 2 when it glows.
    void setGroupToGroup2(bool group2, bool textured, bool glowing);
    bool group2() const { return group2_; }
    bool renderAsSprite() const { return group2_; }
    bool textured() const { return textured_; }
    bool glowing() const { return glowing_; }
    // The colour with which a group-2 area is written into the slime buffer.
    ccColor4F spriteAreaColor() const { return {textured_ ? 1.0f : 0.0f, 0, glowing_ ? 1.0f : 0.0f, 1}; }
    int32_t color() const { return color_; }

    void setShootShredderParticles(bool v) { shootShredderParticles_ = v; }
    bool shootShredderParticles() const { return shootShredderParticles_; }
    void setInnerEdges(RefPtr<SurfaceOutline> outline) { innerEdges_ = std::move(outline); }
    SurfaceOutline* innerEdges() const { return innerEdges_.get(); }
    const std::vector<cpShape*>& innerShapes() const { return innerShapes_; }
    const std::vector<cpShape*>& centerShapes() const { return centerShapes_; }
    const std::vector<cpShape*>& outerShapes() const { return outerShapes_; }

    // How deep inside slime a small circle at the point lies; none outside slime or without a world.
    static RefPtr<SlimeQueryResult> findSlimeAt(cpVect point, float radius = 0.1f);

private:
    RefPtr<SurfaceOutline> innerEdges_;
    std::vector<cpShape*> innerShapes_;
    std::vector<cpShape*> centerShapes_;
    std::vector<cpShape*> outerShapes_;
    bool group2_ = false, textured_ = false, glowing_ = false;
    int32_t color_ = 0;
    bool shootShredderParticles_ = true;
};
