#include "effects/PrePassSlimeStencilLayer.h"

#include <GLES2/gl2.h>

#include "framework/ccGLStateCache.h"
#include "render/GLHelper.h"

void PrePassSlimeStencilLayer::draw() {
    GLHelper::prePassSlimeViewPort();
    // The whole stencil is cleared once per frame, whatever write mask an earlier pass left.
    glStencilMask(0xFF);
    glClearStencil(0);
    glClear(GL_STENCIL_BUFFER_BIT);
    glDisable(GL_BLEND);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glEnable(GL_STENCIL_TEST);
    if (SlimeAreaStencilLayer* sas = sasLayer_.get()) sas->drawStaticStencils();
    glDisable(GL_STENCIL_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glEnable(GL_BLEND);
}
