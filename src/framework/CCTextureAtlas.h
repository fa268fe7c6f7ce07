#pragma once
// Quads on one texture, drawn with one call: a contiguous array of quads with 16-bit indices,
// kept in a vertex buffer and an index buffer bound together by a vertex-array object. The
// quad array is re-uploaded only when it has changed (the dirty flag).
#include <GLES2/gl2.h>

#include <cstdint>
#include <string>

#include "framework/CCGeometry.h"
#include "framework/CCTexture2D.h"
#include "platform/Ref.h"

// One vertex: position, colour (bytes), texture coordinate; 24 bytes.
struct ccV3F_C4B_T2F {
    ccVertex3F vertices;
    ccColor4B colors;
    ccTex2F texCoords;
};

// Four vertices in the order top-left, bottom-left, top-right, bottom-right (a triangle strip).
struct ccV3F_C4B_T2F_Quad {
    ccV3F_C4B_T2F tl;
    ccV3F_C4B_T2F bl;
    ccV3F_C4B_T2F tr;
    ccV3F_C4B_T2F br;
};

static_assert(sizeof(ccV3F_C4B_T2F) == 24 && sizeof(ccV3F_C4B_T2F_Quad) == 96);

// Quad buffers shared by the atlas and the particle quads.
// Two triangles (0, 1, 2) and (3, 2, 1) per quad: 6 indices for each of nQuads quads.
void ccFillQuadIndices(GLushort* indices, unsigned nQuads);
// Points the position, colour and texture-coordinate attributes at ccV3F_C4B_T2F vertices in the
// bound array buffer.
void ccQuadVertexAttribPointers();
// Makes the vertex buffer (dynamic) and index buffer (static) for nQuads quads and, where
// vertex-array objects exist, a vertex-array object binding them with the attributes enabled.
// Nothing is left bound.
void ccMakeQuadBuffers(GLuint buffers[2], GLuint* vao, const ccV3F_C4B_T2F_Quad* quads, const GLushort* indices,
                       size_t nQuads);
// The same for quads of `quadBytes` bytes whose attributes `enableAndPointAttribs` enables and
// points at the bound array buffer (inside the vertex-array object).
void ccMakeQuadBuffers(GLuint buffers[2], GLuint* vao, const void* quads, size_t quadBytes, const GLushort* indices,
                       size_t nQuads, void (*enableAndPointAttribs)());
// Deletes what ccMakeQuadBuffers made and zeroes the names.
void ccDeleteQuadBuffers(GLuint buffers[2], GLuint* vao);

class CCTextureAtlas : public Ref {
public:
    // 16-bit indices address at most 65536 vertices.
    static constexpr unsigned kMaxCapacity = 16384;

    CCTextureAtlas() = default;
    ~CCTextureAtlas() override;
    CCTextureAtlas(const CCTextureAtlas&) = delete;
    CCTextureAtlas& operator=(const CCTextureAtlas&) = delete;

    static RefPtr<CCTextureAtlas> textureAtlasWithTexture(CCTexture2D* texture, unsigned capacity);
    static RefPtr<CCTextureAtlas> textureAtlasWithFile(const std::string& file, unsigned capacity);
    virtual bool initWithTexture(CCTexture2D* texture, unsigned capacity);
    bool initWithFile(const std::string& file, unsigned capacity);

    unsigned totalQuads() const { return totalQuads_; }
    unsigned capacity() const { return capacity_; }
    CCTexture2D* texture() const { return texture_.get(); }
    void setTexture(CCTexture2D* t) { texture_ = t; }
    // The quad array; writing through it does not mark the atlas dirty (use setDirty).
    ccV3F_C4B_T2F_Quad* quads() const { return quads_; }
    void setQuads(ccV3F_C4B_T2F_Quad* q) { quads_ = q; }
    const GLushort* indices() const { return indices_; }
    bool isDirty() const { return dirty_; }
    void setDirty(bool d) { dirty_ = d; }
    GLuint vertexBuffer() const { return buffersVBO_[0]; }
    GLuint indexBuffer() const { return buffersVBO_[1]; }
    GLuint vaoName() const { return VAOname_; }

    // Copies a quad into slot `index`; the count grows to cover it.
    virtual void updateQuad(const ccV3F_C4B_T2F_Quad* quad, unsigned index);
    // Inserts before `index` (at the end when `index` is past it), moving later quads up.
    virtual void insertQuad(const ccV3F_C4B_T2F_Quad* quad, unsigned index);
    virtual void insertQuads(const ccV3F_C4B_T2F_Quad* quads, unsigned index, unsigned amount);
    // Moves the quad at `fromIndex` to `newIndex`, shifting the ones between.
    virtual void insertQuadFromIndex(unsigned fromIndex, unsigned newIndex);
    virtual void removeQuadAtIndex(unsigned index);
    virtual void removeQuadsAtIndex(unsigned index, unsigned amount);
    virtual void removeAllQuads();
    // Reallocates for `newCapacity` quads (the count is cut when it shrinks). False, with the
    // atlas emptied, when the capacity cannot be had.
    virtual bool resizeCapacity(unsigned newCapacity);
    virtual void increaseTotalQuadsWith(unsigned amount);
    // Moves `amount` quads from `oldIndex` to start at `newIndex`, shifting the others.
    virtual void moveQuadsFromIndex(unsigned oldIndex, unsigned amount, unsigned newIndex);
    // Moves the quads from `index` to the end so that they start at `newIndex`.
    virtual void moveQuadsFromIndex(unsigned index, unsigned newIndex);
    virtual void fillWithEmptyQuadsFromIndex(unsigned index, unsigned amount);

    // Draws with the texture on unit 0; the caller has set the program and blend function.
    virtual void drawQuads();
    virtual void drawNumberOfQuads(unsigned n);
    virtual void drawNumberOfQuads(unsigned n, unsigned start);

    std::string description() const;

protected:
    virtual void setupIndices();
    virtual void setupVBOandVAO();
    virtual void mapBuffers();
    // Points the attribute arrays at the vertex buffer (inside the VAO, or before each draw
    // when vertex-array objects are missing).
    virtual void setupVertexAttribs();

    // ---- the quad operations on an array of any quad type (defined in CCTextureAtlasQuads.h) ----
    // An atlas with wider quads keeps an array of its own and runs the same operations on it.
    // Each keeps the count and the dirty flag; a request out of range is logged under logName_.
    template <class Quad>
    void moveQuadInArray(Quad* quads, unsigned oldIndex, unsigned newIndex);
    template <class Quad>
    void removeQuadFromArray(Quad* quads, unsigned index);
    template <class Quad>
    void removeQuadsFromArray(Quad* quads, unsigned index, unsigned amount);
    template <class Quad>
    void moveQuadsInArray(Quad* quads, unsigned oldIndex, unsigned amount, unsigned newIndex);
    template <class Quad>
    void moveQuadTailInArray(Quad* quads, unsigned index, unsigned newIndex);
    template <class Quad>
    void clearQuadsInArray(Quad* quads, unsigned index, unsigned amount);
    // Uploads the whole vertex array (`quadBytes` a quad) and the indices.
    void uploadBuffers(const void* quads, size_t quadBytes);
    // Draws `n` quads from `start`, first uploading the quads in use when they changed.
    void drawQuadsFromArray(const void* quads, size_t quadBytes, unsigned n, unsigned start);

    const char* logName_ = "CCTextureAtlas";  // how log lines name the atlas

    GLushort* indices_ = nullptr;     // 6 per quad slot, malloc'd
    ccV3F_C4B_T2F_Quad* quads_ = nullptr;  // capacity_ slots, malloc'd
    GLuint buffersVBO_[2] = {0, 0};   // vertices, indices
    GLuint VAOname_ = 0;
    bool dirty_ = false;
    unsigned totalQuads_ = 0;
    unsigned capacity_ = 0;
    RefPtr<CCTexture2D> texture_;
};

// Counts draw calls for the frame statistics.
void ccAddDrawCalls(unsigned n);
unsigned ccDrawCallCount();
void ccResetDrawCallCount();
