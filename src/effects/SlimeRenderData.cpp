/*
 * Builds the vertex and index data for slime-area edge strips and merges drawable parts into
 * chunked GL buffers. initWithSurfaceOutline walks the outline once, calling
 * addOutlinePointsWithEdge per corner and once more to close the loop. Each call writes an
 * inner/outer vertex pair and hands its pair to the next call. It also emits two triangles per
 * edge. SlimeMeshSet::addPart appends parts into 16-bit chunks with rebased indices, and draw
 * uploads the streams once and issues one indexed draw per chunk, pointing every attribute at the
 * chunk's first vertex.
 */
#include "effects/SlimeRenderData.h"

#include <cstddef>

#include "framework/CCTextureAtlas.h"
#include "framework/ccGLStateCache.h"
#include "level/Edge.h"
#include "level/SurfaceOutline.h"
#include "physics/ChipmunkHelper.h"
#include "physics/PhysConstruct.h"
#include "platform/Log.h"

// ---- SurfacePointDataWrap ----------------------------------------------------------------------------

RefPtr<SurfacePointDataWrap> SurfacePointDataWrap::initWithNdx(int index, CCPoint p1, CCPoint p2) {
    auto w = makeRef<SurfacePointDataWrap>();
    w->index_ = index;
    w->p1_ = p1;
    w->p2_ = p2;
    return w;
}

// ---- SlimeRenderData ----------------------------------------------------------------------------------

RefPtr<SlimeRenderData> SlimeRenderData::initWithSurfaceOutline(SurfaceOutline* outline, CCSprite* sprite, bool fastMode) {
    auto rd = makeRef<SlimeRenderData>();
    rd->fast_ = fastMode;
    float left = 0, right = 0, top = 0, bottom = 0;
    if (sprite) {
        // u comes from the quad's bottom-left and bottom-right corners, v from its top-left and
        // bottom-left ones.
        const ccV3F_C4B_T2F_Quad& q = sprite->quad();
        left = q.bl.texCoords.u;
        right = q.br.texCoords.u;
        top = q.tl.texCoords.v;
        bottom = q.bl.texCoords.v;
    }
    const float span = top - bottom;
    // Example with bottom 0 and top 1: innerV is 9/64 (about 0.14) in fast mode and 6/64 (about
    // 0.094) otherwise.
    rd->innerV_ = bottom + span * (fastMode ? 9.0f : 6.0f) / 64.0f;
    // Same example: outerV is 1 - 34/64 = 0.46875 in fast mode, else top.
    rd->outerV_ = fastMode ? top - span * 34.0f / 64.0f : top;
    // Without an outline the texture rows are still set but there is no geometry.
    if (!outline) return rd;
    const std::vector<RefPtr<Edge>>& edges = outline->edges();
    const int e = int(edges.size());
    // The strip's vertices are addressed by 16-bit indices.
    if (e < 1 || 2 * e + 2 > 65536) {
        // An outline with no edges is refused silently.
        if (e > 0) zlog::error("SlimeRenderData: outline \"{}\" of {} edges is too long for one strip", outline->uniqueName(), e);
        return rd;
    }
    rd->pc_ = outline->followedConstruct();
    // Example: 4 edges give 10 vertices (a pair per corner plus a closing pair) and 24 indices.
    rd->nVerts_ = 2 * e + 2;
    rd->nIndices_ = 6 * e;
    // Zero-filled, so a pair a rejected call did not write stays at the origin.
    rd->verts_.assign(size_t(rd->nVerts_), ccVertex2F{0, 0});
    rd->texCoords_.assign(size_t(rd->nVerts_), ccTex2F{0, 0});
    rd->indices_.reserve(size_t(rd->nIndices_));
    // The edges are kept in the area's own frame, so the strip is built there: its origin is the
    // frame's origin whatever the area's pose at build time.
    const CCPoint origo(0, 0);
    RefPtr<SurfacePointDataWrap> prev;
    for (int k = 0; k < e; ++k) {
        const int t = 2 * k;
        prev = rd->addOutlinePointsWithEdge(edges[size_t(k)].get(), t, origo, left, right, bottom, top, prev.get());
        // Two triangles join pair k to pair k + 1; for k = 0 the indices are 1,0,2 and 1,2,3.
        for (int i : {t + 1, t, t + 2, t + 1, t + 2, t + 3}) rd->indices_.push_back(uint16_t(i));
    }
    // The closing pair at 2e repeats the first corner, so the last edge's quad reaches back to the
    // start; prev still guards it against crossing.
    rd->addOutlinePointsWithEdge(edges[0].get(), 2 * e, origo, left, right, bottom, top, prev.get());
    return rd;
}

RefPtr<SurfacePointDataWrap> SlimeRenderData::addOutlinePointsWithEdge(Edge* edge, int ndx, CCPoint origo, float left,
                                                                       float right, float bottom, float top,
                                                                       SurfacePointDataWrap* prevData) {
    (void)bottom, (void)top;
    // The pair needs slots ndx and ndx + 1 in the vertex array; anything else writes nothing and
    // answers null.
    if (!edge || ndx < 0 || ndx + 1 >= int(verts_.size())) return nullptr;
    // An edge with no previous edge pairs with itself, so its corner normal is its own normal.
    Edge* previous = edge->previousEdge() ? edge->previousEdge() : edge;
    const cpVect corner = previous->localEP();
    // The outer point goes out along the average of the two edges' normals, so the strip bends
    // evenly round the corner.
    const cpVect normal = cpvnormalize(cpvadd(previous->relativeNormal(), edge->relativeNormal()));
    const cpVect inner = cpvsub(corner, cpv(origo.x, origo.y));
    cpVect outer = cpvadd(inner, cpvmult(normal, fast_ ? kFastStripWidth : kWideStripWidth));
    if (prevData) {
        const cpVect p1 = cpv(prevData->p1().x, prevData->p1().y), p2 = cpv(prevData->p2().x, prevData->p2().y);
        // At a sharp concave corner the new outer segment would cross the previous one: the strip
        // keeps the previous outer point instead of folding over itself.
        if (ChipmunkHelper::intersectionPointL1Start(inner, outer, p1, p2)) outer = p2;
    }
    // u alternates per pair: ndx 0 and 4 use left, ndx 2 and 6 use right, so the texture runs
    // forward on one edge and back on the next.
    const float u = ndx % 4 == 0 ? left : right;
    verts_[size_t(ndx)] = ccVertex2F{float(inner.x), float(inner.y)};
    texCoords_[size_t(ndx)] = ccTex2F{u, innerV_};
    verts_[size_t(ndx) + 1] = ccVertex2F{float(outer.x), float(outer.y)};
    texCoords_[size_t(ndx) + 1] = ccTex2F{u, outerV_};
    // The answered index is the next pair's slot; initWithSurfaceOutline computes its own slots
    // and reads only the points.
    return SurfacePointDataWrap::initWithNdx(ndx + 2, CCPoint(inner.x, inner.y), CCPoint(outer.x, outer.y));
}

// ---- SlimeMeshSet -------------------------------------------------------------------------------------

int SlimeMeshSet::addPart(int nVerts, const uint16_t* indices, int nIndices) {
    bool ok = indices && nVerts > 0 && nIndices > 0 && nVerts <= kMaxChunkVerts;
    // Every index must name a vertex of this part.
    for (int i = 0; ok && i < nIndices; ++i) ok = indices[i] < nVerts;
    if (!ok) {
        // An entirely empty part is refused without a log line.
        if (nVerts > 0 || nIndices > 0)
            zlog::error("SlimeMeshSet: a part of {} vertices and {} indices cannot be drawn; left out", nVerts, nIndices);
        return -1;
    }
    // Example: a chunk holding 60000 vertices cannot take a part of 6000 (66000 > 65536), so a new
    // chunk starts at the set's current vertex count.
    if (chunks_.empty() || chunks_.back().nVerts + nVerts > kMaxChunkVerts) {
        Chunk c;
        c.firstVertex = this->nVerts();
        c.firstIndex = this->nIndices();
        chunks_.push_back(c);
    }
    Chunk& chunk = chunks_.back();
    const int first = this->nVerts();
    // Indices are rebased to the chunk's start; they stay below 65536 because the chunk total
    // never exceeds that.
    const int base = chunk.nVerts;
    for (int i = 0; i < nIndices; ++i) indices_.push_back(uint16_t(base + indices[i]));
    chunk.nVerts += nVerts;
    chunk.nIndices += nIndices;
    // The caller fills the zeroed streams from the answered first vertex.
    positions.resize(positions.size() + size_t(nVerts) * 2, 0.0f);
    texCoords.resize(texCoords.size() + size_t(nVerts) * 2, 0.0f);
    texCoords2.resize(texCoords2.size() + size_t(nVerts) * 2, 0.0f);
    colors.resize(colors.size() + size_t(nVerts) * 4, 0.0f);
    return first;
}

void SlimeMeshSet::draw(unsigned attribFlags) {
    if (indices_.empty()) return;
    attribFlags |= kCCVertexAttribFlag_Position;
    // Attributes are set up on the default vertex array, not on any bound one.
    ccGLBindVAO(0);
    ccGLEnableVertexAttribs(attribFlags);
    struct Stream {
        unsigned flag;
        GLuint attrib;
        int size;
        CCVertexBuffer* buffer;
        const std::vector<float>* data;
    };
    const Stream streams[] = {
        {kCCVertexAttribFlag_Position, kCCVertexAttrib_Position, 2, &positionBuffer_, &positions},
        {kCCVertexAttribFlag_TexCoords, kCCVertexAttrib_TexCoords, 2, &texCoordBuffer_, &texCoords},
        {kCCVertexAttribFlag_TexCoords2, kCCVertexAttrib_TexCoords2, 2, &texCoord2Buffer_, &texCoords2},
        {kCCVertexAttribFlag_Color, kCCVertexAttrib_Color, 4, &colorBuffer_, &colors},
    };
    for (const Stream& s : streams)
        if (attribFlags & s.flag) s.buffer->bindWithData(s.data->data(), s.data->size() * sizeof(float));
    indexBuffer_.bindWithData(indices_.data(), indices_.size() * sizeof(uint16_t));
    for (const Chunk& c : chunks_) {
        for (const Stream& s : streams) {
            if (!(attribFlags & s.flag)) continue;
            glBindBuffer(GL_ARRAY_BUFFER, s.buffer->name());
            // Attribute pointers start at the chunk's first vertex, which makes the chunk-relative
            // indices right. Example: first vertex 65536 of the 4-float colour stream gives 65536
            // * 4 * 4 bytes.
            glVertexAttribPointer(s.attrib, s.size, GL_FLOAT, GL_FALSE, 0,
                                  reinterpret_cast<const void*>(size_t(c.firstVertex) * size_t(s.size) * sizeof(float)));
        }
        // The index offset is the chunk's first index times 2 bytes.
        glDrawElements(GL_TRIANGLES, c.nIndices, GL_UNSIGNED_SHORT,
                       reinterpret_cast<const void*>(size_t(c.firstIndex) * sizeof(uint16_t)));
        ccAddDrawCalls(1);
    }
    // Unbinding keeps later client-pointer drawing from being read as offsets into these buffers.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}
