/*
 * Builds the limb strip of an exploding bunny. The base renderer sets up a strip of the given
 * width and texture, and the strip starts with no hidden sprites.
 */
#include "bunnies/ExplodingBunnyDeformedLimbRenderer.h"

#include "core/VectorWrapper.h"
#include "render/SimpleRenderData.h"

RefPtr<ExplodingBunnyDeformedLimbRenderer> ExplodingBunnyDeformedLimbRenderer::rendererWithWidth(float width,
                                                                                               CCSprite* texture) {
    auto r = makeRef<ExplodingBunnyDeformedLimbRenderer>();
    // If the base init fails, the caller gets null instead of a half-built strip.
    if (!r->initWithWidth(width, texture)) return nullptr;
    return r;
}

bool ExplodingBunnyDeformedLimbRenderer::initWithWidth(float width, CCSprite* texture) {
    if (!DeformedLimbRenderer::initWithWidth(width, texture)) return false;
    hiddenSprites_.clear();
    return true;
}
