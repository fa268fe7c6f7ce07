/*
 * Streams one tentacle mesh to the GL buffers and draws it: positions and colours are packed into
 * one float block and uploaded, the two attributes are pointed into it, then the 16-bit indices
 * are uploaded and drawn as triangles in one counted draw call.
 */
#include "creature/TentacleMeshDrawer.h"

#include <vector>

#include "framework/CCVertexBuffer.h"
#include "framework/CCTextureAtlas.h"
#include "framework/ccGLStateCache.h"
#include "render/VBORenderData.h"

namespace {

// Positions then colours, in one streamed buffer.
void streamVertices(const ccVertex2F* verts, const ccColor4F* colors, int n) {
    // Reused across calls, so it only ever grows; the layout is n two-float positions followed by
    // n four-float colours, 6n floats in all.
    static std::vector<float> scratch;
    scratch.resize(size_t(n) * 6);
    for (int i = 0; i < n; ++i) {
        scratch[size_t(i) * 2] = verts[i].x;
        scratch[size_t(i) * 2 + 1] = verts[i].y;
        const ccColor4F& c = colors[i];
        float* out = scratch.data() + size_t(n) * 2 + size_t(i) * 4;
        out[0] = c.r, out[1] = c.g, out[2] = c.b, out[3] = c.a;
    }
    ccStreamVertexData(scratch.data(), scratch.size() * sizeof(float));
    glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    // Colours start after the 2n position floats: for n = 10 the offset is 80 bytes.
    glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_FLOAT, GL_FALSE, 0,
                          reinterpret_cast<const void*>(size_t(n) * 2 * sizeof(float)));
}

}  // namespace

void TentacleMeshDrawer::drawMesh(VBORenderDataVertIndicesColors* mesh) {
    // A missing mesh, no vertices, no indices or no colours draws nothing.
    if (!mesh || mesh->nVerts() <= 0 || mesh->nIndices() <= 0 || !mesh->colors()) return;
    streamVertices(mesh->verts(), mesh->colors(), mesh->nVerts());
    ccStreamIndexData(mesh->indices(), size_t(mesh->nIndices()) * sizeof(uint16_t));
    glDrawElements(GL_TRIANGLES, mesh->nIndices(), GL_UNSIGNED_SHORT, nullptr);
    ccAddDrawCalls(1);
}
