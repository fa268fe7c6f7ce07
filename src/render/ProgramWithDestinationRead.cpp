#include "render/ProgramWithDestinationRead.h"

#include <SDL2/SDL.h>

#include <algorithm>

#include "framework/ccGLStateCache.h"

namespace {

struct CopyState {
    GLuint texture = 0;
    GLsizei width = 0, height = 0;
    void* context = nullptr;  // the GL context the texture belongs to
};

CopyState& copyState() {
    static CopyState s;
    return s;
}

}  // namespace

void DestinationRead::lookUp(CCGLProgram* program) {
    samplerLoc_ = program ? program->uniformLocationForName("u_destination") : -1;
    rectLoc_ = program ? program->uniformLocationForName("u_destination_rect") : -1;
}

GLuint DestinationRead::copyTexture() { return copyState().texture; }

void DestinationRead::forgetCopyTexture() { copyState() = CopyState{}; }

void DestinationRead::prepare(CCGLProgram* program) const {
    if (samplerLoc_ < 0 || !program) return;
    CopyState& s = copyState();
    void* context = SDL_GL_GetCurrentContext();
    if (s.context != context) {
        // A texture name from another context means nothing here.
        s = CopyState{};
        s.context = context;
    }
    GLint vp[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, vp);
    const GLsizei w = vp[2] > 0 ? vp[2] : 1, h = vp[3] > 0 ? vp[3] : 1;
    if (!s.texture) glGenTextures(1, &s.texture);
    ccGLBindTexture2DN(kDestinationTextureUnit, s.texture);
    // The bind is skipped when the cache already has the texture there, and the copy and
    // parameter calls act on the active unit: select it explicitly.
    ccGLActiveTexture(GL_TEXTURE0 + kDestinationTextureUnit);
    // The texture only grows, so passes of different sizes in one frame (screen, slime buffer,
    // capture target) do not reallocate it; the copy fills its lower-left corner.
    if (w > s.width || h > s.height) {
        const GLsizei tw = std::max(w, s.width), th = std::max(h, s.height);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, tw, th, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        s.width = tw;
        s.height = th;
    }
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, vp[0], vp[1], w, h);
    ccGLActiveTexture(GL_TEXTURE0);
    program->setUniformLocationWith1i(samplerLoc_, GLint(kDestinationTextureUnit));
    if (rectLoc_ >= 0)
        program->setUniformLocationWith4f(rectLoc_, float(vp[0]), float(vp[1]), float(s.width), float(s.height));
}

void ProgramWithDestinationRead::setUniformsForBuiltins() {
    destination_.prepare(this);
    CCGLProgram::setUniformsForBuiltins();
}
