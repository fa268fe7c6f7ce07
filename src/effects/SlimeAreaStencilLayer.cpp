/*
 * Marks the stencil buffer in ordered passes and draws the ordinary slime-area insides on the
 * screen. At build time, initTargets collects the type-127 and type-128 constructs into two merged
 * geometries. drawStaticStencils places and uploads them, then writes 2 and 3 with them. draw then
 * reuses the free-slime sheet and the meshes SlimeAreaLayer merged: it writes 4, draws the fills
 * twice with two programs that write 8 and 32, and writes 128 on the edge strips. While doing so
 * it gathers the screen bounds that the slime layer's composite must cover.
 */
#include "effects/SlimeAreaStencilLayer.h"

#include "core/GameRunner.h"
#include "effects/SlimeAreaLayer.h"
#include "effects/SlimeLayer.h"
#include "framework/CCShaderCache.h"
#include "framework/ccGLStateCache.h"
#include "level/TextureStore.h"
#include "render/ParallaxBatchNode.h"
#include "render/ProgramWithDestinationRead.h"
#include "render/ScreenBounds.h"
#include "render/VBORenderData.h"

void SlimeAreaStencilLayer::ColorUniforms::lookUp(CCGLProgram* p) {
    // With no program, every location stays at -1.
    if (!p) return;
    color = p->uniformLocationForName("u_color");
    hue = p->uniformLocationForName("u_hue");
    sat = p->uniformLocationForName("u_saturation");
    freeSlimeGlow = p->uniformLocationForName("u_free_slime_glow");
    textureStrength = p->uniformLocationForName("u_texture_strength");
    brightness = p->uniformLocationForName("u_base_brightness");
    glow = p->uniformLocationForName("u_slime_glow");
    texture1 = p->uniformLocationForName("CC_Texture1");
}

RefPtr<SlimeAreaStencilLayer> SlimeAreaStencilLayer::node() {
    // A missing world gives an empty construct list, and so a layer with no stencil polygons.
    static const std::vector<RefPtr<PhysConstruct>> none;
    GameRunner* world = GameRunner::instance();
    return nodeWithConstructs(world ? world->constructs() : none);
}

RefPtr<SlimeAreaStencilLayer> SlimeAreaStencilLayer::nodeWithConstructs(const std::vector<RefPtr<PhysConstruct>>& constructs) {
    auto l = makeRef<SlimeAreaStencilLayer>();
    if (!l->initLayer()) return nullptr;
    l->initTargets(constructs);
    return l;
}

bool SlimeAreaStencilLayer::initLayer() {
    if (!CCLayer::init()) return false;
    CCShaderCache* cache = CCShaderCache::sharedShaderCache();
    // Any of these programs may be missing; draw skips the passes that need one.
    fillShader_ = cache->programForKey("SlimeFill");
    glowShader_ = cache->programForKey("SlimeGlowFill");
    fillUniforms_.lookUp(fillShader_.get());
    glowUniforms_.lookUp(glowShader_.get());
    staticStencilShader_ = cache->programForKey(kCCShader_Position_uColor);
    setShaderProgram(staticStencilShader_.get());
    if (staticStencilShader_) stencilColorLoc_ = staticStencilShader_->uniformLocationForName("u_color");
    return true;
}

void SlimeAreaStencilLayer::initTargets(const std::vector<RefPtr<PhysConstruct>>& constructs) {
    // Two passes over the same list: type 127 goes into the plain stencils and type 128 into the
    // firm ones, in construct order.
    for (uint64_t type : {kSlimeStencilType, kSlimeStencilFirmType}) {
        auto& list = type == kSlimeStencilType ? staticStencils_ : firmStaticStencils_;
        for (const auto& pc : constructs)
            if (auto* c = dynamic_cast<PhysConstructBase*>(pc.get()); c && c->collisionType() == type) list.emplace_back(c);
    }
    // GPU buffers are created only for a non-empty set whose triangles merged successfully.
    if (!staticStencils_.empty() && staticStencilGeometry_.addTrianglesOf(staticStencils_, staticStencilSlices_))
        staticStencilGeometry_.createBuffers();
    if (!firmStaticStencils_.empty() && firmStaticStencilGeometry_.addTrianglesOf(firmStaticStencils_, firmStaticStencilSlices_))
        firmStaticStencilGeometry_.createBuffers();
}

void SlimeAreaStencilLayer::updateSet(bool all, const std::vector<RefPtr<PhysConstructBase>>& targets,
                                      const std::vector<int>& slices, MergedGeometry& geometry) {
    // Does nothing unless there is exactly one slice per target.
    if (slices.size() != targets.size()) return;
    int placed = 0;
    for (size_t i = 0; i < targets.size(); ++i) {
        PhysConstructBase* t = targets[i].get();
        if (!all && !t->dirty()) continue;
        if (VBORenderDataVertIndicesUColor* rd = t->trianglesRD()) geometry.place(slices[i], rd->verts(), t->pos(), t->rot());
        // Moved targets without render data still count, so an upload may happen with nothing new
        // placed.
        ++placed;
    }
    // One upload per set, and only when something was placed.
    if (placed > 0) geometry.uploadPositions();
}

void SlimeAreaStencilLayer::updateTransformations(bool all) {
    updateSet(all, staticStencils_, staticStencilSlices_, staticStencilGeometry_);
    updateSet(all, firmStaticStencils_, firmStaticStencilSlices_, firmStaticStencilGeometry_);
}

void SlimeAreaStencilLayer::drawStaticStencils() {
    glStencilMask(0xFF);
    glStencilOp(GL_KEEP, GL_REPLACE, GL_REPLACE);
    // Positions are updated before the program check, so they stay current even when the stencil
    // program is missing.
    updateTransformations(!staticStencilsInited_);
    staticStencilsInited_ = true;
    CCGLProgram* program = staticStencilShader_.get();
    if (!program) return;
    program->use();
    program->setUniformLocationWith4f(stencilColorLoc_, 1, 1, 1, 1);
    program->setUniformsForBuiltins();
    if (staticStencilGeometry_.nIndices() > 0) {
        // With GL_ALWAYS the test always passes, and REPLACE under mask 0xFF writes the reference
        // value: 2 here, then 3 for the firm set. Where the two overlap, 3 wins because it is
        // drawn later.
        glStencilFunc(GL_ALWAYS, 2, 2);
        staticStencilGeometry_.draw(false);
    }
    if (firmStaticStencilGeometry_.nIndices() > 0) {
        glStencilFunc(GL_ALWAYS, 3, 3);
        firmStaticStencilGeometry_.draw(false);
    }
}

void SlimeAreaStencilLayer::drawFills(SlimeAreaLayer* areas, CCGLProgram* program, const ColorUniforms& u) {
    program->use();
    SlimeLayer::updateSlimeColor(SlimeLayer::currentSlimeColor(), program, u.color, u.hue, u.sat, u.freeSlimeGlow,
                                 u.textureStrength, u.brightness, u.glow);
    // The second sampler reads unit 1, where the slime buffer is bound.
    if (u.texture1 >= 0) program->setUniformLocationWith1i(u.texture1, 1);
    program->setUniformsForBuiltins();
    TextureStore* store = TextureStore::instance();
    ccGLBindTexture2DN(1, SlimeLayer::slimeTexture());
    // The pattern texture goes on unit 0, or texture 0 when there is no store.
    ccGLBindTexture2DN(0, store ? store->slimeTexture() : 0);
    areas->fills().draw(kCCVertexAttribFlag_TexCoords | kCCVertexAttribFlag_TexCoords2);
}

void SlimeAreaStencilLayer::draw() {
    // Every pass below writes its reference value where its test passes, whatever operation a
    // particle system with a stencil test of its own left in force.
    glStencilMask(0xFF);
    glStencilOp(GL_KEEP, GL_REPLACE, GL_REPLACE);
    glDisable(GL_BLEND);
    glEnable(GL_STENCIL_TEST);

    // Where the slime layer's composite can change anything: the pixels marked 4 or 128 below.
    ScreenBounds composite;

    // 1: 4 under every free ball, except over firm stencils and droplets (bit 0 set).
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    // Passes where (stencil & 1) equals (4 & 1), that is 0: bit 0 is clear on 0, 2 and 4 but set
    // on 3, so firm stencils keep their value.
    glStencilFunc(GL_EQUAL, 4, 1);
    if (ParallaxBatchNodeProtocol* p = ParallaxBatchNode::patchNodeWithName("slime")) {
        auto* sheet = dynamic_cast<ParallaxBatchNode*>(p);
        if (sheet && sheet->isSlimeLayer()) {
            // The sheet draws with a forced frame buffer, so its free balls hit the stencil. Its
            // draw bounds join the composite only while it is visible.
            sheet->setForceFrameBuffer(true);
            sheet->visit();
            sheet->setForceFrameBuffer(false);
            if (sheet->isVisible()) composite.addPixels(sheet->forcedDrawBounds().rect());
        }
    }
    // The sheet switches blending on when it draws.
    glDisable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);

    SlimeAreaLayer* areas = SlimeAreaLayer::instance();
    if (areas) {
        // 2: 4 on group-2 areas.
        if (CCGLProgram* own = staticStencilShader_.get(); own && (!areas->fillsG2().empty() || !areas->edgesG2().empty())) {
            own->use();
            own->setUniformLocationWith4f(stencilColorLoc_, 1, 1, 1, 1);
            own->setUniformsForBuiltins();
            areas->fillsG2().draw(kCCVertexAttribFlag_Position);
            areas->edgesG2().draw(kCCVertexAttribFlag_Position);
            for (SlimeMeshSet* set : {&areas->fillsG2(), &areas->edgesG2()})
                if (!set->empty()) composite.addPoints(set->positions.data(), size_t(set->nVerts()));
        }
        if (!areas->fills().empty()) {
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            // Passes 3 and 4 write disjoint pixels (3 marks 8, which 4 refuses): one copy of the
            // screen under the fills serves both.
            ScreenBounds fills;
            fills.addPoints(areas->fills().positions.data(), size_t(areas->fills().nVerts()));
            // The screen copy covers only the box around the ordinary fill vertices.
            DestinationReadRegion region(fills.rect(), true);
            // 3: the slime colour where nothing marked the stencil yet; marks 8.
            glStencilFunc(GL_EQUAL, 8, 7);
            // The test above passes where (stencil & 7) is 0. At this point the stencil can only
            // hold 0, 2, 3 or 4, so only untouched pixels pass, and they become 8.
            if (fillShader_) drawFills(areas, fillShader_.get(), fillUniforms_);
            // 4: glowing slime where free slime (4) lies on an area; marks 32.
            glStencilFunc(GL_EQUAL, 32, 26);
            // The test above passes where (stencil & 26) is 0. Under the fills, the former zeros
            // are now 8 (8 & 26 = 8) and 2 and 3 give 2, so only 4 passes and becomes 32.
            if (glowShader_) drawFills(areas, glowShader_.get(), glowUniforms_);
        }
        // 5: 128 on edge strips outside fills, free slime and stencils.
        if (CCGLProgram* own = staticStencilShader_.get(); own && !areas->edges().empty()) {
            glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
            // Passes where (stencil & 127) is 0, that is on pixels still at 0, so edges never
            // overwrite 2, 3, 4, 8 or 32.
            glStencilFunc(GL_EQUAL, 128, 127);
            own->use();
            own->setUniformLocationWith4f(stencilColorLoc_, 1, 1, 1, 1);
            own->setUniformsForBuiltins();
            areas->edges().draw(kCCVertexAttribFlag_Position);
            composite.addPoints(areas->edges().positions.data(), size_t(areas->edges().nVerts()));
        }
    }
    glEnable(GL_BLEND);
    glDisable(GL_STENCIL_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // Hands over the union of the sheet, group-2 and edge bounds; it is empty when none of them
    // drew.
    if (SlimeLayer* slime = SlimeLayer::instance()) slime->setCompositeBounds(composite.rect());
}
