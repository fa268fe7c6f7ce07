#pragma once
// Line lists (one segment per pair of vertices) with a colour per vertex, for debug drawing of
// collision geometry: the edges of a construct's surface outlines coloured by surface kind, and
// the closed outline of one polygon shape.
#include <chipmunk/chipmunk.h>

#include <vector>

#include "framework/CCGeometry.h"
#include "platform/Ref.h"

// What the outline drawing reads of one surface edge (world coordinates and the type tag of the
// surface it belongs to).
struct OutlineEdge {
    cpVect startPoint = cpvzero;
    cpVect endPoint = cpvzero;
    unsigned type = 0;
};

class Edge;
class PhysConstruct;

class OutlineRenderData : public Ref {
public:
    // The same for a surface outline's edges and the construct that carries them.
    static RefPtr<OutlineRenderData> renderDataForEdges(const std::vector<RefPtr<Edge>>& edges, const ccColor4F& color,
                                                        PhysConstruct* construct);
    // Two vertices per edge, relative to the construct's position, coloured by edge type; the
    // colour argument does not enter the result.
    static RefPtr<OutlineRenderData> renderDataForEdges(const std::vector<OutlineEdge>& edges, const ccColor4F& color,
                                                        cpVect constructPos);
    // Metal grey, spike red, electric magenta, anything else teal.
    static ccColor4F colorForEdge(const OutlineEdge& edge);

    void setColor(const ccColor4F& color);

    const ccVertex2F* verts() const { return verts_.data(); }
    void setVerts(std::vector<ccVertex2F> v) { verts_ = std::move(v); }
    const ccColor4F* colors() const { return colors_.data(); }
    void setColors(std::vector<ccColor4F> c) { colors_ = std::move(c); }
    int nVerts() const { return nVerts_; }
    void setNVerts(int n) { nVerts_ = n; }

private:
    std::vector<ccVertex2F> verts_;
    std::vector<ccColor4F> colors_;
    int nVerts_ = 0;
};

class ShapeRenderData : public Ref {
public:
    // Null for a shape that is not a polygon.
    static RefPtr<ShapeRenderData> renderDataForShape(const cpShape* shape, const ccColor4F& color);
    // Rewrites the line list as the polygon's closed outline (2n vertices); nVerts stays n, the
    // polygon's vertex count. A shape with a different vertex count than before is refused.
    void updateToShape(const cpShape* shape, const ccColor4F& color);

    const ccVertex2F* verts() const { return verts_.data(); }
    const ccColor4F* colors() const { return colors_.data(); }
    const cpShape* shape() const { return shape_; }
    void setShape(const cpShape* s) { shape_ = s; }
    int nVerts() const { return nVerts_; }
    // Number of line vertices in the arrays (2 n).
    int nLineVerts() const { return int(verts_.size()); }

private:
    std::vector<ccVertex2F> verts_;
    std::vector<ccColor4F> colors_;
    const cpShape* shape_ = nullptr;  // not owned
    int nVerts_ = 0;
};
