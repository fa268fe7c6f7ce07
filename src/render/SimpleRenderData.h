#pragma once
// CPU-side geometry that hand-drawn widgets fill and draw themselves from client memory:
// positions (two floats), colours (four floats), optionally texture coordinates, indices or
// per-vertex animation timings. The arrays are laid out exactly as the vertex-attribute pointers
// expect them. Also the two small wrappers that carry single triangles and single vertices into
// GLHelper's immediate drawing.
#include <chipmunk/chipmunk.h>

#include <cstdint>
#include <string>
#include <vector>

#include "framework/CCGeometry.h"
#include "platform/Ref.h"

class VectorWrapper;

class SimpleRenderData : public Ref {
public:
    SimpleRenderData() = default;

    // n vertices at (0, 0), each with the colour. A negative n is taken as 0.
    static RefPtr<SimpleRenderData> simpleRenderDataWithNPoints(int n, const ccColor4F& color);
    // One vertex per point, in order, each with the colour.
    static RefPtr<SimpleRenderData> simpleRenderDataWithPoints(const std::vector<RefPtr<VectorWrapper>>& points,
                                                               const ccColor4F& color);
    // Debug outline of a physics shape: a circle gives 16 points around the body's origin (the
    // last equal to the first); any other shape is read as a polygon: its vertices and the first
    // again. A null shape gives null.
    static RefPtr<SimpleRenderData> simpleRenderDataWithShape(const cpShape* shape, const ccColor4F& color);
    // Takes both arrays over; the count is the smaller of nVerts and the arrays' sizes.
    static RefPtr<SimpleRenderData> shapeRenderDataWithVerts(std::vector<ccVertex2F> verts,
                                                             std::vector<ccColor4F> colors, int nVerts);

    // Sets the colour of every vertex.
    void setColor(const ccColor4F& color);
    std::string description() const;

    ccVertex2F* verts() { return verts_.data(); }
    const ccVertex2F* verts() const { return verts_.data(); }
    void setVerts(std::vector<ccVertex2F> v) { verts_ = std::move(v); }
    ccColor4F* colors() { return colors_.data(); }
    const ccColor4F* colors() const { return colors_.data(); }
    void setColors(std::vector<ccColor4F> c) { colors_ = std::move(c); }
    int nVerts() const { return nVerts_; }
    void setNVerts(int n) { nVerts_ = n; }
    // Room in the arrays (what an owner may write up to).
    size_t vertexCapacity() const { return verts_.size(); }

protected:
    void fill(int n, const ccColor4F& color);

    std::vector<ccVertex2F> verts_;
    std::vector<ccColor4F> colors_;
    int nVerts_ = 0;
};

class SimpleRenderDataWithTexCoords : public SimpleRenderData {
public:
    // As the base factory, with n texture coordinates for the caller to write; no texture.
    static RefPtr<SimpleRenderDataWithTexCoords> simpleRenderDataWithNPoints(int n, const ccColor4F& color);

    ccTex2F* texCoords() { return texCoords_.data(); }
    const ccTex2F* texCoords() const { return texCoords_.data(); }
    void setTexCoords(std::vector<ccTex2F> t) { texCoords_ = std::move(t); }
    // A GL texture name owned elsewhere.
    uint32_t texture() const { return texture_; }
    void setTexture(uint32_t t) { texture_ = t; }

protected:
    std::vector<ccTex2F> texCoords_;
    uint32_t texture_ = 0;
};

class SimpleRenderDataWithIndices : public SimpleRenderDataWithTexCoords {
public:
    // n vertices with the colour and n texture coordinates, m indices for the caller to write;
    // nVerts is left 0 for the caller to set.
    static RefPtr<SimpleRenderDataWithIndices> simpleRenderDataWithNPoints(int n, const ccColor4F& color, int nIndices);

    uint16_t* indices() { return indices_.data(); }
    const uint16_t* indices() const { return indices_.data(); }
    void setIndices(std::vector<uint16_t> i) { indices_ = std::move(i); }
    int nIndices() const { return nIndices_; }
    void setNIndices(int n) { nIndices_ = n; }

private:
    std::vector<uint16_t> indices_;
    int nIndices_ = 0;
};

class SimpleRenderDataWith2TexCoords : public SimpleRenderData {
public:
    static RefPtr<SimpleRenderDataWith2TexCoords> simpleRenderDataWithNPoints(int n, const ccColor4F& color);

    ccTex2F* texCoords() { return texCoords_.data(); }
    const ccTex2F* texCoords() const { return texCoords_.data(); }
    void setTexCoords(std::vector<ccTex2F> t) { texCoords_ = std::move(t); }
    ccTex2F* texCoords2() { return texCoords2_.data(); }
    const ccTex2F* texCoords2() const { return texCoords2_.data(); }
    void setTexCoords2(std::vector<ccTex2F> t) { texCoords2_ = std::move(t); }
    uint32_t texture() const { return texture_; }
    void setTexture(uint32_t t) { texture_ = t; }

private:
    std::vector<ccTex2F> texCoords_, texCoords2_;
    uint32_t texture_ = 0;
};

// Geometry whose vertices appear one after another: each carries the time after which it shows
// and the length of its animation.
class SimpleRenderDataWithTextureAndAnim : public Ref {
public:
    static RefPtr<SimpleRenderDataWithTextureAndAnim> renderDataWithNPoints(int n, const ccColor4F& color);

    ccVertex2F* verts() { return verts_.data(); }
    void setVerts(std::vector<ccVertex2F> v) { verts_ = std::move(v); }
    ccColor4F* colors() { return colors_.data(); }
    void setColors(std::vector<ccColor4F> c) { colors_ = std::move(c); }
    float* appearDelays() { return appearDelays_.data(); }
    void setAppearDelays(std::vector<float> d) { appearDelays_ = std::move(d); }
    float* animTimes() { return animTimes_.data(); }
    void setAnimTimes(std::vector<float> t) { animTimes_ = std::move(t); }
    ccTex2F* texCoords() { return texCoords_.data(); }
    void setTexCoords(std::vector<ccTex2F> t) { texCoords_ = std::move(t); }
    int nVerts() const { return nVerts_; }
    void setNVerts(int n) { nVerts_ = n; }
    uint32_t texture() const { return texture_; }
    void setTexture(uint32_t t) { texture_ = t; }

private:
    std::vector<ccVertex2F> verts_;
    std::vector<ccColor4F> colors_;
    std::vector<float> appearDelays_, animTimes_;
    std::vector<ccTex2F> texCoords_;
    int nVerts_ = 0;
    uint32_t texture_ = 0;
};

// Three corner points.
struct ccTriangle2F {
    ccVertex2F p1, p2, p3;
};

class TriangleWrapper : public Ref {
public:
    static RefPtr<TriangleWrapper> wrap(const ccTriangle2F& triangle);
    const ccTriangle2F& triangle() const { return triangle_; }
    void setTriangle(const ccTriangle2F& t) { triangle_ = t; }

protected:
    ccTriangle2F triangle_;
};

class TriangleWrapperWithColor : public TriangleWrapper {
public:
    static RefPtr<TriangleWrapperWithColor> wrap(const ccTriangle2F& triangle, const ccColor4F& color1,
                                                 const ccColor4F& color2, const ccColor4F& color3);
    static RefPtr<TriangleWrapperWithColor> wrap(const ccTriangle2F& triangle, const ccColor4F& color);

    const ccColor4F& color() const { return color_; }
    void setColor(const ccColor4F& c) { color_ = c; }
    const ccColor4F& color2() const { return color2_; }
    void setColor2(const ccColor4F& c) { color2_ = c; }
    const ccColor4F& color3() const { return color3_; }
    void setColor3(const ccColor4F& c) { color3_ = c; }
    // The stored corner colours, for changing them in place.
    ccColor4F* color1P() { return &color_; }
    ccColor4F* color2P() { return &color2_; }
    ccColor4F* color3P() { return &color3_; }

private:
    ccColor4F color_, color2_, color3_;
};

class VertexWrapper : public Ref {
public:
    static RefPtr<VertexWrapper> wrap(const ccVertex2F& vert);
    const ccVertex2F& vert() const { return vert_; }
    void setVert(const ccVertex2F& v) { vert_ = v; }

protected:
    ccVertex2F vert_;
};

class VertexWrapperWithColor : public VertexWrapper {
public:
    static RefPtr<VertexWrapperWithColor> wrap(const ccVertex2F& vert, const ccColor4F& color);
    const ccColor4F& color() const { return color_; }
    void setColor(const ccColor4F& c) { color_ = c; }

private:
    ccColor4F color_;
};
