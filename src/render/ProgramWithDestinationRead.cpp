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

DestinationReadRegion* gRegion = nullptr;
PixelRect gLastCopy;
unsigned gCopies = 0;      // copies taken
unsigned gGeneration = 0;  // changes with every copy and every reallocation of the texture

}  // namespace

void DestinationRead::lookUp(CCGLProgram* program) {
    samplerLoc_ = program ? program->uniformLocationForName("u_destination") : -1;
    rectLoc_ = program ? program->uniformLocationForName("u_destination_rect") : -1;
}

GLuint DestinationRead::copyTexture() { return copyState().texture; }
PixelRect DestinationRead::lastCopyRect() { return gLastCopy; }
unsigned DestinationRead::copiesTaken() { return gCopies; }

DestinationReadRegion::DestinationReadRegion(const PixelRect& region, bool shared)
    : previous_(gRegion), region_(region), shared_(shared) {
    gRegion = this;
}

DestinationReadRegion::~DestinationReadRegion() { gRegion = previous_; }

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
    const PixelRect vp = ScreenBounds::viewport();
    const GLsizei w = vp.w > 0 ? vp.w : 1, h = vp.h > 0 ? vp.h : 1;
    if (!s.texture) glGenTextures(1, &s.texture);
    ccGLBindTexture2DN(kDestinationTextureUnit, s.texture);
    // The bind is skipped when the cache already has the texture there, and the copy and
    // parameter calls act on the active unit: select it explicitly.
    ccGLActiveTexture(GL_TEXTURE0 + kDestinationTextureUnit);
    // The texture only grows, so passes of different sizes in one frame (screen, slime buffer,
    // capture target) do not reallocate it; the viewport's pixel (x, y) is kept at texel
    // (x - viewport x, y - viewport y).
    if (w > s.width || h > s.height) {
        const GLsizei tw = std::max(w, s.width), th = std::max(h, s.height);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, tw, th, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        s.width = tw;
        s.height = th;
        ++gGeneration;  // a shared copy in the old storage is gone
    }
    const bool reuse = gRegion && gRegion->shared_ && gRegion->copy_ != 0 && gRegion->copy_ == gGeneration &&
                       gRegion->copyViewport_ == vp;
    if (!reuse) {
        // Only pixels inside the viewport, the target (the window may be smaller than a viewport
        // that was set for a larger offscreen target) and the texture are read and written.
        PixelRect copy = vp.intersected(ScreenBounds::targetBounds()).intersected(PixelRect{vp.x, vp.y, s.width, s.height});
        if (gRegion) copy = copy.intersected(gRegion->region_);
        if (!copy.empty())
            glCopyTexSubImage2D(GL_TEXTURE_2D, 0, copy.x - vp.x, copy.y - vp.y, copy.x, copy.y, copy.w, copy.h);
        gLastCopy = copy;
        ++gCopies;
        ++gGeneration;
        if (gRegion) {
            gRegion->copy_ = gGeneration;
            gRegion->copyViewport_ = vp;
        }
    }
    ccGLActiveTexture(GL_TEXTURE0);
    program->setUniformLocationWith1i(samplerLoc_, GLint(kDestinationTextureUnit));
    if (rectLoc_ >= 0)
        program->setUniformLocationWith4f(rectLoc_, float(vp.x), float(vp.y), float(s.width), float(s.height));
}

void ProgramWithDestinationRead::setUniformsForBuiltins() {
    destination_.prepare(this);
    CCGLProgram::setUniformsForBuiltins();
}
