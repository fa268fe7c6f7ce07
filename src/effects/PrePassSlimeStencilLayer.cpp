#include "effects/PrePassSlimeStencilLayer.h"

#include <GLES2/gl2.h>

#include "framework/ccGLStateCache.h"
#include "render/GLHelper.h"
#include "render/ScreenBounds.h"
#include "render/ShaderWarmUp.h"

void PrePassSlimeStencilLayer::draw() {
    GLHelper::prePassSlimeViewPort();
    // The slime passes start from a clean stencil. The frame's clear (colour, depth and stencil
    // together, the renderer's cheap whole-buffer clear) left the window's stencil clean; only
    // what was marked since (the creature's eyes) is cleared again, a stencil-only clear of the
    // whole buffer costing about a full-screen pass. Another target is cleared whole.
    glStencilMask(0xFF);
    glClearStencil(0);
    const PixelRect marked = StencilMarks::take();
    if (GLHelper::currentBuffer() != 0) {
        if (ShaderWarmUp::drawing()) {
            // In play the window's marks are cleared under a scissor, which the renderer does by
            // drawing a quad with code of its own: the load's warm-up has that built too, on one
            // pixel of its thrown-away target, which the whole clear below then clears anyway.
            GLint box[4] = {0, 0, 0, 0};
            glGetIntegerv(GL_SCISSOR_BOX, box);
            glEnable(GL_SCISSOR_TEST);
            glScissor(0, 0, 1, 1);
            glClear(GL_STENCIL_BUFFER_BIT);
            glDisable(GL_SCISSOR_TEST);
            glScissor(box[0], box[1], box[2], box[3]);
        }
        glClear(GL_STENCIL_BUFFER_BIT);
    } else if (!marked.empty()) {
        const PixelRect r = marked.intersected(ScreenBounds::targetBounds());
        if (!r.empty()) {
            glEnable(GL_SCISSOR_TEST);
            glScissor(r.x, r.y, r.w, r.h);
            glClear(GL_STENCIL_BUFFER_BIT);
            glDisable(GL_SCISSOR_TEST);
        }
    }
    glDisable(GL_BLEND);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glEnable(GL_STENCIL_TEST);
    if (SlimeAreaStencilLayer* sas = sasLayer_.get()) sas->drawStaticStencils();
    glDisable(GL_STENCIL_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glEnable(GL_BLEND);
}
