/*
 * Builds one merged triangle buffer from every construct whose entity type is the shredder stencil
 * tag. Each frame it clears the stencil buffer and writes 255 wherever those triangles fall, with
 * colour writes off. Creation stores the layer in a file-level pointer, which instance() and
 * shredderStencilsInUse() read and the destructor clears only if it still points here. Positions
 * are placed for all targets on the first draw and afterwards only for targets that report
 * themselves dirty.
 */
#include "render/StencilShapesLayer.h"

#include "core/GameRunner.h"
#include "framework/CCGLProgram.h"
#include "framework/CCMatrixStack.h"
#include "framework/CCShaderCache.h"
#include "framework/ccGLStateCache.h"
#include "render/GLHelper.h"
#include "render/ParallaxBatchNode.h"
#include "render/VBORenderData.h"

namespace {
// Holds the last layer whose initLayer succeeded. A newer layer replaces it, and destroying an
// older layer leaves the newer one registered.
StencilShapesLayer* gInstance = nullptr;
}

StencilShapesLayer::~StencilShapesLayer() {
    if (gInstance == this) gInstance = nullptr;
}

StencilShapesLayer* StencilShapesLayer::instance() { return gInstance; }

// False with no registered layer, or when no stencil construct was found or merging its geometry
// failed.
bool StencilShapesLayer::shredderStencilsInUse() { return gInstance && !gInstance->targets_.empty(); }

RefPtr<StencilShapesLayer> StencilShapesLayer::node() {
    static const std::vector<RefPtr<PhysConstruct>> none;
    GameRunner* world = GameRunner::instance();
    return nodeWithConstructs(world ? world->constructs() : none);
}

RefPtr<StencilShapesLayer> StencilShapesLayer::nodeWithConstructs(const std::vector<RefPtr<PhysConstruct>>& constructs) {
    auto layer = makeRef<StencilShapesLayer>();
    if (!layer->initLayer()) return nullptr;
    layer->initTargets(constructs);
    return layer;
}

bool StencilShapesLayer::initLayer() {
    if (!CCNode::init()) return false;
    gInstance = this;
    CCGLProgram* program = CCShaderCache::sharedShaderCache()->programForKey(kCCShader_Position_uColor);
    setShaderProgram(program);
    if (program) uColor_ = program->uniformLocationForName("u_color");
    return true;
}

void StencilShapesLayer::initTargets(const std::vector<RefPtr<PhysConstruct>>& constructs) {
    targets_.clear();
    slices_.clear();
    for (const auto& pc : constructs)
        if (auto* c = dynamic_cast<PhysConstructBase*>(pc.get()); c && c->entityType() == kShredderStencilTag)
            targets_.emplace_back(c);
    // slices_[i] records where target i's triangles sit in geometry_. If merging fails, the target
    // list is emptied, so draw does nothing and shredderStencilsInUse reports false.
    if (targets_.empty()) return;
    if (!geometry_.addTrianglesOf(targets_, slices_)) {
        targets_.clear();
        return;
    }
    initVAO();
}

void StencilShapesLayer::initVAO() { geometry_.createBuffers(); }

int StencilShapesLayer::updateTransformations(bool force) {
    int placed = 0;
    for (size_t i = 0; i < targets_.size(); ++i) {
        PhysConstructBase* t = targets_[i].get();
        // force is true only on the first draw, so every slice gets its positions once.
        if (!force && !t->dirty()) continue;
        // A target without triangle render data still counts as placed, so it still triggers an
        // upload.
        if (VBORenderDataVertIndicesUColor* rd = t->trianglesRD()) geometry_.place(slices_[i], rd->verts(), t->pos(), t->rot());
        ++placed;
    }
    if (placed > 0) geometry_.uploadPositions();
    return placed;
}

void StencilShapesLayer::draw() {
    if (targets_.empty()) return;
    // The mask is set to 0xFF before the clear, because glClear only touches stencil bits the
    // write mask allows.
    glStencilMask(0xFF);
    glClearStencil(0);
    glClear(GL_STENCIL_BUFFER_BIT);
    updateTransformations(!transformsInited_);
    transformsInited_ = true;

    glEnable(GL_STENCIL_TEST);
    // With GL_ALWAYS and GL_REPLACE, every covered pixel gets the reference value 255 whatever it
    // held before; uncovered pixels keep the cleared 0.
    glStencilOp(GL_REPLACE, GL_REPLACE, GL_REPLACE);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glStencilFunc(GL_ALWAYS, 255, 255);
    const CCPoint offset = ParallaxBatchNode::offsetForZ(0);
    kmGLPushMatrix();
    kmGLTranslatef(float(offset.x), float(offset.y), 0);
    GLHelper::applyRetinaScale();
    if (CCGLProgram* program = shaderProgram()) {
        program->use();
        program->setUniformsForBuiltins();
        // The colour value has no visible effect, since colour writes are off.
        program->setUniformLocationWith4f(uColor_, 1, 0, 1, 1);
        glDisable(GL_BLEND);
        geometry_.draw(false);
    }
    kmGLPopMatrix();
    GLHelper::deapplyRetinaScale();
    // Colour writes are restored and blending is left on, but the stencil test is left off. Later
    // layers must enable the test themselves.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glEnable(GL_BLEND);
    glDisable(GL_STENCIL_TEST);
}
