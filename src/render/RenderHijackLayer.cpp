#include "render/RenderHijackLayer.h"

#include <SDL2/SDL.h>

#include "app/Defaults.h"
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
    GLuint stencilBuffers[2] = {0, 0};  // no target has a stencil buffer
    void* context = nullptr;
    RenderHijackLayer* current = nullptr;  // not kept
};

Statics& statics() {
    static Statics s;
    return s;
}

const float kDrawBackTexCoords[8] = {0, 0, 1, 0, 0, 1, 1, 1};

}  // namespace

// ---- targets -------------------------------------------------------------------------------------------

void RenderHijackLayer::initializeStatics() {
    Statics& s = statics();
    void* context = SDL_GL_GetCurrentContext();
    if (s.targets[0].frameBuffer && s.context == context) return;
    s.context = context;
    for (int i = 0; i < 2; ++i) {
        s.targets[i] = Target{};
        GLHelper::createTextureBuffer(&s.targets[i].frameBuffer, &s.targets[i].texture, nullptr, kTargetSize, GL_RGBA,
                                      i == 0);
    }
}

GLuint RenderHijackLayer::targetFrameBuffer(int ndx) {
    return ndx == 0 || ndx == 1 ? statics().targets[ndx].frameBuffer : 0;
}

GLuint RenderHijackLayer::targetTexture(int ndx) { return ndx == 0 || ndx == 1 ? statics().targets[ndx].texture : 0; }

// ---- life cycle ----------------------------------------------------------------------------------------

RenderHijackLayer::RenderHijackLayer() = default;

RenderHijackLayer::~RenderHijackLayer() {
    if (statics().current == this) statics().current = nullptr;
}

void RenderHijackLayer::setUp(bool resetViewPort, bool hijackModeEnabled, int hijackLayerNdx) {
    if (hijackLayerNdx != 0 && hijackLayerNdx != 1) {
        zlog::error("RenderHijackLayer: there is no capture target {}; using target 0", hijackLayerNdx);
        hijackLayerNdx = 0;
    }
    drawer_ = makeRef<DefaultDrawer>();
    hijackMode_ = hijackModeEnabled;
    autoClear_ = true;
    resetViewPort_ = resetViewPort;
    layerNdx_ = hijackLayerNdx;
    stencilBuffer_ = statics().stencilBuffers[hijackLayerNdx];
    hijackTexture_ = statics().targets[hijackLayerNdx].texture;
    hijackTextureBuffer_ = statics().targets[hijackLayerNdx].frameBuffer;
    setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTexture));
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

void RenderHijackLayer::teardownLevel() { statics().current = nullptr; }

// ---- capture -------------------------------------------------------------------------------------------

void RenderHijackLayer::startHijacking(bool forceClear) {
    if (!hijackMode_ || isActive_) return;
    if (!hijackTextureBuffer_) {
        // Without a target the capture would land on the screen.
        zlog::error("RenderHijackLayer: capture started before the targets were made");
        return;
    }
    isActive_ = true;
    previousBuffer_ = GLHelper::currentBuffer();
    glBindFramebuffer(GL_FRAMEBUFFER, hijackTextureBuffer_);
    if (forceClear || (dirty_ && autoClear_)) {
        glClearStencil(0);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | (stencilBuffer_ ? GL_STENCIL_BUFFER_BIT : 0));
        dirty_ = false;
    }
    if (resetViewPort_) GLHelper::hijackViewPort();
}

void RenderHijackLayer::stopHijacking() {
    if (!hijackMode_ || !isActive_) return;
    isActive_ = false;
    glBindFramebuffer(GL_FRAMEBUFFER, previousBuffer_);
    if (resetViewPort_) GLHelper::normalViewPort();
}

void RenderHijackLayer::clean() {
    dirty_ = true;
    startHijacking(true);
    stopHijacking();
}

// ---- draw-back -----------------------------------------------------------------------------------------

void RenderHijackLayer::draw() { draw(true, false); }

void RenderHijackLayer::draw(bool swapBuffers, bool useExternalShader) {
    Defaults* d = Defaults::instance();
    if (!d) {
        zlog::error("RenderHijackLayer::draw: no screen size yet");
        return;
    }
    draw(d->screenCoords(), swapBuffers, useExternalShader);
}

void RenderHijackLayer::draw(const float* corners, bool swapBuffers, bool useExternalShader) {
    if (drawer_) drawer_->draw(corners, swapBuffers, useExternalShader, this);
}

void RenderHijackLayer::onCameraMoved(CCPoint /*cameraPos*/, CCPoint clampedPos) { offsetV_ = clampedPos; }

void DefaultDrawer::draw(const float* corners, bool swapBuffers, bool useExternalShader, RenderHijackLayer* layer) {
    if (!layer || !corners || !layer->hijackMode()) return;
    if (!layer->useBlend()) glDisable(GL_BLEND);
    if (swapBuffers) layer->stopHijacking();
    GLHelper::hijackDrawViewPort();
    const CCPoint offset = layer->offsetV();
    CCGLProgram* program = layer->shaderProgram();
    const bool ownProgram = !useExternalShader && program;
    if (ownProgram) {
        program->use();
        kmGLTranslatef(float(-offset.x), float(-offset.y), 0);
        program->setUniformsForBuiltins();
    }
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position | kCCVertexAttribFlag_TexCoords);
    ccGLBindVAO(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, corners);
    glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, 0, kDrawBackTexCoords);
    ccGLBindTexture2D(layer->hijackTexture());
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    if (ownProgram) kmGLTranslatef(float(offset.x), float(offset.y), 0);
    layer->setDirty(true);
    glEnable(GL_BLEND);
    GLHelper::afterHijackDrawViewPort();
}

// ---- starter -------------------------------------------------------------------------------------------

RefPtr<HijackStarterLayer> HijackStarterLayer::node() {
    auto n = makeRef<HijackStarterLayer>();
    n->init();
    return n;
}

void HijackStarterLayer::draw() {
    if (RenderHijackLayer* layer = RenderHijackLayer::instance()) layer->startHijacking();
}
