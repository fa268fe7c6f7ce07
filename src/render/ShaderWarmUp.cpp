/*
 * Draws a scene once into a temporary framebuffer of the window's drawable size, so the renderer
 * builds its code before the first real frame. drawOffscreen saves the bound framebuffer, viewport
 * and projection. It then makes a colour texture and one depth-stencil renderbuffer, visits the
 * scene and the optional extra callback, and waits for the GPU. Finally it restores the saved
 * state and deletes what it made. drawing() is true only during that visit.
 */
#include "render/ShaderWarmUp.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <SDL2/SDL.h>

#include "framework/CCDirector.h"
#include "framework/CCMatrixStack.h"
#include "framework/CCNode.h"
#include "framework/ccGLStateCache.h"
#include "render/GLHelper.h"

namespace ShaderWarmUp {

namespace {
bool g_drawing = false;
}

bool drawing() { return g_drawing; }

bool drawOffscreen(CCNode* scene, const std::function<void()>& alsoDraw) {
    CCDirector* director = CCDirector::sharedDirector();
    // Returns false before touching any GL state when there is no scene, no GL or no context.
    if (!scene || !director->isGLEnabled() || !SDL_GL_GetCurrentContext()) return false;
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    int w = 0, h = 0;
    if (window) SDL_GL_GetDrawableSize(window, &w, &h);
    // Without a window or a drawable size, the director's pixel size is used. If that is also
    // empty, the call fails.
    if (w <= 0 || h <= 0) {
        const CCSize s = director->winSizeInPixels();
        w = int(s.width), h = int(s.height);
    }
    if (w <= 0 || h <= 0) return false;

    const GLuint previous = GLHelper::currentBuffer();
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    // The layers set their own projections as they draw: the one in force comes back afterwards.
    const kmMat4 projection = kmGLGetMatrix(KM_GL_PROJECTION);
    // The renderer's code is specialised on the target's channel order: ask the window's.
    GLint readFormat = GL_RGBA;
    // Framebuffer 0 is bound first because GL_IMPLEMENTATION_COLOR_READ_FORMAT describes the bound
    // framebuffer.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glGetIntegerv(GL_IMPLEMENTATION_COLOR_READ_FORMAT, &readFormat);
    // Any format other than BGRA is treated as RGBA.
    const GLenum format = readFormat == GL_BGRA_EXT ? GL_BGRA_EXT : GL_RGBA;

    GLuint fbo = 0, color = 0, depthStencil = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glGenTextures(1, &color);
    ccGLBindTexture2D(color);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(format), w, h, 0, format, GL_UNSIGNED_BYTE, nullptr);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
    glGenRenderbuffers(1, &depthStencil);
    glBindRenderbuffer(GL_RENDERBUFFER, depthStencil);
    // One packed renderbuffer serves as both the depth and the stencil attachment below.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8_OES, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthStencil);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthStencil);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    bool drawn = false;
    // When the framebuffer is incomplete, nothing is drawn, but the cleanup still runs and the
    // call returns false.
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
        glViewport(0, 0, w, h);
        const ccColor4F c = director->clearColor();
        glClearColor(c.r, c.g, c.b, c.a);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        kmGLMatrixMode(KM_GL_MODELVIEW);
        kmGLPushMatrix();
        // The scene draws from an identity model-view matrix. The caller's matrix is pushed and
        // restored by the pop.
        kmGLLoadIdentity();
        // The flag covers both the scene and alsoDraw, so nodes and the callback can tell this
        // pass apart.
        g_drawing = true;
        scene->visit();
        if (alsoDraw) alsoDraw();
        g_drawing = false;
        kmGLPopMatrix();
        // The code is built while drawing; the pixels are waited for here rather than in the
        // first frame.
        glFinish();
        drawn = true;
    }
    // The saved framebuffer is rebound before the temporary one is deleted, so the caller's
    // binding survives.
    glBindFramebuffer(GL_FRAMEBUFFER, previous);
    glDeleteFramebuffers(1, &fbo);
    glDeleteRenderbuffers(1, &depthStencil);
    ccGLDeleteTexture(color);
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLLoadMatrix(projection);
    // The call ends with model-view as the current matrix mode.
    kmGLMatrixMode(KM_GL_MODELVIEW);
    return drawn;
}

}  // namespace ShaderWarmUp
