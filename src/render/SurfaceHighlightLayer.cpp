/*
 * Builds, for each metal-area outline, a band of triangles along its walkable edges, and draws
 * those bands whose bounds come within reach of the creature. HighlightRenderData holds one band.
 * It is built once in the followed construct's frame from edge points and bisected normals, packed
 * into one buffer of positions followed by colours, and drawn under a transform made from the
 * construct's current position and angle. SurfaceHighlightLayer creates the bands and sets the
 * shader's reach and fade uniforms from the device zoom. onCameraMoved supplies the offset and the
 * creature's screen position, and draw tests the stencil so that shredder stencil areas stay
 * clear.
 */
#include "render/SurfaceHighlightLayer.h"

#include <cmath>
#include <cstring>

#include "core/GameRunner.h"
#include "creature/Zent2.h"
#include "framework/CCGLProgram.h"
#include "framework/CCMatrixStack.h"
#include "framework/CCShaderCache.h"
#include "framework/CCTextureAtlas.h"
#include "framework/ccGLStateCache.h"
#include "level/Edge.h"
#include "level/LevelValues.h"
#include "level/SurfaceOutline.h"
#include "physics/PhysConstructBase.h"
#include "render/GLHelper.h"
#include "render/StencilShapesLayer.h"

namespace {

constexpr uint64_t kSpikeTag = 38;
constexpr uint64_t kSlipperyAreaTag = 48;
constexpr double kBandWidth = 7.5;

// Normalised sum of two normals, used as the band's direction at a corner. Example: a=(0,1) and
// b=(1,0) give (0.707,0.707). When the two cancel, the sum has length 0 and a is returned instead
// of dividing by zero.
cpVect unitSum(cpVect a, cpVect b) {
    const cpVect s = cpvadd(a, b);
    const double l = cpvlength(s);
    return l > 0 ? cpvmult(s, 1.0 / l) : a;
}

// Into the frame of a body at position p turned by the rotation vector r.
cpVect toBody(cpVect worldPoint, cpVect p, cpVect r) { return cpvunrotate(cpvsub(worldPoint, p), r); }

// Only an explicit false turns the outline off: a bool false, or a text value equal to "false". A
// missing key, a construct that is not a PhysConstructBase, or any other value leaves it on.
bool drawOutlineIsOff(PhysConstruct* c) {
    auto* base = dynamic_cast<PhysConstructBase*>(c);
    if (!base) return false;
    const PlistValue* v = base->customData().find("drawOutline");
    if (!v) return false;
    if (v->isBool()) return !v->asBool();
    return LevelValues::text(v) == std::optional<std::string>("false");
}

}  // namespace

// ---------------------------------------------------------------- HighlightRenderData

RefPtr<HighlightRenderData> HighlightRenderData::initWithSurfaceOutline(SurfaceOutline* outline) {
    if (!outline || !outline->followedConstruct()) return nullptr;
    PhysConstruct* pc = outline->followedConstruct();
    auto rd = makeRef<HighlightRenderData>();
    rd->pc_ = pc;
    const cpVect P = pc->pos();
    const cpVect R = pc->rot();
    bool firstEdge = true;
    for (const RefPtr<Edge>& edge : outline->edges()) {
        if (!edge->isWalkable()) continue;
        // A missing neighbour falls back to the edge itself, so that corner's normal reduces to
        // this edge's own normal, normalised.
        Edge* prev = edge->previousEdge() ? edge->previousEdge() : edge.get();
        Edge* next = edge->nextEdge() ? edge->nextEdge() : edge.get();
        // Points and normals are taken back into the construct's own frame, so that drawing
        // turned by the construct's angle puts them where they are.
        const cpVect S = toBody(prev->endPoint(), P, R);
        const cpVect E = toBody(next->startPoint(), P, R);
        const cpVect nPrev = cpvunrotate(prev->normal(), R);
        const cpVect nThis = cpvunrotate(edge->normal(), R);
        const cpVect nNext = cpvunrotate(next->normal(), R);
        // The next edge's start normal is computed from this same pair of normals, so both bands
        // push their shared corner in the same direction.
        const cpVect startNormal = unitSum(nPrev, nThis);
        const cpVect endNormal = unitSum(nThis, nNext);
        // Outer points lie kBandWidth out along the corner normal. Example: S=(0,0) with
        // startNormal (0,1) gives S2=(0,7.5).
        const cpVect S2 = cpvadd(S, cpvmult(startNormal, kBandWidth));
        const cpVect E2 = cpvadd(E, cpvmult(endNormal, kBandWidth));
        ccColor4F c{1, 1, 1, 1};
        // Spike edges are red, slippery edges blue, and all others white.
        if (edge->type() == kSpikeTag) c = {1, 0, 0, 1};
        else if (edge->type() == kSlipperyAreaTag) c = {0, 0, 1, 1};
        ccColor4F outer = c;
        outer.a = 0;
        // Two triangles, S-E-S2 and E-E2-S2. The inner points get full colour and the outer points
        // alpha 0, so the band fades outward.
        const cpVect pts[6] = {S, E, S2, E, E2, S2};
        const ccColor4F cols[6] = {c, c, outer, c, outer, outer};
        for (int i = 0; i < 6; ++i) {
            rd->verts_.push_back(ccVertex2F{float(pts[i].x), float(pts[i].y)});
            rd->colors_.push_back(cols[i]);
        }
        // radius_ is the largest distance of an outer point from the construct's origin; inner
        // points are not measured.
        const float len = float(cpvlength(S2));
        rd->radius_ = firstEdge ? len : std::max(rd->radius_, len);
        firstEdge = false;
    }
    // Stays 0 when the outline has no walkable edge, and draw then returns at once.
    rd->nVerts_ = int(rd->verts_.size());
    return rd;
}

CCRect HighlightRenderData::updateBB() const {
    PhysConstruct* pc = pc_.get();
    const cpVect p = pc ? pc->pos() : cpvzero;
    // The square of side 2*radius is centred on the current position. Rotation does not change it,
    // because radius is a distance from the origin.
    return CCRect(p.x - radius_, p.y - radius_, 2.0 * radius_, 2.0 * radius_);
}

void HighlightRenderData::setColor(float r, float g, float b, float a) {
    // Steps through six vertices at a time. Indices 0, 1 and 3 are the inner points and 2, 4 and 5
    // the outer ones, matching the build order; the i+5 bound skips any incomplete trailing group.
    for (size_t i = 0; i + 5 < colors_.size(); i += 6) {
        colors_[i] = colors_[i + 1] = colors_[i + 3] = ccColor4F{r, g, b, a};
        colors_[i + 2] = colors_[i + 4] = colors_[i + 5] = ccColor4F{r, g, b, 0};
    }
    packedStale_ = true;
}

void HighlightRenderData::draw() {
    if (nVerts_ == 0) return;
    const size_t posBytes = verts_.size() * sizeof(ccVertex2F);
    const size_t colBytes = colors_.size() * sizeof(ccColor4F);
    // packed_ is rebuilt only while packedStale_ is set. The flag starts true and setColor sets it
    // again.
    if (packedStale_) {
        packed_.resize(posBytes + colBytes);
        std::memcpy(packed_.data(), verts_.data(), posBytes);
        std::memcpy(packed_.data() + posBytes, colors_.data(), colBytes);
        packedStale_ = false;
    }
    // VAO 0 is bound so the attribute pointers below refer to this buffer. Colours start posBytes
    // in; for example, 12 vertices take 96 bytes of positions.
    ccGLBindVAO(0);
    // The packed data is sent to the buffer on every draw, not only when it is rebuilt.
    buffer_.bindWithData(packed_.data(), packed_.size());
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position | kCCVertexAttribFlag_Color);
    glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_FLOAT, GL_FALSE, 0, reinterpret_cast<const void*>(posBytes));
    glDrawArrays(GL_TRIANGLES, 0, nVerts_);
    ccAddDrawCalls(1);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// ---------------------------------------------------------------- SurfaceHighlightLayer

SurfaceHighlightLayer::~SurfaceHighlightLayer() = default;

RefPtr<SurfaceHighlightLayer> SurfaceHighlightLayer::initWithOutlines(const std::vector<RefPtr<SurfaceOutline>>& outlines) {
    auto layer = makeRef<SurfaceHighlightLayer>();
    if (!layer->CCLayer::init()) return nullptr;
    layer->yAspectRatio_ = 1.0f;
    layer->currentlyActive_ = true;
    CCGLProgram* program = CCShaderCache::sharedShaderCache()->programForKey("ShaderSurfaceHighlight_PositionColor");
    layer->setShaderProgram(program);
    if (program) {
        layer->uZentPos_ = program->uniformLocationForName("u_zentpos");
        layer->uReach_ = program->uniformLocationForName("u_reach");
        layer->uFadeStart_ = program->uniformLocationForName("u_fade_start");
        layer->uYFix_ = program->uniformLocationForName("u_y_coordinate_fix");
    }
    // Reach uniforms are set here once, at creation.
    layer->setReachUniforms(true);
    for (const auto& outline : outlines) {
        PhysConstruct* pc = outline ? outline->followedConstruct() : nullptr;
        // Only outlines that follow a metal-area construct (collision type 25) and do not have
        // drawOutline switched off get a band.
        if (!pc || pc->collisionType() != kMetalAreaCollisionType || drawOutlineIsOff(pc)) continue;
        if (RefPtr<HighlightRenderData> rd = HighlightRenderData::initWithSurfaceOutline(outline.get())) {
            rd->setPc(pc);
            layer->highlights_.push_back(rd);
        }
    }
    return layer;
}

void SurfaceHighlightLayer::setReachUniforms(bool) {
    CCGLProgram* program = shaderProgram();
    if (!program) return;
    program->use();
    const float zoom = GLHelper::deviceZoom();
    // Both distances are divided by the device zoom. Example: zoom 2 gives the shader 100 and 95.
    program->setUniformLocationWith1f(uReach_, kReach / zoom);
    program->setUniformLocationWith1f(uFadeStart_, kFadeStart / zoom);
}

void SurfaceHighlightLayer::onCameraMoved(CCPoint, CCPoint clampedPos) {
    yAspectRatio_ = 1.0f;
    // The creature's screen position is its world position plus the clamped offset; draw later
    // divides it by the zoom.
    offset_ = clampedPos;
    GameRunner* world = GameRunner::instance();
    Zent2* zent = world ? world->theZent() : nullptr;
    const cpVect p = zent ? zent->pos() : cpvzero;
    zentScreenPos_ = CCPoint(p.x + offset_.x, p.y + offset_.y);
}

void SurfaceHighlightLayer::draw() {
    yAspectRatio_ = 1.0f;
    lastDrawnCount_ = 0;
    GameRunner* world = GameRunner::instance();
    Zent2* zent = world ? world->theZent() : nullptr;
    // No bands are drawn while the creature's state is 1 or 2. lastDrawnCount_ has already been
    // reset to 0.
    if (zent && (zent->state() == 1 || zent->state() == 2)) return;
    CCGLProgram* program = shaderProgram();
    if (!program) return;
    program->use();
    const bool stencil = StencilShapesLayer::shredderStencilsInUse();
    // GL_NOTEQUAL against 255 fails where StencilShapesLayer wrote 255, so the bands leave
    // shredder stencil areas out. GL_KEEP leaves the stencil values unchanged.
    if (stencil) {
        glEnable(GL_STENCIL_TEST);
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        glStencilFunc(GL_NOTEQUAL, 255, 255);
    } else {
        glDisable(GL_STENCIL_TEST);
    }
    const float zoom = GLHelper::deviceZoom();
    program->setUniformLocationWith2f(uZentPos_, float(zentScreenPos_.x / zoom), float(zentScreenPos_.y / zoom));
    program->setUniformLocationWith1f(uYFix_, 1.0f / yAspectRatio_);
    updateOutlines();
    if (stencil) glDisable(GL_STENCIL_TEST);
}

void SurfaceHighlightLayer::updateOutlines() {
    CCGLProgram* program = shaderProgram();
    if (!program) return;
    glEnable(GL_BLEND);
    ccGLBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    GameRunner* world = GameRunner::instance();
    Zent2* zent = world ? world->theZent() : nullptr;
    const cpVect C = zent ? zent->pos() : cpvzero;
    GLHelper::applyRetinaScale();
    for (const auto& h : highlights_) {
        PhysConstruct* pc = h->pc();
        if (!pc || h->nVerts() == 0) continue;
        const CCRect bb = h->updateBB();
        const double left = bb.minX(), bottom = bb.minY(), right = bb.maxX(), top = bb.maxY();
        // Overlap test between the band's bounding square and the square of half-side kReach
        // around the creature. Example: creature at (0,0) and a band spanning x 150 to 250 passes,
        // because -200<=250 and 150<=200.
        if (!(C.x - kReach <= right && bottom <= C.y + kReach && C.y - kReach <= top && left <= C.x + kReach)) continue;
        const cpVect p = pc->pos(), r = pc->rot();
        kmGLPushMatrix();
        // The band is translated by the offset plus the construct's position, then rotated by the
        // construct's angle (atan2 of the rotation vector, in degrees). This undoes the unrotate
        // used at build time.
        kmGLTranslatef(float(offset_.x + p.x), float(offset_.y + p.y), 0);
        kmGLRotatef(float(std::atan2(r.y, r.x) * 180.0 / M_PI), 0, 0, 1);
        // Called after the push and transform so the built-in matrix uniforms include them.
        program->setUniformsForBuiltins();
        h->draw();
        kmGLPopMatrix();
        ++lastDrawnCount_;
    }
    GLHelper::deapplyRetinaScale();
    // Blending is left enabled with GL_ONE, GL_ONE_MINUS_SRC_ALPHA after the bands are drawn.
    ccGLBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

void SurfaceHighlightLayer::setColor(float r, float g, float b, float a) {
    // Replaces every band's colour, including the red and blue given to spike and slippery edges.
    for (auto& h : highlights_) h->setColor(r, g, b, a);
}
