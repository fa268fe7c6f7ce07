/*
 * Builds the CPU-side vertex arrays declared alongside: the base class keeps parallel position and
 * colour vectors plus a separate count of used vertices, and each factory sizes them through fill
 * before subclass factories add texture-coordinate or index vectors. Readers go by nVerts_ rather
 * than the vector sizes, so setColor and description bound their loops by both. The remaining
 * factories copy single triangles or vertices, with their colours, into reference-counted
 * wrappers.
 */
#include "render/SimpleRenderData.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "core/VectorWrapper.h"
#include "physics/ChipmunkPrivate.h"

void SimpleRenderData::fill(int n, const ccColor4F& color) {
    // Replaces any previous contents, so afterwards both vectors hold exactly n entries and
    // nVerts_ matches; n = -3 gives empty arrays and a count of 0.
    n = std::max(n, 0);
    verts_.assign(size_t(n), ccVertex2F{});
    colors_.assign(size_t(n), color);
    nVerts_ = n;
}

RefPtr<SimpleRenderData> SimpleRenderData::simpleRenderDataWithNPoints(int n, const ccColor4F& color) {
    auto rd = makeRef<SimpleRenderData>();
    rd->fill(n, color);
    return rd;
}

RefPtr<SimpleRenderData> SimpleRenderData::simpleRenderDataWithPoints(const std::vector<RefPtr<VectorWrapper>>& points,
                                                                      const ccColor4F& color) {
    auto rd = makeRef<SimpleRenderData>();
    rd->fill(int(points.size()), color);
    for (size_t i = 0; i < points.size(); ++i) {
        // A null wrapper becomes a vertex at the origin instead of being skipped, so vertex i
        // always matches point i.
        cpVect p = points[i] ? points[i]->v() : cpvzero;
        rd->verts_[i] = {float(p.x), float(p.y)};
    }
    return rd;
}

RefPtr<SimpleRenderData> SimpleRenderData::simpleRenderDataWithShape(const cpShape* shape, const ccColor4F& color) {
    if (!shape) return nullptr;
    auto rd = makeRef<SimpleRenderData>();
    if (shape->klass->type == CP_CIRCLE_SHAPE) {
        const float r = float(cpCircleShapeGetRadius(shape));
        rd->fill(16, color);
        for (int i = 0; i < 16; ++i) {
            // The step is 2π/15, or 24 degrees, so i = 15 lands on 360 degrees: sixteen entries
            // but fifteen distinct points. The circle's offset is not read, so the points sit
            // around (0, 0).
            const double a = i * 2.0 * M_PI / 15.0;
            rd->verts_[size_t(i)] = {float(r * std::cos(a)), float(r * std::sin(a))};
        }
        // The loop closes exactly on its first point.
        rd->verts_[15] = rd->verts_[0];
        return rd;
    }
    // Anything that is neither circle nor polygon, such as a segment, yields an object with no
    // vertices rather than null.
    if (shape->klass->type != CP_POLY_SHAPE) {
        // A segment has no polygon to outline.
        rd->fill(0, color);
        return rd;
    }
    const int n = cpPolyShapeGetCount(shape);
    // One extra slot closes the outline: a four-vertex box gives five entries, the fifth a copy of
    // the first.
    rd->fill(n + 1, color);
    for (int i = 0; i < n; ++i) {
        cpVect v = cpPolyShapeGetVert(shape, i);
        rd->verts_[size_t(i)] = {float(v.x), float(v.y)};
    }
    // A polygon reporting zero vertices leaves its single slot at (0, 0), with nVerts 1.
    if (n > 0) rd->verts_[size_t(n)] = rd->verts_[0];
    return rd;
}

RefPtr<SimpleRenderData> SimpleRenderData::shapeRenderDataWithVerts(std::vector<ccVertex2F> verts,
                                                                    std::vector<ccColor4F> colors, int nVerts) {
    auto rd = makeRef<SimpleRenderData>();
    const size_t usable = std::min(verts.size(), colors.size());
    rd->verts_ = std::move(verts);
    rd->colors_ = std::move(colors);
    // The vectors are kept whole but only what both can serve is counted: 10 positions, 8 colours
    // and nVerts 12 give a count of 8; a negative nVerts gives 0.
    rd->nVerts_ = std::clamp(nVerts, 0, int(usable));
    return rd;
}

void SimpleRenderData::setColor(const ccColor4F& color) {
    // Only counted vertices are recoloured; slots past nVerts_ keep their colour, and a count
    // above the colour array is cut to its size.
    const size_t n = std::min({size_t(std::max(nVerts_, 0)), colors_.size()});
    for (size_t i = 0; i < n; ++i) colors_[i] = color;
}

std::string SimpleRenderData::description() const {
    std::string vs, cs;
    // Bounded by all three sizes, so a count set too high through setNVerts cannot read past
    // either array.
    const size_t n = std::min({size_t(std::max(nVerts_, 0)), verts_.size(), colors_.size()});
    for (size_t i = 0; i < n; ++i) {
        vs += fmt::format("({:f}, {:f}), ", verts_[i].x, verts_[i].y);
        cs += fmt::format("({:f}, {:f}, {:f}, {:f}), ", colors_[i].r, colors_[i].g, colors_[i].b, colors_[i].a);
    }
    return fmt::format("SRD: {} verts: {{{}}}\n Colors: {{{}}}", nVerts_, vs, cs);
}

RefPtr<SimpleRenderDataWithTexCoords> SimpleRenderDataWithTexCoords::simpleRenderDataWithNPoints(int n,
                                                                                                const ccColor4F& color) {
    auto rd = makeRef<SimpleRenderDataWithTexCoords>();
    rd->fill(n, color);
    // Sized from nVerts_ after fill has clamped a negative n to 0, so texture coordinates run
    // parallel to positions.
    rd->texCoords_.assign(size_t(rd->nVerts_), ccTex2F{});
    return rd;
}

RefPtr<SimpleRenderDataWithIndices> SimpleRenderDataWithIndices::simpleRenderDataWithNPoints(int n, const ccColor4F& color,
                                                                                            int nIndices) {
    auto rd = makeRef<SimpleRenderDataWithIndices>();
    rd->fill(n, color);
    rd->texCoords_.assign(size_t(rd->nVerts_), ccTex2F{});
    // Zeroed only after the texture coordinates were sized from it; doing it earlier would leave
    // them empty.
    rd->nVerts_ = 0;  // the caller says how many it uses
    rd->nIndices_ = std::max(nIndices, 0);
    rd->indices_.assign(size_t(rd->nIndices_), 0);
    return rd;
}

RefPtr<SimpleRenderDataWith2TexCoords> SimpleRenderDataWith2TexCoords::simpleRenderDataWithNPoints(int n,
                                                                                                  const ccColor4F& color) {
    auto rd = makeRef<SimpleRenderDataWith2TexCoords>();
    rd->fill(n, color);
    rd->texCoords_.assign(size_t(rd->nVerts_), ccTex2F{});
    rd->texCoords2_.assign(size_t(rd->nVerts_), ccTex2F{});
    return rd;
}

RefPtr<SimpleRenderDataWithTextureAndAnim> SimpleRenderDataWithTextureAndAnim::renderDataWithNPoints(int n,
                                                                                                    const ccColor4F& color) {
    auto rd = makeRef<SimpleRenderDataWithTextureAndAnim>();
    // This class does not derive from SimpleRenderData and has no fill, so its five parallel
    // arrays are sized here; delays and animation times start at 0.
    const size_t count = size_t(std::max(n, 0));
    rd->verts_.assign(count, ccVertex2F{});
    rd->colors_.assign(count, color);
    rd->texCoords_.assign(count, ccTex2F{});
    rd->appearDelays_.assign(count, 0.0f);
    rd->animTimes_.assign(count, 0.0f);
    rd->nVerts_ = int(count);
    return rd;
}

RefPtr<TriangleWrapper> TriangleWrapper::wrap(const ccTriangle2F& triangle) {
    auto w = makeRef<TriangleWrapper>();
    w->triangle_ = triangle;
    return w;
}

RefPtr<TriangleWrapperWithColor> TriangleWrapperWithColor::wrap(const ccTriangle2F& triangle, const ccColor4F& color1,
                                                                const ccColor4F& color2, const ccColor4F& color3) {
    auto w = makeRef<TriangleWrapperWithColor>();
    w->triangle_ = triangle;
    w->color_ = color1;
    w->color2_ = color2;
    w->color3_ = color3;
    return w;
}

RefPtr<TriangleWrapperWithColor> TriangleWrapperWithColor::wrap(const ccTriangle2F& triangle, const ccColor4F& color) {
    return wrap(triangle, color, color, color);
}

RefPtr<VertexWrapper> VertexWrapper::wrap(const ccVertex2F& vert) {
    auto w = makeRef<VertexWrapper>();
    w->vert_ = vert;
    return w;
}

RefPtr<VertexWrapperWithColor> VertexWrapperWithColor::wrap(const ccVertex2F& vert, const ccColor4F& color) {
    auto w = makeRef<VertexWrapperWithColor>();
    w->vert_ = vert;
    w->color_ = color;
    return w;
}
