/*
 * Builds a flipper with its own target and tracks the most recently built one in a file-local
 * pointer. The paint-back uses vertically mirrored texture coordinates. The factory records the
 * flipper as current and then sets its flags and program. It makes the target before cleaning it,
 * because clean does nothing until hijackMode_ and the framebuffer are set. The destructor forgets
 * the flipper only while it is still the current one, and frees its texture, stencil buffer and
 * framebuffer.
 */
#include "render/RenderHijackFlipper.h"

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
    // clean runs only after the target exists. With hijackModeEnabled false it does nothing and
    // leaves the target uncleared.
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

void RenderHijackFlipper::draw(const float* corners, bool swapBuffers, bool /*useExternalShader*/) {
    if (!hijackMode_ || !corners) return;
    // Blending is off during the paint-back unless useBlend is set, and it is switched back on
    // afterwards.
    if (!useBlend_) glDisable(GL_BLEND);
    // With swapBuffers the capture ends here, so the quad lands in the framebuffer that was bound
    // before the capture began.
    if (swapBuffers) stopHijacking();
    if (CCGLProgram* program = shaderProgram()) {
        program->use();
        program->setUniformsForBuiltins();
    }
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position | kCCVertexAttribFlag_TexCoords);
    GLHelper::drawOverlaywithExternalShader(hijackTexture_, corners, kFlippedTexCoords);
    // Marks the target as drawn back, so the next capture clears it when autoClear is on.
    dirty_ = true;
    if (!useBlend_) glEnable(GL_BLEND);
}

void RenderHijackFlipper::viewPortAfterCapture() { GLHelper::flippedViewPort(); }

RefPtr<FlipHijackStarterLayer> FlipHijackStarterLayer::initWith(RenderHijackFlipper* flipper) {
    auto n = makeRef<FlipHijackStarterLayer>();
    n->init();
    n->hijacker_ = flipper;
    return n;
}

void FlipHijackStarterLayer::draw() {
    // Does nothing once the flipper is destroyed, because the weak reference then reads null.
    if (RenderHijackFlipper* f = hijacker_.get()) f->startHijacking();
}
