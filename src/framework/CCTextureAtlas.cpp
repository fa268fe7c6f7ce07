/*
 * Keeps a fixed-capacity array of quads in client memory and mirrors it into a GL vertex buffer
 * and a static index buffer, wrapped in a vertex-array object where one exists. The free functions
 * build and tear down these buffers and can serve other quad holders too. The atlas methods edit
 * the client array and set the dirty flag, and drawQuadsFromArray re-uploads the used quads before
 * drawing. initWithTexture or initWithFile must run before any edit or draw, since it allocates
 * the arrays and GL names; a frame-wide draw-call counter is kept here as well.
 */
#include "framework/CCTextureAtlas.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "framework/CCTextureAtlasQuads.h"
#include "framework/CCTextureCache.h"
#include "framework/ccGLStateCache.h"
#include "platform/Log.h"

namespace {
// Shared by every atlas and cleared only through ccResetDrawCallCount.
unsigned g_drawCalls = 0;
}

void ccAddDrawCalls(unsigned n) { g_drawCalls += n; }
unsigned ccDrawCallCount() { return g_drawCalls; }
void ccResetDrawCallCount() { g_drawCalls = 0; }

// Quad i owns vertices 4i..4i+3 and index slots 6i..6i+5, so for i = 2 the six indices are 8, 9,
// 10, 11, 10, 9. With the atlas capped at 16384 quads the largest vertex index is 4*16383+3 =
// 65535, which still fits a GLushort.
void ccFillQuadIndices(GLushort* indices, unsigned nQuads) {
    for (unsigned i = 0; i < nQuads; ++i) {
        const GLushort v = GLushort(i * 4);
        GLushort* idx = indices + size_t(i) * 6;
        idx[0] = v;                // tl
        idx[1] = GLushort(v + 1);  // bl
        idx[2] = GLushort(v + 2);  // tr
        idx[3] = GLushort(v + 3);  // br
        idx[4] = GLushort(v + 2);
        idx[5] = GLushort(v + 1);
    }
}

// Offsets come from the struct layout, so the pointers follow any change to ccV3F_C4B_T2F; the
// GL_TRUE on colour maps its bytes 0..255 to 0..1.
void ccQuadVertexAttribPointers() {
    constexpr GLsizei stride = sizeof(ccV3F_C4B_T2F);
    glVertexAttribPointer(kCCVertexAttrib_Position, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(ccV3F_C4B_T2F, vertices)));
    glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<void*>(offsetof(ccV3F_C4B_T2F, colors)));
    glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(ccV3F_C4B_T2F, texCoords)));
}

// The lambda captures nothing, so it converts to the plain function pointer the general overload
// takes.
void ccMakeQuadBuffers(GLuint buffers[2], GLuint* vao, const ccV3F_C4B_T2F_Quad* quads, const GLushort* indices,
                       size_t nQuads) {
    ccMakeQuadBuffers(buffers, vao, quads, sizeof(ccV3F_C4B_T2F_Quad), indices, nQuads, [] {
        glEnableVertexAttribArray(kCCVertexAttrib_Position);
        glEnableVertexAttribArray(kCCVertexAttrib_Color);
        glEnableVertexAttribArray(kCCVertexAttrib_TexCoords);
        ccQuadVertexAttribPointers();
    });
}

void ccMakeQuadBuffers(GLuint buffers[2], GLuint* vao, const void* quads, size_t quadBytes, const GLushort* indices,
                       size_t nQuads, void (*enableAndPointAttribs)()) {
    // The vertex-array object is bound before the buffers so that its element-array binding
    // records the index buffer.
    glGenBuffers(2, buffers);
    if (ccGLHasVAO()) {
        ccGLGenVertexArrays(1, vao);
        ccGLBindVAO(*vao);
    }
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(quadBytes * nQuads), quads, GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(sizeof(GLushort) * nQuads * 6), indices, GL_STATIC_DRAW);
    // Attributes are set up here only when a vertex-array object exists to store them; without one
    // the draw path sets them before each draw. This relies on *vao being zero on entry when
    // vertex arrays are unavailable.
    if (*vao) {
        enableAndPointAttribs();
        // The vertex-array object is unbound before the element buffer, so the index buffer stays
        // recorded in it.
        ccGLBindVAO(0);
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void ccDeleteQuadBuffers(GLuint buffers[2], GLuint* vao) {
    // Zero names mark buffers never made, so a second call, or an atlas that never initialised,
    // deletes nothing.
    if (buffers[0] || buffers[1]) glDeleteBuffers(2, buffers);
    buffers[0] = buffers[1] = 0;
    if (*vao) {
        ccGLDeleteVertexArrays(1, vao);
        // Deleting a bound vertex array binds the default one; keep the cache in step.
        ccGLBindVAO(0);
        *vao = 0;
    }
}

// Both arrays come from calloc or realloc, hence free rather than delete.
CCTextureAtlas::~CCTextureAtlas() {
    std::free(quads_);
    std::free(indices_);
    ccDeleteQuadBuffers(buffersVBO_, &VAOname_);
}

// When initialisation fails the new atlas is dropped and null returned.
RefPtr<CCTextureAtlas> CCTextureAtlas::textureAtlasWithTexture(CCTexture2D* texture, unsigned capacity) {
    auto a = makeRef<CCTextureAtlas>();
    if (!a->initWithTexture(texture, capacity)) return nullptr;
    return a;
}

RefPtr<CCTextureAtlas> CCTextureAtlas::textureAtlasWithFile(const std::string& file, unsigned capacity) {
    auto a = makeRef<CCTextureAtlas>();
    if (!a->initWithFile(file, capacity)) return nullptr;
    return a;
}

bool CCTextureAtlas::initWithFile(const std::string& file, unsigned capacity) {
    // The texture is taken from the shared cache, and the atlas also holds it through texture_.
    CCTexture2D* tex = CCTextureCache::sharedTextureCache()->addImage(file);
    if (!tex) {
        zlog::error("CCTextureAtlas: cannot load texture {}", file);
        return false;
    }
    return initWithTexture(tex, capacity);
}

bool CCTextureAtlas::initWithTexture(CCTexture2D* texture, unsigned capacity) {
    // The cap keeps every vertex index within 16 bits.
    if (capacity > kMaxCapacity) {
        zlog::error("CCTextureAtlas: capacity {} over the limit of {} quads", capacity, kMaxCapacity);
        return false;
    }
    capacity_ = capacity;
    totalQuads_ = 0;
    texture_ = texture;
    // A capacity of 0 still allocates one slot so the pointers are non-null, while the GL buffers
    // are sized by capacity_.
    const unsigned slots = capacity ? capacity : 1;
    quads_ = static_cast<ccV3F_C4B_T2F_Quad*>(std::calloc(slots, sizeof(ccV3F_C4B_T2F_Quad)));
    indices_ = static_cast<GLushort*>(std::calloc(size_t(slots) * 6, sizeof(GLushort)));
    // On allocation failure both arrays are released so no half-made state remains, and no GL
    // buffers are created.
    if (!quads_ || !indices_) {
        zlog::error("CCTextureAtlas: out of memory for {} quads", capacity);
        std::free(quads_);
        std::free(indices_);
        quads_ = nullptr;
        indices_ = nullptr;
        return false;
    }
    // Indices must be filled before setupVBOandVAO, which copies them into the static index
    // buffer.
    setupIndices();
    setupVBOandVAO();
    // Makes the first draw upload the quads.
    dirty_ = true;
    return true;
}

void CCTextureAtlas::setupIndices() { ccFillQuadIndices(indices_, capacity_); }

void CCTextureAtlas::setupVertexAttribs() {
    glEnableVertexAttribArray(kCCVertexAttrib_Position);
    glEnableVertexAttribArray(kCCVertexAttrib_Color);
    glEnableVertexAttribArray(kCCVertexAttrib_TexCoords);
    ccQuadVertexAttribPointers();
}

void CCTextureAtlas::setupVBOandVAO() { ccMakeQuadBuffers(buffersVBO_, &VAOname_, quads_, indices_, capacity_); }

// Re-creates both buffer stores at the current capacity, as needed after a resize when the old
// stores have the old size.
void CCTextureAtlas::mapBuffers() { uploadBuffers(quads_, sizeof(ccV3F_C4B_T2F_Quad)); }

void CCTextureAtlas::uploadBuffers(const void* quads, size_t quadBytes) {
    // The vertex-array object is unbound first so that binding the element buffer here does not
    // change the one it records.
    ccGLBindVAO(0);
    glBindBuffer(GL_ARRAY_BUFFER, buffersVBO_[0]);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(quadBytes * capacity_), quads, GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffersVBO_[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(sizeof(GLushort) * capacity_ * 6), indices_, GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

// An index outside capacity or a null quad is logged and ignored. Writing slot 5 into an atlas
// holding 2 quads sets the count to 6, and slots 2..4 keep whatever they held.
void CCTextureAtlas::updateQuad(const ccV3F_C4B_T2F_Quad* quad, unsigned index) {
    if (index >= capacity_ || !quad) {
        zlog::error("CCTextureAtlas: updateQuad index {} outside capacity {}", index, capacity_);
        return;
    }
    totalQuads_ = std::max(index + 1, totalQuads_);
    quads_[index] = *quad;
    dirty_ = true;
}

void CCTextureAtlas::insertQuad(const ccV3F_C4B_T2F_Quad* quad, unsigned index) {
    // A full atlas or a null quad is logged and nothing changes.
    if (totalQuads_ >= capacity_ || !quad) {
        zlog::error("CCTextureAtlas: insertQuad into a full atlas ({} quads)", capacity_);
        return;
    }
    // With 4 quads, inserting at 1 gives remaining 3: quads 1..3 move to 2..4, the new quad lands
    // at 1 and the count becomes 5.
    if (index > totalQuads_) index = totalQuads_;
    const unsigned remaining = totalQuads_ - index;
    ++totalQuads_;
    if (remaining > 0) std::memmove(&quads_[index + 1], &quads_[index], sizeof(ccV3F_C4B_T2F_Quad) * remaining);
    quads_[index] = *quad;
    dirty_ = true;
}

void CCTextureAtlas::insertQuads(const ccV3F_C4B_T2F_Quad* quads, unsigned index, unsigned amount) {
    if (!quads || amount == 0) return;
    // Comparing with the free slots avoids computing totalQuads_ + amount, which could wrap for a
    // huge amount.
    if (amount > capacity_ - totalQuads_) {
        zlog::error("CCTextureAtlas: {} quads do not fit into {} free slots", amount, capacity_ - totalQuads_);
        return;
    }
    if (index > totalQuads_) index = totalQuads_;
    const unsigned remaining = totalQuads_ - index;
    totalQuads_ += amount;
    if (remaining > 0)
        std::memmove(&quads_[index + amount], &quads_[index], sizeof(ccV3F_C4B_T2F_Quad) * remaining);
    std::memcpy(&quads_[index], quads, sizeof(ccV3F_C4B_T2F_Quad) * amount);
    dirty_ = true;
}

void CCTextureAtlas::insertQuadFromIndex(unsigned oldIndex, unsigned newIndex) {
    moveQuadInArray(quads_, oldIndex, newIndex);
}

void CCTextureAtlas::removeQuadAtIndex(unsigned index) { removeQuadFromArray(quads_, index); }

void CCTextureAtlas::removeQuadsAtIndex(unsigned index, unsigned amount) {
    removeQuadsFromArray(quads_, index, amount);
}

// Only the count is cleared; the quad data and the dirty flag stay as they are.
void CCTextureAtlas::removeAllQuads() { totalQuads_ = 0; }

bool CCTextureAtlas::resizeCapacity(unsigned newCapacity) {
    if (newCapacity == capacity_) return true;
    if (newCapacity > kMaxCapacity) {
        zlog::error("CCTextureAtlas: capacity {} over the limit of {} quads", newCapacity, kMaxCapacity);
        return false;
    }
    // As in initWithTexture, capacity 0 still keeps one slot.
    const unsigned slots = newCapacity ? newCapacity : 1;
    auto* q = static_cast<ccV3F_C4B_T2F_Quad*>(std::realloc(quads_, sizeof(ccV3F_C4B_T2F_Quad) * slots));
    // Each pointer is kept as soon as its realloc succeeds, since realloc leaves the old block
    // alive on failure; on any failure both blocks are freed and the atlas is emptied.
    if (q) quads_ = q;
    auto* i = static_cast<GLushort*>(std::realloc(indices_, sizeof(GLushort) * 6 * slots));
    if (i) indices_ = i;
    if (!q || !i) {
        zlog::error("CCTextureAtlas: out of memory growing to {} quads", newCapacity);
        std::free(quads_);
        std::free(indices_);
        quads_ = nullptr;
        indices_ = nullptr;
        capacity_ = totalQuads_ = 0;
        return false;
    }
    // New slots are zeroed so they match calloc'd ones: growing from 10 to 16 clears slots 10..15.
    if (newCapacity > capacity_)
        std::memset(static_cast<void*>(&quads_[capacity_]), 0, sizeof(ccV3F_C4B_T2F_Quad) * (newCapacity - capacity_));
    // Shrinking an atlas of 10 quads to capacity 6 keeps the first 6.
    totalQuads_ = std::min(totalQuads_, newCapacity);
    capacity_ = newCapacity;
    // Indices are refilled for the new capacity before mapBuffers re-creates both GL stores at
    // that size.
    setupIndices();
    mapBuffers();
    dirty_ = true;
    return true;
}

void CCTextureAtlas::increaseTotalQuadsWith(unsigned amount) {
    // Clamped at capacity: 8 quads plus 5 in an atlas of 10 gives 10.
    totalQuads_ = std::min(totalQuads_ + amount, capacity_);
}

void CCTextureAtlas::moveQuadsFromIndex(unsigned oldIndex, unsigned amount, unsigned newIndex) {
    moveQuadsInArray(quads_, oldIndex, amount, newIndex);
}

void CCTextureAtlas::moveQuadsFromIndex(unsigned index, unsigned newIndex) {
    moveQuadTailInArray(quads_, index, newIndex);
}

void CCTextureAtlas::fillWithEmptyQuadsFromIndex(unsigned index, unsigned amount) {
    clearQuadsInArray(quads_, index, amount);
}

void CCTextureAtlas::drawQuads() { drawNumberOfQuads(totalQuads_, 0); }

void CCTextureAtlas::drawNumberOfQuads(unsigned n) { drawNumberOfQuads(n, 0); }

void CCTextureAtlas::drawNumberOfQuads(unsigned n, unsigned start) {
    drawQuadsFromArray(quads_, sizeof(ccV3F_C4B_T2F_Quad), n, start);
}

void CCTextureAtlas::drawQuadsFromArray(const void* quads, size_t quadBytes, unsigned n, unsigned start) {
    // Nothing is drawn for n 0, a null array or a start past capacity. n is clamped to the slots
    // after start, so capacity 10, start 8 and n 5 draws 2.
    if (n == 0 || !quads || start >= capacity_) return;
    n = std::min(n, capacity_ - start);
    // Binds texture name 0 when the atlas has no texture.
    ccGLBindTexture2D(texture_ ? texture_->name() : 0);
    if (dirty_) {
        // Orphan the old store so the driver need not wait for draws still using it.
        glBindBuffer(GL_ARRAY_BUFFER, buffersVBO_[0]);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(quadBytes * capacity_), nullptr, GL_DYNAMIC_DRAW);
        // Only the quads in use, totalQuads_ of them, are copied into the fresh store.
        glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(quadBytes * totalQuads_), quads);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        dirty_ = false;
    }
    if (VAOname_) {
        ccGLBindVAO(VAOname_);
        // The last argument is a byte offset into the bound index buffer: start 3 begins at 3*6*2
        // = 36 bytes.
        glDrawElements(GL_TRIANGLES, GLsizei(n * 6), GL_UNSIGNED_SHORT,
                       reinterpret_cast<void*>(sizeof(GLushort) * start * 6));
        ccGLBindVAO(0);
    } else {
        glBindBuffer(GL_ARRAY_BUFFER, buffersVBO_[0]);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffersVBO_[1]);
        // Without a vertex-array object the buffers and attribute pointers are set before each
        // draw and unbound afterwards, so later GL code does not see them.
        ccGLEnableVertexAttribs(kCCVertexAttribFlag_PosColorTex);
        setupVertexAttribs();
        glDrawElements(GL_TRIANGLES, GLsizei(n * 6), GL_UNSIGNED_SHORT,
                       reinterpret_cast<void*>(sizeof(GLushort) * start * 6));
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    // One draw call is counted for each draw issued.
    ccAddDrawCalls(1);
}

std::string CCTextureAtlas::description() const {
    return fmt::format("<CCTextureAtlas totalQuads={} capacity={}>", totalQuads_, capacity_);
}
