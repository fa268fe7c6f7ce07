/*
 * Draws every leg trail through one process-wide layer. init registers the newest layer as the one
 * Tail finds through instance(), and new trails add themselves to its list. On each draw the layer
 * first has the creature's legs refresh their meshes and then feed their trails. After that it
 * streams each trail's vertices, colours and indices through three shared buffers. Each trail is
 * drawn as alpha-blended triangles.
 */
#include "creature/TailLayer.h"

#include "core/GameRunner.h"
#include "creature/Tail.h"
#include "creature/Tentacle4.h"
#include "creature/TentacleRepresentation.h"
#include "creature/Zent2.h"
#include "framework/CCGLProgram.h"
#include "framework/CCShaderCache.h"
#include "framework/CCTextureAtlas.h"
#include "framework/ccGLStateCache.h"
#include "render/GLHelper.h"

namespace {
// Set by the latest successful init; cleared only by the destructor of that same layer.
TailLayer* gTailLayer = nullptr;
}

RefPtr<TailLayer> TailLayer::node() {
    auto layer = makeRef<TailLayer>();
    // A base layer that fails to init gives null, and that layer is never registered.
    if (!layer->init()) return nullptr;
    return layer;
}

TailLayer::~TailLayer() {
    // An older layer going away leaves a newer registered layer in place.
    if (gTailLayer == this) gTailLayer = nullptr;
}

bool TailLayer::init() {
    if (!CCLayer::init()) return false;
    setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionColor));
    tails_.clear();
    gTailLayer = this;
    return true;
}

TailLayer* TailLayer::instance() { return gTailLayer; }

void TailLayer::addTail(Tail* tail) {
    if (tail) tails_.emplace_back(tail);
}

void TailLayer::draw() {
    updateTentacles();
    drawTails();
}

void TailLayer::updateTentacles() {
    GameRunner* world = GameRunner::instance();
    Zent2* zent = world ? world->theZent() : nullptr;
    if (!zent) return;
    const float dt = GameRunner::timeStep();
    // A copy: refreshing a leg must not disturb the list being walked.
    const std::vector<RefPtr<Tentacle4>> legs = zent->allTentacles();
    for (const auto& leg : legs) {
        if (!leg) continue;
        TentacleRepresentation* model = leg->representation();
        // While the creature is dying, legs in state 0 are not redrawn; others refresh only with a
        // visible representation.
        if ((!zent->isDying() || leg->tentacleState() != 0) && model && model->isVisible()) model->updateRenderData();
    }
    for (const auto& leg : legs)
        if (leg) leg->updateTail(dt);
}

void TailLayer::drawTails() { renderTails(shaderProgram(), tails_, positions_, colors_, indices_); }

void TailLayer::renderTails(CCGLProgram* program, const std::vector<RefPtr<Tail>>& tails, CCVertexBuffer& positions,
                            CCVertexBuffer& colors, CCVertexBuffer& indices) {
    // With no program or no trails, no GL state is touched at all.
    if (!program || tails.empty()) return;
    program->use();
    GLHelper::applyRetinaScale();
    program->setUniformsForBuiltins();
    ccGLBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    ccGLBindVAO(0);
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position | kCCVertexAttribFlag_Color);
    for (const auto& tail : tails) {
        VBORenderDataVertIndicesColors* rd = tail ? tail->srd() : nullptr;
        // Trails with no vertices or indices are skipped and their buffers are left unbound.
        if (!rd || rd->nIndices() <= 0 || rd->nVerts() <= 0) continue;
        glLineWidth(tail->lineWidth());
        positions.bindWithNewData(rd->verts(), size_t(rd->nVerts()) * sizeof(ccVertex2F));
        // The null pointer is an offset into the buffer bound just above, not client memory.
        glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
        colors.bindWithNewData(rd->colors(), size_t(rd->nVerts()) * sizeof(ccColor4F));
        glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_FLOAT, GL_FALSE, 0, nullptr);
        indices.bindWithData(rd->indices(), size_t(rd->nIndices()) * sizeof(uint16_t));
        glDrawElements(GL_TRIANGLES, rd->nIndices(), GL_UNSIGNED_SHORT, nullptr);
        ccAddDrawCalls(1);
    }
    // The array and element buffers are unbound afterwards, so later drawing does not source from
    // them.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glLineWidth(1);
    ccGLBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    GLHelper::deapplyRetinaScale();
}
