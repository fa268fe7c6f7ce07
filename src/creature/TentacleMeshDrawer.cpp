#include "creature/TentacleMeshDrawer.h"

#include <cmath>
#include <vector>

#include "creature/Tentacle4.h"
#include "creature/TentacleRepresentation.h"
#include "creature/Zent2.h"
#include "framework/CCGLProgram.h"
#include "framework/CCShaderCache.h"
#include "framework/CCVertexBuffer.h"
#include "framework/CCTextureAtlas.h"
#include "framework/ccGLStateCache.h"
#include "render/VBORenderData.h"

namespace {

// Positions then colours, in one streamed buffer.
void streamVertices(const ccVertex2F* verts, const ccColor4F* colors, int n) {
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
    glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_FLOAT, GL_FALSE, 0,
                          reinterpret_cast<const void*>(size_t(n) * 2 * sizeof(float)));
}

}  // namespace

void TentacleMeshDrawer::drawMesh(VBORenderDataVertIndicesColors* mesh) {
    if (!mesh || mesh->nVerts() <= 0 || mesh->nIndices() <= 0 || !mesh->colors()) return;
    streamVertices(mesh->verts(), mesh->colors(), mesh->nVerts());
    ccStreamIndexData(mesh->indices(), size_t(mesh->nIndices()) * sizeof(uint16_t));
    glDrawElements(GL_TRIANGLES, mesh->nIndices(), GL_UNSIGNED_SHORT, nullptr);
    ccAddDrawCalls(1);
}

void TentacleMeshDrawer::drawLegsOf(Zent2* zent) {
    if (!zent || !zent->body()) return;
    CCGLProgram* program = CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionColor);
    if (!program) return;
    program->use();
    program->setUniformsForBuiltins();
    ccGLBindVAO(0);
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position | kCCVertexAttribFlag_Color);
    glEnable(GL_BLEND);
    glDisable(GL_STENCIL_TEST);
    ccGLBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    for (const auto& leg : zent->allTentacles()) {
        TentacleRepresentation* r = leg ? leg->representation() : nullptr;
        if (!r || !r->isVisible()) continue;
        drawMesh(r->renderData());
    }
    // The body until the creature's layer draws it: a black disc of the body's size.
    constexpr int kSegments = 24;
    constexpr float kRadius = 12;
    const cpVect c = cpBodyGetPosition(zent->body());
    ccVertex2F verts[kSegments + 2];
    ccColor4F colors[kSegments + 2];
    verts[0] = {float(c.x), float(c.y)};
    for (int i = 0; i <= kSegments; ++i) {
        const double a = 2 * M_PI * i / kSegments;
        verts[i + 1] = {float(c.x + kRadius * std::cos(a)), float(c.y + kRadius * std::sin(a))};
    }
    for (auto& col : colors) col = ccColor4F{0, 0, 0, 1};
    streamVertices(verts, colors, kSegments + 2);
    glDrawArrays(GL_TRIANGLE_FAN, 0, kSegments + 2);
    ccAddDrawCalls(1);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}
