/*
 * Creates a sprite with a stencil mode and wraps its draw in the stencil-test settings that mode
 * selects. Mode 2 also gets the alpha-test program at creation, and before drawing it reports its
 * on-screen box to StencilMarks.
 */
#include "render/CCSpriteWithStencilSettings.h"

#include <GLES2/gl2.h>

#include <algorithm>

#include "framework/CCShaderCache.h"
#include "render/ScreenBounds.h"

RefPtr<CCSpriteWithStencilSettings> CCSpriteWithStencilSettings::spriteWithFile(const std::string& file, int stencilMode) {
    auto s = makeRef<CCSpriteWithStencilSettings>();
    if (!s->initWithFile(file, stencilMode)) return nullptr;
    return s;
}

bool CCSpriteWithStencilSettings::initWithFile(const std::string& file, int stencilMode) {
    if (!CCSprite::initWithFile(file)) return false;
    stencilMode_ = stencilMode;
    // The program is chosen only here, so a later setStencilMode(2) keeps the normal program.
    if (stencilMode == 2)
        setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColorAlphaTest));
    return true;
}

void CCSpriteWithStencilSettings::draw() {
    // The test is enabled for every mode, including unlisted ones, which then draw under whatever
    // function is already set.
    glEnable(GL_STENCIL_TEST);
    switch (stencilMode_) {
        case 0:
            // Example: a stencil value of 5 gives 5&3 = 1 and passes, while 3 gives 3 and fails.
            glStencilFunc(GL_EQUAL, 1, 3);
            glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
            break;
        case 1:
            // Example: a stencil value of 2 has low bit 0, which is not 1, so it passes.
            glStencilFunc(GL_NOTEQUAL, 1, 1);
            glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
            break;
        case 2:
            glStencilFunc(GL_ALWAYS, 1, 1);
            glStencilOp(GL_REPLACE, GL_REPLACE, GL_REPLACE);
            break;
        default: break;
    }
    // True for mode 2 and for every unlisted mode, so unlisted modes also report their box.
    if (stencilMode_ != 0 && stencilMode_ != 1) {
        // Mode 2 writes the stencil (other modes keep whatever operation is in force).
        const ccV3F_C4B_T2F_Quad& q = quad();
        ScreenBounds b;
        // Taking the min and max of the four corners gives the axis-aligned box around the quad,
        // even when the quad is rotated.
        b.addBox(std::min({q.bl.vertices.x, q.br.vertices.x, q.tl.vertices.x, q.tr.vertices.x}),
                 std::min({q.bl.vertices.y, q.br.vertices.y, q.tl.vertices.y, q.tr.vertices.y}),
                 std::max({q.bl.vertices.x, q.br.vertices.x, q.tl.vertices.x, q.tr.vertices.x}),
                 std::max({q.bl.vertices.y, q.br.vertices.y, q.tl.vertices.y, q.tr.vertices.y}));
        StencilMarks::note(b.rect());
    }
    CCSprite::draw();
    // Disabled after the draw, so nodes drawn later run without the test.
    glDisable(GL_STENCIL_TEST);
}
