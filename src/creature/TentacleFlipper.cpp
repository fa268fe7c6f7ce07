/*
 * Draws the web between the body and one leg as a fixed-topology triangle mesh whose positions are
 * recomputed on every draw. The constructor builds the fill data (fixed colours and indices) and
 * the outline data, so render data exists even without init. Each draw goes through
 * updateFillRenderDataFrom: the start point is turned both ways about the body centre, each result
 * becomes the first control point of a quadratic edge, and fillEdge evaluates each edge and writes
 * its curve and fringe vertices. The outline path reads the filled vertices, so it always
 * refreshes the fill first.
 */
#include "creature/TentacleFlipper.h"

#include <GLES2/gl2.h>

#include <cmath>
#include <vector>

#include "creature/TentacleMeshDrawer.h"
#include "framework/CCTextureAtlas.h"
#include "framework/CCVertexBuffer.h"
#include "framework/ccGLStateCache.h"
#include "render/GLHelper.h"

namespace {

// Core vertices are opaque black; fringe vertices are the same black with zero alpha so the edge
// fades.
constexpr ccColor4F kOpaqueBlack{0, 0, 0, 1};
constexpr ccColor4F kClearBlack{0, 0, 0, 0};

ccVertex2F toVertex(cpVect p) { return ccVertex2F{float(p.x), float(p.y)}; }

// p turned about c by the angle a (radians, counter-clockwise).
cpVect rotateAbout(cpVect p, cpVect c, double a) { return cpvadd(c, cpvrotate(cpvsub(p, c), cpvforangle(a))); }

}  // namespace

// Built once and shared by every flipper; 78 indices make 26 triangles.
const std::array<uint16_t, TentacleFlipper::kFillIndices>& TentacleFlipper::fillIndices() {
    // Per edge: a fan around vertex 1 over the curve points and a strip of fringe quads along them.
    static const std::array<uint16_t, kFillIndices> indices = {
        0,  1,  2,  2,  1,  4,  3,  2,  5,  5,  2,  4,  4,  1,  6,  5,  4,  7,  7,  4,  6,  6,  1,  8,  7,  6,
        9,  9,  6,  8,  8,  1,  10, 9,  8,  11, 11, 8,  10, 0,  1,  12, 12, 1,  14, 13, 12, 15, 15, 12, 14, 14,
        1,  16, 15, 14, 17, 17, 14, 16, 16, 1,  18, 17, 16, 19, 19, 16, 18, 18, 1,  20, 19, 18, 21, 21, 18, 20,
    };
    return indices;
}

RefPtr<TentacleFlipper> TentacleFlipper::node() {
    RefPtr<TentacleFlipper> f = makeRef<TentacleFlipper>();
    f->init();
    return f;
}

// The arrays are made with the object so a web made without init draws as well.
TentacleFlipper::TentacleFlipper() { initRenderData(); }

// Nothing else to set up: the render data already exists from the constructor.
bool TentacleFlipper::init() { return CCNode::init(); }

void TentacleFlipper::initRenderData() {
    initRenderDataNormal();
    initRenderDataOutline();
}

void TentacleFlipper::initRenderDataNormal() {
    std::vector<ccColor4F> colors(kFillVerts, kOpaqueBlack);
    // Odd vertices from 3 on are the fringe: transparent, so the edge fades out.
    for (int i = 3; i < kFillVerts; i += 2) colors[size_t(i)] = kClearBlack;
    const auto& idx = fillIndices();
    fillRenderData_ = makeRef<VBORenderDataVertIndicesColors>();
    // Positions start at zero and are overwritten on every draw; colours and indices are not
    // changed afterwards.
    fillRenderData_->initWithVerts(std::vector<ccVertex2F>(kFillVerts, ccVertex2F{0, 0}), kFillVerts, std::move(colors),
                                   std::vector<uint16_t>(idx.begin(), idx.end()), kFillIndices);
}

void TentacleFlipper::initRenderDataOutline() {
    // 11 outline vertices: the shifted body centre plus five points per edge.
    renderData_ = SimpleRenderData::simpleRenderDataWithNPoints(kOutlineVerts, kOpaqueBlack);
}

void TentacleFlipper::updateStartBezierPointsFromBodyPos(cpVect bodyPos, cpVect kneePos, cpVect kneeDir,
                                                         cpVect tentacleStart, cpVect* to, cpVect zentPos,
                                                         float tentacleRoundness) {
    (void)tentacleStart, (void)zentPos;
    to[0] = bodyPos;
    // For example knee (50, 0), direction (1, 0) and roundness 10 give a middle control point of
    // (40, 0).
    to[1] = cpvsub(kneePos, cpvmult(kneeDir, double(tentacleRoundness)));
    to[2] = kneePos;
}

void TentacleFlipper::fillEdge(const cpVect* control, int first, cpVect center, cpVect below) {
    // bezierPoints_ is shared by both edges, so after a draw it holds the second edge's points.
    GLHelper::bezierPointsFrom(control, kControlPoints, bezierPoints_.data(), kCurvePoints);
    ccVertex2F* v = fillRenderData_->verts();
    for (int k = 0; k < kCurvePoints; ++k) {
        const cpVect q = bezierPoints_[size_t(k)];
        // Near the body the fringe points away from the centre, further out away from the leg.
        const cpVect reference = k < 2 ? center : below;
        cpVect fringe = q;
        const cpVect out = cpvsub(q, reference);
        const double d = cpvlength(out);
        // The knee, the last point, and any point lying on its reference get no fringe offset. For
        // example q (3, 4) from reference (0, 0): d = 5, so the fringe lands at (4.2, 5.6), two
        // units out.
        if (k != kCurvePoints - 1 && d > 0) fringe = cpvadd(q, cpvmult(out, kFringeWidth / d));
        v[first + 2 * k] = toVertex(q);
        v[first + 2 * k + 1] = toVertex(fringe);
    }
}

void TentacleFlipper::updateFillRenderDataFrom(cpVect start, cpVect kneePos, cpVect kneeDir, cpVect zentCenter,
                                               float maxBodyAngle, const cpVect* pointsBelowKnee,
                                               float tentacleRoundness) {
    // maxBodyAngle is in radians: start (10, 0) about (0, 0) with angle pi/2 gives b1 (0, 10) and
    // b2 (0, -10).
    const cpVect b1 = rotateAbout(start, zentCenter, double(maxBodyAngle));
    const cpVect b2 = rotateAbout(start, zentCenter, -double(maxBodyAngle));
    updateStartBezierPointsFromBodyPos(b1, kneePos, kneeDir, start, firstPartBez_.data(), zentCenter, tentacleRoundness);
    updateStartBezierPointsFromBodyPos(b2, kneePos, kneeDir, start, secondPartBez_.data(), zentCenter,
                                       tentacleRoundness);
    // Without the points below the knee, the knee itself becomes vertex 1.
    const cpVect below = pointsBelowKnee ? pointsBelowKnee[0] : kneePos;
    ccVertex2F* v = fillRenderData_->verts();
    v[0] = toVertex(zentCenter);
    v[1] = toVertex(below);
    // The first edge fills vertices 2 to 11, the second 12 to 21.
    fillEdge(firstPartBez_.data(), 2, zentCenter, below);
    fillEdge(secondPartBez_.data(), 12, zentCenter, below);
}

void TentacleFlipper::drawFrom(cpVect start, cpVect kneePos, cpVect kneeDir, cpVect zentCenter, float maxBodyAngle,
                               const cpVect* pointsBelowKnee, int nPointsToKnee, float tentacleRoundness) {
    // Always the filled web; the outline is only drawn through drawFromOutline.
    drawFromNormal(start, kneePos, kneeDir, zentCenter, maxBodyAngle, pointsBelowKnee, nPointsToKnee,
                   tentacleRoundness);
}

void TentacleFlipper::drawFromNormal(cpVect start, cpVect kneePos, cpVect kneeDir, cpVect zentCenter,
                                     float maxBodyAngle, const cpVect* pointsBelowKnee, int nPointsToKnee,
                                     float tentacleRoundness) {
    (void)nPointsToKnee;
    updateFillRenderDataFrom(start, kneePos, kneeDir, zentCenter, maxBodyAngle, pointsBelowKnee, tentacleRoundness);
    TentacleMeshDrawer::drawMesh(fillRenderData_.get());
}

void TentacleFlipper::updateRenderDataFrom(cpVect start, cpVect kneePos, cpVect kneeDir, cpVect zentCenter,
                                           float maxBodyAngle, const cpVect* pointsBelowKnee, int nPointsToKnee,
                                           float tentacleRoundness) {
    (void)nPointsToKnee;
    // The outline copies the fill vertices just written, so this update must come first.
    updateFillRenderDataFrom(start, kneePos, kneeDir, zentCenter, maxBodyAngle, pointsBelowKnee, tentacleRoundness);
    // The body centre moved three units towards the leg's start (straight up when they coincide).
    const cpVect toStart = cpvsub(start, zentCenter);
    const double d = cpvlength(toStart);
    // For example start (0, 10) and centre (0, 0) give d = 10 and an outline centre of (0, 3).
    const cpVect centre = cpvadd(zentCenter, d > 0 ? cpvmult(toStart, 3 / d) : cpv(0, 3));
    ccVertex2F* out = renderData_->verts();
    const ccVertex2F* fill = fillRenderData_->verts();
    out[0] = toVertex(centre);
    // The first edge's curve points, body to knee, go to vertices 1 to 5.
    for (int k = 0; k < kCurvePoints; ++k) out[1 + k] = fill[2 + 2 * k];
    // The second edge is reversed, knee to body, into vertices 6 to 10: k = 0 copies fill vertex
    // 20, its knee, so the loop runs centre, edge one, knee, edge two, back to centre.
    for (int k = 0; k < kCurvePoints; ++k) out[1 + kCurvePoints + k] = fill[12 + 2 * (kCurvePoints - 1 - k)];
}

void TentacleFlipper::drawFromOutline(cpVect start, cpVect kneePos, cpVect kneeDir, cpVect zentCenter,
                                      float maxBodyAngle, const cpVect* pointsBelowKnee, int nPointsToKnee,
                                      float tentacleRoundness) {
    updateRenderDataFrom(start, kneePos, kneeDir, zentCenter, maxBodyAngle, pointsBelowKnee, nPointsToKnee,
                         tentacleRoundness);
    const int n = renderData_->nVerts();
    // Six floats per vertex: first all positions, then all colours; with 11 vertices that is 22
    // plus 44 floats.
    std::vector<float> data(size_t(n) * 6);
    for (int i = 0; i < n; ++i) {
        data[size_t(i) * 2] = renderData_->verts()[i].x;
        data[size_t(i) * 2 + 1] = renderData_->verts()[i].y;
        const ccColor4F& c = renderData_->colors()[i];
        float* col = data.data() + size_t(n) * 2 + size_t(i) * 4;
        col[0] = c.r, col[1] = c.g, col[2] = c.b, col[3] = c.a;
    }
    ccStreamVertexData(data.data(), data.size() * sizeof(float));
    glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    // The attribute pointers are byte offsets into the streamed data: positions from 0, colours
    // after n * 2 floats, 88 bytes for 11 vertices.
    glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_FLOAT, GL_FALSE, 0,
                          reinterpret_cast<const void*>(size_t(n) * 2 * sizeof(float)));
    glDrawArrays(GL_LINE_LOOP, 0, n);
    ccAddDrawCalls(1);
}
