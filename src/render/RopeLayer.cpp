/*
 * Holds strong references to the registered ropes. Each draw packs every rope's positions, colours
 * and texture coordinates back to back into one reused byte buffer, streams it and draws it as a
 * triangle strip. The most recently created layer is the instance. Its destructor clears that
 * pointer only while it is still the instance.
 */
#include "render/RopeLayer.h"

#include <algorithm>
#include <cstring>

#include "bunnies/BunnyRope.h"
#include "framework/CCGLProgram.h"
#include "framework/CCShaderCache.h"
#include "framework/CCTextureAtlas.h"
#include "framework/CCVertexBuffer.h"
#include "framework/ccGLStateCache.h"

namespace {
RopeLayer* gInstance = nullptr;
}

RopeLayer::~RopeLayer() {
    if (gInstance == this) gInstance = nullptr;
}

RefPtr<RopeLayer> RopeLayer::node() {
    auto layer = makeRef<RopeLayer>();
    // A failed base init returns null and leaves the previous instance in place.
    if (!layer->CCLayer::init()) return nullptr;
    layer->setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColor));
    gInstance = layer.get();
    return layer;
}

RopeLayer* RopeLayer::instance() { return gInstance; }

void RopeLayer::registerRope(BunnyRope* rope) {
    if (rope) ropes_.emplace_back(rope);
}

void RopeLayer::draw() {
    if (ropes_.empty()) return;
    CCGLProgram* program = shaderProgram();
    if (!program) return;
    program->use();
    program->setUniformsForBuiltins();
    // With VAO 0 bound, the attribute pointers set below belong to the default vertex array state.
    ccGLBindVAO(0);
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_PosColorTex);
    for (const auto& rope : ropes_) {
        SimpleRenderDataWithTexCoords* rd = rope->renderData();
        if (!rd) continue;
        int n = rd->nVerts();
        // Never read past the arrays the render data really has.
        n = std::min<int>(n, int(rd->vertexCapacity()));
        if (n <= 0 || !rd->colors() || !rd->texCoords()) continue;
        // For n = 10: positions take 80 bytes and colours 160, so colours start at offset 80 and
        // texture coordinates at 240, in a 320-byte buffer.
        const size_t posBytes = size_t(n) * sizeof(ccVertex2F);
        const size_t colBytes = size_t(n) * sizeof(ccColor4F);
        const size_t texBytes = size_t(n) * sizeof(ccTex2F);
        packed_.resize(posBytes + colBytes + texBytes);
        std::memcpy(packed_.data(), rd->verts(), posBytes);
        std::memcpy(packed_.data() + posBytes, rd->colors(), colBytes);
        std::memcpy(packed_.data() + posBytes + colBytes, rd->texCoords(), texBytes);
        ccStreamVertexData(packed_.data(), packed_.size());
        // A rope without a verlet rope draws with texture 0.
        ccGLBindTexture2D(rope->verletRope() ? rope->verletRope()->texture() : 0);
        // The pointers are byte offsets into the array buffer bound at this moment, not client
        // memory.
        glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
        glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_FLOAT, GL_FALSE, 0, reinterpret_cast<const void*>(posBytes));
        glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, 0,
                              reinterpret_cast<const void*>(posBytes + colBytes));
        // n vertices give n - 2 triangles.
        glDrawArrays(GL_TRIANGLE_STRIP, 0, n);
        ccAddDrawCalls(1);
    }
    // Unbinding makes later client-side attribute pointers read memory again instead of offsets.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}
