#pragma once
// Texture binding used while textures are created and configured. Goes through the GL state
// cache so that the cache's idea of the bound texture stays true.
#include <cstdint>

// Binds `name` to GL_TEXTURE_2D on texture unit 0.
void ccTextureBindForSetup(uint32_t name);
// Tells the cache that a texture is about to be deleted.
void ccTextureForgetBinding(uint32_t name);
