#pragma once
// Checks that a draw took its vertices from buffer objects: the software renderer keeps the
// memory of client-side arrays until the context goes, so nothing drawn every frame may use them.
#include <GLES2/gl2.h>

#include <string>

#include "framework/ccGLStateCache.h"

namespace testsupport {

// Points every attribute at client memory, so that a draw that sets no buffer of its own is seen.
inline void pointAttributesAtClientMemory() {
    static const float dummy[64] = {};
    ccGLBindVAO(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    for (GLuint i = 0; i < GLuint(kCCVertexAttrib_MAX); ++i) glVertexAttribPointer(i, 2, GL_FLOAT, GL_FALSE, 0, dummy);
}

// Empty when every enabled attribute of vertex-array object 0 reads from a buffer object; else
// the list of those that read client memory.
inline std::string attributesOutsideBuffers() {
    std::string out;
    for (GLuint i = 0; i < GLuint(kCCVertexAttrib_MAX); ++i) {
        GLint enabled = 0, buffer = 0;
        glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
        glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &buffer);
        if (enabled && !buffer) out += " attribute " + std::to_string(i);
    }
    return out;
}

}  // namespace testsupport
