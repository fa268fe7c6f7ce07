/*
 * Draws a physics body's outline for debugging. Init picks the position-colour shader, keeps the
 * body and render data, and adds the node to the world's front-most layer. draw then uploads the
 * render data's points and colours and draws them as one line strip, under a transform that moves
 * and turns them with the body.
 */
#include "enemies/CollisionShapeRenderer.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>

#include "core/GameRunner.h"
#include "framework/CCGLProgram.h"
#include "framework/CCMatrixStack.h"
#include "framework/CCShaderCache.h"
#include "framework/CCTextureAtlas.h"
#include "framework/ccGLStateCache.h"
#include "render/SimpleRenderData.h"

RefPtr<CollisionShapeRenderer> CollisionShapeRenderer::rendererWithBody(cpBody* body, SimpleRenderData* renderData) {
    auto r = makeRef<CollisionShapeRenderer>();
    // A failed init gives null rather than a half-set-up node.
    if (!r->initWithBody(body, renderData)) return nullptr;
    return r;
}

bool CollisionShapeRenderer::initWithBody(cpBody* body, SimpleRenderData* renderData) {
    if (!CCNode::init()) return false;
    if (CCGLProgram* program = CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionColor))
        setShaderProgram(program);
    body_ = body;
    srd_ = renderData;
    // Without a running world or a front-most layer, the node is set up but attached nowhere.
    if (GameRunner* world = GameRunner::instance())
        if (CCNode* layer = world->frontMostLayer()) layer->addChild(this, kZOrder);
    return true;
}

void CollisionShapeRenderer::draw() {
    CCGLProgram* program = shaderProgram();
    if (!program || !body_ || !srd_ || srd_->nVerts() <= 0) return;
    // Never draws more points than the data holds room for: nVerts 40 with capacity 32 draws 32.
    const int n = int(std::min<size_t>(size_t(srd_->nVerts()), srd_->vertexCapacity()));
    ccGLBindVAO(0);
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position | kCCVertexAttribFlag_Color);
    program->use();
    glLineWidth(2);
    const cpVect pos = cpBodyGetPosition(body_);
    const cpVect rot = cpBodyGetRotation(body_);
    // Chipmunk's rotation is a unit vector, but the matrix stack wants degrees, so (0, 1) becomes
    // 90.
    const float degrees = float(std::atan2(rot.y, rot.x) * 180.0 / M_PI);
    // The push and the later pop keep the body transform from leaking into later draws.
    kmGLPushMatrix();
    kmGLTranslatef(float(pos.x), float(pos.y), 0);
    kmGLRotatef(degrees, 0, 0, 1);
    program->setUniformsForBuiltins();
    positions_.bindWithNewData(srd_->verts(), sizeof(ccVertex2F) * size_t(n));
    glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    colors_.bindWithNewData(srd_->colors(), sizeof(ccColor4F) * size_t(n));
    glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_FLOAT, GL_FALSE, 0, nullptr);
    glDrawArrays(GL_LINE_STRIP, 0, n);
    // Leaves no array buffer bound and resets line width to 1 for whatever draws next.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    ccAddDrawCalls(1);
    glLineWidth(1);
    kmGLPopMatrix();
}
