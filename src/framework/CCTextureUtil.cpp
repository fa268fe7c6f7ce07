/*
 * Binds textures on unit 0 with direct GL calls; forgetting a binding does nothing.
 */
#include "framework/CCTextureUtil.h"

#include <GLES2/gl2.h>

void ccTextureBindForSetup(uint32_t name) {
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, name);
}

void ccTextureForgetBinding(uint32_t) {}
