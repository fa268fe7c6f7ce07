/*
 * Collects the stamps of one layer's strokes and renders them into map tiles. setBrushes keeps,
 * for each brush image file, that layer's strokes and a fixed-size vertex store whose texture
 * coordinates are filled once. addBrushAt writes six vertices and a colour per stamp and grows the
 * change boxes. paintIntoTiles calls drawWithParent on the layers touching each tile, which packs
 * each file's vertices into one buffer and draws them. cleanUpAfterDraw then resets the counts, so
 * the same slots are reused on the next tick.
 */
#include "worldmap/brush/BrushLayer.h"

#include <cmath>

#include "framework/CCGLProgram.h"
#include "framework/CCMatrixStack.h"
#include "framework/CCShaderCache.h"
#include "framework/ccGLStateCache.h"
#include "worldmap/brush/BrushTextureStore.h"
#include "worldmap/brush/MapHijackLayer.h"

namespace {

// Texture coordinates of the six vertices of every quad: two triangles.
constexpr ccTex2F kQuadTexCoords[6] = {{0, 0}, {1, 0}, {0, 1}, {1, 0}, {1, 1}, {0, 1}};

}  // namespace

RefPtr<BrushLayer> BrushLayer::initWithBrushesByFile(const BrushesByFile& brushes, int layerNdx, bool /*resetViewPort*/) {
    auto l = makeRef<BrushLayer>();
    l->layerNdx_ = layerNdx;
    l->setBrushes(brushes, true);
    // Only this tick's change box is reset here; the lifetime box starts from its member defaults.
    l->changedAreaBB_ = BrushBox::none();
    l->changedAreaInited_ = false;
    return l;
}

void BrushLayer::setBrushes(const BrushesByFile& brushes, bool careAboutLayer) {
    // The three maps are rebuilt, so earlier buffers and counts are dropped; the lifetime change
    // box is kept.
    brushCountByFile_.clear();
    renderDatasByFile_.clear();
    brushesByFile_.clear();
    for (const auto& [file, strokes] : brushes) {
        std::vector<RefPtr<BrushFill>> mine;
        for (const RefPtr<BrushFill>& b : strokes)
            if (b && (!careAboutLayer || b->layerNdx() == layerNdx_)) mine.push_back(b);
        // A file with no kept stroke gets no buffer, so addBrushAt gives no box for it.
        if (mine.empty()) continue;
        brushesByFile_[file] = std::move(mine);
        FileQuads q;
        q.renderData = SimpleRenderDataWithTexCoords::simpleRenderDataWithNPoints(kVertsPerFile, ccColor4F{1, 1, 1, 1});
        ccTex2F* tc = q.renderData->texCoords();
        // Texture coordinates never change per slot, so they are written once here; each stamp
        // writes only positions and colours.
        for (int i = 0; i < kVertsPerFile; ++i) tc[i] = kQuadTexCoords[i % kVertsPerQuad];
        q.buffer = std::make_unique<CCVertexBuffer>();
        renderDatasByFile_.emplace(file, std::move(q));
        brushCountByFile_[file] = 0;
    }
}

SimpleRenderDataWithTexCoords* BrushLayer::renderDataForFile(const std::string& file) const {
    auto it = renderDatasByFile_.find(file);
    return it == renderDatasByFile_.end() ? nullptr : it->second.renderData.get();
}

bool BrushLayer::tick(float dt) {
    // Starts true and any unfinished stroke clears it; every stroke is ticked even after one
    // reports unfinished. With forcedFinish_ set, no stroke is ticked and the layer reports
    // finished.
    allBrushesFinished_ = true;
    if (forcedFinish_) return true;
    for (auto& [file, strokes] : brushesByFile_)
        for (const RefPtr<BrushFill>& b : strokes)
            if (!b->tick(dt, this)) allBrushesFinished_ = false;
    return allBrushesFinished_;
}

std::optional<BrushBox> BrushLayer::addBrushAt(cpVect p, float angle, float scale, bool mirrorX, bool mirrorY,
                                               const ccColor4F& color, const std::string& file) {
    auto it = renderDatasByFile_.find(file);
    if (it == renderDatasByFile_.end()) return std::nullopt;
    int& n = brushCountByFile_[file];
    SimpleRenderDataWithTexCoords* rd = it->second.renderData.get();
    // Example: if the store holds the 1800 vertices setBrushes asks for, the 301st stamp in one
    // tick (n = 300, 6 x 300 = 1800) is refused.
    if (size_t(kVertsPerQuad) * size_t(n) >= rd->vertexCapacity()) return std::nullopt;

    // a is the half-width vector along the angle and b the half-height vector at right angles to
    // it. Example: scale 1 and angle 0 give a = (64, 0), b = (0, 64), and corners p ± (64, 64).
    const double h = 64.0 * double(scale);
    cpVect a = cpv(h * std::cos(angle), h * std::sin(angle));
    cpVect b = cpv(-h * std::sin(angle), h * std::cos(angle));
    // Negating an axis swaps which corners get which texture coordinates, so the image is mirrored
    // on that axis.
    if (mirrorX) a = cpvneg(a);
    if (mirrorY) b = cpvneg(b);
    const cpVect c0 = cpvsub(cpvsub(p, a), b);  // p - a - b
    const cpVect c1 = cpvsub(cpvadd(p, a), b);  // p + a - b
    const cpVect c2 = cpvadd(cpvsub(p, a), b);  // p - a + b
    const cpVect c3 = cpvadd(cpvadd(p, a), b);  // p + a + b
    const cpVect quad[6] = {c0, c1, c2, c1, c3, c2};
    ccVertex2F* v = rd->verts() + size_t(n) * kVertsPerQuad;
    ccColor4F* col = rd->colors() + size_t(n) * kVertsPerQuad;
    for (int i = 0; i < kVertsPerQuad; ++i) {
        v[i] = ccVertex2F{float(quad[i].x), float(quad[i].y)};
        col[i] = color;
    }
    ++n;
    // dirty makes the next drawWithParent repack and upload this file's floats.
    it->second.dirty = true;

    BrushBox box = BrushBox::of(c0.x, c0.y, c0.x, c0.y);
    for (const cpVect& c : {c1, c2, c3}) box.add(c.x, c.y);
    // Each change box is seeded with a corner of this stamp rather than joined to an empty box, so
    // the first union gives exactly the stamp's box.
    if (!changedAreaInited_) {
        changedAreaBB_ = BrushBox::of(c0.x, c0.y, c0.x, c0.y);
        changedAreaInited_ = true;
    }
    if (!changedAreaOverLifetimeInited_) {
        changedAreaOverLifetimeBB_ = BrushBox::of(c0.x, c0.y, c0.x, c0.y);
        changedAreaOverLifetimeInited_ = true;
    }
    changedAreaBB_.unite(box);
    changedAreaOverLifetimeBB_.unite(box);
    return box;
}

void BrushLayer::drawWithParent(const BrushTextureStore* parent) {
    if (renderDatasByFile_.empty()) return;
    ccGLBindVAO(0);
    for (auto& [file, q] : renderDatasByFile_) {
        const int count = brushCountByFile_[file];
        if (count == 0) continue;
        // Texture 0 is bound when there is no parent or the parent has no texture for this file.
        GLuint texture = 0;
        if (parent) {
            const auto& textures = parent->brushTexturesByFile();
            if (auto t = textures.find(file); t != textures.end()) texture = t->second;
        }
        ccGLBindTexture2DN(0, texture);
        const size_t nv = size_t(count) * kVertsPerQuad;
        if (q.dirty) {
            // Positions, then texture coordinates, then colours.
            q.packed.resize(nv * 8);
            const SimpleRenderDataWithTexCoords* rd = q.renderData.get();
            float* out = q.packed.data();
            for (size_t i = 0; i < nv; ++i) *out++ = rd->verts()[i].x, *out++ = rd->verts()[i].y;
            for (size_t i = 0; i < nv; ++i) *out++ = rd->texCoords()[i].u, *out++ = rd->texCoords()[i].v;
            for (size_t i = 0; i < nv; ++i) {
                const ccColor4F& c = rd->colors()[i];
                *out++ = c.r, *out++ = c.g, *out++ = c.b, *out++ = c.a;
            }
            q.buffer->bindWithNewData(q.packed.data(), q.packed.size() * sizeof(float));
            q.dirty = false;
        } else {
            // Every stamp sets dirty, and cleanUpAfterDraw only zeroes counts, so the packed
            // floats of a clean file still match its count and are sent as they are.
            q.buffer->bindWithData(q.packed.data(), q.packed.size() * sizeof(float));
        }
        glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
        glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, 0,
                              reinterpret_cast<const void*>(nv * 2 * sizeof(float)));
        glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_FLOAT, GL_FALSE, 0,
                              reinterpret_cast<const void*>(nv * 4 * sizeof(float)));
        glDrawArrays(GL_TRIANGLES, 0, GLsizei(nv));
    }
    // Unbinds the array buffer so that later draws using client-side pointers do not read from it.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void BrushLayer::cleanUpAfterDraw() {
    // Counts go back to zero but stores keep their size; the next tick's stamps overwrite the
    // slots from the start.
    for (auto& [file, n] : brushCountByFile_) n = 0;
    changedAreaBB_ = BrushBox::none();
    changedAreaInited_ = false;
}

ccColor4F BrushLayer::colorForLayer(int layerNdx) {
    // Any index not listed, the eraser included, gets all four channels.
    switch (layerNdx) {
        case BRUSH_BACKGROUND: return {1, 0, 0, 0};
        case BRUSH_HIGHLIGHT: return {0, 0, 0, 1};
        case BRUSH_FILL: return {0, 1, 0, 0};
        case BRUSH_OUTLINE: return {0, 0, 1, 0};
        case BRUSH_ALL: return {1, 1, 1, 1};
        case BRUSH_FILL_HIGHLIGH_BACKGROUND: return {1, 1, 0, 1};
        default: return {1, 1, 1, 1};
    }
}

ccColor4F BrushLayer::color() const { return colorForLayer(layerNdx_); }

void BrushLayer::paintIntoTiles(const std::vector<BrushLayer*>& layers, const std::vector<MapHijackLayer*>& tiles,
                                const BrushTextureStore* parent) {
    CCGLProgram* program = CCShaderCache::sharedShaderCache()->programForKey("BrushShader");
    for (MapHijackLayer* tile : tiles) {
        if (!tile) continue;
        std::vector<BrushLayer*> touching;
        for (BrushLayer* l : layers)
            if (l) {
                std::optional<BrushBox> changed = l->currentChangedBB();
                if (changed && tile->overlaps(*changed)) touching.push_back(l);
            }
        // Without the "BrushShader" program nothing is drawn, but the layers are still emptied
        // below.
        if (touching.empty() || !program) continue;
        tile->startHijacking();
        kmGLMatrixMode(KM_GL_PROJECTION);
        kmGLPushMatrix();
        // The projection spans 0 to kTileSize on both axes; the previous projection is pushed here
        // and popped after the tile.
        kmGLLoadMatrix(kmMat4OrthographicProjection(0, float(MapHijackLayer::kTileSize), 0,
                                                    float(MapHijackLayer::kTileSize), -1024, 1024));
        kmGLMatrixMode(KM_GL_MODELVIEW);
        program->use();
        program->setUniformsForBuiltins();
        const GLint colorLoc = program->uniformLocationForName("u_color");
        ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position | kCCVertexAttribFlag_Color | kCCVertexAttribFlag_TexCoords);
        glEnable(GL_BLEND);
        // With factors ONE and ONE, pass 0 adds the colours of non-eraser layers to the tile. Pass
        // 1 subtracts the eraser layers' colours from it, destination minus source. Within a tile,
        // erasing therefore always follows painting.
        ccGLBlendFunc(GL_ONE, GL_ONE);
        for (int pass = 0; pass < 2; ++pass) {
            glBlendEquation(pass == 0 ? GL_FUNC_ADD : GL_FUNC_REVERSE_SUBTRACT);
            for (BrushLayer* l : touching) {
                if (l->isEraser() != (pass == 1)) continue;
                const ccColor4F c = l->color();
                program->setUniformLocationWith4f(colorLoc, c.r, c.g, c.b, c.a);
                l->drawWithParent(parent);
            }
        }
        // Restores the default equation so later drawing is not left subtracting.
        glBlendEquation(GL_FUNC_ADD);
        kmGLMatrixMode(KM_GL_PROJECTION);
        kmGLPopMatrix();
        kmGLMatrixMode(KM_GL_MODELVIEW);
        tile->stopHijacking();
    }
    // Runs after all tiles, so every layer starts its next tick with an empty queue, whether or
    // not it touched a tile.
    for (BrushLayer* l : layers)
        if (l) l->cleanUpAfterDraw();
}
