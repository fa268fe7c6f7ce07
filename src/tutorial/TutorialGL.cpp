/*
 * Draws the tutorial's own geometry. The given vertex arrays are packed into one float vector, one
 * block after another, streamed to the GPU, and each enabled attribute is pointed at its block
 * before the draw. Programs are looked up by key, and each missing key is logged once.
 */
#include "tutorial/TutorialGL.h"

#include <set>
#include <string>

#include "framework/CCGLProgram.h"
#include "framework/ccGLStateCache.h"
#include "framework/CCShaderCache.h"
#include "framework/CCVertexBuffer.h"
#include "platform/Log.h"

namespace tutorialgl {

void draw(GLenum mode, const Arrays& a) {
    // Nothing is drawn for a count of zero or less, or without positions. Every other array given
    // must hold at least n entries.
    if (a.n <= 0 || !a.verts) return;
    const size_t n = size_t(a.n);
    std::vector<float> packed;
    // Ten floats per vertex is the most it can take: 2 position, 4 colour, 2 and 2 texture
    // coordinates.
    packed.reserve(n * 10);
    unsigned flags = kCCVertexAttribFlag_Position;
    // Offsets are counted in floats. For example, with n = 4, colours and texture coordinates,
    // positions fill 0–7, colours start at 8 and texture coordinates at 24.
    size_t colorAt = 0, texAt = 0, tex2At = 0;
    for (size_t i = 0; i < n; ++i) packed.insert(packed.end(), {a.verts[i].x, a.verts[i].y});
    if (a.colors) {
        colorAt = packed.size();
        flags |= kCCVertexAttribFlag_Color;
        for (size_t i = 0; i < n; ++i) packed.insert(packed.end(), {a.colors[i].r, a.colors[i].g, a.colors[i].b, a.colors[i].a});
    }
    if (a.tex) {
        texAt = packed.size();
        flags |= kCCVertexAttribFlag_TexCoords;
        for (size_t i = 0; i < n; ++i) packed.insert(packed.end(), {a.tex[i].u, a.tex[i].v});
    }
    if (a.tex2) {
        tex2At = packed.size();
        flags |= kCCVertexAttribFlag_TexCoords2;
        for (size_t i = 0; i < n; ++i) packed.insert(packed.end(), {a.tex2[i].u, a.tex2[i].v});
    }
    ccGLEnableVertexAttribs(flags);
    ccGLBindVAO(0);
    ccStreamVertexData(packed.data(), packed.size() * sizeof(float));
    // Attribute pointers are byte offsets into the streamed data; a stride of 0 means each block
    // is tightly packed.
    auto at = [](size_t floats) { return reinterpret_cast<const void*>(floats * sizeof(float)); };
    glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    if (a.colors) glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_FLOAT, GL_FALSE, 0, at(colorAt));
    if (a.tex) glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, 0, at(texAt));
    if (a.tex2) glVertexAttribPointer(kCCVertexAttrib_TexCoords2, 2, GL_FLOAT, GL_FALSE, 0, at(tex2At));
    glDrawArrays(mode, 0, GLsizei(n));
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

CCGLProgram* program(const char* key) {
    CCGLProgram* p = CCShaderCache::sharedShaderCache()->programForKey(key);
    if (!p) {
        // insert only reports a new element the first time a key is seen, so each missing key is
        // logged once per run.
        static std::set<std::string> warned;
        if (warned.insert(key).second) zlog::error("tutorial: shader \"{}\" is missing", key);
    }
    return p;
}

}  // namespace tutorialgl
