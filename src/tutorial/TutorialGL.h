#pragma once
// Streaming draws of the tutorial's hand-made geometry: positions, and optionally colours, texture
// coordinates and second texture coordinates, packed one block after another into a shared stream
// buffer and drawn with the caller's program and blending.
#include <GLES2/gl2.h>

#include <vector>

#include "framework/CCGeometry.h"
#include "render/SimpleRenderData.h"

class CCGLProgram;

namespace tutorialgl {

struct Arrays {
    const ccVertex2F* verts = nullptr;
    const ccColor4F* colors = nullptr;
    const ccTex2F* tex = nullptr;
    const ccTex2F* tex2 = nullptr;
    int n = 0;
};

// Enables the attributes given and draws them as `mode`.
void draw(GLenum mode, const Arrays& a);

inline void draw(GLenum mode, const SimpleRenderData& rd, int n = -1) {
    draw(mode, Arrays{rd.verts(), rd.colors(), nullptr, nullptr, n < 0 ? rd.nVerts() : n});
}
inline void drawTextured(GLenum mode, const SimpleRenderDataWithTexCoords& rd, bool withColors) {
    draw(mode, Arrays{rd.verts(), withColors ? rd.colors() : nullptr, rd.texCoords(), nullptr, rd.nVerts()});
}

// A program from the shader cache (null, logged once per key, when missing).
CCGLProgram* program(const char* key);

}  // namespace tutorialgl
