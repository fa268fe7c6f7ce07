/*
 * Implements the capture bracket that all render-to-texture nodes share. startHijacking saves the
 * bound framebuffer and binds the node's target. stopHijacking rebinds the saved framebuffer.
 * clean runs both with a forced clear. isActive_ keeps the pair from nesting, so each start must
 * be matched by a stop before the next start takes effect.
 */
#include "render/RenderCaptureNode.h"

#include "app/Defaults.h"
#include "platform/Log.h"
#include "render/GLHelper.h"

void RenderCaptureNode::startHijacking(bool forceClear) {
    if (!hijackMode_ || isActive_) return;
    if (!hijackTextureBuffer_) {
        // Without a target the capture would land on the screen.
        zlog::error("{}: {}", name_, missingTarget_);
        return;
    }
    isActive_ = true;
    // Restored by stopHijacking, so a capture can sit inside another render target and not only
    // over the screen.
    previousBuffer_ = GLHelper::currentBuffer();
    glBindFramebuffer(GL_FRAMEBUFFER, hijackTextureBuffer_);
    if (forceClear || (dirty_ && autoClear_)) {
        glClearStencil(0);
        glClearColor(0, 0, 0, 0);
        // The stencil bit is added only for nodes that own a stencil buffer.
        glClear(GL_COLOR_BUFFER_BIT | (stencilBuffer_ ? GL_STENCIL_BUFFER_BIT : 0));
        dirty_ = false;
    }
    if (resetViewPort_) GLHelper::hijackViewPort();
}

void RenderCaptureNode::stopHijacking() {
    if (!hijackMode_ || !isActive_) return;
    isActive_ = false;
    glBindFramebuffer(GL_FRAMEBUFFER, previousBuffer_);
    if (resetViewPort_) viewPortAfterCapture();
}

void RenderCaptureNode::clean() {
    // If the capture cannot start (no target, or capture mode off), dirty_ stays true, so the next
    // auto-clearing capture still clears.
    dirty_ = true;
    startHijacking(true);
    stopHijacking();
}

void RenderCaptureNode::draw() { draw(true, false); }

void RenderCaptureNode::draw(bool swapBuffers, bool useExternalShader) {
    Defaults* d = Defaults::instance();
    if (!d) {
        zlog::error("{}::draw: no screen size yet", name_);
        return;
    }
    // The full-screen corners come from the defaults, which must exist before any full-screen
    // draw.
    draw(d->screenCoords(), swapBuffers, useExternalShader);
}

void RenderCaptureNode::onCameraMoved(CCPoint /*cameraPos*/, CCPoint clampedPos) { offsetV_ = clampedPos; }
