/*
 * Builds merged vertex, colour and index arrays, moves each construct's slice of positions into
 * world space, and turns the arrays into GL buffers. The order the code expects is add or
 * addTrianglesOf for every construct, then createBuffers once, then place, uploadPositions and
 * draw each frame. Until createBuffers has run with at least one index, buffersMade_ stays false
 * and uploadPositions and draw do nothing; place still edits the CPU array. Chunks record the
 * index range of each draw call, and slices record the vertex range of each construct.
 */
#include "render/MergedGeometry.h"

#include <cstddef>

#include "framework/CCTextureAtlas.h"
#include "framework/ccGLStateCache.h"
#include "physics/PhysConstructBase.h"
#include "render/VBORenderData.h"
#include "platform/Log.h"

int MergedGeometry::add(const ccVertex2F* verts, int nVerts, const uint16_t* indices, int nIndices,
                        const ccColor4F* colors) {
    // The slice's first vertex is taken before anything is appended, so a refused set still gets a
    // slot at the current end, with nVerts 0, which place then skips.
    Slice slice;
    slice.firstVertex = this->nVerts();
    const int slot = int(slices_.size());
    // Indices are local to the set, so each must be below nVerts; for example, three vertices with
    // an index of 3 are refused. Sets are never split across chunks, so one set may not exceed a
    // chunk's 65536 vertices.
    bool ok = verts && indices && nVerts > 0 && nIndices > 0 && nVerts <= kMaxChunkVerts;
    for (int i = 0; ok && i < nIndices; ++i) ok = indices[i] < nVerts;
    if (!ok) {
        // Both counts zero, as addTrianglesOf passes for a construct without triangles, is not
        // logged but still takes a slot, which keeps slot numbers in step with the callers' order.
        if (nVerts > 0 || nIndices > 0)
            zlog::error("MergedGeometry: a set of {} vertices and {} indices cannot be drawn; left out", nVerts,
                        nIndices);
        slices_.push_back(slice);
        return slot;
    }
    // A new chunk starts when this set would overflow the current one; for example, 65000 vertices
    // already in the chunk plus 600 gives 65600, which is over 65536.
    if (chunks_.empty() || chunks_.back().nVerts + nVerts > kMaxChunkVerts) {
        Chunk c;
        c.firstVertex = this->nVerts();
        c.firstIndex = this->nIndices();
        chunks_.push_back(c);
    }
    Chunk& chunk = chunks_.back();
    // The base is relative to the chunk, because draw starts the attribute pointers at the chunk's
    // first vertex; base plus a local index stays below 65536 and so fits in uint16_t.
    const int base = chunk.nVerts;
    for (int i = 0; i < nVerts; ++i) {
        verts_.push_back(verts[i].x);
        verts_.push_back(verts[i].y);
    }
    if (colors) anyColors_ = true;
    // Sets without colours get transparent black, so colors_ keeps four floats for every two
    // floats in verts_ once any set supplies colours.
    for (int i = 0; i < nVerts; ++i) {
        const ccColor4F c = colors ? colors[i] : ccColor4F{0, 0, 0, 0};
        colors_.insert(colors_.end(), {c.r, c.g, c.b, c.a});
    }
    for (int i = 0; i < nIndices; ++i) indices_.push_back(uint16_t(base + indices[i]));
    chunk.nVerts += nVerts;
    chunk.nIndices += nIndices;
    slice.nVerts = nVerts;
    slices_.push_back(slice);
    return slot;
}

void MergedGeometry::place(int slot, const ccVertex2F* localVerts, cpVect pos, cpVect rot) {
    // An out-of-range slot, an empty slice or null input is ignored. localVerts must list the
    // slice's vertices in the order given to add.
    if (slot < 0 || size_t(slot) >= slices_.size()) return;
    Slice& s = slices_[size_t(slot)];
    if (s.nVerts == 0 || !localVerts) return;
    float* out = verts_.data() + size_t(s.firstVertex) * 2;
    // rot works as cosine and sine; for example, rot (0,1) turns local (1,0) into pos + (0,1).
    const double c = rot.x, sn = rot.y;
    for (int i = 0; i < s.nVerts; ++i) {
        const double x = localVerts[i].x, y = localVerts[i].y;
        out[i * 2] = float(pos.x + (c * x - sn * y));
        out[i * 2 + 1] = float(pos.y + (sn * x + c * y));
    }
    ++s.timesPlaced;
}

void MergedGeometry::createBuffers() {
    // With no indices there is nothing to draw, and buffersMade_ stays false.
    if (indices_.empty()) return;
    // Unbinding any vertex array object keeps the element-array binding below out of another
    // object's state.
    ccGLBindVAO(0);
    positionBuffer_.bindWithData(verts_.data(), verts_.size() * sizeof(float));
    if (anyColors_) colorBuffer_.bindWithData(colors_.data(), colors_.size() * sizeof(float));
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    indexBuffer_.bindWithData(indices_.data(), indices_.size() * sizeof(uint16_t));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    buffersMade_ = true;
}

void MergedGeometry::uploadPositions() {
    if (!buffersMade_) return;
    ccGLBindVAO(0);
    positionBuffer_.bindWithData(verts_.data(), verts_.size() * sizeof(float));
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void MergedGeometry::draw(bool withColors) {
    if (!buffersMade_) return;
    // The colour buffer is only filled when some set had colours.
    withColors = withColors && anyColors_;
    ccGLBindVAO(0);
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position | (withColors ? kCCVertexAttribFlag_Color : 0u));
    // Each bind re-makes a buffer of an earlier context and uploads only what changed.
    positionBuffer_.bindWithData(verts_.data(), verts_.size() * sizeof(float));
    if (withColors) colorBuffer_.bindWithData(colors_.data(), colors_.size() * sizeof(float));
    indexBuffer_.bindWithData(indices_.data(), indices_.size() * sizeof(uint16_t));
    // Offsets are per chunk: 8 bytes of position and 16 bytes of colour per vertex. A chunk
    // starting at vertex 65000 reads positions from byte 520000, and its indices from byte 2 ×
    // firstIndex.
    for (const Chunk& c : chunks_) {
        glBindBuffer(GL_ARRAY_BUFFER, positionBuffer_.name());
        glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0,
                              reinterpret_cast<const void*>(size_t(c.firstVertex) * 2 * sizeof(float)));
        if (withColors) {
            glBindBuffer(GL_ARRAY_BUFFER, colorBuffer_.name());
            glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_FLOAT, GL_FALSE, 0,
                                  reinterpret_cast<const void*>(size_t(c.firstVertex) * 4 * sizeof(float)));
        }
        glDrawElements(GL_TRIANGLES, c.nIndices, GL_UNSIGNED_SHORT,
                       reinterpret_cast<const void*>(size_t(c.firstIndex) * sizeof(uint16_t)));
        ccAddDrawCalls(1);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

bool MergedGeometry::addTrianglesOf(const std::vector<RefPtr<PhysConstructBase>>& constructs, std::vector<int>& slices) {
    long nVerts = 0, nIndices = 0;
    for (const auto& c : constructs)
        if (VBORenderDataVertIndicesUColor* rd = c->trianglesRD()) {
            nVerts += rd->nVerts();
            nIndices += rd->nIndices();
        }
    // Everything is counted first, so when no construct has triangles nothing is appended and
    // `slices` is left untouched.
    if (nVerts < 1 || nIndices < 1) return false;
    for (const auto& c : constructs) {
        VBORenderDataVertIndicesUColor* rd = c->trianglesRD();
        // Each construct gets an entry appended, even one without triangles, so each appended
        // entry lines up with that construct.
        slices.push_back(rd ? add(rd->verts(), rd->nVerts(), rd->indices(), rd->nIndices(), nullptr)
                            : add(nullptr, 0, nullptr, 0, nullptr));
    }
    return true;
}
