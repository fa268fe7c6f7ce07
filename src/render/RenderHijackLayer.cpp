/*
 * Keeps the two shared capture targets, the GL context they were made in and the current layer in
 * one function-local Statics. setUp copies a target's framebuffer and texture names into the layer
 * at that moment. initializeStatics must therefore run first; a layer set up earlier holds 0, and
 * its captures log and stay inactive. Painting back runs from draw to the layer's drawer and then
 * to drawCaptured. drawCaptured handles the shared blend, view port and matrix state around a
 * callback that issues the geometry.
 */
#include "render/RenderHijackLayer.h"

#include <SDL2/SDL.h>

#include "framework/CCGLProgram.h"
#include "framework/CCMatrixStack.h"
#include "framework/CCShaderCache.h"
#include "framework/ccGLStateCache.h"
#include "platform/Log.h"
#include "render/GLHelper.h"

namespace {

struct Target {
    GLuint frameBuffer = 0;
    GLuint texture = 0;
};

struct Statics {
    Target targets[2];
    // Each layer copies these zeros into stencilBuffer_, so its clears never include the stencil
    // bit.
    GLuint stencilBuffers[2] = {0, 0};  // no target has a stencil buffer
    void* context = nullptr;
    RenderHijackLayer* current = nullptr;  // not kept
};

Statics& statics() {
    static Statics s;
    return s;
}

}  // namespace

// ---- targets -------------------------------------------------------------------------------------------

void RenderHijackLayer::initializeStatics() {
    Statics& s = statics();
    void* context = SDL_GL_GetCurrentContext();
    // Targets are made again only when the current GL context differs from the recorded one. With
    // the same context and targets present, the call returns at once.
    if (s.targets[0].frameBuffer && s.context == context) return;
    s.context = context;
    for (int i = 0; i < 2; ++i) {
        s.targets[i] = Target{};
        // nullptr asks for no stencil buffer. The last argument is true only for target 0, which
        // gives the two targets different filtering.
        GLHelper::createTextureBuffer(&s.targets[i].frameBuffer, &s.targets[i].texture, nullptr, kTargetSize, GL_RGBA,
                                      i == 0);
    }
}

GLuint RenderHijackLayer::targetFrameBuffer(int ndx) {
    // Any index other than 0 or 1 yields 0 instead of reading outside the two-entry array.
    return ndx == 0 || ndx == 1 ? statics().targets[ndx].frameBuffer : 0;
}

GLuint RenderHijackLayer::targetTexture(int ndx) { return ndx == 0 || ndx == 1 ? statics().targets[ndx].texture : 0; }

// ---- life cycle ----------------------------------------------------------------------------------------

RenderHijackLayer::RenderHijackLayer()
    : RenderCaptureNode("RenderHijackLayer", "capture started before the targets were made") {}

RenderHijackLayer::~RenderHijackLayer() {
    if (statics().current == this) statics().current = nullptr;
}

void RenderHijackLayer::setUp(bool resetViewPort, bool hijackModeEnabled, int hijackLayerNdx) {
    // Falling back to 0 keeps the statics arrays from being indexed outside [0, 1].
    if (hijackLayerNdx != 0 && hijackLayerNdx != 1) {
        zlog::error("RenderHijackLayer: there is no capture target {}; using target 0", hijackLayerNdx);
        hijackLayerNdx = 0;
    }
    // Every setUp installs a fresh DefaultDrawer. A custom drawer must be set with setDrawer
    // afterwards.
    drawer_ = makeRef<DefaultDrawer>();
    hijackMode_ = hijackModeEnabled;
    autoClear_ = true;
    resetViewPort_ = resetViewPort;
    layerNdx_ = hijackLayerNdx;
    stencilBuffer_ = statics().stencilBuffers[hijackLayerNdx];
    hijackTexture_ = statics().targets[hijackLayerNdx].texture;
    hijackTextureBuffer_ = statics().targets[hijackLayerNdx].frameBuffer;
    setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTexture));
    // Runs after hijackMode_ and the target names are set, because startHijacking checks both.
    // Before initializeStatics this logs the missing target and leaves dirty_ true.
    clean();
}

RefPtr<RenderHijackLayer> RenderHijackLayer::initWithResettingViewPort(bool resetViewPort, bool hijackModeEnabled,
                                                                      int hijackLayerNdx) {
    auto layer = makeRef<RenderHijackLayer>();
    layer->init();
    layer->setUp(resetViewPort, hijackModeEnabled, hijackLayerNdx);
    return layer;
}

RefPtr<RenderHijackLayer> RenderHijackLayer::initInstance(bool hijackModeEnabled) {
    auto layer = initWithResettingViewPort(true, hijackModeEnabled, 0);
    // Only this factory makes a layer current. init, initWithLayerNdx and
    // initWithResettingViewPort leave instance() untouched.
    statics().current = layer.get();
    return layer;
}

RefPtr<RenderHijackLayer> RenderHijackLayer::init(bool resetViewPort, int hijackLayerNdx) {
    return initWithResettingViewPort(resetViewPort, true, hijackLayerNdx);
}

RefPtr<RenderHijackLayer> RenderHijackLayer::initWithLayerNdx(int hijackLayerNdx) {
    return initWithResettingViewPort(true, true, hijackLayerNdx);
}

RenderHijackLayer* RenderHijackLayer::instance() { return statics().current; }

// Forgets the current layer without releasing it. The layer may still be alive through other
// references.
void RenderHijackLayer::teardownLevel() { statics().current = nullptr; }

// ---- draw-back -----------------------------------------------------------------------------------------

void RenderHijackLayer::draw(const float* corners, bool swapBuffers, bool useExternalShader) {
    // A layer whose drawer was set to null paints nothing back.
    if (drawer_) drawer_->draw(corners, swapBuffers, useExternalShader, this);
}

void RenderHijackLayer::viewPortAfterCapture() { GLHelper::normalViewPort(); }

void RenderHijackLayer::drawCaptured(bool swapBuffers, bool useExternalShader,
                                     const std::function<void()>& drawPicture) {
    if (!hijackMode()) return;
    if (!useBlend()) glDisable(GL_BLEND);
    if (swapBuffers) stopHijacking();
    // Paired with afterHijackDrawViewPort at the end, so the paint-back view port applies only to
    // the quad.
    GLHelper::hijackDrawViewPort();
    const CCPoint offset = offsetV();
    CCGLProgram* program = shaderProgram();
    // An outside program is left alone: it is not selected, not translated and its built-ins are
    // not set.
    const bool ownProgram = !useExternalShader && program;
    if (ownProgram) {
        program->use();
        // The translation comes before setUniformsForBuiltins so the uploaded matrix includes it.
        // For example, an offset of (100, 40) from onCameraMoved moves the quad 100 left and 40
        // down, undoing the camera move.
        kmGLTranslatef(float(-offset.x), float(-offset.y), 0);
        program->setUniformsForBuiltins();
    }
    drawPicture();
    // Translating back returns the model-view matrix to its state before the call.
    if (ownProgram) kmGLTranslatef(float(offset.x), float(offset.y), 0);
    setDirty(true);
    // Blending is switched on whatever its state was before the call.
    glEnable(GL_BLEND);
    GLHelper::afterHijackDrawViewPort();
}

void DefaultDrawer::draw(const float* corners, bool swapBuffers, bool useExternalShader, RenderHijackLayer* layer) {
    if (!layer || !corners) return;
    // The lambda captures corners and layer by reference. This is safe because drawCaptured calls
    // it before returning.
    layer->drawCaptured(swapBuffers, useExternalShader, [&] {
        ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position | kCCVertexAttribFlag_TexCoords);
        GLHelper::drawOverlaywithExternalShader(layer->hijackTexture(), corners);
    });
}

// ---- starter -------------------------------------------------------------------------------------------

RefPtr<HijackStarterLayer> HijackStarterLayer::node() {
    auto n = makeRef<HijackStarterLayer>();
    n->init();
    return n;
}

void HijackStarterLayer::draw() {
    // Without a current layer nothing is captured, and drawing continues to whatever target is
    // bound.
    if (RenderHijackLayer* layer = RenderHijackLayer::instance()) layer->startHijacking();
}
