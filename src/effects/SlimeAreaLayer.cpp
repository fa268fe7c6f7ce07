/*
 * Paints the level's static slime areas into the slime buffer each frame and keeps the merged
 * meshes that the stencil layer reuses. At build time, initLayer sorts outlines that follow
 * type-105 constructs into ordinary or group-2 edge strips, and initTargets merges each area's
 * fill triangles and each strip into four SlimeMeshSet objects, recording every part's first
 * vertex. Each draw first re-places the parts of areas that moved (all of them on the first
 * frame), then blends the edge strips and writes the fills into the buffer's red, green and alpha
 * channels. The buffer is always deactivated at the end of draw, which is what closes its part of
 * the frame.
 */
#include "effects/SlimeAreaLayer.h"

#include <cmath>

#include "app/Defaults.h"
#include "core/GameRunner.h"
#include "effects/SlimeAreaConstruct.h"
#include "effects/SlimeLayer.h"
#include "framework/CCShaderCache.h"
#include "framework/ccGLStateCache.h"
#include "level/SurfaceOutline.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "render/GLHelper.h"
#include "render/ParallaxBatchNode.h"
#include "render/VBORenderData.h"
#include "scene/PanCamera.h"

namespace {

// The layer that instance() returns: initLayer sets it, and only that same layer's destructor
// clears it.
SlimeAreaLayer* gInstance = nullptr;

constexpr int kEdgeTextureSize = 64;

// Position + rotation applied to the local vertex, in single precision as stored.
inline void placeVertex(const ccVertex2F& local, cpVect pos, cpVect rot, float* out) {
    // Reads rot as a unit direction (cos, sin), rotates the local point by it and then translates
    // by pos, in double precision. For example, local (1, 0), rot (0, 1) and pos (10, 5) give (10,
    // 6).
    const double x = local.x, y = local.y;
    out[0] = float(pos.x + (rot.x * x - rot.y * y));
    out[1] = float(pos.y + (rot.y * x + rot.x * y));
}

// Loads the named edge image when the bundle has it, and otherwise builds the texture in memory;
// the result is null only if both fail.
RefPtr<CCSprite> edgeSpriteFromBundle(const char* file, bool white) {
    if (Files::bundlePath(file)) {
        // Forces full 8-bit RGBA while this one file loads, then restores the caller's default, so
        // other textures keep their format.
        const int format = CCTexture2D::defaultAlphaPixelFormat();
        CCTexture2D::setDefaultAlphaPixelFormat(kCCTexture2DPixelFormat_RGBA8888);
        RefPtr<CCSprite> s = CCSprite::spriteWithFile(file);
        CCTexture2D::setDefaultAlphaPixelFormat(format);
        if (s) return s;
    }
    // Reached when the file is missing or fails to load.
    RefPtr<CCTexture2D> t = SlimeAreaLayer::makeEdgeTexture(white);
    return t ? CCSprite::spriteWithTexture(t.get()) : nullptr;
}

}  // namespace

SlimeAreaLayer::~SlimeAreaLayer() {
    // Clears the global only when it still points here, so a newer layer's registration survives
    // an older layer's destruction.
    if (gInstance == this) gInstance = nullptr;
}

SlimeAreaLayer* SlimeAreaLayer::instance() { return gInstance; }

RefPtr<CCTexture2D> SlimeAreaLayer::makeEdgeTexture(bool white) {
    // Row 0 is v = 0, the outer side of the strip; the inner side is at v = 1 - 6/64.
    std::vector<uint8_t> px(size_t(kEdgeTextureSize) * kEdgeTextureSize * 4);
    const float innerV = 1.0f - 6.0f / 64.0f;
    for (int r = 0; r < kEdgeTextureSize; ++r) {
        const float v = (float(r) + 0.5f) / float(kEdgeTextureSize);
        // s is 1 at the outer side and falls to 0 at innerV; alpha is 0.9 times (1 - s) squared.
        // Row 0 (v ≈ 0.0078) gets s ≈ 0.991 and a byte of 0, while rows 58 to 63 (v ≥ 0.914) clamp
        // s to 0 and get 0.9 × 255, rounded to 230. Every column of a row holds the same value.
        const float s = std::clamp((innerV - v) / innerV, 0.0f, 1.0f);
        const float a = 0.9f * (1.0f - s) * (1.0f - s);
        const auto byte = [](float f) { return uint8_t(std::lround(std::clamp(f, 0.0f, 1.0f) * 255.0f)); };
        for (int c = 0; c < kEdgeTextureSize; ++c) {
            uint8_t* p = &px[(size_t(r) * kEdgeTextureSize + size_t(c)) * 4];
            // Colour channels equal alpha (premultiplied): red only for the red edge, and red,
            // green and blue for the white one.
            p[0] = byte(a);
            p[1] = white ? byte(a) : 0;
            p[2] = white ? byte(a) : 0;
            p[3] = byte(a);
        }
    }
    auto t = makeRef<CCTexture2D>();
    if (!t->initWithData(px.data(), kCCTexture2DPixelFormat_RGBA8888, kEdgeTextureSize, kEdgeTextureSize,
                         CCSize(kEdgeTextureSize, kEdgeTextureSize)))
        return nullptr;
    // Linear filtering with clamping keeps the strip's outer and inner rows from wrapping into
    // each other.
    t->setHasPremultipliedAlpha(true);
    t->setTexParameters({GL_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE});
    return t;
}

RefPtr<SlimeAreaLayer> SlimeAreaLayer::initWithOutlines(const std::vector<RefPtr<SurfaceOutline>>& outlines, CCSprite* sprite) {
    std::vector<RefPtr<SlimeAreaConstruct>> areas;
    // With no running world the area list is empty, so only edge strips get built.
    if (GameRunner* world = GameRunner::instance())
        for (const auto& c : world->constructsOfType(kSlimeAreaType))
            if (auto* a = dynamic_cast<SlimeAreaConstruct*>(c.get())) areas.emplace_back(a);
    return initWithOutlines(outlines, sprite, areas);
}

RefPtr<SlimeAreaLayer> SlimeAreaLayer::initWithOutlines(const std::vector<RefPtr<SurfaceOutline>>& outlines, CCSprite* sprite,
                                                        const std::vector<RefPtr<SlimeAreaConstruct>>& areas) {
    auto l = makeRef<SlimeAreaLayer>();
    if (!l->initLayer(outlines, sprite, areas)) return nullptr;
    return l;
}

bool SlimeAreaLayer::initLayer(const std::vector<RefPtr<SurfaceOutline>>& outlines, CCSprite* sprite,
                               const std::vector<RefPtr<SlimeAreaConstruct>>& areas) {
    if (!CCLayer::init()) return false;
    // Registered only after CCLayer::init succeeds, so a failed init leaves the previous instance
    // in place.
    gInstance = this;
    // The edge sprites are loaded only when the textured shader exists. Otherwise the caller's
    // sprite, possibly null, is used and the white sprite stays null, which later skips the
    // group-2 edge pass.
    const bool gl = CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTexture) != nullptr;
    if (gl) {
        whiteEdgeSprite_ = edgeSpriteFromBundle("white_meta_edge.png", true);
        sprite_ = sprite ? RefPtr<CCSprite>(sprite) : edgeSpriteFromBundle("new_meta_edge.png", false);
    } else {
        sprite_ = sprite;
    }
    if (sprite_) sprite_->setOpacity(255);
    CCShaderCache* cache = CCShaderCache::sharedShaderCache();
    setShaderProgram(cache->programForKey(kCCShader_PositionTexture));
    innerShader_ = cache->programForKey(kCCShader_Position_uColor);
    innerShaderG2_ = cache->programForKey(kCCShader_PositionColor);
    edgeShaderG2_ = cache->programForKey(kCCShader_PositionTextureColor);
    // colorLocation_ stays at -1 when the uniform-colour program is absent.
    if (innerShader_) colorLocation_ = innerShader_->uniformLocationForName("u_color");

    for (const auto& outline : outlines) {
        if (!outline) continue;
        PhysConstruct* followed = outline->followedConstruct();
        // Outlines that are null, follow nothing, or follow a construct whose collision type is
        // not kSlimeAreaType are ignored, as are outlines whose render data has no vertices.
        if (!followed || followed->collisionType() != kSlimeAreaType) continue;
        RefPtr<SlimeRenderData> rd = SlimeRenderData::initWithSurfaceOutline(outline.get(), sprite_.get(), false);
        if (!rd || rd->nVerts() == 0) continue;
        rd->setPc(followed);
        auto* area = dynamic_cast<SlimeAreaConstruct*>(followed);
        // Group-2 strips take the area's sprite colour, which mergeStrips later copies into every
        // vertex.
        if (area && area->renderAsSprite()) {
            const ccColor4F c = area->spriteAreaColor();
            rd->setColor(c.r, c.g, c.b, c.a);
            slimeAreasG2_.push_back(rd);
        } else {
            slimeAreas_.push_back(rd);
        }
    }
    initTargets(areas);
    return true;
}

// Copies each strip's indices and texture coordinates into the set once; positions are filled
// later by transformStrips. A negative start (part not added) is still recorded, so first stays
// index-aligned with strips, and transformStrips skips it.
std::vector<int> SlimeAreaLayer::mergeStrips(const std::vector<RefPtr<SlimeRenderData>>& strips, SlimeMeshSet& set,
                                             bool withColors) {
    std::vector<int> first;
    for (const auto& rd : strips) {
        const int f = set.addPart(rd->nVerts(), rd->indices().data(), rd->nIndices());
        first.push_back(f);
        if (f < 0) continue;
        for (int i = 0; i < rd->nVerts(); ++i) {
            set.texCoords[size_t(f + i) * 2] = rd->texCoords()[size_t(i)].u;
            set.texCoords[size_t(f + i) * 2 + 1] = rd->texCoords()[size_t(i)].v;
            if (withColors) {
                const ccColor4F c = rd->color();
                float* out = &set.colors[size_t(f + i) * 4];
                out[0] = c.r, out[1] = c.g, out[2] = c.b, out[3] = c.a;
            }
        }
    }
    return first;
}

// Areas without triangles are skipped. A target and its first vertex are pushed only when addPart
// succeeds, which keeps the targets and first-index vectors in step for the update loops.
void SlimeAreaLayer::initTargets(const std::vector<RefPtr<SlimeAreaConstruct>>& areas) {
    for (const auto& a : areas) {
        if (!a) continue;
        VBORenderDataVertIndicesUColor* rd = a->trianglesRD();
        if (!rd || rd->nVerts() < 1 || rd->nIndices() < 1) continue;
        if (a->renderAsSprite()) {
            const int f = fillsG2_.addPart(rd->nVerts(), rd->indices(), rd->nIndices());
            if (f < 0) continue;
            const ccColor4F c = a->spriteAreaColor();
            // Group-2 fill colours are constant, so they are written once here and never in the
            // per-frame updates.
            for (int i = 0; i < rd->nVerts(); ++i) {
                float* out = &fillsG2_.colors[size_t(f + i) * 4];
                out[0] = c.r, out[1] = c.g, out[2] = c.b, out[3] = c.a;
            }
            targetsG2_.push_back(a);
            targetFirstG2_.push_back(f);
        } else {
            const int f = fills_.addPart(rd->nVerts(), rd->indices(), rd->nIndices());
            if (f < 0) continue;
            targets_.push_back(a);
            targetFirst_.push_back(f);
        }
    }
    // Edge strips are merged after the fills; the slimeAreas_ vectors must be complete at this
    // point, which initLayer ensures by calling this last.
    edgeFirst_ = mergeStrips(slimeAreas_, edges_, false);
    edgeFirstG2_ = mergeStrips(slimeAreasG2_, edgesG2_, true);
}

void SlimeAreaLayer::updateTransformations(bool all) {
    updateTargetTransformations(all);
    updateTargetTransformationsG2(all);
    updateEdgeTransformations(all);
    updateEdgeTransformationsG2(all);
}

// Ordinary fills get no parallax offset, unlike the group-2 fills and the edge strips.
void SlimeAreaLayer::updateTargetTransformations(bool all) {
    if (targets_.empty()) return;
    PanCamera* camera = PanCamera::instance();
    const CCPoint c = camera ? camera->cameraOffset() : CCPoint(0, 0);
    const float zoom = GLHelper::deviceZoom();
    const float zw = zoom * float(Defaults::effectiveScreenW()), zh = zoom * float(Defaults::effectiveScreenH());
    const float cx = float(c.x), cy = float(c.y);
    for (size_t t = 0; t < targets_.size(); ++t) {
        SlimeAreaConstruct* area = targets_[t].get();
        VBORenderDataVertIndicesUColor* rd = area->trianglesRD();
        const int first = targetFirst_[t];
        const int n = rd->nVerts();
        // Positions and pattern coordinates change only when the area moves.
        if (all || area->dirty()) {
            const cpVect pos = area->pos(), rot = area->rot();
            // Subtracting a whole number of pattern periods, taken from the area's position, keeps
            // the coordinates small while the pattern still moves with the area. For a period P,
            // pos.x = 2.3P gives ox = 2, so a vertex at 2.5P gets u = 0.5. trunc rounds negative
            // positions toward zero.
            const float ox = std::trunc(float(pos.x) / SlimeLayer::kPatternPeriod);
            const float oy = std::trunc(float(pos.y) / SlimeLayer::kPatternPeriod);
            for (int i = 0; i < n; ++i) {
                float* p = &fills_.positions[size_t(first + i) * 2];
                placeVertex(rd->verts()[i], pos, rot, p);
                float* uv = &fills_.texCoords[size_t(first + i) * 2];
                uv[0] = p[0] / SlimeLayer::kPatternPeriod - ox;
                uv[1] = p[1] / SlimeLayer::kPatternPeriod - oy;
            }
            ++fillTransforms_;
        }
        // Where the vertex lies in the slime buffer, which follows the camera.
        for (int i = 0; i < n; ++i) {
            const float* p = &fills_.positions[size_t(first + i) * 2];
            float* s = &fills_.texCoords2[size_t(first + i) * 2];
            // Recomputed every frame, moved or not, because the camera offset changes. For
            // example, cx = 100, p[0] = 412 and zw = 1024 give 0.5. A zero screen size yields 0
            // instead of a division by zero.
            s[0] = zw > 0 ? (cx + p[0]) / zw : 0;
            s[1] = zh > 0 ? (cy + p[1]) / zh : 0;
        }
    }
}

void SlimeAreaLayer::updateTargetTransformationsG2(bool all) {
    for (size_t t = 0; t < targetsG2_.size(); ++t) {
        SlimeAreaConstruct* area = targetsG2_[t].get();
        if (!all && !area->dirty()) continue;
        VBORenderDataVertIndicesUColor* rd = area->trianglesRD();
        // The group-2 parallax offset for the area's z index is added to its position before the
        // vertices are placed.
        const CCPoint parallax = ParallaxBatchNode::offsetForZ(area->zIndex());
        const cpVect pos = cpvadd(area->pos(), cpv(parallax.x, parallax.y));
        for (int i = 0; i < rd->nVerts(); ++i)
            placeVertex(rd->verts()[i], pos, area->rot(), &fillsG2_.positions[size_t(targetFirstG2_[t] + i) * 2]);
    }
}

namespace {

void transformStrips(const std::vector<RefPtr<SlimeRenderData>>& strips, const std::vector<int>& first, SlimeMeshSet& set,
                     bool all) {
    for (size_t k = 0; k < strips.size(); ++k) {
        SlimeRenderData* rd = strips[k].get();
        auto* pc = dynamic_cast<PhysConstructBase*>(rd->pc());
        // Skips strips whose construct is not a PhysConstructBase and strips whose merge failed.
        // Only positions change here; the texture coordinates and colours set at merge stay.
        if (!pc || first[k] < 0) continue;
        if (!all && !pc->dirty()) continue;
        const CCPoint parallax = ParallaxBatchNode::offsetForZ(pc->zIndex());
        const cpVect pos = cpvadd(pc->pos(), cpv(parallax.x, parallax.y));
        for (int i = 0; i < rd->nVerts(); ++i)
            placeVertex(rd->verts()[size_t(i)], pos, pc->rot(), &set.positions[size_t(first[k] + i) * 2]);
    }
}

}  // namespace

void SlimeAreaLayer::updateEdgeTransformations(bool all) { transformStrips(slimeAreas_, edgeFirst_, edges_, all); }
void SlimeAreaLayer::updateEdgeTransformationsG2(bool all) { transformStrips(slimeAreasG2_, edgeFirstG2_, edgesG2_, all); }

void SlimeAreaLayer::draw() {
    // The first draw places every part; later draws place only dirty ones.
    updateTransformations(!transformsInited_);
    transformsInited_ = true;
    SlimeLayer* slime = SlimeLayer::instance();
    const bool anything = !fills_.empty() || !fillsG2_.empty() || !edges_.empty() || !edgesG2_.empty();
    // Painting needs the buffer bound, whether or not a slime sheet bound it earlier this frame.
    if (slime && anything) slime->activateSlimeBuffer();
    // Paints only when the slime layer is absent or its buffer really became active.
    if (anything && (!slime || slime->isActive())) {
        glDisable(GL_STENCIL_TEST);
        glDisable(GL_DEPTH_TEST);
        // Blue holds the glow of free slime: areas leave it alone.
        glColorMask(GL_TRUE, GL_TRUE, GL_FALSE, GL_TRUE);
        glEnable(GL_BLEND);
        glBlendEquation(GL_FUNC_ADD);
        // Premultiplied "over" blending, matching the premultiplied edge textures.
        ccGLBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

        CCGLProgram* own = shaderProgram();
        // The red edge strips come first; the fills drawn afterwards cover the strip's inner part.
        if (own && sprite_ && sprite_->texture() && !edges_.empty()) {
            own->use();
            own->setUniformsForBuiltins();
            ccGLBindTexture2DN(0, sprite_->texture()->name());
            edges_.draw(kCCVertexAttribFlag_TexCoords);
        }
        if (edgeShaderG2_ && whiteEdgeSprite_ && whiteEdgeSprite_->texture() && !edgesG2_.empty()) {
            edgeShaderG2_->use();
            edgeShaderG2_->setUniformsForBuiltins();
            ccGLBindTexture2DN(0, whiteEdgeSprite_->texture()->name());
            edgesG2_.draw(kCCVertexAttribFlag_TexCoords | kCCVertexAttribFlag_Color);
        }
        if (innerShader_ && !fills_.empty()) {
            innerShader_->use();
            innerShader_->setUniformLocationWith4f(colorLocation_, kFillValue.r, kFillValue.g, kFillValue.b, kFillValue.a);
            innerShader_->setUniformsForBuiltins();
            // Blending is off, so ordinary fills overwrite whatever edge alpha lies inside the
            // area with exactly kFillValue.
            glDisable(GL_BLEND);
            fills_.draw(kCCVertexAttribFlag_Position);
        }
        if (innerShaderG2_ && !fillsG2_.empty()) {
            // Group-2 fills blend their per-vertex colours over the buffer instead.
            glEnable(GL_BLEND);
            innerShaderG2_->use();
            innerShaderG2_->setUniformsForBuiltins();
            fillsG2_.draw(kCCVertexAttribFlag_Color);
        }
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glEnable(GL_BLEND);
    }
    // Runs whenever a slime layer exists, even when nothing was painted.
    if (slime) slime->deactivateSlimeBuffer();
    ccGLBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}
