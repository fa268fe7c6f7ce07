#pragma once
// The creature's reach shown on the level's metal surfaces: a thin band, 7.5 units wide, along
// the outer side of every walkable edge, coloured by the edge's kind; a shader keeps it visible
// only near the creature. The band of one outline is built once in the frame of the construct
// that carries it and drawn every frame at the construct's current position and angle.
#include <GLES2/gl2.h>

#include <vector>

#include "framework/CCGeometry.h"
#include "framework/CCLayer.h"
#include "framework/CCVertexBuffer.h"
#include "platform/Ref.h"

class PhysConstruct;
class SurfaceOutline;

class HighlightRenderData : public Ref {
public:
    HighlightRenderData() = default;

    // Six vertices (two triangles) per walkable edge of the outline, in the followed construct's
    // own frame. Null without a followed construct.
    static RefPtr<HighlightRenderData> initWithSurfaceOutline(SurfaceOutline* outline);

    // (left, bottom, right, top) of the square of `radius` around the construct's position.
    CCRect updateBB() const;
    // Recolours: S, E, E get the colour, the outer points the colour with alpha 0.
    void setColor(float r, float g, float b, float a);
    // Draws the triangles from the data's buffer with the program in use.
    void draw();

    int nVerts() const { return nVerts_; }
    const std::vector<ccVertex2F>& verts() const { return verts_; }
    const std::vector<ccColor4F>& colors() const { return colors_; }
    PhysConstruct* pc() const { return pc_.get(); }
    void setPc(PhysConstruct* c) { pc_ = c; }
    float radius() const { return radius_; }

private:
    int nVerts_ = 0;
    std::vector<ccVertex2F> verts_;
    std::vector<ccColor4F> colors_;
    WeakRef<PhysConstruct> pc_;
    float radius_ = 0;
    CCVertexBuffer buffer_;  // positions then colours
    std::vector<uint8_t> packed_;  // what the buffer is filled from
    bool packedStale_ = true;
};

class SurfaceHighlightLayer : public CCLayer {
public:
    static constexpr uint64_t kMetalAreaCollisionType = 25;
    static constexpr float kReach = 200;
    static constexpr float kFadeStart = 190;

    SurfaceHighlightLayer() = default;
    ~SurfaceHighlightLayer() override;

    static RefPtr<SurfaceHighlightLayer> initWithOutlines(const std::vector<RefPtr<SurfaceOutline>>& outlines);

    void setReachUniforms(bool unused);
    void onCameraMoved(CCPoint dp, CCPoint clampedPos);
    void draw() override;
    void updateOutlines();
    void setColor(float r, float g, float b, float a);
    void updateAspectFix() { yAspectRatio_ = 1.0f; }

    const std::vector<RefPtr<HighlightRenderData>>& highlights() const { return highlights_; }
    const CCPoint& offset() const { return offset_; }
    const CCPoint& zentScreenPos() const { return zentScreenPos_; }
    bool currentlyActive() const { return currentlyActive_; }
    // How many bands the last frame drew (after the reach test).
    int lastDrawnCount() const { return lastDrawnCount_; }

private:
    std::vector<RefPtr<HighlightRenderData>> highlights_;
    CCPoint offset_;
    CCPoint zentScreenPos_;
    GLint uZentPos_ = -1, uReach_ = -1, uFadeStart_ = -1, uYFix_ = -1;
    float yAspectRatio_ = 1.0f;
    bool currentlyActive_ = false;
    int lastDrawnCount_ = 0;
};
