/*
 * Turns point lists into render data and, for the kinds that draw straight from GL, uploads them.
 * `vertsOf` flattens points into float vertices that every factory uses. The indexed kinds only
 * validate their arrays and take them over, so checks come before anything is kept. The other
 * kinds generate a vertex-array object, bind it, and record each array through `uploadAttribute`
 * while it is bound. `freeBuffers` in each subclass first runs the base version and then releases
 * its own arrays and buffers.
 */
#include "render/VBORenderData.h"

#include <algorithm>
#include <cmath>

#include "core/VectorWrapper.h"
#include "framework/ccGLStateCache.h"
#include "platform/Log.h"

namespace {

// A null point becomes the origin rather than being skipped, so vertex i always matches point i
// and the output is as long as the input; coordinates are narrowed from double to float.
std::vector<ccVertex2F> vertsOf(const std::vector<RefPtr<VectorWrapper>>& points) {
    std::vector<ccVertex2F> verts(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        const cpVect p = points[i] ? points[i]->v() : cpvzero;
        verts[i] = {float(p.x), float(p.y)};
    }
    return verts;
}

// Uploads `bytes` into a new static array buffer and records it as attribute `index` of `size`
// floats in the vertex-array object that is bound now.
GLuint uploadAttribute(const void* data, size_t bytes, GLuint index, GLint size) {
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    // An empty array passes a null pointer, giving an empty buffer; the buffer stays bound so the
    // pointer call below records it.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(bytes), bytes ? data : nullptr, GL_STATIC_DRAW);
    glEnableVertexAttribArray(index);
    // Stride 0 means tightly packed, and the null offset points at the start of the buffer bound
    // above; the attribute is recorded in whatever VAO is bound, which is why callers bind theirs
    // first.
    glVertexAttribPointer(index, size, GL_FLOAT, GL_FALSE, 0, nullptr);
    return buffer;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

VBORenderDataVertsUColor::~VBORenderDataVertsUColor() { deleteGLObjects(); }

// Zeroing the names after deletion lets `freeBuffers` and the destructor both call this without
// deleting a name twice.
void VBORenderDataVertsUColor::deleteGLObjects() {
    if (VBO_) glDeleteBuffers(1, &VBO_);
    if (VAOname_) ccGLDeleteVertexArrays(1, &VAOname_);
    VBO_ = 0;
    VAOname_ = 0;
}

void VBORenderDataVertsUColor::initWithVerts(std::vector<ccVertex2F> verts, int nVerts, const ccColor4F& color) {
    // Releasing first means a second call replaces the earlier arrays, buffer and VAO instead of
    // holding two sets.
    freeBuffers();
    verts_ = std::move(verts);
    // The count is clamped to the array: nVerts 10 with 6 vertices gives 6, -3 gives 0; capping
    // the size at INT32_MAX keeps the int conversion from wrapping.
    nVerts_ = std::clamp(nVerts, 0, int(std::min<size_t>(verts_.size(), INT32_MAX)));
    color_ = color;
    ccGLGenVertexArrays(1, &VAOname_);
    ccGLBindVAO(VAOname_);
    VBO_ = uploadAttribute(verts_.data(), size_t(nVerts_) * sizeof(ccVertex2F), 0, 2);
    // The VAO is unbound first so no later attribute call made elsewhere lands in it; the
    // array-buffer binding is not VAO state, so clearing it afterwards leaves the recorded
    // attribute intact.
    ccGLBindVAO(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

RefPtr<VBORenderDataVertsUColor> VBORenderDataVertsUColor::renderDataWithPoints(
    const std::vector<RefPtr<VectorWrapper>>& points, const ccColor4F& color) {
    auto rd = makeRef<VBORenderDataVertsUColor>();
    auto verts = vertsOf(points);
    // The count equals the number of points, so the clamp in `initWithVerts` never cuts it here.
    const int n = int(verts.size());
    rd->initWithVerts(std::move(verts), n, color);
    return rd;
}

void VBORenderDataVertsUColor::freeBuffers() {
    verts_.clear();
    // `clear` alone keeps the capacity; `shrink_to_fit` asks for the memory back.
    verts_.shrink_to_fit();
    nVerts_ = 0;
    deleteGLObjects();
}

// ---------------------------------------------------------------------------------------------

bool VBORenderDataVertIndicesUColor::checkIndexed(const char* who, size_t vertsAvailable, size_t indicesAvailable,
                                                  int nVerts, int nIndices, const std::vector<uint16_t>& indices) {
    // Negative counts are refused before any size comparison, where the conversion to size_t would
    // turn them into huge values.
    if (nVerts < 0 || nIndices < 0) {
        zlog::error("{}: negative count ({} vertices, {} indices)", who, nVerts, nIndices);
        return false;
    }
    // Every 16-bit index then fits a vertex range; 70000 vertices are refused and must be split by
    // the caller.
    if (nVerts > kMaxIndexedVerts) {
        zlog::error("{}: {} vertices cannot be addressed with 16-bit indices (at most {}); split the geometry", who,
                    nVerts, kMaxIndexedVerts);
        return false;
    }
    // Counts may be smaller than the arrays but never larger: 12 indices claimed with 9 supplied
    // is refused.
    if (size_t(nVerts) > vertsAvailable || size_t(nIndices) > indicesAvailable) {
        zlog::error("{}: counts {} / {} exceed the arrays given ({} / {})", who, nVerts, nIndices, vertsAvailable,
                    indicesAvailable);
        return false;
    }
    // Only the first nIndices entries are checked; with 9 vertices an index of 9 fails, since
    // valid names run 0 to 8.
    for (int i = 0; i < nIndices; ++i) {
        if (indices[size_t(i)] >= nVerts) {
            zlog::error("{}: index {} at {} names no vertex ({} vertices)", who, indices[size_t(i)], i, nVerts);
            return false;
        }
    }
    return true;
}

bool VBORenderDataVertIndicesUColor::initWithVerts(std::vector<ccVertex2F> verts, std::vector<uint16_t> indices,
                                                   int nVerts, int nIndices, const ccColor4F& color) {
    // Freed before validating, so a refused call leaves the object empty rather than with its
    // previous geometry.
    freeBuffers();
    if (!checkIndexed("VBORenderDataVertIndicesUColor", verts.size(), indices.size(), nVerts, nIndices, indices))
        return false;
    verts_ = std::move(verts);
    indices_ = std::move(indices);
    nVerts_ = nVerts;
    nIndices_ = nIndices;
    color_ = color;
    return true;
}

RefPtr<VBORenderDataVertIndicesUColor> VBORenderDataVertIndicesUColor::renderDataWithPoints(
    const std::vector<RefPtr<VectorWrapper>>& points, const std::vector<double>& numbers, const ccColor4F& color) {
    // Checked before any conversion, so both `int` casts below stay in range.
    if (points.size() > size_t(kMaxIndexedVerts) || numbers.size() > size_t(INT32_MAX)) {
        zlog::error("VBORenderDataVertIndicesUColor: {} points cannot be addressed with 16-bit indices (at most {})",
                    points.size(), kMaxIndexedVerts);
        return nullptr;
    }
    std::vector<uint16_t> indices(numbers.size());
    for (size_t i = 0; i < numbers.size(); ++i) {
        const double v = numbers[i];
        // Each number must be finite, whole and below the point count: 2.0 passes, while 2.5, -1,
        // NaN, or 5 with 5 points are refused. Without the floor test, 2.5 would silently truncate
        // to 2.
        if (!std::isfinite(v) || v < 0 || v >= double(points.size()) || v != std::floor(v)) {
            zlog::error("VBORenderDataVertIndicesUColor: index {} at {} names none of the {} points", v, i,
                        points.size());
            return nullptr;
        }
        indices[i] = uint16_t(v);
    }
    auto rd = makeRef<VBORenderDataVertIndicesUColor>();
    const int nv = int(points.size()), ni = int(indices.size());
    // `initWithVerts` validates again; a refusal there also yields null.
    if (!rd->initWithVerts(vertsOf(points), std::move(indices), nv, ni, color)) return nullptr;
    return rd;
}

void VBORenderDataVertIndicesUColor::freeBuffers() {
    // The base call releases the vertices and any GL names; this kind's `initWithVerts` creates
    // none, so those stay zero.
    VBORenderDataVertsUColor::freeBuffers();
    indices_.clear();
    indices_.shrink_to_fit();
    nIndices_ = 0;
}

// Lets a prefix of the indices be drawn: with 7 indices, 10 becomes 7 and -1 becomes 0.
void VBORenderDataVertIndicesUColor::setNIndices(int n) { nIndices_ = std::clamp(n, 0, int(indices_.size())); }

// ---------------------------------------------------------------------------------------------

bool VBORenderDataVertIndicesColors::initWithVerts(std::vector<ccVertex2F> verts, int nVerts, std::vector<ccColor4F> colors,
                                                   std::vector<uint16_t> indices, int nIndices) {
    freeBuffers();
    // The shorter of the vertex and colour arrays counts as available, so every counted vertex has
    // a colour: 10 vertices, 8 colours and nVerts 9 are refused.
    if (!checkIndexed("VBORenderDataVertIndicesColors", std::min(verts.size(), colors.size()), indices.size(), nVerts,
                      nIndices, indices))
        return false;
    verts_ = std::move(verts);
    colors_ = std::move(colors);
    indices_ = std::move(indices);
    nVerts_ = nVerts;
    nIndices_ = nIndices;
    return true;
}

void VBORenderDataVertIndicesColors::setColors(std::vector<ccColor4F> colors) {
    colors_ = std::move(colors);
    // Padding uses value-initialised colours, all zero; an array longer than the vertices is kept
    // as given.
    if (colors_.size() < verts_.size()) colors_.resize(verts_.size(), ccColor4F{});
}

void VBORenderDataVertIndicesColors::freeBuffers() {
    VBORenderDataVertIndicesUColor::freeBuffers();
    colors_.clear();
    colors_.shrink_to_fit();
}

// ---------------------------------------------------------------------------------------------

VBORenderDataVertsColors::~VBORenderDataVertsColors() {
    // Deleting a zero name is ignored by GL, so both names are passed when either exists.
    if (VBO_[0] || VBO_[1]) glDeleteBuffers(2, VBO_);
    if (VAOname_) ccGLDeleteVertexArrays(1, &VAOname_);
}

void VBORenderDataVertsColors::initWithVerts(std::vector<ccVertex2F> verts, int nVerts, std::vector<ccColor4F> colors) {
    verts_ = std::move(verts);
    colors_ = std::move(colors);
    // Clamped to the shorter array, so neither upload reads past its data.
    nVerts_ = std::clamp(nVerts, 0, int(std::min(verts_.size(), colors_.size())));
    ccGLGenVertexArrays(1, &VAOname_);
    ccGLBindVAO(VAOname_);
    VBO_[0] = uploadAttribute(verts_.data(), size_t(nVerts_) * sizeof(ccVertex2F), 0, 2);
    // Colours go to attribute 1 as four floats per vertex, one per vertex like the positions.
    VBO_[1] = uploadAttribute(colors_.data(), size_t(nVerts_) * sizeof(ccColor4F), 1, 4);
    ccGLBindVAO(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// ---------------------------------------------------------------------------------------------

VBORenderDataVertsUColorRepeatingTexture::~VBORenderDataVertsUColorRepeatingTexture() {
    // This kind keeps its buffers in `VBOBuffers_`; the base destructor, which runs afterwards,
    // deletes the VAO.
    if (VBOBuffers_[0] || VBOBuffers_[1]) glDeleteBuffers(2, VBOBuffers_);
    VBOBuffers_[0] = VBOBuffers_[1] = 0;
}

void VBORenderDataVertsUColorRepeatingTexture::initWithVerts(std::vector<ccVertex2F> verts, std::vector<ccTex2F> texCoords,
                                                             int nVerts, const ccColor4F& color) {
    freeBuffers();
    verts_ = std::move(verts);
    texCoords_ = std::move(texCoords);
    // Clamped to the shorter of positions and texture coordinates.
    nVerts_ = std::clamp(nVerts, 0, int(std::min(verts_.size(), texCoords_.size())));
    color_ = color;
    ccGLGenVertexArrays(1, &VAOname_);
    ccGLBindVAO(VAOname_);
    VBOBuffers_[0] = uploadAttribute(verts_.data(), size_t(nVerts_) * sizeof(ccVertex2F), 0, 2);
    // Texture coordinates use attribute 2; attribute 1 is not recorded for this kind.
    VBOBuffers_[1] = uploadAttribute(texCoords_.data(), size_t(nVerts_) * sizeof(ccTex2F), 2, 2);
    ccGLBindVAO(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

RefPtr<VBORenderDataVertsUColorRepeatingTexture> VBORenderDataVertsUColorRepeatingTexture::renderDataWithPoints(
    const std::vector<RefPtr<VectorWrapper>>& points, const ccColor4F& color, float textureSize, CCPoint offset) {
    // Zero, negative, NaN and infinite sizes are refused, since the division below would otherwise
    // give infinite or NaN coordinates.
    if (!std::isfinite(textureSize) || textureSize <= 0) {
        zlog::error("VBORenderDataVertsUColorRepeatingTexture: texture size {} is not a positive number", textureSize);
        return nullptr;
    }
    auto verts = vertsOf(points);
    std::vector<ccTex2F> tex(verts.size());
    for (size_t i = 0; i < verts.size(); ++i)
        tex[i] = {float((offset.x + verts[i].x) / textureSize), float((offset.y + verts[i].y) / textureSize)};
    auto rd = makeRef<VBORenderDataVertsUColorRepeatingTexture>();
    const int n = int(verts.size());
    rd->initWithVerts(std::move(verts), std::move(tex), n, color);
    return rd;
}

void VBORenderDataVertsUColorRepeatingTexture::freeBuffers() {
    // The base call clears the vertices and deletes the VAO and base buffer; the two buffers this
    // kind made are deleted here.
    VBORenderDataVertsUColor::freeBuffers();
    texCoords_.clear();
    if (VBOBuffers_[0] || VBOBuffers_[1]) glDeleteBuffers(2, VBOBuffers_);
    VBOBuffers_[0] = VBOBuffers_[1] = 0;
}
