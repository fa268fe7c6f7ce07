#pragma once
// The web between the body and a leg: a black membrane that fans from the body centre along two
// curved edges, each from the body's rim to the leg's knee, with a fringe that fades out over two
// units. Every leg owns one; the creature layer draws it after the leg with its own shader in use.
//
// The filled web is one fixed mesh of 22 vertices and 26 triangles: vertex 0 the body centre, vertex
// 1 the first point below the knee, then the five points of each edge curve, each followed by its
// fringe vertex. Only the positions change from one draw to the next.
//
// An outline variant (a closed black line loop through the body and both edges) is kept for
// debugging; nothing draws it in play.
#include <chipmunk/chipmunk.h>

#include <array>
#include <cstdint>

#include "framework/CCNode.h"
#include "render/SimpleRenderData.h"
#include "render/VBORenderData.h"

class TentacleFlipper : public CCNode {
public:
    static constexpr int kCurvePoints = 5;
    static constexpr int kControlPoints = 3;
    static constexpr int kFillVerts = 22;
    static constexpr int kFillIndices = 78;
    static constexpr int kOutlineVerts = 11;
    // How far the fringe reaches out beyond each edge point.
    static constexpr double kFringeWidth = 2;

    static RefPtr<TentacleFlipper> node();
    TentacleFlipper();
    bool init() override;
    void initRenderData();
    void initRenderDataNormal();
    void initRenderDataOutline();

    // Draws the web: the body point `start` turned about `zentCenter` by +maxBodyAngle and
    // -maxBodyAngle begins the two edges, each a quadratic curve through `knee - roundness * kneeDir`
    // to the knee; `pointsBelowKnee` is the leg's points from the knee (the first is used).
    void drawFrom(cpVect start, cpVect kneePos, cpVect kneeDir, cpVect zentCenter, float maxBodyAngle,
                  const cpVect* pointsBelowKnee, int nPointsToKnee, float tentacleRoundness);
    void drawFromNormal(cpVect start, cpVect kneePos, cpVect kneeDir, cpVect zentCenter, float maxBodyAngle,
                        const cpVect* pointsBelowKnee, int nPointsToKnee, float tentacleRoundness);
    void drawFromOutline(cpVect start, cpVect kneePos, cpVect kneeDir, cpVect zentCenter, float maxBodyAngle,
                         const cpVect* pointsBelowKnee, int nPointsToKnee, float tentacleRoundness);
    // Fills the web's vertices without drawing (what each draw does first).
    void updateFillRenderDataFrom(cpVect start, cpVect kneePos, cpVect kneeDir, cpVect zentCenter, float maxBodyAngle,
                                  const cpVect* pointsBelowKnee, float tentacleRoundness);
    // Fills the outline's vertices without drawing.
    void updateRenderDataFrom(cpVect start, cpVect kneePos, cpVect kneeDir, cpVect zentCenter, float maxBodyAngle,
                              const cpVect* pointsBelowKnee, int nPointsToKnee, float tentacleRoundness);
    // The three control points of one edge: the body point, the knee pulled back along its direction
    // by the roundness, and the knee.
    static void updateStartBezierPointsFromBodyPos(cpVect bodyPos, cpVect kneePos, cpVect kneeDir, cpVect tentacleStart,
                                                   cpVect* to, cpVect zentPos, float tentacleRoundness);

    SimpleRenderData* renderData() const { return renderData_.get(); }
    void setRenderData(SimpleRenderData* rd) { renderData_ = rd; }
    VBORenderDataVertIndicesColors* fillRenderData() const { return fillRenderData_.get(); }
    void setFillRenderData(VBORenderDataVertIndicesColors* rd) { fillRenderData_ = rd; }
    // The evaluated points of the last edge curve computed.
    const cpVect* bezierPoints() const { return bezierPoints_.data(); }
    const cpVect* firstPartBez() const { return firstPartBez_.data(); }
    const cpVect* secondPartBez() const { return secondPartBez_.data(); }

    // The fixed triangle list of the filled web.
    static const std::array<uint16_t, kFillIndices>& fillIndices();

private:
    // Writes one edge's five curve points and fringe vertices from vertex `first` on.
    void fillEdge(const cpVect* control, int first, cpVect center, cpVect below);

    std::array<cpVect, kCurvePoints> bezierPoints_{};
    std::array<cpVect, kControlPoints> firstPartBez_{};
    std::array<cpVect, kControlPoints> secondPartBez_{};
    RefPtr<SimpleRenderData> renderData_;
    RefPtr<VBORenderDataVertIndicesColors> fillRenderData_;
};
