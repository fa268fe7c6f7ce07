#pragma once
// A GLSL ES 1.00 shader program: compile, bind the fixed attribute indices, link, look up
// uniforms by name. The built-in uniforms are CC_MVPMatrix (projection x model-view, set by
// setUniformsForBuiltins before each draw) and the sampler CC_Texture0 (unit 0).
#include <GLES2/gl2.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Ref.h"

#define kCCAttributeNamePosition "a_position"
#define kCCAttributeNameColor "a_color"
#define kCCAttributeNameTexCoord "a_texCoord"
#define kCCAttributeNameTexCoord2 "a_texCoord2"

#define kCCUniformMVPMatrix_s "CC_MVPMatrix"
#define kCCUniformSampler_s "CC_Texture0"
#define kCCUniformAlphaTestValue "CC_AlphaValue"

enum {
    kCCUniformMVPMatrix = 0,
    kCCUniformSampler = 1,
    kCCUniform_MAX = 2,
};

class CCGLProgram : public Ref {
public:
    CCGLProgram() = default;
    ~CCGLProgram() override;

    // Compiles both stages; false (with the compiler's log) when either fails.
    bool initWithVertexShaderByteArray(const char* vertexSource, const char* fragmentSource);
    bool initWithVertexShaderFilename(const std::string& vertexFile, const std::string& fragmentFile);
    // Binds an attribute name to an index; call before link().
    void addAttribute(const char* name, GLuint index);
    // Links; false (with the linker's log) on failure. The shader objects are released after.
    bool link();
    // Compiles both stages, binds a_position and, as the kCCVertexAttribFlag_* bits ask, a_color,
    // a_texCoord and a_texCoord2 to their fixed indices, and links; false when a step fails.
    bool buildWithAttributes(const char* vertexSource, const char* fragmentSource, unsigned attributeFlags);
    // Looks up the built-in uniforms and points CC_Texture0 at unit 0.
    void updateUniforms();
    void use();
    // Sets CC_MVPMatrix from the current matrix stacks. Subclasses may add their own built-ins.
    virtual void setUniformsForBuiltins();

    GLuint program() const { return program_; }
    bool isLinked() const { return linked_; }
    // -1 when the program has no active uniform of that name.
    GLint uniformLocationForName(const char* name) const;
    GLint builtinUniformLocation(int which) const { return which >= 0 && which < kCCUniform_MAX ? uniforms_[which] : -1; }

    // Uniform setters skip the GL call when the value at that location is unchanged.
    void setUniformLocationWith1i(GLint location, GLint i1);
    void setUniformLocationWith1f(GLint location, GLfloat f1);
    void setUniformLocationWith2f(GLint location, GLfloat f1, GLfloat f2);
    void setUniformLocationWith3f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3);
    void setUniformLocationWith4f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3, GLfloat f4);
    void setUniformLocationWith2fv(GLint location, const GLfloat* v, unsigned count);
    void setUniformLocationWith3fv(GLint location, const GLfloat* v, unsigned count);
    void setUniformLocationWith4fv(GLint location, const GLfloat* v, unsigned count);
    void setUniformLocationWithMatrix4fv(GLint location, const GLfloat* m, unsigned count);

    std::string vertexShaderLog() const { return vertexLog_; }
    std::string fragmentShaderLog() const { return fragmentLog_; }
    std::string programLog() const { return programLog_; }

private:
    bool compileShader(GLuint* shader, GLenum type, const char* source, std::string* log);
    bool updateUniformCache(GLint location, const void* data, size_t bytes);

    GLuint program_ = 0;
    GLuint vertShader_ = 0;
    GLuint fragShader_ = 0;
    bool linked_ = false;
    GLint uniforms_[kCCUniform_MAX] = {-1, -1};
    std::unordered_map<GLint, std::vector<unsigned char>> uniformCache_;
    std::string vertexLog_, fragmentLog_, programLog_;
};
