/*
 * Builds and steps a drawn rope. initWithPathPoints cuts a path into evenly spaced mass points
 * with pinned ends, links neighbours by distance constraints and prepares a textured triangle
 * strip. Each tick moves the ends to the given positions, advances the inner points by Verlet
 * integration with a downward pull, relaxes the constraints in repeated passes and rebuilds the
 * strip's vertices from the new points. Texture coordinates are fixed at creation from the nominal
 * section length, while vertex positions are recomputed every tick.
 */
#include "bunnies/BVerletRope.h"

#include <cmath>

#include "level/LineIterator.h"
#include "level/TextureStore.h"
#include "platform/Log.h"

namespace {

// The unit normal (dy, -dx) / |d| of a segment; a segment of no length keeps the fallback, so that
// two points that happen to meet never put NaN into the strip.
cpVect segmentNormal(cpVect d, cpVect fallback) {
    const double length = cpvlength(d);
    // The negated test also catches a NaN length.
    if (!(length > 0) || !std::isfinite(length)) return fallback;
    return cpv(d.y / length, -d.x / length);
}

}  // namespace

RefPtr<BVerletRope> BVerletRope::initWithPathPoints(const std::vector<cpVect>& path, float sectionLength) {
    auto rope = makeRef<BVerletRope>();
    // Without a texture store the texture stays 0.
    if (TextureStore* store = TextureStore::instance()) rope->texture_ = store->loadFileToTexture("rope_texture.png", true);
    rope->sectionLength_ = sectionLength;
    const std::vector<cpVect> points = LineIterator::sectionsOfLine(path, sectionLength);
    const int32_t n = static_cast<int32_t>(points.size());
    if (n < 2)
        zlog::warn("BVerletRope: a path of {} points with section length {} gives {} mass points; the rope draws nothing",
                   path.size(), sectionLength, n);
    rope->nMassPoints_ = n;
    rope->nConstraints_ = n > 0 ? n - 1 : 0;
    rope->width_ = 3;
    rope->massPoints_.resize(size_t(n));
    for (int32_t k = 0; k < n; ++k) {
        MassPoint& p = rope->massPoints_[size_t(k)];
        p.position = p.previousPosition = points[size_t(k)];
        // Ends get −1, which marks them pinned; inner points get 10/n, for example 2 with five
        // points, and the shown steps use only its sign.
        p.weight = (k == 0 || k == n - 1) ? -1.0f : 10.0f / float(n);
    }
    rope->constraints_.reserve(size_t(rope->nConstraints_));
    for (int32_t i = 0; i + 1 < n; ++i) {
        const float distance = static_cast<float>(cpvdist(points[size_t(i)], points[size_t(i) + 1]));
        // The rest length is 90 % of the initial spacing, so a section of 20 pulls towards 18 and
        // the rope draws taut.
        rope->constraints_.push_back({i, i + 1, kRestLengthFactor * distance});
    }
    if (n > 0) {
        rope->currentStart_ = points.front();
        rope->currentEnd_ = points.back();
    }
    rope->initRenderData();
    return rope;
}

void BVerletRope::initRenderData() {
    // A strip needs a segment: a rope without one gets an empty strip.
    const int nVerts = nConstraints_ > 0 ? 2 * nConstraints_ + 2 : 0;
    // With n mass points this is 2n vertices, two per point, which updateRenderData checks against
    // the capacity.
    srd_ = SimpleRenderDataWithTexCoords::simpleRenderDataWithNPoints(nVerts, ccColor4F{1, 1, 1, 1});
    if (nVerts == 0) return;
    ccTex2F* tex = srd_->texCoords();
    tex[0] = {0, 0};
    tex[1] = {0, kTextureV};
    for (int32_t i = 0; i < nConstraints_; ++i) {
        // Example: with section length 16 the pairs get u = 0.25, 0.5, 0.75 and so on, so the
        // texture repeats every four sections, however far the rope later stretches.
        const float u = float(i + 1) * sectionLength_ / kTextureRepeatLength;
        tex[2 + 2 * i] = {u, 0};
        tex[3 + 2 * i] = {u, kTextureV};
    }
    updateRenderData();
}

void BVerletRope::tick(float dt, cpVect posA, cpVect posB) {
    currentStart_ = posA;
    currentEnd_ = posB;
    updateMassPoints(dt, posA, posB);
    satisfyConstraints();
    updateRenderData();
}

void BVerletRope::updateMassPoints(float dt, cpVect posA, cpVect posB) {
    if (massPoints_.empty()) return;
    MassPoint& first = massPoints_.front();
    // The ends take the given positions outright, but their previous positions are still recorded.
    first.previousPosition = first.position;
    first.position = posA;
    MassPoint& last = massPoints_.back();
    last.previousPosition = last.position;
    last.position = posB;
    for (size_t k = 1; k + 1 < massPoints_.size(); ++k) {
        MassPoint& p = massPoints_[k];
        const float g = p.weight >= 0 ? kFall : 0;
        const cpVect old = p.position;
        // Example: y 100 with previous y 102 and dt 0.1 moves to 98 − 10 × 0.1 = 97; x just
        // repeats its last step.
        p.position = cpv(old.x + (old.x - p.previousPosition.x), old.y + (old.y - p.previousPosition.y) - g * dt);
        p.previousPosition = old;
    }
}

void BVerletRope::satisfyConstraints() {
    // Each pass walks the constraints in order, so later ones see earlier corrections; more passes
    // bring the chain closer to its rest lengths.
    for (int pass = 0; pass < kRelaxationPasses; ++pass)
        for (const DistanceConstraint& c : constraints_) satisfyConstraint(c);
}

void BVerletRope::satisfyConstraint(const DistanceConstraint& c) {
    MassPoint& a = massPoints_[size_t(c.first)];
    MassPoint& b = massPoints_[size_t(c.second)];
    const cpVect d = cpvsub(b.position, a.position);
    const float length = static_cast<float>(cpvlength(d));
    if (length == 0) return;
    const bool aPinned = a.weight < 0, bPinned = b.weight < 0;
    // A two-point rope has both ends pinned and never changes here.
    if (aPinned && bPinned) return;
    const double shareA = aPinned ? 0.0 : (bPinned ? 1.0 : 0.5);
    const double shareB = bPinned ? 0.0 : (aPinned ? 1.0 : 0.5);
    // Example: rest 18 at length 20 gives k = −0.1; two free points each move 0.05·d towards each
    // other, leaving 18; with one side pinned, the free point moves the whole 0.1·d.
    const float k = (c.restLength - length) / length;
    a.position = cpvsub(a.position, cpvmult(d, double(k) * shareA));
    b.position = cpvadd(b.position, cpvmult(d, double(k) * shareB));
}

void BVerletRope::updateRenderData() {
    if (!srd_ || nConstraints_ < 1 || srd_->vertexCapacity() < size_t(2 * nMassPoints_)) return;
    const double h = double(width_) / 2;
    ccVertex2F* v = srd_->verts();
    cpVect normal = cpv(0, 1);
    for (int32_t k = 0; k < nMassPoints_; ++k) {
        // The segment that starts at the point; the last point takes the last segment.
        const int32_t from = k < nMassPoints_ - 1 ? k : k - 1;
        // A zero-length segment keeps the previous normal, which starts as (0, 1).
        normal = segmentNormal(cpvsub(massPoints_[size_t(from) + 1].position, massPoints_[size_t(from)].position), normal);
        const cpVect p = massPoints_[size_t(k)].position;
        // Each point gives a pair half the width to either side, 1.5 at width 3.
        v[2 * k] = {float(p.x + h * normal.x), float(p.y + h * normal.y)};
        v[2 * k + 1] = {float(p.x - h * normal.x), float(p.y - h * normal.y)};
    }
}

cpVect BVerletRope::startPos() const { return massPoints_.empty() ? currentStart_ : massPoints_.front().position; }

cpVect BVerletRope::endPos() const { return massPoints_.empty() ? currentEnd_ : massPoints_.back().position; }

float BVerletRope::calcLength() const {
    float length = 0;
    for (const DistanceConstraint& c : constraints_)
        length += static_cast<float>(cpvdist(massPoints_[size_t(c.first)].position, massPoints_[size_t(c.second)].position));
    return length;
}
