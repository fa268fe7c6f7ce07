#pragma once
// Triangle geometry in arrays the objects own: positions, 16-bit triangle indices, one colour or
// a colour per vertex, and the settings of a vertical colour gradient. The indexed kinds keep
// plain arrays (their users merge and draw them); the other kinds upload their arrays once into
// GL buffers recorded in a vertex-array object.
//
// Layouts: a vertex is two floats, a colour four floats (0 to 1), a texture coordinate two floats,
// an index an unsigned 16-bit integer, so one indexed set addresses at most 65535 vertices.
#include <GLES2/gl2.h>

#include <cstdint>
#include <vector>

#include "framework/CCGeometry.h"
#include "platform/Ref.h"

class VectorWrapper;

// The settings of the vertical colour gradient a render data can be drawn with.
class RenderDataGradient {
public:
    bool gradientMode() const { return gradientMode_; }
    void setGradientMode(bool on) { gradientMode_ = on; }
    const ccColor4F& gradientTopColor() const { return gradientTopColor_; }
    void setGradientTopColor(const ccColor4F& c) { gradientTopColor_ = c; }
    const ccColor4F& gradientBottomColor() const { return gradientBottomColor_; }
    void setGradientBottomColor(const ccColor4F& c) { gradientBottomColor_ = c; }
    float gradientStartOffset() const { return gradientStartOffset_; }
    void setGradientStartOffset(float v) { gradientStartOffset_ = v; }
    float gradientHeight() const { return gradientHeight_; }
    void setGradientHeight(float v) { gradientHeight_ = v; }

protected:
    bool gradientMode_ = false;
    ccColor4F gradientTopColor_;
    ccColor4F gradientBottomColor_;
    float gradientStartOffset_ = 0;
    float gradientHeight_ = 0;
};

class VBORenderDataVertsUColor : public Ref, public RenderDataGradient {
public:
    // The most vertices one indexed set can address with 16-bit indices.
    static constexpr int kMaxIndexedVerts = 65535;

    VBORenderDataVertsUColor() = default;
    ~VBORenderDataVertsUColor() override;

    // Takes the array over, uploads it into a new buffer (static) and records attribute 0 (two
    // floats) in a new vertex-array object. The count is kept to the array's size.
    void initWithVerts(std::vector<ccVertex2F> verts, int nVerts, const ccColor4F& color);
    static RefPtr<VBORenderDataVertsUColor> renderDataWithPoints(const std::vector<RefPtr<VectorWrapper>>& points,
                                                                 const ccColor4F& color);
    // Releases the arrays and the GL objects this object holds (also done on destruction).
    virtual void freeBuffers();

    const ccVertex2F* verts() const { return verts_.data(); }
    ccVertex2F* verts() { return verts_.data(); }
    GLuint VAOname() const { return VAOname_; }
    GLuint VBO() const { return VBO_; }
    int nVerts() const { return nVerts_; }

    const ccColor4F& color() const { return color_; }
    void setColor(const ccColor4F& c) { color_ = c; }

protected:
    void deleteGLObjects();

    std::vector<ccVertex2F> verts_;
    GLuint VAOname_ = 0;
    GLuint VBO_ = 0;
    int nVerts_ = 0;
    ccColor4F color_;
};

class VBORenderDataVertIndicesUColor : public VBORenderDataVertsUColor {
public:
    // Takes both arrays over; makes no GL object. Refused (false, logged, nothing kept) when the
    // vertices do not fit 16-bit indices, a count exceeds its array, or an index names a vertex
    // that does not exist.
    bool initWithVerts(std::vector<ccVertex2F> verts, std::vector<uint16_t> indices, int nVerts, int nIndices,
                       const ccColor4F& color);
    // Points in order and each number as an index. Null (logged) for more than 65535 points, or
    // for an index that is not a whole number naming one of the points.
    static RefPtr<VBORenderDataVertIndicesUColor> renderDataWithPoints(const std::vector<RefPtr<VectorWrapper>>& points,
                                                                       const std::vector<double>& indices,
                                                                       const ccColor4F& color);
    void freeBuffers() override;

    const uint16_t* indices() const { return indices_.data(); }
    uint16_t* indices() { return indices_.data(); }
    int nIndices() const { return nIndices_; }
    // Kept to the index array's size.
    void setNIndices(int n);

protected:
    static bool checkIndexed(const char* who, size_t vertsAvailable, size_t indicesAvailable, int nVerts, int nIndices,
                             const std::vector<uint16_t>& indices);

    std::vector<uint16_t> indices_;
    int nIndices_ = 0;
};

class VBORenderDataVertIndicesColors : public VBORenderDataVertIndicesUColor {
public:
    // Takes the three arrays over (one colour per vertex); no GL object. Refused as the base.
    bool initWithVerts(std::vector<ccVertex2F> verts, int nVerts, std::vector<ccColor4F> colors,
                       std::vector<uint16_t> indices, int nIndices);
    void freeBuffers() override;

    const ccColor4F* colors() const { return colors_.data(); }
    ccColor4F* colors() { return colors_.data(); }
    // Replaces the colour array (one per vertex; a shorter array is padded with transparent black).
    void setColors(std::vector<ccColor4F> colors);

private:
    std::vector<ccColor4F> colors_;
};

class VBORenderDataVertsColors : public Ref, public RenderDataGradient {
public:
    VBORenderDataVertsColors() = default;
    ~VBORenderDataVertsColors() override;

    // Takes both arrays over; two static buffers (positions, colours) recorded as attributes 0
    // and 1 in a new vertex-array object.
    void initWithVerts(std::vector<ccVertex2F> verts, int nVerts, std::vector<ccColor4F> colors);

    const ccVertex2F* verts() const { return verts_.data(); }
    const ccColor4F* colors() const { return colors_.data(); }
    GLuint VAOname() const { return VAOname_; }
    const GLuint* VBO() const { return VBO_; }
    int nVerts() const { return nVerts_; }

private:
    std::vector<ccVertex2F> verts_;
    std::vector<ccColor4F> colors_;
    GLuint VAOname_ = 0;
    GLuint VBO_[2] = {0, 0};
    int nVerts_ = 0;
};

class VBORenderDataVertsUColorRepeatingTexture : public VBORenderDataVertsUColor {
public:
    ~VBORenderDataVertsUColorRepeatingTexture() override;

    // Takes both arrays over; two static buffers (positions, texture coordinates) recorded as
    // attributes 0 and 2 in a new vertex-array object.
    void initWithVerts(std::vector<ccVertex2F> verts, std::vector<ccTex2F> texCoords, int nVerts, const ccColor4F& color);
    // Vertex i is point i; its texture coordinate ((offset + point) / size) lays a repeating
    // texture of that size in world units over the geometry. A size that is not a positive finite
    // number is refused (null, logged).
    static RefPtr<VBORenderDataVertsUColorRepeatingTexture> renderDataWithPoints(
        const std::vector<RefPtr<VectorWrapper>>& points, const ccColor4F& color, float textureSize, CCPoint offset);
    void freeBuffers() override;

    const ccTex2F* texCoords() const { return texCoords_.data(); }
    const GLuint* VBOBuffers() const { return VBOBuffers_; }

private:
    std::vector<ccTex2F> texCoords_;
    GLuint VBOBuffers_[2] = {0, 0};
};
