/*
 * Draws slime in two stages. First, slime is drawn into one offscreen buffer, shared per GL
 * context, between activateSlimeBuffer and deactivateSlimeBuffer. Then draw composites that buffer
 * onto the screen with a metaball pass and a glow pass, limited by stencil values and a scissor
 * rectangle. After each draw the buffer is marked dirty, so the next activation clears it. Colour,
 * glow and texture strength live in static settings shared by all layers, along with debug blend
 * factors that can be stepped through. Pattern texture coordinates follow the camera offset each
 * frame.
 */
#include "effects/SlimeLayer.h"

#include <EGL/egl.h>
#include <fmt/format.h>

#include <cmath>

#include "app/Defaults.h"
#include "core/GameRunner.h"
#include "framework/CCDirector.h"
#include "framework/CCMatrixStack.h"
#include "framework/CCShaderCache.h"
#include "framework/ccGLStateCache.h"
#include "level/TextureStore.h"
#include "level/ZentLevelLoader.h"
#include "platform/GLView.h"
#include "platform/Log.h"
#include "render/GLHelper.h"
#include "render/ProgramWithDestinationRead.h"
#include "render/ShaderWarmUp.h"
#include "scene/PanCamera.h"

namespace {

// Static tuning values shared by every layer; they survive from level to level.
struct Settings {
    ccColor4F color = SlimeLayer::defaultSlimeColor();
    float textureStrength = 0.5f, freeSlimeGlow = 2.0f, slimeGlow = 1.0f;
    GLenum debugSrc = GL_SRC_ALPHA, debugDst = GL_ONE_MINUS_SRC_ALPHA;
};

Settings& settings() {
    static Settings s;
    return s;
}

// Set by init and setInstance. A layer's destructor clears it only while it still points at that
// layer.
SlimeLayer* gInstance = nullptr;

// The slime buffer, shared by every slime layer of the GL context it was made in. A layer made in
// another context (or after a new context was made) makes a new one; in the same context it is
// reused from level to level.
struct SharedBuffer {
    // Zero means no buffer. ensure leaves it zero after a failed creation.
    GLuint frameBuffer = 0;
    GLuint texture = 0;
    void* context = nullptr;
    // The value of GLView::contextsMade when the buffer was made. A new context with the same
    // handle still counts as stale.
    uint64_t generation = 0;

    // True only for a buffer made in the current context and the current generation of contexts.
    bool valid() const {
        return frameBuffer && context == reinterpret_cast<void*>(eglGetCurrentContext()) &&
               generation == GLView::contextsMade();
    }
    void ensure() {
        if (valid()) return;
        // The old names are dropped without deleting them.
        frameBuffer = texture = 0;
        if (!GLHelper::createTextureBuffer(&frameBuffer, &texture, nullptr, SlimeLayer::kBufferSize, GL_RGBA, true)) {
            zlog::error("SlimeLayer: the slime buffer cannot be made; slime is not drawn");
            frameBuffer = texture = 0;
            return;
        }
        context = reinterpret_cast<void*>(eglGetCurrentContext());
        generation = GLView::contextsMade();
    }
};

SharedBuffer& sharedBuffer() {
    static SharedBuffer b;
    return b;
}

// The order in which nextBlend and prevBlend step through the factors.
constexpr GLenum kBlendCycle[] = {GL_ZERO,      GL_ONE,           GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR,
                                  GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA,
                                  GL_DST_COLOR, GL_ONE_MINUS_DST_COLOR, GL_SRC_ALPHA_SATURATE};
constexpr int kBlendCycleLength = int(sizeof(kBlendCycle) / sizeof(kBlendCycle[0]));

// -1 for a factor outside the cycle; next and prev then answer GL_ZERO.
int blendIndex(GLenum factor) {
    for (int i = 0; i < kBlendCycleLength; ++i)
        if (kBlendCycle[i] == factor) return i;
    return -1;
}

// x - 512 trunc(x / 512), then without its integer part: the place in the pattern's period.
float patternCoordinate(float x) {
    // With period P, x = 2.5P gives 0.5. x = -0.25P gives -0.25, because truncation keeps negative
    // positions negative.
    float u = (x - SlimeLayer::kPatternPeriod * std::trunc(x / SlimeLayer::kPatternPeriod)) / SlimeLayer::kPatternPeriod;
    return u - std::trunc(u);
}

}  // namespace

// ---- class side -----------------------------------------------------------------------------------

SlimeLayer::~SlimeLayer() {
    if (gInstance == this) gInstance = nullptr;
}

RefPtr<SlimeLayer> SlimeLayer::node() {
    RefPtr<SlimeLayer> l = makeRef<SlimeLayer>();
    l->init();
    return l;
}

SlimeLayer* SlimeLayer::instance() { return gInstance; }
void SlimeLayer::setInstance(SlimeLayer* layer) { gInstance = layer; }

void SlimeLayer::setSlimeColor(const ccColor4F& c) { settings().color = c; }
ccColor4F SlimeLayer::currentSlimeColor() { return settings().color; }
void SlimeLayer::setTextureStrength(float v) { settings().textureStrength = v; }
void SlimeLayer::setFreeSlimeGlow(float v) { settings().freeSlimeGlow = v; }
void SlimeLayer::setSlimeGlow(float v) { settings().slimeGlow = v; }
float SlimeLayer::textureStrength() { return settings().textureStrength; }
float SlimeLayer::freeSlimeGlow() { return settings().freeSlimeGlow; }
float SlimeLayer::slimeGlow() { return settings().slimeGlow; }

// 0 when the buffer is missing or belongs to another context.
GLuint SlimeLayer::slimeTexture() { return sharedBuffer().valid() ? sharedBuffer().texture : 0; }
GLuint SlimeLayer::slimeFrameBuffer() { return sharedBuffer().valid() ? sharedBuffer().frameBuffer : 0; }

CCPoint SlimeLayer::calcSlimePatternTexCoordFromWorldPos(CCPoint p) {
    return CCPoint(patternCoordinate(float(p.x)), patternCoordinate(float(p.y)));
}

// Each uniform is set only when its location is 0 or above, so a shader without one of them is
// left alone.
void SlimeLayer::updateSlimeColor(const ccColor4F& color, CCGLProgram* shader, GLint colorLoc, GLint hueLoc,
                                  GLint saturationLoc, GLint glowLoc, GLint textureStrengthLoc, GLint baseBrightness,
                                  GLint glow) {
    if (!shader) return;
    const std::array<float, 4> hsv = ZentLevelLoader::hsvFromR(color.r, color.g, color.b);
    if (colorLoc >= 0) shader->setUniformLocationWith4f(colorLoc, color.r, color.g, color.b, color.a);
    // The hue is passed divided by 360, and the brightness as the value minus 1.
    if (hueLoc >= 0) shader->setUniformLocationWith1f(hueLoc, hsv[0] / 360.0f);
    if (saturationLoc >= 0) shader->setUniformLocationWith1f(saturationLoc, hsv[1]);
    // The glowLoc slot takes the free-slime glow, while the last slot takes the slime glow.
    if (glowLoc >= 0) shader->setUniformLocationWith1f(glowLoc, freeSlimeGlow());
    if (textureStrengthLoc >= 0) shader->setUniformLocationWith1f(textureStrengthLoc, textureStrength());
    if (baseBrightness >= 0) shader->setUniformLocationWith1f(baseBrightness, hsv[2] - 1.0f);
    if (glow >= 0) shader->setUniformLocationWith1f(glow, slimeGlow());
}

// ---- tuning tools ----------------------------------------------------------------------------------

std::string SlimeLayer::blendString(GLenum factor) {
    switch (factor) {
        case GL_ZERO: return "ZERO";
        case GL_ONE: return "ONE";
        case GL_SRC_COLOR: return "SRC-COLOR";
        case GL_ONE_MINUS_SRC_COLOR: return "1-MIN-SRC-COL";
        case GL_SRC_ALPHA: return "SRC-ALPHA";
        case GL_ONE_MINUS_SRC_ALPHA: return "1-MIN-SRC-ALPHA";
        case GL_DST_ALPHA: return "DST-ALPHA";
        case GL_ONE_MINUS_DST_ALPHA: return "1-MIN-DST-ALPHA";
        case GL_DST_COLOR: return "DST-COLOR";
        case GL_ONE_MINUS_DST_COLOR: return "1-MIN-DST-COLOR";
        case GL_SRC_ALPHA_SATURATE: return "SRC-ALPHA-SATUR";
        default: return "";
    }
}

GLenum SlimeLayer::nextBlend(GLenum factor) {
    const int i = blendIndex(factor);
    // Wraps around: after GL_SRC_ALPHA_SATURATE comes GL_ZERO.
    return i < 0 ? GL_ZERO : kBlendCycle[(i + 1) % kBlendCycleLength];
}

GLenum SlimeLayer::prevBlend(GLenum factor) {
    const int i = blendIndex(factor);
    // Adding the length before the modulo keeps the index positive: before GL_ZERO, at index 0,
    // comes index 10, GL_SRC_ALPHA_SATURATE.
    return i < 0 ? GL_ZERO : kBlendCycle[(i + kBlendCycleLength - 1) % kBlendCycleLength];
}

// The comma operator stores the new factor, then logs the tip.
void SlimeLayer::nextSRCBlend() { settings().debugSrc = nextBlend(settings().debugSrc), updateTip(); }
void SlimeLayer::prevSRCBlend() { settings().debugSrc = prevBlend(settings().debugSrc), updateTip(); }
void SlimeLayer::nextDSTBlend() { settings().debugDst = nextBlend(settings().debugDst), updateTip(); }
void SlimeLayer::prevDSTBlend() { settings().debugDst = prevBlend(settings().debugDst), updateTip(); }
GLenum SlimeLayer::currentSlimeSRCColor() { return settings().debugSrc; }
GLenum SlimeLayer::currentSlimeDSTColor() { return settings().debugDst; }

void SlimeLayer::addSlimeColor(float amount, int channel) {
    ccColor4F& c = settings().color;
    // Channels 0 to 3 are red, green, blue and alpha; any other channel is ignored.
    float* v = channel == 0 ? &c.r : channel == 1 ? &c.g : channel == 2 ? &c.b : channel == 3 ? &c.a : nullptr;
    if (!v) return;
    *v += amount;
    // Going past 1 wraps the channel to 0. For example, 0.95 plus 0.1 becomes 0.
    if (*v > 1.0f) *v = 0.0f;
    updateTip();
}

std::string SlimeLayer::tipText() {
    const ccColor4F c = settings().color;
    return fmt::format("H:{:3d} BH:{:3d} ({:.1f}, {:.1f}, {:.1f}, {:.1f}) - ({:>15}, {:>15})",
                       ZentLevelLoader::backgroundHue(), ZentLevelLoader::backgroundHue(), c.r, c.g, c.b, c.a,
                       blendString(settings().debugSrc), blendString(settings().debugDst));
}

void SlimeLayer::updateTip() { zlog::debug("slime: {}", tipText()); }

float SlimeLayer::slimeTexTimer() {
    GameRunner* world = GameRunner::instance();
    // Swings between 0 and 1 with world time, and stays at 0.5 when there is no world.
    return 0.5f + 0.5f * std::sin(world ? world->time() : 0.0f);
}

// ---- the layer -------------------------------------------------------------------------------------

void SlimeLayer::Uniforms::lookUp(CCGLProgram* p) {
    // A null program keeps the default locations. Any uniform the program lacks comes back as -1.
    if (!p) return;
    scale = p->uniformLocationForName("u_content_scale");
    color = p->uniformLocationForName("u_color");
    hue = p->uniformLocationForName("u_hue");
    sat = p->uniformLocationForName("u_saturation");
    brightness = p->uniformLocationForName("u_base_brightness");
    glow = p->uniformLocationForName("u_slime_glow");
    freeSlimeGlow = p->uniformLocationForName("u_free_slime_glow");
    textureStrength = p->uniformLocationForName("u_texture_strength");
    texture1 = p->uniformLocationForName("CC_Texture1");
}

bool SlimeLayer::init() {
    if (!CCLayer::init()) return false;
    // The buffer is made by the first layer of a GL context; later layers reuse it.
    sharedBuffer().ensure();
    gInstance = this;
    CCShaderCache* cache = CCShaderCache::sharedShaderCache();
    CCGLProgram* own = cache->programForKey(kCCShader_PositionColor);
    setShaderProgram(own);
    if (own) colorLocation_ = own->uniformLocationForName("u_color");
    slimeShader_ = cache->programForKey("ShaderMetaball_PositionTexture");
    glowShader_ = cache->programForKey("Metaball_glow");
    slimeUniforms_.lookUp(slimeShader_.get());
    glowUniforms_.lookUp(glowShader_.get());
    // Both composite shaders get a content scale of 1 once, at init.
    for (CCGLProgram* p : {slimeShader_.get(), glowShader_.get()}) {
        if (!p) continue;
        p->use();
        const Uniforms& u = p == slimeShader_.get() ? slimeUniforms_ : glowUniforms_;
        if (u.scale >= 0) p->setUniformLocationWith1f(u.scale, 1.0f);
    }
    // clean empties the data vectors, so they are sized after it.
    clean();
    slimeData_.assign(64, 0);
    metaData_.assign(16, 0);
    return true;
}

void SlimeLayer::clean() {
    // Marking dirty and activating clears the buffer now, when one exists. Deactivating restores
    // the earlier target.
    dirty_ = true;
    activateSlimeBuffer();
    deactivateSlimeBuffer();
    slimeData_.clear();
    metaData_.clear();
}

void SlimeLayer::activateSlimeBuffer() {
    // The guard prevents nesting, which would overwrite previousBuffer_ with the slime buffer
    // itself.
    if (isActive_) return;
    const GLuint fbo = slimeFrameBuffer();
    if (!fbo) return;
    isActive_ = true;
    // The current target is remembered so deactivation can return to it.
    previousBuffer_ = GLHelper::currentBuffer();
    GLHelper::activateBuffer(fbo);
    // The buffer is cleared only once per dirty mark, so several slime drawers in a frame add to
    // the same contents.
    if (dirty_) {
        // Every channel and the whole buffer: an earlier pass may have left a mask or scissor.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        dirty_ = false;
    }
    GLHelper::slimeViewPort();
}

void SlimeLayer::deactivateSlimeBuffer() {
    // The guard means that deactivating without an active buffer never switches targets.
    if (!isActive_) return;
    isActive_ = false;
    GLHelper::activateBuffer(previousBuffer_);
    GLHelper::fromSlimeViewPort();
}

void SlimeLayer::onCameraMoved(CCPoint delta, CCPoint clampedPos) {
    (void)delta;
    // Keeps the last two clamped camera positions; the delta is not used.
    prevOffsetV_ = offsetV_;
    offsetV_ = clampedPos;
}

void SlimeLayer::updateSlimePatternTexCoords() {
    PanCamera* camera = PanCamera::instance();
    const CCPoint c = camera ? camera->cameraOffset() : CCPoint(0, 0);
    const float z = GLHelper::deviceZoom();
    const float w = float(Defaults::effectiveScreenW()), h = float(Defaults::effectiveScreenH());
    auto minimum = [](float c) {
        // The pattern's place at the screen's left or bottom edge, from the negated camera offset,
        // kept inside one period.
        float m = (-c - kPatternPeriod * std::trunc(c * (-1.0f / kPatternPeriod))) / kPatternPeriod;
        return m - std::trunc(m);
    };
    const float uMin = minimum(float(c.x)), vMin = minimum(float(c.y));
    // The far edge is the screen size times the device zoom, in periods. A screen 2P wide at zoom
    // 1 gives uMax = uMin + 2.
    const float uMax = uMin + z * w / kPatternPeriod, vMax = vMin + z * h / kPatternPeriod;
    // The corner order matches kTexCoords: bottom-left, bottom-right, top-left, top-right.
    slimePatternTexCoords_ = {uMin, vMin, uMax, vMin, uMin, vMax, uMax, vMax};
}

void SlimeLayer::drawComposite(CCGLProgram* program, const Uniforms& u) {
    program->use();
    updateSlimeColor(currentSlimeColor(), program, u.color, u.hue, u.sat, u.freeSlimeGlow, u.textureStrength,
                     u.brightness, u.glow);
    // The pattern sampler reads texture unit 1, the unit draw binds the pattern to.
    if (u.texture1 >= 0) program->setUniformLocationWith1i(u.texture1, 1);
    program->setUniformsForBuiltins();

    const Defaults* defaults = Defaults::instance();
    static const float kNoCorners[8] = {};
    // Without Defaults, every corner is at the origin, so the quad has no area.
    const float* corners = defaults ? defaults->screenCoords() : kNoCorners;
    static const float kTexCoords[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    // One buffer: corners, buffer coordinates, pattern coordinates.
    float data[24];
    // Positions sit at float offset 0, buffer coordinates at 8 and pattern coordinates at 16,
    // matching the three attribute pointers below.
    std::copy_n(corners, 8, data);
    std::copy_n(kTexCoords, 8, data + 8);
    std::copy_n(slimePatternTexCoords_.data(), 8, data + 16);
    // With VAO 0 bound, the attribute pointers refer to stripBuffer_.
    ccGLBindVAO(0);
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position | kCCVertexAttribFlag_TexCoords | kCCVertexAttribFlag_TexCoords2);
    stripBuffer_.bindWithData(data, sizeof(data));
    glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, 0, reinterpret_cast<const void*>(8 * sizeof(float)));
    glVertexAttribPointer(kCCVertexAttrib_TexCoords2, 2, GL_FLOAT, GL_FALSE, 0,
                          reinterpret_cast<const void*>(16 * sizeof(float)));
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    ccAddDrawCalls(1);
    // The array buffer is unbound so later client-side drawing is not offset into it.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// The rectangle counts only in the frame it is set.
void SlimeLayer::setCompositeBounds(const PixelRect& r) {
    compositeBounds_ = r;
    compositeBoundsFrame_ = CCDirector::sharedDirector()->totalFrames();
    compositeBoundsSet_ = true;
}

void SlimeLayer::draw() {
    const GLuint texture = slimeTexture();
    // A composite still inside the buffer (no slime-area layer ended it) would draw into itself.
    deactivateSlimeBuffer();
    if (!texture || !slimeShader_ || !glowShader_) {
        dirty_ = true;
        return;
    }
    GLHelper::slimeLayerDrawViewPort();
    // The passes change only pixels whose stencil the stencil layer marked this frame: nothing
    // outside the rectangle it reported, and nothing at all when it marked none.
    PixelRect area = ScreenBounds::viewport().intersected(ScreenBounds::targetBounds());
    // Bounds from an earlier frame are ignored. The flag is cleared either way, so one frame's
    // rectangle never carries over.
    if (compositeBoundsSet_ && compositeBoundsFrame_ == CCDirector::sharedDirector()->totalFrames())
        area = area.intersected(compositeBounds_);
    compositeBoundsSet_ = false;
    // No slime at load: the load's warm-up draws the passes over one pixel of its own target all
    // the same, so that the first slime in play does not wait for their code to be built.
    if (area.empty() && ShaderWarmUp::drawing()) {
        const PixelRect all = ScreenBounds::viewport().intersected(ScreenBounds::targetBounds());
        // The region is cut to a single pixel at the target's corner.
        area = all.intersected(PixelRect{all.x, all.y, 1, 1});
    }
    // With nothing to cover, only the GL state is set as the passes would leave it, and the buffer
    // is marked dirty.
    if (area.empty()) {
        // The state the passes would have left, for the layers after this one.
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        glStencilMask(0xFF);
        glStencilFunc(GL_EQUAL, 4, 255);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDisable(GL_STENCIL_TEST);
        glEnable(GL_BLEND);
        dirty_ = true;
        GLHelper::afterSlimeLayerViewPort();
        return;
    }
    // Blending is off, so each pass writes its result straight to the pixels it covers.
    glDisable(GL_BLEND);
    glEnable(GL_STENCIL_TEST);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glStencilMask(0xFF);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // The scissor limits both passes to the chosen rectangle.
    glEnable(GL_SCISSOR_TEST);
    glScissor(area.x, area.y, area.w, area.h);
    // The quad covers the screen whatever the root layer's camera offset: drawn without it.
    kmGLPushMatrix();
    kmGLLoadIdentity();
    // Recomputed every frame because the camera moves.
    updateSlimePatternTexCoords();

    TextureStore* store = TextureStore::instance();
    // Unit 1 gets the pattern texture, matching CC_Texture1. Unit 0 gets the slime buffer.
    ccGLBindTexture2DN(1, store ? store->slimeTexture() : 0);
    ccGLBindTexture2DN(0, texture);

    {
        // The two passes test disjoint stencil values (bit 7 set, exactly 4): neither reads a
        // pixel the other wrote, so one copy of the screen under them serves both.
        DestinationReadRegion region(area, true);
        // Passes only pixels with stencil bit 7 set, whatever the other bits are.
        glStencilFunc(GL_EQUAL, 128, 128);
        drawComposite(slimeShader_.get(), slimeUniforms_);
        // The full mask makes the glow pass test for stencil exactly 4.
        glStencilFunc(GL_EQUAL, 4, 255);
        drawComposite(glowShader_.get(), glowUniforms_);
    }

    // The next activation clears the buffer before new slime is drawn.
    dirty_ = true;
    kmGLPopMatrix();
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    glEnable(GL_BLEND);
    GLHelper::afterSlimeLayerViewPort();
}

// Shows the slime buffer as a full-screen overlay through an external shader, instead of the
// stencil passes, and marks the buffer dirty.
void SlimeLayer::draw2() {
    deactivateSlimeBuffer();
    const Defaults* defaults = Defaults::instance();
    if (slimeTexture() && defaults) GLHelper::drawOverlaywithExternalShader(slimeTexture(), defaults->screenCoords());
    dirty_ = true;
}
