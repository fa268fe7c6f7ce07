/*
 * Builds two black triangle-strip bands once, at the screen size of the moment node runs, and
 * draws both with alpha blending every frame. Drawing happens on notched screens only, and stops
 * while the current fade controller reports the screen faded out.
 */
#include "tutorial/IntroFadeLayer.h"

#include <GLES2/gl2.h>

#include "app/Defaults.h"
#include "framework/CCGLProgram.h"
#include "framework/CCShaderCache.h"
#include "render/GLHelper.h"
#include "tutorial/TutorialGL.h"
#include "ui/FadeController.h"

RefPtr<IntroFadeLayer> IntroFadeLayer::node() {
    RefPtr<IntroFadeLayer> l = makeRef<IntroFadeLayer>();
    l->CCLayer::init();
    l->overlay1_ = createFadeFromLeft(false);
    l->overlay2_ = createFadeFromLeft(true);
    return l;
}

RefPtr<SimpleRenderData> IntroFadeLayer::createFadeFromLeft(bool fromLeft) {
    RefPtr<SimpleRenderData> rd = SimpleRenderData::simpleRenderDataWithNPoints(6, ccColor4F{0, 0, 0, 1});
    const float zoom = GLHelper::deviceZoom();
    // Sizes are read once, scaled by the device zoom; a later change of screen size leaves the
    // bands as built.
    const float h = float(Defaults::screenHeight()) * zoom, w = float(Defaults::screenWidth()) * zoom;
    // Point pairs sit at x0, x0 + 100 and x0 + 200, each at the bottom and top. On a screen 2436
    // wide, the right band spans 2236 to 2436.
    const float x0 = fromLeft ? 0 : w - 200;
    ccVertex2F* v = rd->verts();
    for (int i = 0; i < 3; ++i) {
        v[2 * i] = ccVertex2F{x0 + 100.0f * float(i), 0};
        v[2 * i + 1] = ccVertex2F{x0 + 100.0f * float(i), h};
    }
    // The soft edge faces the middle of the screen.
    const int clear = fromLeft ? 4 : 0;
    // Left band: points 4 and 5 (x = 200) go transparent, so it is solid over 0 to 100 and fades
    // over 100 to 200. Right band: points 0 and 1 (x = w - 200) go transparent.
    rd->colors()[clear] = rd->colors()[clear + 1] = ccColor4F{0, 0, 0, 0};
    return rd;
}

void IntroFadeLayer::draw() {
    if (!Defaults::isIphoneX()) return;
    FadeController* fade = FadeController::instance();
    if (fade && fade->hasFadedOut()) return;
    CCGLProgram* program = tutorialgl::program(kCCShader_PositionColor);
    if (!program) return;
    program->use();
    program->setUniformsForBuiltins();
    GLHelper::applyRetinaScale();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    tutorialgl::draw(GL_TRIANGLE_STRIP, *overlay1_);
    tutorialgl::draw(GL_TRIANGLE_STRIP, *overlay2_);
}
