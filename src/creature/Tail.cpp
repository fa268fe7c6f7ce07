/*
 * Builds and updates a leg tip's trail as a ribbon over a fixed ring of points. initWithNPoints
 * sizes the ring and prebuilds a triangle index list over three vertices per point. newPointAt
 * writes each point into the ring and sets the edge vertices of the point before it. tick then
 * fades the points and copies them into the vertex and colour arrays, oldest first. firstNdx_
 * marks the oldest slot and lastNdx_ the newest; both move forward modulo the point count.
 */
#include "creature/Tail.h"

#include <algorithm>
#include <cmath>

#include "creature/TailLayer.h"
#include "replay/SavedZentState.h"

RefPtr<Tail> Tail::initWithNPoints(int32_t nPoints, float fadeTime, float visibleAlpha, cpVect startPos, Color color,
                                   bool addToLayer) {
    (void)startPos;
    auto t = makeRef<Tail>();
    // Counts below 2 become 2, so there is always at least one segment of indices.
    const int32_t n = std::clamp(nPoints, 2, kMaxPoints);
    t->nTailPoints_ = n;
    t->tailPointsV_.assign(size_t(n), TailPoint{});
    t->maxAlpha_ = visibleAlpha;
    // A fade time that is not positive makes points vanish at once rather than dividing by zero.
    t->dA_ = fadeTime > 0 ? visibleAlpha / fadeTime : visibleAlpha * 1e6f;
    t->color_ = color;
    t->lineWidth_ = 1;

    std::vector<ccVertex2F> verts(size_t(3 * n), ccVertex2F{0, 0});
    // Every vertex starts with alpha 0; tick later sets only each middle vertex's alpha, so the
    // ribbon's edges stay transparent.
    std::vector<ccColor4F> colors(size_t(3 * n), ccColor4F{color.r, color.g, color.b, 0});
    std::vector<uint16_t> indices;
    indices.reserve(size_t(12 * (n - 1)));
    for (int32_t k = 0; k + 1 < n; ++k) {
        // Segment k joins point k (side1, pos, side2 at c..c+2) to point k+1 (c+3..c+5) with four
        // triangles, two on each side of the centre line; for k = 1, c = 3 and the first triangle
        // is 3, 4, 6.
        const uint16_t c = uint16_t(3 * k);
        for (int d : {0, 1, 3, 3, 4, 1, 2, 1, 4, 4, 5, 2}) indices.push_back(uint16_t(c + d));
    }
    t->srd_ = makeRef<VBORenderDataVertIndicesColors>();
    const int nIndices = int(indices.size());
    t->srd_->initWithVerts(std::move(verts), 3 * n, std::move(colors), std::move(indices), nIndices);
    if (addToLayer) {
        if (TailLayer* layer = TailLayer::instance()) layer->addTail(t.get());
    }
    return t;
}

void Tail::newPointAt(cpVect point, float relativeAlpha, int32_t tentacleNdx) {
    if (SavedZentState* frame = SavedZentState::currentFrame()) frame->saveTail(tentacleNdx, point, relativeAlpha);
    const int32_t n = nTailPoints_;
    if (n <= 0) return;
    TailPoint& q = tailPointsV_[size_t(lastNdx_)];
    lastNdx_ = (lastNdx_ + 1) % n;
    TailPoint& p = tailPointsV_[size_t(lastNdx_)];
    // m is the number of active points before this one; with m == 0 the new point keeps whatever
    // dir its slot held.
    const int32_t m = nActivePoints_++;
    p.alpha = maxAlpha_ * relativeAlpha;
    p.pos = point;
    p.side1 = p.side2 = point;
    if (m == 1) {
        p.dir = cpveql(q.pos, point) ? cpvzero : cpvnormalize(cpvsub(point, q.pos));
    } else if (m >= 2 && !cpveql(q.pos, point)) {
        p.dir = cpvnormalize(cpvsub(point, q.pos));
        // The previous point gets its sides across the bend. Any direction but none will do: a
        // purely horizontal or vertical one must widen the ribbon too.
        if (q.dir.x != 0 || q.dir.y != 0) {
            const double w = lineWidth_ * 0.5;
            const cpVect s = cpvadd(p.dir, q.dir);
            // For a straight run both directions are (1,0), so s = (2,0) and across =
            // (0,-lineWidth), which puts the sides half a line width on each side per unit of s.
            const cpVect across = cpvmult(cpv(s.y, -s.x), w);
            q.side1 = cpvadd(q.pos, across);
            q.side2 = cpvsub(q.pos, across);
        }
    }
    if (nActivePoints_ >= n) {
        nActivePoints_ = n;
        firstNdx_ = (firstNdx_ + 1) % n;
        TailPoint& oldest = tailPointsV_[size_t(firstNdx_)];
        // Collapsing the oldest point's sides onto its centre narrows the ribbon to a point at its
        // tail end.
        oldest.side1 = oldest.side2 = oldest.pos;
    }
}

void Tail::tick(float dt) {
    if (!srd_ || nTailPoints_ <= 0) return;
    ccVertex2F* v = srd_->verts();
    ccColor4F* c = srd_->colors();
    auto vert = [](cpVect p) { return ccVertex2F{float(p.x), float(p.y)}; };
    for (int32_t i = 0; i < nTailPoints_; ++i) {
        // Every slot is written, not only the active ones, starting from the oldest at firstNdx_.
        TailPoint& p = tailPointsV_[size_t((firstNdx_ + i) % nTailPoints_)];
        p.alpha -= dA_ * dt;
        v[3 * i] = vert(p.side1);
        v[3 * i + 1] = vert(p.pos);
        v[3 * i + 2] = vert(p.side2);
        c[3 * i + 1].a = p.alpha;
    }
}

cpVect Tail::prevPos() const { return tailPointsV_.empty() ? cpvzero : tailPointsV_[size_t(lastNdx_)].pos; }

const TailPoint& Tail::tailPointOfRelNdx(int32_t i) const {
    const int32_t n = nTailPoints_;
    // The double modulo wraps negative i too: with n = 30, firstNdx_ = 5 and i = -7, slot = (-2 +
    // 30) % 30 = 28.
    const int32_t slot = ((firstNdx_ + i) % n + n) % n;
    return tailPointsV_[size_t(slot)];
}
