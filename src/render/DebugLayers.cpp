/*
 * Debug drawing layers that read the current world's constructs at every draw and keep no copy of
 * their geometry. CollisionShapeLayer and OutlineLayer gather each piece of vertex data for the
 * frame into a DebugLineBuffer and upload it once. They then draw each piece under a model-view
 * pushed into its body's frame. ConstraintDBGLayer turns joint anchors into world points and hands
 * them to GLHelper as red segments. CollisionShapeLayer and DebugDataLayer publish their latest
 * instance through a file-level pointer, which node() sets and the destructor clears.
 */
#include "render/DebugLayers.h"

#include <chipmunk/chipmunk.h>

#include <cmath>

#include "app/Defaults.h"
#include "core/GameRunner.h"
#include "framework/CCGLProgram.h"
#include "framework/CCLabelBMFont.h"
#include "framework/CCMatrixStack.h"
#include "framework/CCShaderCache.h"
#include "framework/CCTextureAtlas.h"
#include "framework/ccGLStateCache.h"
#include "physics/PhysConstructBase.h"
#include "platform/Log.h"
#include "render/GLHelper.h"
#include "render/OutlineRenderData.h"
#include "render/SimpleRenderData.h"

namespace {

// node() sets each pointer to the newest layer. The destructor clears it only while it still
// points at that layer, so a stale layer being destroyed cannot unregister a newer one.
CollisionShapeLayer* gCollisionShapeLayer = nullptr;
DebugDataLayer* gDebugDataLayer = nullptr;

// Model-view in the frame of a body at `pos` turned by the rotation vector `rot`.
void pushBodyFrame(CCGLProgram* program, cpVect pos, cpVect rot) {
    // Every call must be matched by kmGLPopMatrix after the draw. The angle comes from the
    // rotation vector: rot (0, 1) gives atan2(1, 0) = 90 degrees.
    kmGLPushMatrix();
    kmGLTranslatef(float(pos.x), float(pos.y), 0);
    kmGLRotatef(float(std::atan2(rot.y, rot.x) * 180.0 / M_PI), 0, 0, 1);
    // Runs after the push so the program's matrix uniforms hold the body frame for the following
    // draw.
    program->setUniformsForBuiltins();
}

// Null when there is no GameRunner, and the draw methods then return without drawing.
const std::vector<RefPtr<PhysConstruct>>* worldConstructs() {
    GameRunner* world = GameRunner::instance();
    return world ? &world->constructs() : nullptr;
}

}  // namespace

// ---------------------------------------------------------------- ShapeRenderDataWrapper

RefPtr<ShapeRenderDataWrapper> ShapeRenderDataWrapper::shapeRDWrapper(const cpShape* shape, PositionedObject* posProxied) {
    // The position source is stored as a raw pointer and is not kept alive, so the caller must
    // keep it valid while any layer draws the wrapper.
    auto w = makeRef<ShapeRenderDataWrapper>();
    w->srd_ = SimpleRenderData::simpleRenderDataWithShape(shape, ccColor4F{1, 0, 0, 1});
    w->posProxied_ = posProxied;
    return w;
}

// ---------------------------------------------------------------- DebugLineBuffer

void DebugLineBuffer::clear() {
    verts_.clear();
    colors_.clear();
}

// The returned index is the `first` that draw() expects. For example, with 10 vertices already
// stored, appending 4 returns 10 and the piece is drawn as draw(mode, 10, 4, …). A null array or n
// ≤ 0 adds nothing and returns the current count.
int DebugLineBuffer::append(const ccVertex2F* verts, const ccColor4F* colors, int n) {
    const int first = int(verts_.size());
    if (!verts || n <= 0) return first;
    verts_.insert(verts_.end(), verts, verts + n);
    // Missing colours are padded with white so both arrays keep the same length and vertex i
    // always has colour i in the colour buffer.
    if (colors)
        colors_.insert(colors_.end(), colors, colors + n);
    else
        colors_.resize(verts_.size(), ccColor4F{1, 1, 1, 1});
    return first;
}

// Must run after the last append of a frame and before any draw(). Binding VAO 0 first keeps the
// buffer bindings from being recorded into a vertex-array object someone else has bound.
void DebugLineBuffer::upload() {
    ccGLBindVAO(0);
    positions_.bindWithNewData(verts_.data(), verts_.size() * sizeof(ccVertex2F));
    colors_buffer_.bindWithNewData(colors_.data(), colors_.size() * sizeof(ccColor4F));
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// Draws nothing until upload() has created the position buffer (name 0). Positions are read as 2
// floats and colours as 4 floats per vertex, tightly packed, matching the two vectors.
void DebugLineBuffer::draw(GLenum mode, int first, int n, bool withColors) {
    if (n <= 0 || !positions_.name()) return;
    ccGLBindVAO(0);
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position | (withColors ? kCCVertexAttribFlag_Color : 0u));
    glBindBuffer(GL_ARRAY_BUFFER, positions_.name());
    glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    if (withColors) {
        glBindBuffer(GL_ARRAY_BUFFER, colors_buffer_.name());
        glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_FLOAT, GL_FALSE, 0, nullptr);
    }
    glDrawArrays(mode, first, n);
    // Counts toward the framework's draw-call statistics.
    ccAddDrawCalls(1);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// ---------------------------------------------------------------- CollisionShapeLayer

CollisionShapeLayer::~CollisionShapeLayer() {
    if (gCollisionShapeLayer == this) gCollisionShapeLayer = nullptr;
}

CollisionShapeLayer* CollisionShapeLayer::instance() { return gCollisionShapeLayer; }

// Returns null when CCLayer init fails. The colour uniform is looked up once here and stays -1
// when the stock program is missing.
RefPtr<CollisionShapeLayer> CollisionShapeLayer::node() {
    auto layer = makeRef<CollisionShapeLayer>();
    if (!layer->CCLayer::init()) return nullptr;
    CCGLProgram* program = CCShaderCache::sharedShaderCache()->programForKey(kCCShader_Position_uColor);
    layer->setShaderProgram(program);
    if (program) layer->uColor_ = program->uniformLocationForName("u_color");
    gCollisionShapeLayer = layer.get();
    return layer;
}

void CollisionShapeLayer::addWrapper(ShapeRenderDataWrapper* w) {
    if (w) renderDataWrappers_.emplace_back(w);
}

void CollisionShapeLayer::drawSimpleRenderData(int first, int n, cpVect pos, cpVect rot) {
    CCGLProgram* program = shaderProgram();
    pushBodyFrame(program, pos, rot);
    lines_.draw(GL_LINE_STRIP, first, n, false);
    kmGLPopMatrix();
    // One count per piece, which is what lastDrawnCount() reports.
    ++lastDrawnCount_;
}

void CollisionShapeLayer::draw() {
    // Reset before the early returns so a frame that draws nothing reports 0.
    lastDrawnCount_ = 0;
    CCGLProgram* program = shaderProgram();
    const auto* constructs = worldConstructs();
    if (!program || !constructs) return;
    // Gather every outline of the frame into the one buffer, then draw each in its frame.
    struct Piece {
        int first, n;
        cpVect pos, rot;
    };
    std::vector<Piece> pieces;
    lines_.clear();
    for (const auto& pc : *constructs) {
        auto* c = dynamic_cast<PhysConstructBase*>(pc.get());
        if (!c || c->collisionRenderData().empty()) continue;
        for (const auto& rd : c->collisionRenderData()) {
            if (!rd) continue;
            // The count is clamped to the render data's vertex capacity so the append never reads
            // past what it holds.
            const int n = std::min(rd->nVerts(), int(rd->vertexCapacity()));
            // The body's position and rotation are captured now, when the vertices are gathered,
            // and used when the piece is drawn after the single upload.
            pieces.push_back({lines_.append(rd->verts(), nullptr, n), n, c->pos(), c->rot()});
        }
    }
    // Wrapper shapes are drawn in the frame of their proxy object; wrappers without render data or
    // proxy are skipped.
    for (const auto& w : renderDataWrappers_) {
        SimpleRenderData* rd = w->srd();
        PositionedObject* p = w->posProxied();
        if (!rd || !p) continue;
        const int n = std::min(rd->nVerts(), int(rd->vertexCapacity()));
        pieces.push_back({lines_.append(rd->verts(), nullptr, n), n, p->pos(), p->rot()});
    }
    if (pieces.empty()) return;
    // A single upload covers every piece; each drawSimpleRenderData call then draws only its own
    // range.
    lines_.upload();
    glLineWidth(0.5f);
    program->use();
    // Every piece gets the same translucent red through the uniform, so no per-vertex colours are
    // used (the draw passes withColors false).
    program->setUniformLocationWith4f(uColor_, 1, 0, 0, 0.5f);
    glEnable(GL_BLEND);
    ccGLBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    for (const Piece& p : pieces) drawSimpleRenderData(p.first, p.n, p.pos, p.rot);
}

// ---------------------------------------------------------------- OutlineLayer

RefPtr<OutlineLayer> OutlineLayer::node() {
    auto layer = makeRef<OutlineLayer>();
    if (!layer->CCLayer::init()) return nullptr;
    layer->setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionColor));
    return layer;
}

void OutlineLayer::draw() {
    CCGLProgram* program = shaderProgram();
    const auto* constructs = worldConstructs();
    if (!program || !constructs) return;
    struct Piece {
        int first, n;
        cpVect pos, rot;
    };
    std::vector<Piece> pieces;
    lines_.clear();
    for (const auto& pc : *constructs) {
        auto* c = dynamic_cast<PhysConstructBase*>(pc.get());
        if (!c) continue;
        for (const auto& rd : c->collisionOutlineRenderDatas()) {
            if (!rd || rd->nVerts() <= 0) continue;
            // GL_LINES consumes vertex pairs, so an odd count is rounded down: 7 vertices give 6,
            // that is 3 segments.
            const int n = rd->nVerts() - rd->nVerts() % 2;  // whole segments only
            pieces.push_back({lines_.append(rd->verts(), rd->colors(), n), n, c->pos(), c->rot()});
        }
    }
    if (pieces.empty()) return;
    lines_.upload();
    program->use();
    glLineWidth(3.0f);
    glEnable(GL_BLEND);
    ccGLBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    for (const Piece& p : pieces) {
        pushBodyFrame(program, p.pos, p.rot);
        // Unlike the collision layer, outlines carry per-vertex colours from their render data.
        lines_.draw(GL_LINES, p.first, p.n, true);
        kmGLPopMatrix();
    }
}

// ---------------------------------------------------------------- ConstraintDBGLayer

RefPtr<ConstraintDBGLayer> ConstraintDBGLayer::node() {
    auto layer = makeRef<ConstraintDBGLayer>();
    if (!layer->init()) return nullptr;
    return layer;
}

// Cleared first so lastSegments() only holds the points of this draw, including when there is no
// world.
void ConstraintDBGLayer::draw() {
    lastSegments_.clear();
    const auto* constructs = worldConstructs();
    if (!constructs) return;
    std::vector<RefPtr<VertexWrapperWithColor>> points;
    const ccColor4F red{1, 0, 0, 1};
    // Rotates the anchor by the body's rotation vector and adds its position. For example, anchor
    // (1, 0), rotation (0, 1) and position (5, 5) give (5, 6).
    auto toWorld = [](cpBody* body, cpVect anchor) {
        const cpVect p = cpBodyGetPosition(body), r = cpBodyGetRotation(body);
        return cpv(anchor.x * r.x - anchor.y * r.y + p.x, anchor.x * r.y + anchor.y * r.x + p.y);
    };
    for (const auto& pc : *constructs) {
        auto* c = dynamic_cast<PhysConstructBase*>(pc.get());
        if (!c) continue;
        // Only pin joints, slide joints and damped springs have anchors read here; any other
        // constraint is skipped.
        for (cpConstraint* joint : c->constraints()) {
            cpVect a, b;
            if (cpConstraintIsPinJoint(joint)) {
                a = cpPinJointGetAnchorA(joint);
                b = cpPinJointGetAnchorB(joint);
            } else if (cpConstraintIsSlideJoint(joint)) {
                a = cpSlideJointGetAnchorA(joint);
                b = cpSlideJointGetAnchorB(joint);
            } else if (cpConstraintIsDampedSpring(joint)) {
                a = cpDampedSpringGetAnchorA(joint);
                b = cpDampedSpringGetAnchorB(joint);
            } else {
                continue;
            }
            const cpVect wa = toWorld(cpConstraintGetBodyA(joint), a);
            const cpVect wb = toWorld(cpConstraintGetBodyB(joint), b);
            lastSegments_.push_back(wa);
            lastSegments_.push_back(wb);
            points.push_back(VertexWrapperWithColor::wrap(ccVertex2F{float(wa.x), float(wa.y)}, red));
            points.push_back(VertexWrapperWithColor::wrap(ccVertex2F{float(wb.x), float(wb.y)}, red));
        }
    }
    // Two points per joint, so GL_LINES draws one segment per joint.
    if (!points.empty()) GLHelper::drawColoredLines(points);
}

// ---------------------------------------------------------------- DebugDataLayer

DebugDataLayer::~DebugDataLayer() {
    if (gDebugDataLayer == this) gDebugDataLayer = nullptr;
}

DebugDataLayer* DebugDataLayer::instance() { return gDebugDataLayer; }

RefPtr<DebugDataLayer> DebugDataLayer::node() {
    auto layer = makeRef<DebugDataLayer>();
    if (!layer->CCLayer::init()) return nullptr;
    layer->label_ = CCLabelBMFont::labelWithString("test", "existence_font.fnt");
    if (layer->label_) {
        // The position is given in the reference layout's coordinates and converted to the current
        // screen.
        layer->label_->setPosition(Defaults::screenPositionFromIPhoneCoords(CCPoint(10, 300)));
        layer->label_->setAnchorPoint(CCPoint(0, 0.5));
        layer->label_->setScale(0.5);
        layer->addChild(layer->label_.get());
    } else {
        zlog::warn("DebugDataLayer: the font \"existence_font.fnt\" cannot be loaded; texts are not shown");
    }
    // Registered even without a label; setText then does nothing.
    gDebugDataLayer = layer.get();
    return layer;
}

void DebugDataLayer::setText(const std::string& text) {
    if (label_) label_->setString(text);
}
