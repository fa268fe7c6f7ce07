/*
 * Draws each construct of type 38 as an indexed triangle mesh in one flat colour with a
 * position-only program. draw sets the program up and walks the world's constructs;
 * drawTrianglesOf repeats that setup so it also works alone, then streams the construct's vertex
 * and index arrays under a pushed matrix.
 */
#include "render/SpikeLayer.h"

#include <cmath>
#include <numbers>

#include "core/GameRunner.h"
#include "framework/CCGLProgram.h"
#include "framework/CCMatrixStack.h"
#include "framework/CCShaderCache.h"
#include "framework/CCTextureAtlas.h"
#include "framework/CCVertexBuffer.h"
#include "framework/ccGLStateCache.h"
#include "physics/PhysConstructBase.h"
#include "render/ParallaxBatchNode.h"
#include "render/VBORenderData.h"

RefPtr<SpikeLayer> SpikeLayer::node() {
    auto n = makeRef<SpikeLayer>();
    // A node whose init fails is dropped and null returned.
    return n->init() ? n : nullptr;
}

bool SpikeLayer::init() {
    if (!CCNode::init()) return false;
    CCGLProgram* program = CCShaderCache::sharedShaderCache()->programForKey(kCCShader_Position_uColor);
    setShaderProgram(program);
    if (program) colorLocation_ = program->uniformLocationForName("u_color");
    return true;
}

void SpikeLayer::draw() {
    CCGLProgram* program = shaderProgram();
    if (!program) return;
    program->use();
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position);
    program->setUniformLocationWith4f(colorLocation_, 0.8f, 0.2f, 0.2f, 0.7f);
    if (GameRunner* world = GameRunner::instance())
        for (auto& c : world->constructsOfType(38))
            if (auto* construct = dynamic_cast<PhysConstructBase*>(c.get())) drawTrianglesOf(construct);
}

void SpikeLayer::drawTrianglesOf(PhysConstructBase* construct) {
    VBORenderDataVertIndicesUColor* rd = construct ? construct->trianglesRD() : nullptr;
    // Constructs without a mesh, or with no vertices or indices, are skipped before any GL state
    // is touched.
    if (!rd || rd->nIndices() <= 0 || rd->nVerts() <= 0) return;
    CCGLProgram* program = shaderProgram();
    if (!program) return;
    program->use();
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position);
    program->setUniformLocationWith4f(colorLocation_, 0.8f, 0.2f, 0.2f, 0.7f);
    kmGLPushMatrix();
    const cpVect p = construct->pos();
    const CCPoint shift = ParallaxBatchNode::offsetForZ(construct->zIndex());
    kmGLTranslatef(float(p.x + shift.x), float(p.y + shift.y), 0);
    const cpVect r = construct->rot();
    // The rotation vector becomes degrees: (0, 1) gives 90, turning the mesh about z after moving
    // it to the construct's position plus its depth's parallax shift.
    kmGLRotatef(float(std::atan2(r.y, r.x) * 180.0 / std::numbers::pi), 0, 0, 1);
    // Must follow the translate and rotate so the program receives the updated matrix.
    program->setUniformsForBuiltins();
    ccGLBindVAO(0);
    ccStreamVertexData(rd->verts(), sizeof(ccVertex2F) * size_t(rd->nVerts()));
    glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    ccStreamIndexData(rd->indices(), sizeof(uint16_t) * size_t(rd->nIndices()));
    glDrawElements(GL_TRIANGLES, rd->nIndices(), GL_UNSIGNED_SHORT, nullptr);
    // The null pointers above are offsets into bound buffers under GL's rules; unbinding both
    // keeps later client-memory draws from being read as offsets.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    ccAddDrawCalls(1);
    kmGLPopMatrix();
}
