/*
 * Fills the line lists that draw collision outlines. Edge objects become plain OutlineEdge
 * records, then two vertices per edge relative to the construct, coloured by edge type. A polygon
 * shape's outline is written as n segments that close back to vertex 0, and updateToShape rewrites
 * those arrays in place as long as the vertex count stays the same.
 */
#include "render/OutlineRenderData.h"

#include <algorithm>

#include "level/Edge.h"
#include "physics/ChipmunkPrivate.h"
#include "physics/PhysConstruct.h"
#include "platform/Log.h"

RefPtr<OutlineRenderData> OutlineRenderData::renderDataForEdges(const std::vector<OutlineEdge>& edges,
                                                                const ccColor4F& /*color*/, cpVect constructPos) {
    auto rd = makeRef<OutlineRenderData>();
    rd->verts_.reserve(edges.size() * 2);
    rd->colors_.reserve(edges.size() * 2);
    for (const OutlineEdge& e : edges) {
        // For example, an edge starting at (110,50) on a construct at (100,50) is stored as
        // starting at (10,0).
        const cpVect a = cpvsub(e.startPoint, constructPos), b = cpvsub(e.endPoint, constructPos);
        rd->verts_.push_back({float(a.x), float(a.y)});
        rd->verts_.push_back({float(b.x), float(b.y)});
        const ccColor4F c = colorForEdge(e);
        rd->colors_.push_back(c);
        rd->colors_.push_back(c);
    }
    // nVerts_ counts line vertices, two per edge.
    rd->nVerts_ = int(rd->verts_.size());
    return rd;
}

RefPtr<OutlineRenderData> OutlineRenderData::renderDataForEdges(const std::vector<RefPtr<Edge>>& edges,
                                                                const ccColor4F& color, PhysConstruct* construct) {
    std::vector<OutlineEdge> records;
    records.reserve(edges.size());
    for (const auto& e : edges)
        if (e) records.push_back({e->startPoint(), e->endPoint(), unsigned(e->type())});
    return renderDataForEdges(records, color, construct ? construct->pos() : cpvzero);
}

ccColor4F OutlineRenderData::colorForEdge(const OutlineEdge& edge) {
    switch (edge.type) {
        case 25: return {0.3f, 0.3f, 0.3f, 1};   // metal
        case 38: return {0.8f, 0.2f, 0.2f, 1};   // spikes
        case 79: return {0.8f, 0.1f, 0.4f, 1};   // electric surface
        default: return {0.3f, 0.7f, 0.7f, 1};
    }
}

void OutlineRenderData::setColor(const ccColor4F& color) {
    // Bounded by both the array size and nVerts_ (clamped at zero), so an nVerts_ from setNVerts
    // that does not match the arrays never writes past the end.
    const size_t n = std::min(colors_.size(), size_t(std::max(nVerts_, 0)));
    for (size_t i = 0; i < n; ++i) colors_[i] = color;
}

RefPtr<ShapeRenderData> ShapeRenderData::renderDataForShape(const cpShape* shape, const ccColor4F& color) {
    if (!shape || shape->klass->type != CP_POLY_SHAPE) {
        zlog::error("ShapeRenderData: only polygon shapes have an outline");
        return nullptr;
    }
    auto rd = makeRef<ShapeRenderData>();
    // The arrays are sized 2n here, and updateToShape later refuses any shape whose vertex count
    // differs.
    rd->nVerts_ = cpPolyShapeGetCount(shape);
    rd->verts_.assign(size_t(rd->nVerts_) * 2, ccVertex2F{});
    rd->colors_.assign(size_t(rd->nVerts_) * 2, color);
    rd->updateToShape(shape, color);
    return rd;
}

void ShapeRenderData::updateToShape(const cpShape* shape, const ccColor4F& color) {
    if (!shape || shape->klass->type != CP_POLY_SHAPE || cpPolyShapeGetCount(shape) != nVerts_) {
        // The arrays were sized for the first shape's vertex count.
        zlog::error("ShapeRenderData::updateToShape: the shape does not have {} vertices", nVerts_);
        return;
    }
    shape_ = shape;
    const int n = nVerts_;
    auto vert = [&](int i) {
        const cpVect v = cpPolyShapeGetVert(shape, i);
        return ccVertex2F{float(v.x), float(v.y)};
    };
    // For n = 3, this loop writes the pairs (v0,v1) and (v1,v2), and the block below adds (v2,v0).
    for (int i = 1; i < n; ++i) {
        verts_[size_t(2 * (i - 1))] = vert(i - 1);
        verts_[size_t(2 * (i - 1) + 1)] = vert(i);
    }
    // A polygon with no vertices leaves the arrays empty.
    if (n > 0) {
        verts_[size_t(2 * (n - 1))] = vert(n - 1);
        verts_[size_t(2 * (n - 1) + 1)] = vert(0);
    }
    for (auto& c : colors_) c = color;
}
