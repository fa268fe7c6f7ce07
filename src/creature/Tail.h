#pragma once
// A leg tip's fading trail: a ring of the last points, drawn as a ribbon whose middle carries each
// point's alpha and whose edges are transparent. Alpha falls with age at a fixed rate; once the ring
// is full each new point drops the oldest one. The ring and its triangle geometry are allocated once.
#include <chipmunk/chipmunk.h>

#include <cstdint>
#include <vector>

#include "framework/CCGeometry.h"
#include "platform/Ref.h"
#include "render/VBORenderData.h"

struct TailPoint {
    cpVect pos = cpvzero;
    cpVect side1 = cpvzero;
    cpVect side2 = cpvzero;
    cpVect dir = cpv(1, 0);
    float alpha = 0;
};

class Tail : public Ref {
public:
    using Color = ccColor4F;
    // Kept so that a ring's 3 vertices per point fit 16-bit indices.
    static constexpr int32_t kMaxPoints = 65535 / 3;

    // n points (at least 2), the time a point of full alpha takes to fade, the alpha of a point added
    // with relative alpha 1, and the colour of the vertices (its alpha is not used). The start
    // position is not used. With addToLayer the tail joins the tail layer's list, when there is a
    // layer.
    static RefPtr<Tail> initWithNPoints(int32_t nPoints, float fadeTime, float visibleAlpha, cpVect startPos,
                                        Color color, bool addToLayer);
    static RefPtr<Tail> initWithNPoints(int32_t nPoints, float fadeTime, float visibleAlpha, cpVect startPos,
                                        Color color) {
        return initWithNPoints(nPoints, fadeTime, visibleAlpha, startPos, color, true);
    }

    // Adds a point at the position with alpha maxAlpha x relativeAlpha; the point before it gets its
    // ribbon sides across the bend. The leg's index names the trail in a recorded replay.
    void newPointAt(cpVect point, float relativeAlpha, int32_t tentacleNdx);
    // Fades every point by dA x dt and writes the ring into the geometry, oldest point first.
    void tick(float dt);
    // The newest point's position.
    cpVect prevPos() const;
    // The i-th oldest point.
    const TailPoint& tailPointOfRelNdx(int32_t i) const;
    int32_t nActiveIndices() const { return 12 * nActivePoints_ - 12; }

    VBORenderDataVertIndicesColors* srd() const { return srd_.get(); }
    void setSrd(VBORenderDataVertIndicesColors* s) { srd_ = s; }
    float maxAlpha() const { return maxAlpha_; }
    void setMaxAlpha(float a) { maxAlpha_ = a; }
    float dA() const { return dA_; }
    void setDA(float d) { dA_ = d; }
    const Color& color() const { return color_; }
    void setColor(const Color& c) { color_ = c; }
    float lineWidth() const { return lineWidth_; }
    void setLineWidth(float w) { lineWidth_ = w; }
    const std::vector<TailPoint>& tailPointsV() const { return tailPointsV_; }
    std::vector<TailPoint>& tailPointsV() { return tailPointsV_; }
    int32_t nTailPoints() const { return nTailPoints_; }
    int32_t nActivePoints() const { return nActivePoints_; }
    int32_t firstNdx() const { return firstNdx_; }
    int32_t lastNdx() const { return lastNdx_; }

private:
    std::vector<TailPoint> tailPointsV_;
    int32_t nTailPoints_ = 0;
    int32_t nActivePoints_ = 0;
    int32_t firstNdx_ = 0;
    int32_t lastNdx_ = 0;
    float maxAlpha_ = 0;
    float dA_ = 0;
    Color color_;
    float lineWidth_ = 1;
    RefPtr<VBORenderDataVertIndicesColors> srd_;
};
