/*
 * Keeps one process-wide shadow copy of the GL program, blend function, texture bindings, active
 * unit, enabled attributes and bound vertex-array object, and forwards a call to GL only when it
 * changes that copy. Each group of state has a known flag. While the flag is false, the next
 * setter always reaches GL, which is how ccGLInvalidateStateCache forces the state to be sent
 * again. The OES vertex-array-object entry points are looked up through EGL on first VAO use and
 * kept with the rest of the cache. They are looked up again after an invalidation.
 */
#include "framework/ccGLStateCache.h"

#include <EGL/egl.h>
#include <GLES2/gl2ext.h>

#include <cstring>
#include <string>

#include "platform/Log.h"

namespace {

// Each group of values is used only while its known flag is set. The three VAO entry points stay
// null when the extension or any one of its functions is absent.
struct Cache {
    GLuint program = 0;
    bool programKnown = false;
    GLenum blendSrc = GL_ONE, blendDst = GL_ZERO;
    bool blendKnown = false;
    bool blendEnabled = false;
    // The first bind after an invalidation fills every unit with ~0u. The next bind on each unit,
    // even of texture 0, then differs from the cached value and reaches GL.
    GLuint textures[kCCMaxActiveTexture] = {};
    bool texturesKnown = false;
    GLenum activeUnit = GL_TEXTURE0;
    bool activeKnown = false;
    // Bit i stands for attribute index i, as in the kCCVertexAttribFlag values.
    unsigned attribs = 0;
    bool attribsKnown = false;
    GLuint vao = 0;
    bool vaoLoaded = false;
    PFNGLGENVERTEXARRAYSOESPROC genVAO = nullptr;
    PFNGLBINDVERTEXARRAYOESPROC bindVAO = nullptr;
    PFNGLDELETEVERTEXARRAYSOESPROC deleteVAO = nullptr;
};

Cache& cache() {
    static Cache c;
    return c;
}

// vaoLoaded is set before the lookup, so a missing extension is warned about once and not on every
// VAO call. ccGLInvalidateStateCache clears it so the lookup runs again.
void loadVAO() {
    Cache& c = cache();
    if (c.vaoLoaded) return;
    c.vaoLoaded = true;
    if (!ccGLHasExtension("GL_OES_vertex_array_object")) {
        zlog::warn("GL: OES_vertex_array_object is not available; drawing without vertex-array objects");
        return;
    }
    c.genVAO = reinterpret_cast<PFNGLGENVERTEXARRAYSOESPROC>(eglGetProcAddress("glGenVertexArraysOES"));
    c.bindVAO = reinterpret_cast<PFNGLBINDVERTEXARRAYOESPROC>(eglGetProcAddress("glBindVertexArrayOES"));
    c.deleteVAO = reinterpret_cast<PFNGLDELETEVERTEXARRAYSOESPROC>(eglGetProcAddress("glDeleteVertexArraysOES"));
    // The functions are kept all or none, so the other functions check only the one they call.
    if (!c.genVAO || !c.bindVAO || !c.deleteVAO) {
        zlog::warn("GL: OES_vertex_array_object entry points are missing");
        c.genVAO = nullptr;
        c.bindVAO = nullptr;
        c.deleteVAO = nullptr;
    }
}

}  // namespace

// Only whole space-separated names match. With name "GL_OES_x" and the string "GL_OES_x_ext
// GL_OES_x", the first hit fails the end check and the second hit succeeds.
bool ccGLHasExtension(const char* name) {
    const char* ext = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (!ext || !name || !*name) return false;
    const size_t len = std::strlen(name);
    for (const char* p = ext; (p = std::strstr(p, name)) != nullptr; p += len) {
        const bool startOk = p == ext || p[-1] == ' ';
        const bool endOk = p[len] == ' ' || p[len] == '\0';
        if (startOk && endOk) return true;
    }
    return false;
}

void ccGLInvalidateStateCache() {
    Cache& c = cache();
    c.programKnown = false;
    c.blendKnown = false;
    c.texturesKnown = false;
    c.activeKnown = false;
    c.attribsKnown = false;
    c.vao = 0;
    // The VAO entry points belong to the context; look them up again on next use.
    c.vaoLoaded = false;
}

void ccGLUseProgram(GLuint program) {
    Cache& c = cache();
    if (c.programKnown && c.program == program) return;
    c.program = program;
    c.programKnown = true;
    glUseProgram(program);
}

// Forgetting the program makes the next ccGLUseProgram reach GL even when GL hands the same name
// to a new program.
void ccGLDeleteProgram(GLuint program) {
    Cache& c = cache();
    if (c.program == program) c.programKnown = false;
    glDeleteProgram(program);
}

GLuint ccGLCurrentProgram() { return cache().program; }

void ccGLBlendFunc(GLenum sfactor, GLenum dfactor) {
    Cache& c = cache();
    if (c.blendKnown && c.blendSrc == sfactor && c.blendDst == dfactor) return;
    c.blendSrc = sfactor;
    c.blendDst = dfactor;
    c.blendKnown = true;
    // GL_ONE with GL_ZERO gives the same result as no blending, so blending is disabled instead;
    // ccGLBlendResetToCache follows the same rule.
    if (sfactor == GL_ONE && dfactor == GL_ZERO) {
        glDisable(GL_BLEND);
    } else {
        glEnable(GL_BLEND);
        glBlendFunc(sfactor, dfactor);
    }
}

void ccGLBlendResetToCache() {
    Cache& c = cache();
    // The equation is not cached, so it is put back to additive, the equation the cached factors
    // are used with.
    glBlendEquation(GL_FUNC_ADD);
    if (c.blendSrc == GL_ONE && c.blendDst == GL_ZERO) {
        glDisable(GL_BLEND);
    } else {
        glEnable(GL_BLEND);
        glBlendFunc(c.blendSrc, c.blendDst);
    }
}

void ccGLActiveTexture(GLenum unit) {
    Cache& c = cache();
    if (c.activeKnown && c.activeUnit == unit) return;
    c.activeUnit = unit;
    c.activeKnown = true;
    glActiveTexture(unit);
}

void ccGLBindTexture2D(GLuint texture) { ccGLBindTexture2DN(0, texture); }

void ccGLBindTexture2DN(GLuint unit, GLuint texture) {
    if (unit >= kCCMaxActiveTexture) {
        zlog::error("ccGLBindTexture2DN: texture unit {} out of range", unit);
        return;
    }
    Cache& c = cache();
    if (!c.texturesKnown) {
        for (auto& t : c.textures) t = ~0u;
        c.texturesKnown = true;
    }
    if (c.textures[unit] == texture) return;
    c.textures[unit] = texture;
    // This leaves this unit active and records that in the cache, so a later ccGLActiveTexture for
    // the same unit costs nothing.
    ccGLActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, texture);
}

void ccGLDeleteTexture(GLuint texture) { ccGLDeleteTextureN(0, texture); }

void ccGLDeleteTextureN(GLuint unit, GLuint texture) {
    Cache& c = cache();
    if (c.texturesKnown) {
        // Deleting a bound texture unbinds it from every unit.
        for (auto& t : c.textures)
            if (t == texture) t = 0;
    }
    (void)unit;
    glDeleteTextures(1, &texture);
}

GLuint ccGLBoundTexture2D(GLuint unit) {
    Cache& c = cache();
    // Gives 0 both for a bad unit and when nothing has been bound since the last invalidation.
    if (unit >= kCCMaxActiveTexture || !c.texturesKnown) return 0;
    return c.textures[unit];
}

void ccGLEnableVertexAttribs(unsigned flags) {
    Cache& c = cache();
    for (int i = 0; i < kCCVertexAttrib_MAX; ++i) {
        const unsigned bit = 1u << i;
        const bool want = flags & bit;
        const bool have = c.attribs & bit;
        // When the state is unknown (first call, after an invalidation or after a VAO bind), every
        // index is set explicitly. Example: cached 0b0111 and flags 0b0101 disable only index 1.
        if (c.attribsKnown && want == have) continue;
        if (want)
            glEnableVertexAttribArray(i);
        else
            glDisableVertexAttribArray(i);
    }
    // Bits above the attribute count are dropped, so ccGLEnabledVertexAttribs reports only indices
    // that exist.
    c.attribs = flags & ((1u << kCCVertexAttrib_MAX) - 1);
    c.attribsKnown = true;
}

unsigned ccGLEnabledVertexAttribs() { return cache().attribs; }

bool ccGLHasVAO() {
    loadVAO();
    return cache().genVAO != nullptr;
}

void ccGLGenVertexArrays(GLsizei n, GLuint* arrays) {
    loadVAO();
    Cache& c = cache();
    if (!c.genVAO) {
        // Callers can store these zeros and bind them later, since ccGLBindVAO returns at once
        // when the extension is missing.
        for (GLsizei i = 0; i < n; ++i) arrays[i] = 0;
        return;
    }
    c.genVAO(n, arrays);
}

void ccGLDeleteVertexArrays(GLsizei n, const GLuint* arrays) {
    loadVAO();
    Cache& c = cache();
    if (!c.deleteVAO) return;
    // GL falls back to binding 0 when the bound array is deleted, so the cached binding follows
    // it.
    for (GLsizei i = 0; i < n; ++i)
        if (arrays[i] == c.vao) c.vao = 0;
    c.deleteVAO(n, arrays);
}

void ccGLBindVAO(GLuint vao) {
    loadVAO();
    Cache& c = cache();
    if (!c.bindVAO) return;
    if (c.vao == vao) return;
    c.vao = vao;
    c.bindVAO(vao);
    // A VAO carries its own enabled-attribute state.
    c.attribsKnown = false;
}

GLuint ccGLBoundVAO() { return cache().vao; }
