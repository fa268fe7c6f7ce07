#pragma once
// A cache of GL state so that repeated binds of the same program, texture, blend function or
// vertex-array object cost nothing. All drawing code goes through these instead of raw GL calls
// for this state; ccGLInvalidateStateCache() forgets everything (after a new context, or after
// code that set the state directly).
#include <GLES2/gl2.h>

// Fixed attribute indices shared by every shader program.
enum {
    kCCVertexAttrib_Position = 0,
    kCCVertexAttrib_Color = 1,
    kCCVertexAttrib_TexCoords = 2,
    kCCVertexAttrib_TexCoords2 = 3,
    kCCVertexAttrib_MAX = 4,
};

// Flags for ccGLEnableVertexAttribs.
enum : unsigned {
    kCCVertexAttribFlag_None = 0,
    kCCVertexAttribFlag_Position = 1 << 0,
    kCCVertexAttribFlag_Color = 1 << 1,
    kCCVertexAttribFlag_TexCoords = 1 << 2,
    kCCVertexAttribFlag_TexCoords2 = 1 << 3,
    kCCVertexAttribFlag_PosColorTex = kCCVertexAttribFlag_Position | kCCVertexAttribFlag_Color | kCCVertexAttribFlag_TexCoords,
};

constexpr int kCCMaxActiveTexture = 16;

void ccGLInvalidateStateCache();
void ccGLUseProgram(GLuint program);
void ccGLDeleteProgram(GLuint program);
GLuint ccGLCurrentProgram();
void ccGLBlendFunc(GLenum sfactor, GLenum dfactor);
// Re-applies the cached blend function (after code that changed it behind the cache's back).
void ccGLBlendResetToCache();
// Binds to texture unit 0 / to the given unit.
void ccGLBindTexture2D(GLuint texture);
void ccGLBindTexture2DN(GLuint unit, GLuint texture);
void ccGLActiveTexture(GLenum unit);  // GL_TEXTURE0 + n
void ccGLDeleteTexture(GLuint texture);
void ccGLDeleteTextureN(GLuint unit, GLuint texture);
GLuint ccGLBoundTexture2D(GLuint unit);
// Enables exactly the attributes whose flags are set and disables the others.
void ccGLEnableVertexAttribs(unsigned flags);
unsigned ccGLEnabledVertexAttribs();

// Vertex-array objects through OES_vertex_array_object. When the extension is missing,
// ccGLHasVAO() is false, generate gives 0 and bind(0) is a no-op.
bool ccGLHasVAO();
void ccGLGenVertexArrays(GLsizei n, GLuint* arrays);
void ccGLDeleteVertexArrays(GLsizei n, const GLuint* arrays);
void ccGLBindVAO(GLuint vao);
GLuint ccGLBoundVAO();

// Whether a GL extension is present (the current context's extension string).
bool ccGLHasExtension(const char* name);
