/*
 * Keeps a texture atlas whose quads carry a second texture coordinate, stored in a separate
 * malloc'd array, and redirects every quad operation of the base atlas to that array.
 * Initialisation allocates the wide array, the index array and a one-quad placeholder for the
 * base's quads_, then builds the indices and the GL buffers for 32-byte vertices with four
 * attributes. Framework quads passed in are widened with zero second coordinates. Every write sets
 * dirty_, so the wide array is uploaded again. resizeCapacity allocates before it frees, so a
 * failed growth leaves the atlas as it was.
 */
#include "render/CCTextureAtlastMultiTC.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "framework/CCTextureAtlasQuads.h"
#include "framework/ccGLStateCache.h"
#include "platform/Log.h"

namespace {
// 128 bytes per quad, as the static_assert in the header checks. Every byte count for the wide
// array uses this size.
constexpr size_t kQuadBytes = sizeof(ccV3F_C4B_T2F_T2F_Quad);
}

ccV3F_C4B_T2F_T2F_Quad ccWidenQuad(const ccV3F_C4B_T2F_Quad& q) {
    // Position, colour and sheet coordinates are kept, and the second coordinates become (0,0).
    auto widen = [](const ccV3F_C4B_T2F& v) { return ccV3F_C4B_T2F_T2F{v.vertices, v.colors, v.texCoords, {0, 0}}; };
    // The argument order tl, bl, tr, br matches the member order of the wide quad.
    return {widen(q.tl), widen(q.bl), widen(q.tr), widen(q.br)};
}

// Only the wide array is freed here; quads_ and indices_ are members of the base.
CCTextureAtlastMultiTC::~CCTextureAtlastMultiTC() { std::free(quadsMultiTC_); }

RefPtr<CCTextureAtlastMultiTC> CCTextureAtlastMultiTC::textureAtlasWithTexture(CCTexture2D* texture,
                                                                              unsigned capacity) {
    auto a = makeRef<CCTextureAtlastMultiTC>();
    return a->initWithTexture(texture, capacity) ? a : nullptr;
}

bool CCTextureAtlastMultiTC::initWithTexture(CCTexture2D* texture, unsigned capacity) {
    // The limit is checked before anything is allocated, so a refusal changes no state.
    if (capacity > kMaxCapacity) {
        zlog::error("CCTextureAtlastMultiTC: capacity {} over the limit of {} quads", capacity, kMaxCapacity);
        return false;
    }
    capacity_ = capacity;
    totalQuads_ = 0;
    texture_ = texture;
    // A zero capacity still gets one slot, so calloc is never asked for zero bytes, which may
    // return null and would look like running out of memory.
    const size_t slots = capacity ? capacity : 1;
    // The framework's own quad array holds no data here.
    quads_ = static_cast<ccV3F_C4B_T2F_Quad*>(std::calloc(1, sizeof(ccV3F_C4B_T2F_Quad)));
    quadsMultiTC_ = static_cast<ccV3F_C4B_T2F_T2F_Quad*>(std::calloc(slots, kQuadBytes));
    // Six indices per quad, for its two triangles.
    indices_ = static_cast<GLushort*>(std::calloc(slots * 6, sizeof(GLushort)));
    // A partial failure frees all three arrays, so nothing is left half set up. Freeing null does
    // nothing.
    if (!quads_ || !quadsMultiTC_ || !indices_) {
        zlog::error("CCTextureAtlastMultiTC: out of memory for {} quads", capacity);
        std::free(quads_);
        std::free(quadsMultiTC_);
        std::free(indices_);
        quads_ = nullptr;
        quadsMultiTC_ = nullptr;
        indices_ = nullptr;
        capacity_ = 0;
        return false;
    }
    // The indices must exist before setupVBOandVAO copies them into the element buffer.
    setupIndices();
    setupVBOandVAO();
    // Set dirty so the first draw uploads the quads.
    dirty_ = true;
    return true;
}

ccV3F_C4B_T2F_T2F_Quad* CCTextureAtlastMultiTC::quadsMultiTC() {
    dirty_ = true;
    return quadsMultiTC_;
}

void CCTextureAtlastMultiTC::vertexAttribPointers() {
    // Offsets inside the 32-byte vertex: position 0, colour 12, sheet coordinates 16, second
    // coordinates 24.
    constexpr GLsizei stride = sizeof(ccV3F_C4B_T2F_T2F);
    glVertexAttribPointer(kCCVertexAttrib_Position, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(ccV3F_C4B_T2F_T2F, vertices)));
    // Colour bytes are normalised, so 255 reaches the shader as 1.0.
    glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<void*>(offsetof(ccV3F_C4B_T2F_T2F, colors)));
    glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(ccV3F_C4B_T2F_T2F, texCoords)));
    glVertexAttribPointer(kCCVertexAttrib_TexCoords2, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(ccV3F_C4B_T2F_T2F, texCoords2)));
}

void CCTextureAtlastMultiTC::setupVertexAttribs() {
    // The TexCoords2 flag is added to the usual three, or the shader's second coordinate would
    // read no data.
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_PosColorTex | kCCVertexAttribFlag_TexCoords2);
    vertexAttribPointers();
}

void CCTextureAtlastMultiTC::setupVBOandVAO() {
    // The wide array and the 128-byte quad size are passed, so the buffers are sized for wide
    // quads.
    ccMakeQuadBuffers(buffersVBO_, &VAOname_, quadsMultiTC_, kQuadBytes, indices_, capacity_, [] {
        for (GLuint a = kCCVertexAttrib_Position; a <= kCCVertexAttrib_TexCoords2; ++a) glEnableVertexAttribArray(a);
        vertexAttribPointers();
    });
}

void CCTextureAtlastMultiTC::mapBuffers() { uploadBuffers(quadsMultiTC_, kQuadBytes); }

// ---- quads ----

void CCTextureAtlastMultiTC::updateMultiTCQuad(const ccV3F_C4B_T2F_T2F_Quad& quad, unsigned index) {
    // An index at or past capacity is logged, and nothing changes.
    if (index >= capacity_) {
        zlog::error("CCTextureAtlastMultiTC: updateMultiTCQuad index {} outside capacity {}", index, capacity_);
        return;
    }
    // The count grows to cover the index. Example: with 3 quads, writing index 5 makes the count
    // 6, and slots 3 and 4 count with whatever they already hold.
    totalQuads_ = std::max(totalQuads_, index + 1);
    quadsMultiTC_[index] = quad;
    dirty_ = true;
}

void CCTextureAtlastMultiTC::insertMultiTCQuad(const ccV3F_C4B_T2F_T2F_Quad& quad, unsigned index) {
    // Both a free slot and an index inside capacity are required.
    if (totalQuads_ >= capacity_ || index >= capacity_) {
        zlog::error("CCTextureAtlastMultiTC: insertMultiTCQuad at {} into an atlas of {}/{} quads", index, totalQuads_,
                    capacity_);
        return;
    }
    const unsigned oldCount = totalQuads_;
    ++totalQuads_;
    // Example: with 4 quads, inserting at 1 moves quads 1 to 3 up to slots 2 to 4, which is 3 ×
    // 128 = 384 bytes. memmove is needed because the ranges overlap.
    if (index < oldCount) std::memmove(&quadsMultiTC_[index + 1], &quadsMultiTC_[index], kQuadBytes * (oldCount - index));
    quadsMultiTC_[index] = quad;
    dirty_ = true;
}

void CCTextureAtlastMultiTC::insertMultiTCQuads(const ccV3F_C4B_T2F_T2F_Quad* quads, unsigned index,
                                                unsigned amount) {
    if (!quads || amount == 0) return;
    // capacity_ - totalQuads_ cannot wrap, because in this file totalQuads_ never exceeds
    // capacity_. The form also avoids the overflow that totalQuads_ + amount could cause.
    if (amount > capacity_ - totalQuads_ || index > totalQuads_) {
        zlog::error("CCTextureAtlastMultiTC: {} quads at {} do not fit into {}/{} quads", amount, index, totalQuads_,
                    capacity_);
        return;
    }
    const unsigned oldCount = totalQuads_;
    totalQuads_ += amount;
    if (index < oldCount)
        std::memmove(&quadsMultiTC_[index + amount], &quadsMultiTC_[index], kQuadBytes * (oldCount - index));
    // The copy comes after the move, so the quads that were moved are not overwritten.
    std::memcpy(&quadsMultiTC_[index], quads, kQuadBytes * amount);
    dirty_ = true;
}

void CCTextureAtlastMultiTC::updateQuad(const ccV3F_C4B_T2F_Quad* quad, unsigned index) {
    if (quad) updateMultiTCQuad(ccWidenQuad(*quad), index);
}

void CCTextureAtlastMultiTC::insertQuad(const ccV3F_C4B_T2F_Quad* quad, unsigned index) {
    // The index is clamped to the count, so an insert past the end becomes an append.
    if (quad) insertMultiTCQuad(ccWidenQuad(*quad), std::min(index, totalQuads_));
}

void CCTextureAtlastMultiTC::insertQuads(const ccV3F_C4B_T2F_Quad* quads, unsigned index, unsigned amount) {
    if (!quads) return;
    // The quads are widened into a temporary array, so the widened batch is inserted as one block.
    std::vector<ccV3F_C4B_T2F_T2F_Quad> wide(amount);
    for (unsigned i = 0; i < amount; ++i) wide[i] = ccWidenQuad(quads[i]);
    insertMultiTCQuads(wide.data(), std::min(index, totalQuads_), amount);
}

void CCTextureAtlastMultiTC::insertQuadFromIndex(unsigned oldIndex, unsigned newIndex) {
    // Moves, removals and clears all run the shared array helpers on the wide array, not on the
    // placeholder.
    moveQuadInArray(quadsMultiTC_, oldIndex, newIndex);
}

void CCTextureAtlastMultiTC::removeQuadAtIndex(unsigned index) { removeQuadFromArray(quadsMultiTC_, index); }

void CCTextureAtlastMultiTC::removeQuadsAtIndex(unsigned index, unsigned amount) {
    removeQuadsFromArray(quadsMultiTC_, index, amount);
}

bool CCTextureAtlastMultiTC::resizeCapacity(unsigned newCapacity) {
    // Asking for the same capacity succeeds without reallocating.
    if (newCapacity == capacity_) return true;
    if (newCapacity > kMaxCapacity) {
        zlog::error("CCTextureAtlastMultiTC: capacity {} over the limit of {} quads", newCapacity, kMaxCapacity);
        return false;
    }
    // New arrays first: on failure the old ones, and every quad in them, stay as they were.
    const size_t slots = newCapacity ? newCapacity : 1;
    auto* q = static_cast<ccV3F_C4B_T2F_T2F_Quad*>(std::calloc(slots, kQuadBytes));
    auto* idx = static_cast<GLushort*>(std::calloc(slots * 6, sizeof(GLushort)));
    if (!q || !idx) {
        std::free(q);
        std::free(idx);
        zlog::error("CCTextureAtlastMultiTC: out of memory growing to {} quads; the atlas keeps its {} quads",
                    newCapacity, totalQuads_);
        return false;
    }
    // Shrinking drops the quads past the new capacity. Example: 10 quads resized to 6 keeps quads
    // 0 to 5.
    totalQuads_ = std::min(totalQuads_, newCapacity);
    std::memcpy(q, quadsMultiTC_, kQuadBytes * totalQuads_);
    std::free(quadsMultiTC_);
    std::free(indices_);
    quadsMultiTC_ = q;
    indices_ = idx;
    capacity_ = newCapacity;
    // The indices are rebuilt for the new capacity, and mapBuffers uploads the wide array again.
    setupIndices();
    mapBuffers();
    dirty_ = true;
    return true;
}

void CCTextureAtlastMultiTC::moveQuadsFromIndex(unsigned oldIndex, unsigned amount, unsigned newIndex) {
    moveQuadsInArray(quadsMultiTC_, oldIndex, amount, newIndex);
}

void CCTextureAtlastMultiTC::moveQuadsFromIndex(unsigned index, unsigned newIndex) {
    moveQuadTailInArray(quadsMultiTC_, index, newIndex);
}

void CCTextureAtlastMultiTC::fillWithEmptyQuadsFromIndex(unsigned index, unsigned amount) {
    clearQuadsInArray(quadsMultiTC_, index, amount);
}

// ---- drawing ----

void CCTextureAtlastMultiTC::drawNumberOfQuads(unsigned n, unsigned start) {
    // Draws from the wide array with its 128-byte quad size.
    drawQuadsFromArray(quadsMultiTC_, kQuadBytes, n, start);
}
