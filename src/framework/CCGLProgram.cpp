/*
 * Manages one GL shader program through its life: compileShader builds each stage,
 * initWithVertexShaderByteArray attaches both stages to a new program object, addAttribute binds
 * names to indices, link links and then releases the stage objects, and updateUniforms looks up
 * the built-in uniform locations. Calls must come in that order, because attribute bindings take
 * effect only at link and uniform lookups only answer after it. The uniform setters share a
 * per-location byte cache, so a repeated value issues no GL call. GL applies a uniform to
 * whichever program is current, so use() has to come first.
 */
#include "framework/CCGLProgram.h"

#include <cstring>

#include "framework/CCMatrixStack.h"
#include "framework/ccGLStateCache.h"
#include "platform/Files.h"
#include "platform/Log.h"

CCGLProgram::~CCGLProgram() {
    if (vertShader_) glDeleteShader(vertShader_);
    if (fragShader_) glDeleteShader(fragShader_);
    if (program_) ccGLDeleteProgram(program_);
}

bool CCGLProgram::compileShader(GLuint* shader, GLenum type, const char* source, std::string* log) {
    if (!source) {
        zlog::error("CCGLProgram: missing shader source");
        return false;
    }
    *shader = glCreateShader(type);
    if (!*shader) {
        zlog::error("CCGLProgram: glCreateShader failed (is a GL context current?)");
        return false;
    }
    glShaderSource(*shader, 1, &source, nullptr);
    glCompileShader(*shader);
    GLint ok = 0;
    glGetShaderiv(*shader, GL_COMPILE_STATUS, &ok);
    GLint len = 0;
    glGetShaderiv(*shader, GL_INFO_LOG_LENGTH, &len);
    // The reported length counts the terminating NUL, so 1 means an empty log. The resize trims
    // the text back to what the driver wrote before that NUL. When there is no log, *log keeps its
    // earlier contents.
    if (len > 1) {
        std::string text(static_cast<size_t>(len), '\0');
        glGetShaderInfoLog(*shader, len, nullptr, text.data());
        text.resize(std::strlen(text.c_str()));
        *log = text;
    }
    if (!ok) {
        zlog::error("CCGLProgram: {} shader failed to compile: {}", type == GL_VERTEX_SHADER ? "vertex" : "fragment",
                    *log);
        // The failed shader is deleted and *shader is set to 0, so later cleanup never sees the
        // stale handle.
        glDeleteShader(*shader);
        *shader = 0;
        return false;
    }
    return true;
}

bool CCGLProgram::initWithVertexShaderByteArray(const char* vertexSource, const char* fragmentSource) {
    // A program object already exists, so a second initialisation is refused. A failed compile
    // leaves program_ at 0, so the call may be retried.
    if (program_) {
        zlog::error("CCGLProgram: already initialised");
        return false;
    }
    if (!compileShader(&vertShader_, GL_VERTEX_SHADER, vertexSource, &vertexLog_)) return false;
    if (!compileShader(&fragShader_, GL_FRAGMENT_SHADER, fragmentSource, &fragmentLog_)) {
        // The vertex stage compiled but the fragment stage did not, so the vertex shader is
        // released here. compileShader has already cleared the failed one.
        glDeleteShader(vertShader_);
        vertShader_ = 0;
        return false;
    }
    program_ = glCreateProgram();
    glAttachShader(program_, vertShader_);
    glAttachShader(program_, fragShader_);
    return program_ != 0;
}

bool CCGLProgram::initWithVertexShaderFilename(const std::string& vertexFile, const std::string& fragmentFile) {
    // Both names are resolved and read before anything is compiled. If either file is missing, one
    // error names both files.
    auto vp = Files::bundlePath(vertexFile);
    auto fp = Files::bundlePath(fragmentFile);
    auto vs = vp ? Files::readText(*vp) : std::nullopt;
    auto fs = fp ? Files::readText(*fp) : std::nullopt;
    if (!vs || !fs) {
        zlog::error("CCGLProgram: cannot read shader files '{}' / '{}'", vertexFile, fragmentFile);
        return false;
    }
    return initWithVertexShaderByteArray(vs->c_str(), fs->c_str());
}

void CCGLProgram::addAttribute(const char* name, GLuint index) {
    // With no program object there is nothing to bind to. Bindings made after link() apply only at
    // the next link.
    if (!program_) return;
    glBindAttribLocation(program_, index, name);
}

bool CCGLProgram::buildWithAttributes(const char* vertexSource, const char* fragmentSource,
                                      unsigned attributeFlags) {
    if (!initWithVertexShaderByteArray(vertexSource, fragmentSource)) return false;
    // a_position is always bound, and each other attribute only when its flag bit is set. Example:
    // flags Color|TexCoords bind a_position, a_color and a_texCoord, and GL picks the location of
    // anything left unbound.
    addAttribute(kCCAttributeNamePosition, kCCVertexAttrib_Position);
    if (attributeFlags & kCCVertexAttribFlag_Color) addAttribute(kCCAttributeNameColor, kCCVertexAttrib_Color);
    if (attributeFlags & kCCVertexAttribFlag_TexCoords) addAttribute(kCCAttributeNameTexCoord, kCCVertexAttrib_TexCoords);
    if (attributeFlags & kCCVertexAttribFlag_TexCoords2)
        addAttribute(kCCAttributeNameTexCoord2, kCCVertexAttrib_TexCoords2);
    return link();
}

bool CCGLProgram::link() {
    if (!program_) {
        zlog::error("CCGLProgram: link without compiled shaders");
        return false;
    }
    glLinkProgram(program_);
    GLint ok = 0;
    glGetProgramiv(program_, GL_LINK_STATUS, &ok);
    GLint len = 0;
    glGetProgramiv(program_, GL_INFO_LOG_LENGTH, &len);
    if (len > 1) {
        std::string text(static_cast<size_t>(len), '\0');
        glGetProgramInfoLog(program_, len, nullptr, text.data());
        text.resize(std::strlen(text.c_str()));
        programLog_ = text;
    }
    // The stage objects are released whether or not the link worked, and their handles are zeroed
    // so the destructor skips them.
    if (vertShader_) glDeleteShader(vertShader_);
    if (fragShader_) glDeleteShader(fragShader_);
    vertShader_ = fragShader_ = 0;
    if (!ok) {
        zlog::error("CCGLProgram: link failed: {}", programLog_);
        return false;
    }
    linked_ = true;
    return true;
}

void CCGLProgram::updateUniforms() {
    if (!linked_) return;
    uniforms_[kCCUniformMVPMatrix] = glGetUniformLocation(program_, kCCUniformMVPMatrix_s);
    uniforms_[kCCUniformSampler] = glGetUniformLocation(program_, kCCUniformSampler_s);
    // use() comes before the sampler is set because glUniform1i writes to the current program.
    // CC_Texture0 then reads texture unit 0.
    use();
    if (uniforms_[kCCUniformSampler] >= 0) setUniformLocationWith1i(uniforms_[kCCUniformSampler], 0);
}

void CCGLProgram::use() { ccGLUseProgram(program_); }

GLint CCGLProgram::uniformLocationForName(const char* name) const {
    if (!linked_ || !name) return -1;
    return glGetUniformLocation(program_, name);
}

bool CCGLProgram::updateUniformCache(GLint location, const void* data, size_t bytes) {
    // A location of -1 (an absent uniform) is never cached or sent. The first write to a location
    // always differs because its slot is empty, unless bytes is 0. Example: setting 1.0f twice at
    // location 3 stores four bytes the first time and returns false the second, so only one
    // glUniform1f is issued.
    if (location < 0) return false;
    auto& slot = uniformCache_[location];
    if (slot.size() == bytes && std::memcmp(slot.data(), data, bytes) == 0) return false;
    slot.assign(static_cast<const unsigned char*>(data), static_cast<const unsigned char*>(data) + bytes);
    return true;
}

void CCGLProgram::setUniformLocationWith1i(GLint location, GLint i1) {
    if (updateUniformCache(location, &i1, sizeof i1)) glUniform1i(location, i1);
}

void CCGLProgram::setUniformLocationWith1f(GLint location, GLfloat f1) {
    if (updateUniformCache(location, &f1, sizeof f1)) glUniform1f(location, f1);
}

void CCGLProgram::setUniformLocationWith2f(GLint location, GLfloat f1, GLfloat f2) {
    const GLfloat v[2] = {f1, f2};
    if (updateUniformCache(location, v, sizeof v)) glUniform2f(location, f1, f2);
}

void CCGLProgram::setUniformLocationWith3f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3) {
    const GLfloat v[3] = {f1, f2, f3};
    if (updateUniformCache(location, v, sizeof v)) glUniform3f(location, f1, f2, f3);
}

void CCGLProgram::setUniformLocationWith4f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3, GLfloat f4) {
    const GLfloat v[4] = {f1, f2, f3, f4};
    if (updateUniformCache(location, v, sizeof v)) glUniform4f(location, f1, f2, f3, f4);
}

void CCGLProgram::setUniformLocationWith2fv(GLint location, const GLfloat* v, unsigned count) {
    // count counts vectors, so 3 vec2s cache 24 bytes. A different count at the same location
    // always counts as a change.
    if (updateUniformCache(location, v, sizeof(GLfloat) * 2 * count)) glUniform2fv(location, count, v);
}

void CCGLProgram::setUniformLocationWith3fv(GLint location, const GLfloat* v, unsigned count) {
    if (updateUniformCache(location, v, sizeof(GLfloat) * 3 * count)) glUniform3fv(location, count, v);
}

void CCGLProgram::setUniformLocationWith4fv(GLint location, const GLfloat* v, unsigned count) {
    if (updateUniformCache(location, v, sizeof(GLfloat) * 4 * count)) glUniform4fv(location, count, v);
}

void CCGLProgram::setUniformLocationWithMatrix4fv(GLint location, const GLfloat* m, unsigned count) {
    if (updateUniformCache(location, m, sizeof(GLfloat) * 16 * count)) glUniformMatrix4fv(location, count, GL_FALSE, m);
}

void CCGLProgram::setUniformsForBuiltins() {
    // The MVP matrix is read fresh on every call, and the uniform cache turns an unchanged matrix
    // into no GL call.
    const kmMat4 mvp = kmGLGetMVPMatrix();
    setUniformLocationWithMatrix4fv(uniforms_[kCCUniformMVPMatrix], mvp.mat.data(), 1);
}
