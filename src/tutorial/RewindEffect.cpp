/*
 * Bends the captured window picture for a rewind look. DistortionFunction turns a relative height
 * into a looping horizontal offset by blending a table of points. RewindEffectDrawer, registered
 * as current by init, draws the captured picture as a strip of rows, each shifted by that offset
 * and faded in over 0.3 s after enabling. DistortionLine draws translucent streaks that scroll
 * over the tutorial's picture and show the captured picture beneath them.
 */
#include "tutorial/RewindEffect.h"

#include <algorithm>
#include <cmath>

#include "app/Defaults.h"
#include "core/RandomHelper.h"
#include "framework/CCGLProgram.h"
#include "framework/CCShaderCache.h"
#include "framework/CCMatrixStack.h"
#include "framework/ccGLStateCache.h"
#include "render/GLHelper.h"
#include "tutorial/BrushTutorial.h"
#include "tutorial/TutorialGL.h"

// ---- the wave ---------------------------------------------------------------------------------------------

RefPtr<DistortionFunction> DistortionFunction::init() { return makeRef<DistortionFunction>(); }

// Wraps offset_ + x into [0, 1) and blends linearly between equally spaced table points. With 5
// points the spacing is 0.25, so 0.6 gives index 2 and t = 0.4, giving 0.6 × point 2 + 0.4 × point
// 3.
float DistortionFunction::relOffsetAtRelPos(float x) const {
    double a = std::fmod(double(offset_) + double(x), 1.0);
    if (!std::isfinite(a)) a = 0;
    // fmod keeps the dividend's sign, so -0.3 becomes 0.7 here.
    if (a < 0) a += 1;
    const int n = int(funcPoints_.size());
    const double e = 1.0 / double(n - 1);
    int f = int(a / e);
    if (f >= n || f < 0) f = 0;
    const int g = f + 1 >= n ? 0 : f + 1;
    const double t = (a - e * f) / e;
    return float(funcPoints_[size_t(f)] * (1 - t) + funcPoints_[size_t(g)] * t);
}

// ---- the drawer --------------------------------------------------------------------------------------------

namespace {
RewindEffectDrawer*& currentDrawer() {
    static RewindEffectDrawer* d = nullptr;
    return d;
}
}  // namespace

RefPtr<RewindEffectDrawer> RewindEffectDrawer::init() {
    auto d = makeRef<RewindEffectDrawer>();
    d->dLine_ = DistortionFunction::init();
    d->srd_ = SimpleRenderDataWithTexCoords::simpleRenderDataWithNPoints(2 * kRows, ccColor4F{1, 1, 1, 1});
    const float w = float(Defaults::screenWidth()), h = float(Defaults::screenHeight());
    std::vector<ccVertex2F> v(2 * kRows);
    std::vector<ccTex2F> t(2 * kRows);
    // Each row has two vertices, one at the left edge and one at the right, forming a triangle
    // strip over the whole window; texture coordinates run from 0 to 1.
    for (int i = 0; i < kRows; ++i) {
        const float y = h * float(i) / (kRows - 1), tv = float(i) / (kRows - 1);
        v[size_t(2 * i)] = {0, y};
        v[size_t(2 * i + 1)] = {w, y};
        t[size_t(2 * i)] = {0, tv};
        t[size_t(2 * i + 1)] = {1, tv};
    }
    d->srd_->setVerts(std::move(v));
    d->srd_->setTexCoords(std::move(t));
    // The latest drawer built is instance(); the destructor clears it only while it is still
    // current.
    currentDrawer() = d.get();
    return d;
}

RewindEffectDrawer::~RewindEffectDrawer() {
    if (currentDrawer() == this) currentDrawer() = nullptr;
}

RewindEffectDrawer* RewindEffectDrawer::instance() { return currentDrawer(); }

void RewindEffectDrawer::setEnabled(bool on) {
    enabled_ = on;
    if (on) fadeTimer_ = 0;
}

float RewindEffectDrawer::offsetMultiplier() const {
    if (!enabled_) return 0;
    // Ramps from 0 to 0.5 over 0.3 s after enabling, so 0.15 s gives 0.25. Disabling drops it to 0
    // at once.
    return std::clamp(fadeTimer_ / 0.3f, 0.0f, 1.0f) * 0.5f;
}

void RewindEffectDrawer::tick(float dt) {
    dLine_->tick(dt);
    fadeTimer_ += dt;
    const float w = float(Defaults::screenWidth()), h = float(Defaults::screenHeight());
    // The wave bends the picture, which is scaled up to cover the window, by as much of it.
    const float m = offsetMultiplier() * BrushTutorial::pictureScale();
    ccVertex2F* v = srd_->verts();
    for (int i = 0; i < kRows; ++i) {
        const float d = float(i) / (kRows - 1);
        const float s = dLine_->relOffsetAtRelPos(d) * m;
        // Only x moves, with both edges shifted by the same s, and texture coordinates stay put,
        // so each row of the picture slides sideways whole.
        v[2 * i] = {s, h * d};
        v[2 * i + 1] = {w + s, h * d};
    }
}

void RewindEffectDrawer::draw(const float*, bool swapBuffers, bool useExternalShader, RenderHijackLayer* layer) {
    // Time advances a fixed 1/60 s per draw call, so the wave's speed follows the draw rate.
    tick(1.0f / 60.0f);
    if (!layer) return;
    layer->drawCaptured(swapBuffers, useExternalShader, [&] {
        ccGLBindTexture2DN(0, layer->hijackTexture());
        ccGLActiveTexture(GL_TEXTURE0);
        tutorialgl::draw(GL_TRIANGLE_STRIP,
                         tutorialgl::Arrays{srd_->verts(), nullptr, srd_->texCoords(), nullptr, srd_->nVerts()});
    });
}

// ---- the streaks -------------------------------------------------------------------------------------------

RefPtr<DistortionLine> DistortionLine::initWithStartOffset(float startOffset, bool showInPlayMode) {
    auto l = makeRef<DistortionLine>();
    l->CCNode::init();
    l->paused_ = true;
    l->showInPlayMode_ = showInPlayMode;
    l->offset_ = l->startOffset_ = startOffset;
    l->maxOpacity_ = RandomHelper::unsafeRandomWithMean(0.2f, 0.1f);
    l->dWidth_ = RandomHelper::unsafeRandomWithMean(1.0f, 0.5f);
    l->dSlope_ = RandomHelper::unsafeRandomWithMean(50, 20);
    l->dShrink_ = RandomHelper::unsafeRandomWithMean(1.0f, 0.2f);
    l->dSpeed_ = RandomHelper::unsafeRandomWithMean(1.0f, 0.04f);
    l->minOpacity_ = RandomHelper::unsafeRandomWithMean(0.06f, 0.001f);
    l->srd_ = SimpleRenderDataWithTexCoords::simpleRenderDataWithNPoints(8, ccColor4F{1, 1, 1, 0});
    l->setShaderProgram(tutorialgl::program("PositionColorTextureOpacity"));
    l->updateVertices();
    return l;
}

void DistortionLine::setEnabled(bool on) {
    enabled_ = on;
    if (on) fadeTimer_ = 0;
}

void DistortionLine::tick(float dt) {
    fadeTimer_ += dt;
    // With paused_ set, the offset grows by 400 × dSpeed_ a second; otherwise it shrinks by 70 a
    // second.
    offset_ += paused_ ? dt * 400 * dSpeed_ : dt * -70;
    // Wraps between -50 and 818: 820 jumps to -50, and -51 jumps to 818.
    if (offset_ > 818) offset_ = -50;
    else if (offset_ < -50) offset_ = 818;
}

float DistortionLine::centerizeOffset() { return float(BrushTutorial::centerizeOffset().x); }

// The streak lies on the tutorial's picture, in its points (the picture is scaled by pictureScale
// and moved by centerizeOffset on the window), and runs across the whole window; it shows the
// captured window picture under it.
void DistortionLine::updateVertices() {
    // At least 1, which keeps the texture-coordinate divisions finite.
    const float H = float(std::max(1, Defaults::screenHeight())), W = float(std::max(1, Defaults::screenWidth()));
    const float ps = BrushTutorial::pictureScale();
    const CCPoint co = BrushTutorial::centerizeOffset();
    const float cx = float(co.x), cy = float(co.y);
    // After draw scales by ps and shifts by the centre offset, picture x = -cx lands on window x 0
    // and W / ps - cx lands on W.
    const float x0 = -cx, x1 = W / ps - cx;
    const float c = offset_, h = 10 * dWidth_, s = dSlope_, k = dShrink_;
    const float o = enabled_ ? maxOpacity_ : minOpacity_;
    const float xs[8] = {x0, x1, x0, x1, x0, x1, x0, x1};
    // Four rows run bottom to top: a 3-point fade, the body from c to c + h, then another 3-point
    // fade. The right end is raised by s and its body height is scaled by k, while the alphas take
    // the outer rows to 0.
    const float ys[8] = {c - 3, c - 3 + s, c, c + s, c + h, c + s + h * k, c + h + 3, c + s + h * k + 3};
    const float as[8] = {0, 0, o, o, o, o, 0, 0};
    ccVertex2F* v = srd_->verts();
    ccTex2F* t = srd_->texCoords();
    ccColor4F* col = srd_->colors();
    for (int i = 0; i < 8; ++i) {
        v[i] = {xs[i], ys[i]};
        // Each vertex's window position over the window size, so the streak shows exactly the
        // captured picture beneath it.
        t[i] = {ps * (xs[i] + cx) / W, ps * (ys[i] + cy) / H};
        col[i] = {1, 1, 1, as[i]};
    }
}

void DistortionLine::draw() {
    // The streak moves only while enabled, or when shown in play mode with paused_ clear.
    if (enabled_ || (showInPlayMode_ && !paused_)) tick(1.0f / 60.0f);
    updateVertices();
    CCGLProgram* program = shaderProgram();
    RenderHijackLayer* capture = btParent_ ? btParent_->fullHijackLayer() : nullptr;
    // Tick and the vertex update have already run even when nothing is drawn.
    if (!program || !capture) return;
    kmGLPushMatrix();
    const float ps = BrushTutorial::pictureScale();
    const CCPoint co = BrushTutorial::centerizeOffset();
    kmGLScalef(ps, ps, 1);
    kmGLTranslatef(float(co.x), float(co.y), 0);
    program->use();
    program->setUniformsForBuiltins();
    ccGLBindTexture2DN(0, capture->hijackTexture());
    ccGLActiveTexture(GL_TEXTURE0);
    glEnable(GL_BLEND);
    ccGLBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    tutorialgl::draw(GL_TRIANGLE_STRIP, tutorialgl::Arrays{srd_->verts(), srd_->colors(), srd_->texCoords(), nullptr, 8});
    kmGLPopMatrix();
}
