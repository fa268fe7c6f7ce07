/*
 * Sets up and refreshes one textured triangle strip that follows a chain of limb parts.
 * initWithWidth picks the position, texture and uniform-colour shader and attaches the node to the
 * world's layer behind the creature. generateRenderData must run after the parts are added,
 * because it makes the strip's vertex buffer. Each render() rebuilds the control points from the
 * parts, fits the smooth curve through them, then spreads the sprite's u range along the curve by
 * distance. draw() uploads vertices and texture coordinates each frame and draws them as one
 * strip.
 */
#include "bunnies/DeformedLimbRenderer.h"

#include <GLES2/gl2.h>

#include "core/GameRunner.h"
#include "core/VectorWrapper.h"
#include "framework/CCGLProgram.h"
#include "framework/CCLayer.h"
#include "framework/CCShaderCache.h"
#include "framework/CCSprite.h"
#include "framework/CCTextureAtlas.h"
#include "framework/CCTexture2D.h"
#include "framework/ccGLStateCache.h"
#include "render/GLHelper.h"
#include "render/SimpleRenderData.h"

// Null only when initWithWidth fails, which happens only when the base node cannot initialise.
RefPtr<DeformedLimbRenderer> DeformedLimbRenderer::rendererWithWidth(float width, CCSprite* texture) {
    auto r = makeRef<DeformedLimbRenderer>();
    if (!r->initWithWidth(width, texture)) return nullptr;
    return r;
}

bool DeformedLimbRenderer::initWithWidth(float width, CCSprite* texture) {
    if (!CCNode::init()) return false;
    color_ = {1, 1, 1, 1};
    // Without the cached program the node has no shader, so draw() returns early, and
    // colorLocation_ keeps its default of -1.
    if (CCGLProgram* program = CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTexture_uColor)) {
        setShaderProgram(program);
        colorLocation_ = program->uniformLocationForName("u_color");
    }
    texture_ = texture;
    limbWidth_ = width;
    limbParts_.clear();
    // The node is attached only when both a world and its layer exist; otherwise it is in no scene
    // until someone adds it.
    if (GameRunner* world = GameRunner::instance())
        if (CCLayer* layer = world->behindZentLayer()) layer->addChild(this, kZOrder);
    return true;
}

void DeformedLimbRenderer::setTexture(CCSprite* t) { texture_ = t; }

void DeformedLimbRenderer::addLimbPart(DeformedLimbPart* part) {
    if (part) limbParts_.emplace_back(part);
}

void DeformedLimbRenderer::generateRenderData() {
    // Room for two points per part, which is what updateCoordinates pushes.
    limbPoints_.clear();
    limbPoints_.reserve(limbParts_.size() * 2);
    // The strip has a fixed kVertices (10) vertices, two per curve point, whatever the number of
    // parts; calling this again replaces the buffer.
    srd_ = SimpleRenderDataWithTexCoords::simpleRenderDataWithNPoints(kVertices, ccColor4F{1, 1, 1, 1});
    totalWidth_ = 0;
    // Sum of the parts' widths: three parts of width 5 give 15.
    for (const auto& part : limbParts_) totalWidth_ += part->widthInPixels();
}

void DeformedLimbRenderer::render() {
    // Order matters: the curve and the texture coordinates are both computed from the points
    // gathered first.
    updateCoordinates();
    updateSoftCurvePoints();
    updateTextureCoordinates();
}

void DeformedLimbRenderer::updateCoordinates() {
    // Two points per part, start then end, so the polyline also runs across the gap from one
    // part's end to the next part's start.
    limbPoints_.clear();
    for (const auto& part : limbParts_) {
        limbPoints_.push_back(VectorWrapper::wrap(part->startPos()));
        limbPoints_.push_back(VectorWrapper::wrap(part->endPos()));
    }
}

void DeformedLimbRenderer::updateSoftCurvePoints() {
    // With no parts there is no curve; the strip keeps its last shape.
    if (!srd_ || limbPoints_.empty()) return;
    // The curve through the control points is sampled at kCurvePoints places and widened to
    // limbWidth_, filling the strip's vertices.
    GLHelper::setSmoothCoordinates(limbPoints_, srd_.get(), kCurvePoints, limbWidth_);
}

float DeformedLimbRenderer::calculateCurrentLength() const {
    float length = 0;
    // Sum of distances between neighbouring points: (0,0), (3,4), (3,10) give 5 + 6 = 11.
    for (size_t i = 1; i < limbPoints_.size(); ++i)
        length += float(cpvdist(limbPoints_[i - 1]->v(), limbPoints_[i]->v()));
    return length;
}

void DeformedLimbRenderer::updateTextureCoordinates() {
    // The loop below writes indices up to kVertices - 1, so it needs the full buffer from
    // generateRenderData.
    if (!srd_ || srd_->vertexCapacity() < size_t(kVertices)) return;
    float uStart = 0, uEnd = 0, vTop = 0, vBottom = 0;
    // Without a texture sprite, u and v all stay 0.
    if (texture_) {
        // Reads the sprite quad's corners, so a sprite that is a sub-rectangle of an atlas maps
        // only its own region onto the strip.
        const ccV3F_C4B_T2F_Quad& q = texture_->quad();
        uStart = q.bl.texCoords.u;
        uEnd = q.br.texCoords.u;
        vTop = q.tl.texCoords.v;
        vBottom = q.bl.texCoords.v;
    }
    const float length = calculateCurrentLength();
    ccTex2F* tex = srd_->texCoords();
    const ccVertex2F* v = srd_->verts();
    // The first pair of vertices, top and bottom edge, starts at the image's left column.
    tex[0] = {uStart, vTop};
    tex[1] = {uStart, vBottom};
    float s = 0;
    // s adds up the distance along the even-index edge of the strip; with uStart 0, uEnd 1, length
    // 20 and steps of 5, u becomes 0.25, 0.5, 0.75, 1.
    for (int k = 1; k < kCurvePoints; ++k) {
        const ccVertex2F a = v[2 * k], b = v[2 * k - 2];
        s += float(cpvdist(cpv(a.x, a.y), cpv(b.x, b.y)));
        // A chain folded onto one point has no length to stretch the image over: the whole strip
        // takes the image's first column instead of dividing by zero.
        const float u = length > 0 ? uStart + (uEnd - uStart) * s / length : uStart;
        tex[2 * k] = {u, vTop};
        tex[2 * k + 1] = {u, vBottom};
    }
}

void DeformedLimbRenderer::draw() {
    CCGLProgram* program = shaderProgram();
    // Nothing is drawn while hidden, without a shader, or before generateRenderData has made a
    // full buffer.
    if (!isVisible() || !program || !srd_ || srd_->vertexCapacity() < size_t(kVertices)) return;
    program->use();
    // The retina scale applied here is undone at the end of draw.
    GLHelper::applyRetinaScale();
    program->setUniformsForBuiltins();
    ccGLBindVAO(0);
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position | kCCVertexAttribFlag_TexCoords);
    program->setUniformLocationWith4f(colorLocation_, color_.r, color_.g, color_.b, color_.a);
    glEnable(GL_BLEND);
    // GL_ONE with GL_ONE_MINUS_SRC_ALPHA is blending for colours premultiplied by alpha.
    ccGLBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Texture name 0 is bound when there is no sprite or the sprite has no texture.
    ccGLBindTexture2D(texture_ && texture_->texture() ? texture_->texture()->name() : 0);
    // The data is uploaded again on each draw because render() moves the vertices every step.
    positions_.bindWithNewData(srd_->verts(), sizeof(ccVertex2F) * kVertices);
    glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    texCoords_.bindWithNewData(srd_->texCoords(), sizeof(ccTex2F) * kVertices);
    glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, kVertices);
    // Unbinds the array buffer so later drawing that passes client-side arrays does not read from
    // this buffer.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    ccAddDrawCalls(1);
    GLHelper::deapplyRetinaScale();
}
