#include "render/RenderHijackFlipper.h"

#include "app/Defaults.h"
#include "framework/CCGLProgram.h"
#include "framework/CCShaderCache.h"
#include "framework/ccGLStateCache.h"
#include "platform/Log.h"
#include "render/GLHelper.h"

namespace {

RenderHijackFlipper*& currentFlipper() {
    static RenderHijackFlipper* current = nullptr;  // not kept
    return current;
}

// Mirrored top to bottom.
const float kFlippedTexCoords[8] = {0, 1, 1, 1, 0, 0, 1, 0};

}  // namespace

RefPtr<RenderHijackFlipper> RenderHijackFlipper::initWithResettingViewPort(bool resetViewPort, bool hijackModeEnabled) {
    auto f = makeRef<RenderHijackFlipper>();
    f->init();
    currentFlipper() = f.get();
    f->hijackMode_ = hijackModeEnabled;
    f->autoClear_ = true;
    f->resetViewPort_ = resetViewPort;
    f->setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTexture));
    GLHelper::createTextureBuffer(&f->hijackTextureBuffer_, &f->hijackTexture_, &f->stencilBuffer_, kTargetSize, GL_RGBA);
    f->clean();
    return f;
}

RenderHijackFlipper* RenderHijackFlipper::instance() { return currentFlipper(); }

RenderHijackFlipper::~RenderHijackFlipper() {
    if (currentFlipper() == this) currentFlipper() = nullptr;
    if (hijackTexture_) ccGLDeleteTexture(hijackTexture_);
    if (stencilBuffer_) glDeleteRenderbuffers(1, &stencilBuffer_);
    if (hijackTextureBuffer_) glDeleteFramebuffers(1, &hijackTextureBuffer_);
}

void RenderHijackFlipper::startHijacking(bool forceClear) {
    if (!hijackMode_ || isActive_) return;
    if (!hijackTextureBuffer_) {
        zlog::error("RenderHijackFlipper: no capture target");
        return;
    }
    isActive_ = true;
    previousBuffer_ = GLHelper::currentBuffer();
    glBindFramebuffer(GL_FRAMEBUFFER, hijackTextureBuffer_);
    if (forceClear || (dirty_ && autoClear_)) {
        glClearStencil(0);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        dirty_ = false;
    }
    if (resetViewPort_) GLHelper::hijackViewPort();
}

void RenderHijackFlipper::stopHijacking() {
    if (!hijackMode_ || !isActive_) return;
    isActive_ = false;
    glBindFramebuffer(GL_FRAMEBUFFER, previousBuffer_);
    if (resetViewPort_) GLHelper::flippedViewPort();
}

void RenderHijackFlipper::clean() {
    dirty_ = true;
    startHijacking(true);
    stopHijacking();
}

void RenderHijackFlipper::draw() { draw(true, false); }

void RenderHijackFlipper::draw(bool swapBuffers, bool useExternalShader) {
    Defaults* d = Defaults::instance();
    if (!d) {
        zlog::error("RenderHijackFlipper::draw: no screen size yet");
        return;
    }
    draw(d->screenCoords(), swapBuffers, useExternalShader);
}

void RenderHijackFlipper::draw(const float* corners, bool swapBuffers, bool /*useExternalShader*/) {
    if (!hijackMode_ || !corners) return;
    if (!useBlend_) glDisable(GL_BLEND);
    if (swapBuffers) stopHijacking();
    if (CCGLProgram* program = shaderProgram()) {
        program->use();
        program->setUniformsForBuiltins();
    }
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position | kCCVertexAttribFlag_TexCoords);
    ccGLBindVAO(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, corners);
    glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, 0, kFlippedTexCoords);
    ccGLBindTexture2D(hijackTexture_);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    dirty_ = true;
    if (!useBlend_) glEnable(GL_BLEND);
}

void RenderHijackFlipper::onCameraMoved(CCPoint /*cameraPos*/, CCPoint clampedPos) { offsetV_ = clampedPos; }

RefPtr<FlipHijackStarterLayer> FlipHijackStarterLayer::initWith(RenderHijackFlipper* flipper) {
    auto n = makeRef<FlipHijackStarterLayer>();
    n->init();
    n->hijacker_ = flipper;
    return n;
}

void FlipHijackStarterLayer::draw() {
    if (RenderHijackFlipper* f = hijacker_.get()) f->startHijacking();
}
