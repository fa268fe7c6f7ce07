/*
 * Parallax sprite-batch layers for a level. Settings records describe a layer. A per-level table
 * holds each registered layer by name and assigns draw order. Each layer draws its sheet shifted
 * by a fraction of the camera's travel that depends on its world z. draw picks one of four paths:
 * stencil-tested modes, the slime path, a low-resolution path that renders into a smaller
 * offscreen target and then composites it, and the plain path with hole and gradient variants.
 * LowResolutionPrerender can fill the target before the frame; otherwise draw fills it. initLevel
 * makes the table, and tearDownLevel drops it along with its holds.
 */
#include "render/ParallaxBatchNode.h"

#include <EGL/egl.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "app/CrossPlatformPaths.h"
#include "app/Defaults.h"
#include "scene/PanCamera.h"
#include "effects/SlimeLayer.h"
#include "framework/CCGLProgram.h"
#include "framework/CCMatrixStack.h"
#include "framework/CCShaderCache.h"
#include "framework/CCSprite.h"
#include "framework/CCTextureCache.h"
#include "framework/ccGLStateCache.h"
#include "level/BatchNodeData.h"
#include "platform/GLView.h"
#include "platform/Log.h"
#include "render/GLHelper.h"

// ---------------------------------------------------------------- settings

RefPtr<ParallaxBatchNodeSettings> ParallaxBatchNodeSettings::batchNodeAt(int32_t z, const std::string& name) {
    // The defaults are premultiplied "over" blending, the sheet named after the layer, and type 0.
    return batchNodeAt(z, name, ccBlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA});
}

RefPtr<ParallaxBatchNodeSettings> ParallaxBatchNodeSettings::batchNodeAt(int32_t z, const std::string& name,
                                                                         ccBlendFunc blend) {
    return batchNodeAt(z, name, blend, name);
}

RefPtr<ParallaxBatchNodeSettings> ParallaxBatchNodeSettings::batchNodeAt(int32_t z, const std::string& name,
                                                                         ccBlendFunc blend,
                                                                         const std::string& sheetName) {
    return batchNodeAt(z, name, blend, sheetName, 0);
}

RefPtr<ParallaxBatchNodeSettings> ParallaxBatchNodeSettings::batchNodeAt(int32_t z, const std::string& name,
                                                                         ccBlendFunc blend,
                                                                         const std::string& sheetName, int32_t type) {
    auto s = makeRef<ParallaxBatchNodeSettings>();
    s->zIndex_ = z;
    s->name_ = name;
    s->blendFunc_ = blend;
    s->sheetName_ = sheetName;
    s->type_ = type;
    // isBlack_ starts true for z ≥ 0. An attached BatchNodeData then overrides it, while a null
    // one leaves it as it is.
    s->isBlack_ = z >= 0;
    return s;
}

void ParallaxBatchNodeSettings::setBnd(BatchNodeData* b) {
    bnd_ = b;
    if (b) isBlack_ = b->isBlack();
}

int ParallaxBatchNodeSettings::orderByZ(const ParallaxBatchNodeSettings* other) const {
    // Compares only the z indices, answering -1, 0 or 1; equal z gives 0 whatever the names.
    if (zIndex_ < other->zIndex_) return -1;
    return zIndex_ > other->zIndex_ ? 1 : 0;
}

// ---------------------------------------------------------------- the level's table

namespace {

struct TableEntry {
    ParallaxBatchNodeProtocol* node;
    // If the node is not a Ref, the dynamic_cast gives null and the table does not keep it alive.
    RefPtr<Ref> hold;  // keeps the member alive while it is in the table
};
using Table = std::map<std::string, TableEntry>;

std::unique_ptr<Table>& levelTable() {
    // The table exists only between initLevel and tearDownLevel; lookups outside that span find
    // nothing.
    static std::unique_ptr<Table> table;
    return table;
}

}  // namespace

// Replaces any earlier table, which releases its holds on the old level's layers.
void ParallaxBatchNode::initLevel() { levelTable() = std::make_unique<Table>(); }

void ParallaxBatchNode::tearDownLevel() { levelTable().reset(); }

// A node with a name already in the table replaces the earlier entry and drops that entry's hold.
void ParallaxBatchNode::addBatchNode(ParallaxBatchNodeProtocol* node) {
    if (!node) return;
    if (!levelTable()) {
        // A layer that registers early creates the table, so it is not lost.
        zlog::warn("ParallaxBatchNode: layer '{}' registered before the level's table was made", node->name());
        initLevel();
    }
    (*levelTable())[node->name()] = TableEntry{node, RefPtr<Ref>(dynamic_cast<Ref*>(node))};
}

ParallaxBatchNodeProtocol* ParallaxBatchNode::patchNodeWithName(const std::string& name) {
    if (!levelTable()) return nullptr;
    auto it = levelTable()->find(name);
    // The pointer is valid only while the table holds the node.
    return it == levelTable()->end() ? nullptr : it->second.node;
}

std::vector<ParallaxBatchNodeProtocol*> ParallaxBatchNode::patchNodesOfLevel() {
    std::vector<ParallaxBatchNodeProtocol*> nodes;
    if (!levelTable()) return nodes;
    nodes.reserve(levelTable()->size());
    // std::map iterates in name order; sortBatchNodes applies the z order.
    for (auto& [name, entry] : *levelTable()) nodes.push_back(entry.node);
    return nodes;
}

void ParallaxBatchNode::sortBatchNodes() {
    std::vector<ParallaxBatchNodeProtocol*> nodes = patchNodesOfLevel();
    // The stable sort by world z, then by unique name, gives the same order on every run.
    std::stable_sort(nodes.begin(), nodes.end(), [](ParallaxBatchNodeProtocol* a, ParallaxBatchNodeProtocol* b) {
        if (a->worldZ() != b->worldZ()) return a->worldZ() < b->worldZ();
        return a->uniqueName() < b->uniqueName();
    });
    int32_t position = 0;
    for (ParallaxBatchNodeProtocol* n : nodes) {
        // Layers with world z ≤ 0 keep it as their layer z. Every other layer gets 500 plus its
        // rank in the whole sorted list, where the rank also counts the layers at or below 0. For
        // example, world z values [-5, 0, 3, 7] become -5, 0, 502 and 503.
        n->setLayerZ(n->worldZ() <= 0 ? n->worldZ() : 500 + position);
        ++position;
    }
}

// ---------------------------------------------------------------- parallax

bool ParallaxBatchNode::zeroSpeed(float z) { return z >= -100 && z <= 1000; }

CCPoint ParallaxBatchNode::calcSpeedForZ(int32_t z) {
    // Negative z is divided by 100 and positive z by a further 10, truncating each time. For
    // example, z -350 gives -3, a speed of -0.03; z 2500 gives 25 then 2, a speed of 0.02; z 1500
    // gives a speed of 0.01.
    double a = std::trunc(double(z) / 100.0);
    if (a > 0) a = std::trunc(a * 0.1);
    const float speed = float(a / 100.0);
    return CCPoint(speed, speed);
}

CCPoint ParallaxBatchNode::offsetForZ(int32_t z) {
    // Layers with z from -100 through 1000 never shift.
    if (zeroSpeed(float(z))) return CCPointZero;
    PanCamera* camera = PanCamera::instance();
    if (!camera) return CCPointZero;
    const CCPoint speed = calcSpeedForZ(z);
    // The shift is the camera's travel from its start times the speed; for example, the camera
    // moving 1000 right at z -350 shifts the layer by -30.
    const CCPoint d = camera->cameraOffset() - camera->cameraStartPos();
    return CCPoint(d.x * speed.x, d.y * speed.y);
}

// ---------------------------------------------------------------- the layer

ParallaxBatchNode::~ParallaxBatchNode() { lowResolution_.release(); }

bool ParallaxBatchNode::initCommon(const std::string& name, const std::string& sheetName, int32_t worldZ,
                                   int32_t layerZ, int32_t pixelFormat) {
    // Only pixel formats 8 and 9 ask for the non-sharp sheet image.
    const bool sharp = pixelFormat != 8 && pixelFormat != 9;
    std::optional<std::string> path = CrossPlatformPaths::spritesheetPngFileForSheet(sheetName, sharp);
    if (!path) {
        zlog::error("ParallaxBatchNode: no image for sprite sheet '{}' of layer '{}'", sheetName, name);
        return false;
    }
    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(*path);
    if (!texture || !initWithTexture(texture, kCCDefaultSpriteBatchCapacity)) {
        zlog::error("ParallaxBatchNode: sprite sheet '{}' of layer '{}' cannot be loaded", sheetName, name);
        return false;
    }
    // The name and z values are set only after the texture loads; a failure returns false, and the
    // caller drops the node.
    name_ = name;
    worldZ_ = worldZ;
    layerZ_ = layerZ;
    return true;
}

RefPtr<ParallaxBatchNode> ParallaxBatchNode::initWithName(const std::string& name, const std::string& spriteSheetName,
                                                          int32_t worldZ, int32_t layerZ, int32_t pixelFormat) {
    auto node = makeRef<ParallaxBatchNode>();
    if (!node->initCommon(name, spriteSheetName, worldZ, layerZ, pixelFormat)) return nullptr;
    return node;
}

RefPtr<ParallaxBatchNode> ParallaxBatchNode::initWithSettings(ParallaxBatchNodeSettings* settings) {
    if (!settings) return nullptr;
    // The layer z starts at 0, and sortBatchNodes is what assigns it.
    auto node = initWithName(settings->name(), settings->sheetName(), settings->zIndex(), 0, settings->pixelFormat());
    if (!node) return nullptr;
    node->setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColor));
    node->blendEquation_ = GL_FUNC_ADD;
    node->type_ = settings->type();
    // Gradient mode returns early, so none of the pixel-format, slime or hole blending below
    // applies to it. Without the program, the uniform locations keep their defaults.
    if (settings->gradientMode()) {
        node->drawGradients_ = true;
        node->blendFunc_ = {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
        CCGLProgram* program = CCShaderCache::sharedShaderCache()->programForKey("PosTextureGradientFast");
        node->setShaderProgram(program);
        if (program) {
            node->uColor_ = program->uniformLocationForName("u_color");
            node->uColor2_ = program->uniformLocationForName("u_color2");
            node->uBottom_ = program->uniformLocationForName("u_bottom");
            node->uTop_ = program->uniformLocationForName("u_top");
        }
        node->gradientOffset_ = settings->gradientOffset();
        node->gradientLength_ = settings->gradientLength();
        node->gradientTopColor_ = settings->gradientTopColor();
        node->gradientBottomColor_ = settings->gradientBottomColor();
        return node;
    }
    // Later assignments win: the slime and hole types below replace this blend.
    if (settings->pixelFormat() == 8 || settings->pixelFormat() == 9)
        node->blendFunc_ = {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
    const int32_t type = settings->type();
    // Slime types use premultiplied blending and get world z -1. That lies in the zero-speed
    // range, so there is no parallax, and sortBatchNodes keeps -1 as the layer z. Negative slime
    // then moves to z 0 and subtracts.
    if (type == kSlimeSheetTag || type == kNegativeSlimeSheetTag) {
        node->blendFunc_ = {GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
        node->isSlimeLayer_ = true;
        node->worldZ_ = -1;
    }
    if (type == kNegativeSlimeSheetTag) {
        // Reverse subtract computes destination minus source, taking the sprites' colour out of
        // the buffer.
        node->blendEquation_ = GL_FUNC_REVERSE_SUBTRACT;
        node->worldZ_ = 0;
    }
    if (type == kHoleLayerTag) node->blendFunc_ = {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
    return node;
}

void ParallaxBatchNode::setStencilMode(int32_t mode) {
    // A gradient layer keeps its gradient program, and its stencil mode stays as it was.
    if (drawGradients_) return;
    CCShaderCache* cache = CCShaderCache::sharedShaderCache();
    // Mode 0 uses the default program and mode 2 the hole program. Any other mode, such as 1, gets
    // the alpha-test program, but draw takes its stencil path only for modes 2 and 3. Any nonzero
    // mode also turns off low-resolution drawing.
    if (mode == 0) {
        setShaderProgram(cache->programForKey(kCCShader_PositionTextureColor));
    } else if (mode == 2) {
        setShaderProgram(cache->programForKey("SlimeHolePosTextureColor"));
    } else {
        // The alpha test drops only fully transparent texels: a threshold of 1 would drop every
        // texel and the layer would never show.
        CCGLProgram* program = cache->programForKey(kCCShader_PositionTextureColorAlphaTest);
        setShaderProgram(program);
        if (program) {
            // The program must be in use before its uniform is set.
            program->use();
            program->setUniformLocationWith1f(program->uniformLocationForName(kCCUniformAlphaTestValue), 0.0f);
        }
    }
    stencilMode_ = mode;
}

void ParallaxBatchNode::updateGradients() {
    CCGLProgram* program = shaderProgram();
    if (!program) return;
    // Gradient bounds are fractions of the screen height; for example, offset 200, length 400 and
    // height 800 give a bottom of 0.25 and a top of 0.75.
    const float screenHeight = float(Defaults::screenHeight());
    const ccColor4F& b = gradientBottomColor_;
    const ccColor4F& t = gradientTopColor_;
    program->setUniformLocationWith4f(uColor_, b.r, b.g, b.b, b.a);
    program->setUniformLocationWith4f(uColor2_, t.r, t.g, t.b, t.a);
    program->setUniformLocationWith1f(uBottom_, gradientOffset_ / screenHeight);
    program->setUniformLocationWith1f(uTop_, (gradientOffset_ + gradientLength_) / screenHeight);
}

void ParallaxBatchNode::drawAtlas() {
    // Each sprite child updates its quad in the atlas before the atlas is drawn.
    if (textureAtlas_->totalQuads() == 0) return;
    for (auto& child : children_)
        if (auto* s = dynamic_cast<CCSprite*>(child.get())) s->updateTransform();
    textureAtlas_->drawQuads();
}

// ---------------------------------------------------------------- the low-resolution target

bool ParallaxBatchNode::LowResolutionTarget::ensure(int w, int h) {
    // The target is reused only in the same EGL context and context generation at the same size.
    // The generation catches a new context that reuses an old handle.
    const bool sameContext =
        context == reinterpret_cast<void*>(eglGetCurrentContext()) && generation == GLView::contextsMade();
    if (frameBuffer && sameContext && w == width && h == height) return true;
    // Names from another context are simply forgotten here, and release checks the context too.
    if (sameContext) release();
    frameBuffer = texture = 0;
    width = height = 0;
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    // Sizes below 1 or above GL_MAX_TEXTURE_SIZE are refused; a reported maximum of 0 skips the
    // upper check.
    if (w < 1 || h < 1 || (maxSize > 0 && (w > maxSize || h > maxSize))) return false;
    GLint oldFrameBuffer = 0;
    // The caller's framebuffer binding is restored after the completeness check.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &oldFrameBuffer);
    glGenTextures(1, &texture);
    ccGLBindTexture2D(texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // No initial data is uploaded; renderLowResolution clears the part it uses.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &frameBuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(oldFrameBuffer));
    // The context is recorded before the completeness check, so the release in the failure branch
    // can delete these names.
    context = reinterpret_cast<void*>(eglGetCurrentContext());
    generation = GLView::contextsMade();
    if (!complete) {
        zlog::error("ParallaxBatchNode: the {} x {} low-resolution target cannot be made; the layer draws straight", w, h);
        release();
        return false;
    }
    width = w, height = h;
    return true;
}

void ParallaxBatchNode::LowResolutionTarget::release() {
    // Names of another (or a lost) context are not this one's to delete.
    if (context == reinterpret_cast<void*>(eglGetCurrentContext()) && generation == GLView::contextsMade())
        GLHelper::releaseTexture(texture, frameBuffer);
    frameBuffer = texture = 0;
    width = height = 0;
}

bool ParallaxBatchNode::drawsAtLowResolution() const {
    // Only layers on the plain path with premultiplied "over" blending qualify, because the
    // composite is laid over the frame with that same blend.
    return lowResolutionDivisor_ > 1 && !isSlimeLayer_ && type_ != kHoleLayerTag && !drawGradients_ &&
           stencilMode_ == 0 && blendEquation_ == GL_FUNC_ADD && blendFunc_.src == GL_ONE &&
           blendFunc_.dst == GL_ONE_MINUS_SRC_ALPHA;
}

void ParallaxBatchNode::pushParallax() {
    CCPoint offset = offsetForZ(worldZ_);
    // When vertical movement is locked there is no vertical parallax. Each push here needs a
    // kmGLPopMatrix from the caller.
    if (PanCamera* camera = PanCamera::instance(); camera && camera->verticalMovementLocked()) offset.y = 0;
    kmGLPushMatrix();
    kmGLTranslatef(float(offset.x), float(offset.y), 0);
}

bool ParallaxBatchNode::renderLowResolution() {
    // Reset first, so an early return leaves nothing to composite. True means done, even with
    // nothing to draw; false means the target is unavailable and draw falls back to drawing
    // directly.
    composite_ = Composite{};
    const PixelRect viewport = ScreenBounds::viewport();
    if (viewport.empty() || !textureAtlas_ || textureAtlas_->totalQuads() == 0) return true;
    CCGLProgram* program = shaderProgram();
    if (!program) return true;
    for (auto& child : children_)
        if (auto* s = dynamic_cast<CCSprite*>(child.get())) s->updateTransform();
    // The window pixels the sprites can cover (a hidden sprite has all four corners on one point).
    ScreenBounds bounds;
    const ccV3F_C4B_T2F_Quad* quads = textureAtlas_->quads();
    for (unsigned i = 0, n = textureAtlas_->totalQuads(); quads && i < n; ++i) {
        const ccV3F_C4B_T2F_Quad& q = quads[i];
        const ccVertex3F c[4] = {q.bl.vertices, q.br.vertices, q.tl.vertices, q.tr.vertices};
        float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
        for (const ccVertex3F& v : c)
            x0 = std::min(x0, v.x), x1 = std::max(x1, v.x), y0 = std::min(y0, v.y), y1 = std::max(y1, v.y);
        // A box is added only when the quad has extent in x or y.
        if (x1 > x0 || y1 > y0) bounds.addBox(x0, y0, x1, y1);
    }
    const PixelRect shown = bounds.rect().intersected(viewport);
    if (shown.empty()) return true;
    const int k = lowResolutionDivisor_;
    // The target size rounds up; for example, a 1001 × 600 viewport at k 2 gives 501 × 300.
    const int w = (viewport.w + k - 1) / k, h = (viewport.h + k - 1) / k;
    if (!lowResolution_.ensure(w, h)) return false;

    // The shown rectangle in target texels (the target's viewport spans the same projection as the
    // frame's), and a texel more on each side that is cleared too: linear filtering at the
    // composite's edge reads it.
    const double sx = double(w) / double(viewport.w), sy = double(h) / double(viewport.h);
    // For example, viewport x 0 and width 1000 with w 500 give sx 0.5; shown x from 101 to 301
    // gives tx0 floor(50.5) = 50 and tx1 ceil(150.5) = 151.
    const int tx0 = std::max(0, int(std::floor((shown.x - viewport.x) * sx)));
    const int ty0 = std::max(0, int(std::floor((shown.y - viewport.y) * sy)));
    const int tx1 = std::min(w, int(std::ceil((shown.x + shown.w - viewport.x) * sx)));
    const int ty1 = std::min(h, int(std::ceil((shown.y + shown.h - viewport.y) * sy)));
    if (tx1 <= tx0 || ty1 <= ty0) return true;
    // The cleared border is clamped to the target.
    const int cx0 = std::max(0, tx0 - 1), cy0 = std::max(0, ty0 - 1);
    const int cx1 = std::min(w, tx1 + 1), cy1 = std::min(h, ty1 + 1);

    // The framebuffer, scissor box, clear colour and scissor enable are saved for restoring
    // afterwards.
    GLint oldFrameBuffer = 0, oldScissor[4] = {0, 0, 0, 0};
    GLfloat oldClear[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &oldFrameBuffer);
    glGetIntegerv(GL_SCISSOR_BOX, oldScissor);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, oldClear);
    const GLboolean oldScissorTest = glIsEnabled(GL_SCISSOR_TEST);

    glBindFramebuffer(GL_FRAMEBUFFER, lowResolution_.frameBuffer);
    glViewport(0, 0, w, h);
    glEnable(GL_SCISSOR_TEST);
    // The scissor limits both the clear and the draw to the widened rectangle.
    glScissor(cx0, cy0, cx1 - cx0, cy1 - cy0);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    // Premultiplied "over" into a transparent target leaves the colour and coverage that the same
    // sprites leave over anything when the target is laid over it with the same blending.
    program->use();
    program->setUniformsForBuiltins();
    glEnable(GL_BLEND);
    // The target has only a colour attachment.
    glDisable(GL_STENCIL_TEST);
    ccGLBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    textureAtlas_->drawQuads();

    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(oldFrameBuffer));
    // The frame's viewport is restored after drawing into the smaller target.
    glViewport(viewport.x, viewport.y, viewport.w, viewport.h);
    if (oldScissorTest) glScissor(oldScissor[0], oldScissor[1], oldScissor[2], oldScissor[3]);
    else glDisable(GL_SCISSOR_TEST);
    glClearColor(oldClear[0], oldClear[1], oldClear[2], oldClear[3]);
    // The composite covers the unwidened texel rectangle as fractions of the target; for example,
    // texel 50 of 500 gives 0.1.
    composite_ = Composite{true, float(tx0) / float(w), float(ty0) / float(h), float(tx1) / float(w), float(ty1) / float(h)};
    return true;
}

void ParallaxBatchNode::compositeLowResolution() {
    if (!composite_.any) return;
    CCGLProgram* program = CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTexture);
    if (!program) return;
    // One quad over the shown texels, in clip coordinates.
    const Composite& c = composite_;
    // Texture fractions map to clip space as 2u - 1, because the target spans the viewport; u 0.1
    // gives x -0.8.
    const float corners[8] = {c.u0 * 2 - 1, c.v0 * 2 - 1, c.u1 * 2 - 1, c.v0 * 2 - 1,
                              c.u0 * 2 - 1, c.v1 * 2 - 1, c.u1 * 2 - 1, c.v1 * 2 - 1};
    const float texCoords[8] = {c.u0, c.v0, c.u1, c.v0, c.u0, c.v1, c.u1, c.v1};
    // Identity projection and modelview matrices let the corners be clip coordinates. Both are
    // pushed here and popped below, ending in modelview mode.
    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLPushMatrix();
    kmGLLoadIdentity();
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLPushMatrix();
    kmGLLoadIdentity();
    program->use();
    program->setUniformsForBuiltins();
    glEnable(GL_BLEND);
    glDisable(GL_STENCIL_TEST);
    ccGLBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position | kCCVertexAttribFlag_TexCoords);
    GLHelper::drawOverlaywithExternalShader(lowResolution_.texture, corners, texCoords);
    kmGLPopMatrix();
    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLPopMatrix();
    kmGLMatrixMode(KM_GL_MODELVIEW);
}

void ParallaxBatchNode::prerenderLowResolution() {
    // Cleared on every call, so an earlier frame's prerender is never used.
    prerendered_ = false;
    if (!visible_ || !drawsAtLowResolution()) return;
    // The node's transform is applied, then the parallax shift (a second push); the two pops undo
    // both.
    kmGLPushMatrix();
    transform();
    pushParallax();
    prerendered_ = renderLowResolution();
    kmGLPopMatrix();
    kmGLPopMatrix();
}

void LowResolutionPrerender::draw() {
    // Only layers sharing this node's parent are prerendered.
    for (ParallaxBatchNodeProtocol* p : ParallaxBatchNode::patchNodesOfLevel())
        if (auto* layer = dynamic_cast<ParallaxBatchNode*>(p); layer && layer->parent() == parent())
            layer->prerenderLowResolution();
}

void ParallaxBatchNode::draw() {
    if (!textureAtlas_) return;
    CCGLProgram* program = shaderProgram();
    if (!program) return;
    // A hole layer clears the frame's alpha even when it holds no sprite.
    if (textureAtlas_->totalQuads() == 0 && type_ != kHoleLayerTag) return;
    program->use();
    program->setUniformsForBuiltins();

    // Mode 3 draws where stencil bit 1 is not set, and mode 2 where it is; the stencil is left
    // unchanged. This path applies no parallax shift.
    if (stencilMode_ == 3 || stencilMode_ == 2) {
        glEnable(GL_BLEND);
        glEnable(GL_STENCIL_TEST);
        glStencilFunc(stencilMode_ == 3 ? GL_NOTEQUAL : GL_EQUAL, 1, 1);
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        ccGLBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        drawAtlas();
        glDisable(GL_STENCIL_TEST);
        return;
    }
    if (isSlimeLayer_) {
        // Slime draws into the slime buffer unless forceFrameBuffer_ is set.
        if (!forceFrameBuffer_)
            if (SlimeLayer* slime = SlimeLayer::instance()) slime->activateSlimeBuffer();
        glEnable(GL_BLEND);
        if (blendEquation_ != GL_FUNC_ADD) glBlendEquation(blendEquation_);
        ccGLBlendFunc(blendFunc_.src, blendFunc_.dst);
        program->use();
        program->setUniformsForBuiltins();
        drawAtlas();
        if (forceFrameBuffer_) {
            // Every quad that can cover a pixel; hidden sprites leave all four corners on one point.
            forcedDrawBounds_.clear();
            const ccV3F_C4B_T2F_Quad* quads = textureAtlas_->quads();
            // x1 < x0 marks "no box yet" until the first quad with extent.
            float x0 = 0, x1 = -1, y0 = 0, y1 = -1;
            for (unsigned i = 0, n = textureAtlas_->totalQuads(); quads && i < n; ++i) {
                const ccV3F_C4B_T2F_Quad& q = quads[i];
                const ccVertex3F c[4] = {q.bl.vertices, q.br.vertices, q.tl.vertices, q.tr.vertices};
                float qx0 = c[0].x, qx1 = c[0].x, qy0 = c[0].y, qy1 = c[0].y;
                for (const ccVertex3F& v : c) {
                    qx0 = std::min(qx0, v.x), qx1 = std::max(qx1, v.x);
                    qy0 = std::min(qy0, v.y), qy1 = std::max(qy1, v.y);
                }
                if (!(qx1 > qx0 || qy1 > qy0)) continue;
                if (x1 < x0) x0 = qx0, x1 = qx1, y0 = qy0, y1 = qy1;
                else x0 = std::min(x0, qx0), x1 = std::max(x1, qx1), y0 = std::min(y0, qy0), y1 = std::max(y1, qy1);
            }
            // At most one box, the union of every quad with extent, is recorded.
            if (x1 >= x0) forcedDrawBounds_.addBox(x0, y0, x1, y1);
        }
        // Reverse subtract is undone so later drawing adds again.
        if (blendEquation_ != GL_FUNC_ADD) glBlendEquation(GL_FUNC_ADD);
        return;
    }

    if (drawsAtLowResolution()) {
        // Prerendered ahead of the frame, else drawn into the target here.
        bool ready = prerendered_;
        // The prerender flag is used once and then cleared, so the next frame must prerender
        // again.
        prerendered_ = false;
        if (!ready) {
            pushParallax();
            ready = renderLowResolution();
            kmGLPopMatrix();
        }
        // When the target cannot be made, drawing falls through to the direct path below.
        if (ready) {
            compositeLowResolution();
            return;
        }
    }
    pushParallax();
    // The built-in uniforms are set again so the matrices include the parallax shift.
    program->setUniformsForBuiltins();
    glEnable(GL_BLEND);
    ccGLBlendFunc(blendFunc_.src, blendFunc_.dst);
    if (blendEquation_ != GL_FUNC_ADD) glBlendEquation(blendEquation_);
    glDisable(GL_STENCIL_TEST);
    if (type_ == kHoleLayerTag) {
        // A hole layer writes only alpha: the clear sets the whole buffer's alpha to 0 and keeps
        // its colour, then the sprites write their alpha.
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        drawAtlas();
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    } else {
        // Gradient uniforms are set while the program is in use.
        if (drawGradients_) updateGradients();
        drawAtlas();
    }
    kmGLPopMatrix();
    // The blend equation goes back to add for later nodes.
    if (blendEquation_ != GL_FUNC_ADD) glBlendEquation(GL_FUNC_ADD);
}

// ---------------------------------------------------------------- the multi-texture-coordinate twin

RefPtr<ParallaxBatchNodeMultiTC> ParallaxBatchNodeMultiTC::initWithName(const std::string& name,
                                                                        const std::string& spriteSheetName,
                                                                        int32_t worldZ, int32_t layerZ,
                                                                        int32_t pixelFormat) {
    (void)pixelFormat;  // the sheet is always the sharp image
    // The pixel format is unused here; this twin always loads the sharp sheet image.
    std::optional<std::string> path = CrossPlatformPaths::spritesheetPngFileForSheet(spriteSheetName, true);
    if (!path) {
        zlog::error("ParallaxBatchNodeMultiTC: no image for sprite sheet '{}' of layer '{}'", spriteSheetName, name);
        return nullptr;
    }
    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(*path);
    auto node = makeRef<ParallaxBatchNodeMultiTC>();
    if (!texture || !node->initWithTexture(texture, kCCDefaultSpriteBatchCapacity)) {
        zlog::error("ParallaxBatchNodeMultiTC: sprite sheet '{}' of layer '{}' cannot be loaded", spriteSheetName, name);
        return nullptr;
    }
    node->name_ = name;
    node->worldZ_ = worldZ;
    node->layerZ_ = layerZ;
    return node;
}

RefPtr<ParallaxBatchNodeMultiTC> ParallaxBatchNodeMultiTC::initWithSettings(ParallaxBatchNodeSettings* settings) {
    if (!settings) return nullptr;
    auto node = initWithName(settings->name(), settings->sheetName(), settings->zIndex(), 0, settings->pixelFormat());
    if (!node) return nullptr;
    // The twin sets no blend function or stencil mode of its own here.
    node->setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey("A8PositionTexture2Color"));
    node->blendEquation_ = GL_FUNC_ADD;
    node->type_ = settings->type();
    return node;
}

void ParallaxBatchNodeMultiTC::setStencilMode(int32_t mode) {
    // Only mode 0 is accepted; any other mode is logged and nothing is stored.
    if (mode != 0)
        zlog::warn("ParallaxBatchNodeMultiTC: layer '{}' has no stencil modes; mode {} ignored", name_, mode);
}

void ParallaxBatchNodeMultiTC::draw() {
    // Unlike pushParallax, this shift ignores the camera's vertical lock.
    const CCPoint offset = ParallaxBatchNode::offsetForZ(worldZ_);
    kmGLPushMatrix();
    kmGLTranslatef(float(offset.x), float(offset.y), 0);
    glEnable(GL_BLEND);
    glDisable(GL_STENCIL_TEST);
    // The base class draw runs inside the pushed translation, which is popped afterwards.
    CCSpriteBatchNodeMultiTC::draw();
    kmGLPopMatrix();
}
