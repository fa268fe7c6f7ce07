/*
 * Draws filled construct shapes as one merged triangle buffer plus one merged buffer of soft
 * outline edges. The shapes are either those within one z band or, in custom-colour mode, the
 * fills flagged with customColorMode. Construction fixes the band and mode, picks the shaders by
 * layer kind, gathers and depth-sorts the targets, and merges their geometry. draw re-places the
 * targets that moved, then draws triangles and outlines under one parallax offset taken from the
 * first target's z. Fill colour and gradient uniforms are set once per draw from the first target,
 * and outline ones from the first target that has an outline, so those values apply to every shape
 * drawn in the pass.
 */
#include "render/TriangleShapesLayer.h"

#include <algorithm>

#include "app/Defaults.h"
#include "core/GameRunner.h"
#include "scene/PanCamera.h"
#include "framework/CCGLProgram.h"
#include "framework/CCMatrixStack.h"
#include "framework/CCShaderCache.h"
#include "framework/ccGLStateCache.h"
#include "level/LevelValues.h"
#include "render/GLHelper.h"
#include "render/ParallaxBatchNode.h"
#include "render/VBORenderData.h"

namespace {

// Returns a static empty list, so a reference can still be returned when no world exists.
const std::vector<RefPtr<PhysConstruct>>& worldConstructs() {
    static const std::vector<RefPtr<PhysConstruct>> none;
    GameRunner* world = GameRunner::instance();
    return world ? world->constructs() : none;
}

// Render data without a gradient of its own (the usual fill) runs from its flat colour to the
// same colour; its unset gradient colours would paint it black. `flat` is that colour.
void setGradient(CCGLProgram* p, GLint c1, GLint c2, GLint bottom, GLint top, const RenderDataGradient& g,
                 const ccColor4F& flat) {
    // Bottom and top are passed as fractions of the screen height. Example: start offset 100 and
    // height 200 on a 1000-high screen give 0.1 and 0.3.
    if (!p) return;
    const float h = float(Defaults::screenHeight());
    const ccColor4F& b = g.gradientMode() ? g.gradientBottomColor() : flat;
    const ccColor4F& t = g.gradientMode() ? g.gradientTopColor() : flat;
    p->setUniformLocationWith4f(c1, b.r, b.g, b.b, b.a);
    p->setUniformLocationWith4f(c2, t.r, t.g, t.b, t.a);
    p->setUniformLocationWith1f(bottom, g.gradientStartOffset() / h);
    p->setUniformLocationWith1f(top, (g.gradientStartOffset() + g.gradientHeight()) / h);
}

}  // namespace

TriangleShapesLayer::~TriangleShapesLayer() = default;

bool TriangleShapesLayer::constructHasCustomColor(PhysConstructBase* construct) {
    // The level loader sets the fill's custom-colour flag from exactly this custom-data value.
    return construct && LevelValues::exactFlag(construct->customData().find("customColorMode"));
}

RefPtr<TriangleShapesLayer> TriangleShapesLayer::initWithMinZ(int32_t minZ, int32_t maxZ, int32_t refZ) {
    // Same as the overload below, over the current world's constructs, or none when there is no
    // world.
    return initWithMinZ(minZ, maxZ, refZ, worldConstructs());
}

RefPtr<TriangleShapesLayer> TriangleShapesLayer::initWithCustomColor() { return initWithCustomColor(worldConstructs()); }

RefPtr<TriangleShapesLayer> TriangleShapesLayer::initWithMinZ(int32_t minZ, int32_t maxZ, int32_t refZ,
                                                              const std::vector<RefPtr<PhysConstruct>>& constructs) {
    auto layer = makeRef<TriangleShapesLayer>();
    if (!layer->initBand(minZ, maxZ, refZ, false)) return nullptr;
    layer->initTargets(constructs);
    return layer;
}

RefPtr<TriangleShapesLayer> TriangleShapesLayer::initWithCustomColor(
    const std::vector<RefPtr<PhysConstruct>>& constructs) {
    auto layer = makeRef<TriangleShapesLayer>();
    // The custom-colour layer is given z 0 up to the int32 maximum and refZ 0, but initTargets
    // ignores the z range in this mode.
    if (!layer->initBand(0, 2147483647, 0, true)) return nullptr;
    layer->initTargets(constructs);
    return layer;
}

bool TriangleShapesLayer::initBand(int32_t minZ, int32_t maxZ, int32_t refZ, bool customColor) {
    if (!CCLayer::init()) return false;
    minZLimit_ = minZ;
    maxZLimit_ = maxZ;
    referenceZ_ = refZ;
    customColorMode_ = customColor;
    // Exactly one of these two flags ends up true. A band with refZ >= 0 gets positiveZ_. A band
    // with negative refZ, or the custom-colour layer, gets gradients.
    positiveZ_ = !customColor && refZ >= 0;
    drawGradients_ = customColor || refZ < 0;
    chooseShaders();
    return true;
}

void TriangleShapesLayer::chooseShaders() {
    CCShaderCache* cache = CCShaderCache::sharedShaderCache();
    const char* tri = "PosGradientFast";
    const char* edge = "PosColorGradientFast";
    // Holes layers draw triangles with a single-colour shader. Flat layers use the holes texture
    // shader for triangles and a per-vertex colour shader for outlines. All other layers keep the
    // fast gradient pair.
    if (isHolesLayer()) {
        tri = kCCShader_Position_uColor;
    } else if (isFlatLayer()) {
        tri = "ShaderPositionColorTextureHoles_ios";
        edge = kCCShader_PositionColor;
    }
    CCGLProgram* triProgram = cache->programForKey(tri);
    setShaderProgram(triProgram);
    outlineShader_ = cache->programForKey(edge);
    if (triProgram) {
        uColor_ = triProgram->uniformLocationForName("u_color");
        // The gradient's first colour shares u_color's location, so on the gradient path u_color
        // receives the bottom colour.
        uGradColor_ = uColor_;
        uGradColor2_ = triProgram->uniformLocationForName("u_color2");
        uGradBottom_ = triProgram->uniformLocationForName("u_bottom");
        uGradTop_ = triProgram->uniformLocationForName("u_top");
    }
    if (CCGLProgram* e = outlineShader_.get()) {
        uEdgeColor_ = e->uniformLocationForName("u_color");
        uEdgeColor2_ = e->uniformLocationForName("u_color2");
        uEdgeBottom_ = e->uniformLocationForName("u_bottom");
        uEdgeTop_ = e->uniformLocationForName("u_top");
    }
}

void TriangleShapesLayer::initTargets(const std::vector<RefPtr<PhysConstruct>>& constructs) {
    targets_.clear();
    triangleSlices_.clear();
    edgeSlices_.clear();
    for (const auto& pc : constructs) {
        auto* c = dynamic_cast<PhysConstructBase*>(pc.get());
        // Constructs of the excluded collision type are skipped in both modes.
        if (!c || c->collisionType() == kExcludedCollisionType) continue;
        const int32_t type = c->entityType();
        bool take;
        if (customColorMode_)
            take = type == kFillTag && constructHasCustomColor(c);
        else
            take = c->zIndex() >= minZLimit_ && c->zIndex() <= maxZLimit_ &&
                   (type == kMetalAreaTag || type == kFillTag || type == kFillLineTag);
        if (take) targets_.emplace_back(c);
    }
    // The stable sort keeps list order among equal depths, and it decides which target is first,
    // whose z and colours draw uses.
    std::stable_sort(targets_.begin(), targets_.end(),
                     [](const RefPtr<PhysConstructBase>& a, const RefPtr<PhysConstructBase>& b) {
                         return a->depthOrder(b.get()) < 0;
                     });
    if (targets_.empty()) return;
    if (!triangles_.addTrianglesOf(targets_, triangleSlices_)) {
        targets_.clear();
        return;
    }
    for (auto& t : targets_) {
        VBORenderDataVertIndicesColors* e = t->softEdges();
        // edgeSlices_ stays index-aligned with targets_. A -1 marks a target without soft edges,
        // which updateTransformations then skips.
        edgeSlices_.push_back(e ? edges_.add(e->verts(), e->nVerts(), e->indices(), e->nIndices(), e->colors()) : -1);
    }
    initVAO();
}

void TriangleShapesLayer::initVAO() {
    triangles_.createBuffers();
    edges_.createBuffers();
}

int TriangleShapesLayer::updateTransformations(bool force) {
    int placed = 0;
    for (size_t i = 0; i < targets_.size(); ++i) {
        PhysConstructBase* t = targets_[i].get();
        // force is true only on the first draw, so every slice is placed once before the dirty
        // test applies.
        if (!force && !t->dirty()) continue;
        const cpVect pos = t->pos(), rot = t->rot();
        if (VBORenderDataVertIndicesUColor* rd = t->trianglesRD()) triangles_.place(triangleSlices_[i], rd->verts(), pos, rot);
        if (VBORenderDataVertIndicesColors* e = t->softEdges(); e && edgeSlices_[i] >= 0)
            edges_.place(edgeSlices_[i], e->verts(), pos, rot);
        ++placed;
    }
    // Both buffers are uploaded together only when at least one target moved.
    if (placed > 0) {
        triangles_.uploadPositions();
        edges_.uploadPositions();
    }
    return placed;
}

void TriangleShapesLayer::updateGradientColors(PhysConstructBase* construct) {
    if (!construct || !construct->trianglesRD()) return;
    VBORenderDataVertIndicesUColor* rd = construct->trianglesRD();
    setGradient(shaderProgram(), uGradColor_, uGradColor2_, uGradBottom_, uGradTop_, *rd, rd->color());
}

void TriangleShapesLayer::updateOutlineGradientColors(PhysConstructBase* construct) {
    if (!construct || !construct->softEdges()) return;
    // The outline's rgb comes from the uniforms (its vertices give only alpha): without a gradient
    // it takes the colour of the construct's triangles.
    const ccColor4F flat = construct->trianglesRD() ? construct->trianglesRD()->color() : ccColor4F{0, 0, 0, 1};
    setGradient(outlineShader_.get(), uEdgeColor_, uEdgeColor2_, uEdgeBottom_, uEdgeTop_, *construct->softEdges(), flat);
}

void TriangleShapesLayer::draw() {
    // Even with nothing to draw, blending is turned on, the same state a full pass leaves behind.
    if (targets_.empty()) {
        glEnable(GL_BLEND);
        return;
    }
    updateTransformations(!transformsInited_);
    transformsInited_ = true;

    PhysConstructBase* first = targets_.front().get();
    CCPoint offset = ParallaxBatchNode::offsetForZ(first->zIndex());
    // With vertical camera movement locked, the layer gets no vertical parallax shift.
    if (PanCamera* camera = PanCamera::instance(); camera && camera->verticalMovementLocked()) offset.y = 0;
    kmGLPushMatrix();
    kmGLTranslatef(float(offset.x), float(offset.y), 0);
    GLHelper::applyRetinaScale();

    CCGLProgram* program = shaderProgram();
    if (program) {
        program->use();
        glDisable(GL_STENCIL_TEST);
        // Flat layers draw opaque in the single colour of the first target's triangles.
        if (isFlatLayer()) {
            glDisable(GL_BLEND);
            const ccColor4F c = first->trianglesRD() ? first->trianglesRD()->color() : ccColor4F{0, 0, 0, 1};
            program->setUniformLocationWith4f(uColor_, c.r, c.g, c.b, c.a);
        } else if (isHolesLayer()) {
            glEnable(GL_BLEND);
            // A black source under GL_ONE_MINUS_DST_ALPHA, GL_DST_ALPHA leaves each pixel's rgb as
            // destination times destination alpha. The stencil test skips the pixels where
            // StencilShapesLayer wrote 255.
            ccGLBlendFunc(GL_ONE_MINUS_DST_ALPHA, GL_DST_ALPHA);
            program->setUniformLocationWith4f(uColor_, 0, 0, 0, 1);
            glEnable(GL_STENCIL_TEST);
            glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
            glStencilFunc(GL_NOTEQUAL, 255, 255);
        } else {
            // Gradient fills draw with blending off, coloured from the first target's gradient.
            // The blend function set here stays in place for the outline pass.
            ccGLBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glDisable(GL_BLEND);
            updateGradientColors(first);
        }
        program->setUniformsForBuiltins();
        triangles_.draw(false);
    }

    if (CCGLProgram* outline = outlineShader_.get(); outline && edges_.nIndices() > 0) {
        outline->use();
        // Only positive-z bands reset the blend function before outlines; the other kinds draw
        // outlines with whatever function is current.
        if (positiveZ_) ccGLBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glEnable(GL_BLEND);
        // The outline gradient comes from the first target that has an outline.
        for (auto& t : targets_)
            if (t->softEdges()) {
                updateOutlineGradientColors(t.get());
                break;
            }
        outline->setUniformsForBuiltins();
        edges_.draw(true);
    }
    // The stencil test is switched off again only for holes layers, the only kind that enabled it.
    if (isHolesLayer()) glDisable(GL_STENCIL_TEST);

    kmGLPopMatrix();
    GLHelper::deapplyRetinaScale();
    // Blending is left enabled, whatever kind of layer this was.
    glEnable(GL_BLEND);
}
