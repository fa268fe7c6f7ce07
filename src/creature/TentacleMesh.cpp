#include "creature/TentacleMesh.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "render/VBORenderData.h"

namespace {

constexpr float kHalfWidth = 1.15f;
constexpr float kFringe = 1.0f;

// Unit vector of v, or zero for a zero (or non-finite) v: a group of vertices built on a zero
// direction collapses onto its curve point instead of producing invalid numbers.
cpVect unitOrZero(cpVect v) {
    const double len = cpvlength(v);
    if (!(len > 0) || !std::isfinite(len)) return cpvzero;
    return cpvmult(v, 1.0 / len);
}

ccVertex2F vert(cpVect p) { return ccVertex2F{static_cast<float>(p.x), static_cast<float>(p.y)}; }

// Whether the mesh has room for a ribbon of n curve points.
bool fits(VBORenderDataVertIndicesColors* rd, int n, int vertsPerPoint) {
    return rd && n >= 2 && rd->verts() && rd->nVerts() >= vertsPerPoint * n;
}

}  // namespace

float TentacleMesh::widthFactor(int i, int tentacleNdx, int tentacleState, bool connectedToEdge) {
    if (!isLong(tentacleNdx)) return 1.0f;
    if (tentacleState == 3 && tentacleNdx == 3) {
        switch (i) {
            case 9: return 1.8f;
            case 10: return 2.0f;
            case 11: return 2.5f;
            case 12: return 2.0f;
            case 13: return 1.5f;
            default: return 1.0f;
        }
    }
    const bool formedRope = tentacleState == 0 && connectedToEdge;
    switch (i) {
        case 11: return formedRope ? 1.5f : 2.0f;
        case 12: return formedRope ? 5.0f : 3.0f;
        case 13: return 1.5f;
        default: return 1.0f;
    }
}

RefPtr<VBORenderDataVertIndicesColors> TentacleMesh::createTentacleRenderDataNormal(int n) {
    n = std::max(n, 2);
    const int nVerts = 4 * n;
    const int nIndices = 18 * n - 6;
    std::vector<ccVertex2F> verts(size_t(nVerts), ccVertex2F{0, 0});
    std::vector<ccColor4F> colors(size_t(nVerts), ccColor4F{0, 0, 0, 0});
    // Opaque core: the first curve point, the inner side points of every point, the last curve point;
    // the cap points and outer side points form the transparent fringe.
    colors[1].a = 1;
    for (int i = 0; i <= n - 2; ++i) {
        colors[size_t(4 * i + 3)].a = 1;
        colors[size_t(4 * i + 4)].a = 1;
    }
    colors[size_t(4 * n - 2)].a = 1;

    std::vector<uint16_t> idx;
    idx.reserve(size_t(nIndices));
    auto tri = [&idx](int a, int b, int c) {
        idx.push_back(uint16_t(a));
        idx.push_back(uint16_t(b));
        idx.push_back(uint16_t(c));
    };
    // Root cap.
    tri(0, 1, 2), tri(2, 1, 3), tri(3, 1, 4), tri(1, 0, 4), tri(4, 0, 5);
    // Bands between the side points of consecutive curve points.
    for (int k = 0; k <= n - 3; ++k) {
        const int d = 9 + 4 * k;
        tri(d - 7, d - 6, d - 3), tri(d - 3, d - 6, d - 2), tri(d - 6, d - 5, d - 2);
        tri(d - 2, d - 5, d - 1), tri(d - 5, d - 4, d - 1), tri(d - 1, d - 4, d);
    }
    // Tip cap.
    const int m = 4 * n;
    tri(m - 6, m - 5, m - 1), tri(m - 1, m - 5, m - 2), tri(m - 5, m - 4, m - 2), tri(m - 4, m - 3, m - 2),
        tri(m - 2, m - 3, m - 1);

    auto rd = makeRef<VBORenderDataVertIndicesColors>();
    rd->initWithVerts(std::move(verts), nVerts, std::move(colors), std::move(idx), nIndices);
    return rd;
}

void TentacleMesh::updateRenderDataNormal(VBORenderDataVertIndicesColors* rd, const cpVect* q, int n, int kneeNdx,
                                          bool drawFromZent, int tentacleNdx, cpVect zentPos, int tentacleState,
                                          bool connectedToEdge, TentacleRepresentation* representation) {
    (void)kneeNdx, (void)representation;  // only a replay recording would keep them
    if (!q || !fits(rd, n, 4)) return;
    ccVertex2F* v = rd->verts();

    // Root cap.
    if (drawFromZent) {
        const cpVect u = unitOrZero(cpvsub(zentPos, q[0]));
        v[1] = vert(zentPos);
        v[0] = vert(cpvadd(zentPos, u));
    } else {
        const cpVect u = unitOrZero(cpvsub(q[0], q[1]));
        v[1] = vert(cpvadd(q[0], u));
        v[0] = vert(cpvadd(q[0], cpvmult(u, 2)));
    }
    // Side points of the first curve point.
    {
        const cpVect s = unitOrZero(cpvsub(q[1], q[0]));
        const cpVect l = cpvperp(s);
        v[2] = vert(cpvadd(q[0], cpvmult(l, kHalfWidth + kFringe)));
        v[3] = vert(cpvadd(q[0], cpvmult(l, kHalfWidth)));
        v[4] = vert(cpvsub(q[0], cpvmult(l, kHalfWidth)));
        v[5] = vert(cpvsub(q[0], cpvmult(l, kHalfWidth + kFringe)));
    }
    // Side points of the inner curve points, across the mean direction of their two segments.
    for (int i = 1; i <= n - 2; ++i) {
        const cpVect s = unitOrZero(cpvmult(cpvadd(cpvsub(q[i], q[i - 1]), cpvsub(q[i + 1], q[i])), 0.5));
        const cpVect l = cpvperp(s);
        const float w = kHalfWidth * widthFactor(i, tentacleNdx, tentacleState, connectedToEdge);
        v[4 * i + 2] = vert(cpvadd(q[i], cpvmult(l, w + kFringe)));
        v[4 * i + 3] = vert(cpvadd(q[i], cpvmult(l, w)));
        v[4 * i + 4] = vert(cpvsub(q[i], cpvmult(l, w)));
        v[4 * i + 5] = vert(cpvsub(q[i], cpvmult(l, w + kFringe)));
    }
    // Tip.
    v[4 * n - 2] = vert(q[n - 1]);
    v[4 * n - 1] = vert(cpvadd(q[n - 1], unitOrZero(cpvsub(q[n - 1], q[n - 2]))));
}

RefPtr<VBORenderDataVertIndicesColors> TentacleMesh::createTentacleRenderDataOutline(int n) {
    n = std::max(n, 2);
    const int nVerts = 2 * n;
    std::vector<ccVertex2F> verts(size_t(nVerts), ccVertex2F{0, 0});
    std::vector<ccColor4F> colors(size_t(nVerts), ccColor4F{0, 0, 0, 1});
    // Up the left side (odd vertices), back down the right side (even vertices).
    std::vector<uint16_t> idx;
    idx.reserve(size_t(nVerts));
    idx.push_back(0);
    for (int k = 1; k <= 2 * n - 1; k += 2) idx.push_back(uint16_t(k));
    for (int k = 2 * n - 2; k >= 2; k -= 2) idx.push_back(uint16_t(k));
    auto rd = makeRef<VBORenderDataVertIndicesColors>();
    rd->initWithVerts(std::move(verts), nVerts, std::move(colors), std::move(idx), nVerts);
    return rd;
}

void TentacleMesh::updateRenderDataOutline(VBORenderDataVertIndicesColors* rd, const cpVect* q, int n, int kneeNdx,
                                           bool drawFromZent, int tentacleNdx, cpVect zentPos, int tentacleState,
                                           bool connectedToEdge, TentacleRepresentation* representation) {
    (void)kneeNdx, (void)drawFromZent, (void)representation;
    if (!q || !fits(rd, n, 2)) return;
    ccVertex2F* v = rd->verts();
    v[0] = vert(cpvadd(zentPos, cpvmult(unitOrZero(cpvsub(q[0], zentPos)), 3)));
    const cpVect l0 = cpvperp(unitOrZero(cpvsub(q[1], q[0])));
    v[1] = vert(cpvadd(q[0], cpvmult(l0, 2)));
    v[2] = vert(cpvsub(q[0], cpvmult(l0, 2)));
    for (int i = 1; i <= n - 2; ++i) {
        const cpVect l = cpvperp(unitOrZero(cpvmult(cpvadd(cpvsub(q[i], q[i - 1]), cpvsub(q[i + 1], q[i])), 0.5)));
        const float w = 2.0f * widthFactor(i, tentacleNdx, tentacleState, connectedToEdge);
        v[2 * i + 1] = vert(cpvadd(q[i], cpvmult(l, w)));
        v[2 * i + 2] = vert(cpvsub(q[i], cpvmult(l, w)));
    }
    v[2 * n - 1] = vert(q[n - 1]);
}
