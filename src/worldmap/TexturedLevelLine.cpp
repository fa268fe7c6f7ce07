/*
 * Turns level-line records into textured ribbon meshes and draws them in batches. A
 * TexturedLevelLine places two vertices per point and two triangles per segment in its own arrays.
 * addToParent then copies these into a TexturedLevelLines group at fixed slots, offsetting the
 * indices by the slot. initWithTexFile gives each line its slots in input order. Each tick
 * recomputes per-vertex colours, scaled by alpha, and writes them into the group; colorsChanged
 * makes draw reupload only the colour buffer. LevelLinesLayer groups lines by texture name in
 * first-seen order, unites their bounding boxes, and draws every group with a uniform colour or
 * the caller's shader.
 */
#include "worldmap/TexturedLevelLine.h"

#include <algorithm>
#include <map>
#include <cmath>

#include "app/CrossPlatformPaths.h"
#include "framework/CCGLProgram.h"
#include "framework/CCShaderCache.h"
#include "framework/CCTexture2D.h"
#include "framework/CCTextureCache.h"
#include "framework/ccGLStateCache.h"
#include "level/LevelDataReader.h"
#include "level/LevelValues.h"
#include "level/TextureStore.h"
#include "platform/Log.h"

namespace {

// Only a dictionary is searched; any other value gives null instead of a lookup.
const PlistValue* key(const PlistValue& d, const char* k) { return d.isDict() ? d.find(k) : nullptr; }

// A zero-length or non-finite vector gives `fallback`, so a repeated point keeps the previous
// direction instead of dividing by zero.
cpVect unitOr(cpVect v, cpVect fallback) {
    const double l = cpvlength(v);
    return l > 0 && std::isfinite(l) ? cpvmult(v, 1.0 / l) : fallback;
}

}  // namespace

// ---- one line ------------------------------------------------------------------------------------------

TexturedLevelLine::Texture TexturedLevelLine::lineTexture(const std::string& textureName) {
    // The default Texture has an empty path, GL name 0 and a 1×1 size; this is what a missing file
    // returns.
    Texture t;
    std::optional<std::string> path = CrossPlatformPaths::crossplatformPathFor(textureName, "png", "../sprites/lineTextures");
    if (!path) {
        zlog::warn("level lines: the line texture \"{}\" is not in the bundle; the line shows nothing", textureName);
        return t;
    }
    t.path = *path;
    if (TextureStore* store = TextureStore::instance()) store->loadFileToTexture(*path, true, true);
    if (CCTexture2D* tex = CCTextureCache::sharedTextureCache()->addImage(*path)) {
        // Repeat wrapping lets u grow past 1 along the line, so the texture tiles over the whole
        // length.
        tex->setTexParameters({GL_LINEAR, GL_LINEAR, GL_REPEAT, GL_REPEAT});
        t.name = tex->name();
        // At least one pixel, so the divisions by width and height in initWithData never divide by
        // zero.
        t.width = std::max(1.0f, float(tex->pixelsWide()));
        t.height = std::max(1.0f, float(tex->pixelsHigh()));
    }
    return t;
}

RefPtr<TexturedLevelLine> TexturedLevelLine::initWithData(const PlistValue& data, bool animate,
                                                          const std::optional<Texture>& texture) {
    auto l = makeRef<TexturedLevelLine>();
    std::vector<cpVect> p;
    if (const PlistValue* points = key(data, "linePoints"); points && points->isArray())
        for (const PlistValue& v : points->items()) p.push_back(LevelDataReader::vectForString(&v));
    // Any non-empty "toLock" text marks the line as erased with locks.
    l->eraseWithLocks_ = !LevelValues::text(key(data, "toLock")).value_or("").empty();
    l->brushSpeed_ = LevelValues::floatValue(key(data, "lineBrushSpeed"));
    l->fadeLength_ = LevelValues::floatValue(key(data, "lineFadeLength"));
    l->textureName_ = LevelValues::text(key(data, "lineTexture")).value_or("");
    // An injected texture skips loading.
    l->texture_ = texture ? *texture : lineTexture(l->textureName_);
    // Once a texture is found, the name becomes its resolved path, so setLines groups on the file
    // itself; a missing texture keeps the record's name.
    if (!l->texture_.path.empty()) l->textureName_ = l->texture_.path;
    const float hw = LevelValues::floatValue(key(data, "lineWidth")) / 2;
    const float w = l->texture_.width, h = l->texture_.height;

    const size_t n = p.size();
    // Each point has a left and a right vertex; each segment has two triangles (6 indices). For
    // example, 3 points give 6 vertices and 12 indices, and a single point gives 2 vertices and no
    // indices.
    l->nVerts_ = int(2 * n);
    l->nIndices_ = n >= 2 ? int(6 * (n - 1)) : 0;
    l->lineVerts_.resize(2 * n);
    l->texCoords_.resize(2 * n);
    l->distances_.resize(n);
    cpVect prevDir = cpv(1, 0);
    double distance = 0;
    for (size_t i = 0; i < n; ++i) {
        cpVect normal;
        // The normal at a point is perpendicular to the sum of the unit incoming and outgoing
        // directions. For incoming (1,0) and outgoing (0,1), the sum normalises to (0.707,0.707),
        // giving normal (-0.707,0.707). The first point uses its outgoing direction alone, the
        // last its incoming one, and opposite directions fall back to the outgoing one.
        if (i + 1 < n) {
            const cpVect d = unitOr(cpvsub(p[i + 1], p[i]), prevDir);
            const cpVect dp = i == 0 ? d : prevDir;
            const cpVect k = unitOr(cpvadd(dp, d), d);
            normal = cpv(-k.y, k.x);
            prevDir = d;
        } else {
            normal = cpv(-prevDir.y, prevDir.x);
        }
        // distances_ holds the running arc length at each point; it drives both u and the draw-in
        // animation.
        if (i > 0) distance += cpvdist(p[i - 1], p[i]);
        l->distances_[i] = float(distance);
        const cpVect left = cpvadd(p[i], cpvmult(normal, hw)), right = cpvsub(p[i], cpvmult(normal, hw));
        l->lineVerts_[2 * i] = ccVertex2F{float(left.x), float(left.y)};
        l->lineVerts_[2 * i + 1] = ccVertex2F{float(right.x), float(right.y)};
        // u is distance over texture width, one texel per map unit. v spans half the width either
        // side of 0.5: a width of 20 on a 64-pixel-high texture gives 0.656 and 0.344.
        l->texCoords_[2 * i] = ccTex2F{float(distance) / w, 0.5f + hw / h};
        l->texCoords_[2 * i + 1] = ccTex2F{float(distance) / w, 0.5f - hw / h};
    }
    // Segment i uses left/right vertices v, v+1 of point i and v+2, v+3 of point i+1. The indices
    // are local here, and updateParentsRD adds the group offset.
    for (size_t i = 0; i + 1 < n; ++i) {
        const auto v = uint16_t(2 * i);
        l->indices_.insert(l->indices_.end(), {v, uint16_t(v + 1), uint16_t(v + 2), uint16_t(v + 1), uint16_t(v + 3), uint16_t(v + 2)});
    }
    l->animating_ = animate;
    // Colours are premultiplied on all four channels, so an animated line starts fully transparent
    // and a static one fully opaque.
    const float c = animate ? 0.0f : 1.0f;
    l->lineColors_.assign(2 * n, ccColor4F{c, c, c, c});
    l->length_ = float(distance);
    // The box covers every ribbon vertex; with no points bb_ keeps its default.
    for (size_t i = 0; i < l->lineVerts_.size(); ++i) {
        const ccVertex2F& v = l->lineVerts_[i];
        if (i == 0) l->bb_ = BrushBox::of(v.x, v.y, v.x, v.y);
        else l->bb_.add(v.x, v.y);
    }
    return l;
}

// The front of the drawing is at head = time × brush speed. Points behind it are opaque, points a
// fade length or more past it are clear, and points between are linear. For example, speed 100 and
// time 2 give a head at 200; with a fade of 50, a point at 225 gets 0.5. A fade length of 0 never
// reaches the division.
float TexturedLevelLine::opacityForNdx(int ndx) const {
    if (ndx < 0 || size_t(ndx) >= distances_.size()) return 0;
    const float head = animTimer_ * brushSpeed_;
    const float d = distances_[size_t(ndx)];
    if (d < head) return 1;
    if (d >= head + fadeLength_) return 0;
    return 1 - (d - head) / fadeLength_;
}

void TexturedLevelLine::tick(float dt) {
    // The timer always advances; colours are recomputed only for animating lines. The push to the
    // parent runs every time, so alpha changes still reach the group.
    animTimer_ += dt;
    if (animating_)
        for (size_t i = 0; i < distances_.size(); ++i) {
            const float o = opacityForNdx(int(i));
            lineColors_[2 * i] = lineColors_[2 * i + 1] = ccColor4F{o, o, o, o};
        }
    updateParentColors();
}

// Must run before the group draws; it stores the slots and copies everything into them.
void TexturedLevelLine::addToParent(TexturedLevelLines* parent, int startNdx, int indicesStartNdx) {
    parentLayer_ = parent;
    startNdx_ = startNdx;
    indicesStartNdx_ = indicesStartNdx;
    updateParentsRD();
}

void TexturedLevelLine::updateParentsRD() {
    TexturedLevelLines* g = parentLayer_;
    if (!g) return;
    for (int i = 0; i < nVerts_; ++i) {
        const size_t at = size_t(startNdx_ + i);
        g->lineVerts[at] = lineVerts_[size_t(i)];
        g->texCoords[at] = texCoords_[size_t(i)];
        // The mask coordinates come from the vertex position, not from the line texture.
        g->fadeTexCoords[at] = ccTex2F{lineVerts_[size_t(i)].x / 1024.0f, lineVerts_[size_t(i)].y / 1024.0f};
    }
    // Local indices are shifted by the line's first vertex slot so they address the group's
    // arrays.
    for (int i = 0; i < nIndices_; ++i) g->indices[size_t(indicesStartNdx_ + i)] = uint16_t(indices_[size_t(i)] + startNdx_);
    updateParentColors();
}

void TexturedLevelLine::updateParentColors() {
    TexturedLevelLines* g = parentLayer_;
    if (!g) return;
    for (int i = 0; i < nVerts_; ++i) {
        const ccColor4F& c = lineColors_[size_t(i)];
        // Each channel is multiplied by the line's alpha, keeping the colours premultiplied.
        // colorsChanged tells draw to reupload.
        g->lineColors[size_t(startNdx_ + i)] = ccColor4F{c.r * alpha_, c.g * alpha_, c.b * alpha_, c.a * alpha_};
    }
    g->colorsChanged = true;
}

// ---- lines of one texture ----------------------------------------------------------------------------------

RefPtr<TexturedLevelLines> TexturedLevelLines::initWithTexFile(const std::string& texturePath,
                                                               const std::vector<RefPtr<TexturedLevelLine>>& lines) {
    auto g = makeRef<TexturedLevelLines>();
    for (const RefPtr<TexturedLevelLine>& l : lines) {
        // A line that would push the group past the cap is dropped, and so is every line after it
        // (break, not skip).
        if (g->nVerts + l->nVerts() > kMaxVerts) {
            zlog::warn("level lines: the lines of \"{}\" need more than {} vertices; the rest are left out", texturePath, kMaxVerts);
            break;
        }
        g->levelLines_.push_back(l);
        g->nVerts += l->nVerts();
        g->nIndices += l->nIndices();
    }
    // The GL texture comes from the first input line; an empty list gives 0.
    g->texture = lines.empty() ? 0 : lines.front()->texture().name;
    g->lineVerts.resize(size_t(g->nVerts));
    g->lineColors.resize(size_t(g->nVerts));
    g->texCoords.resize(size_t(g->nVerts));
    g->fadeTexCoords.resize(size_t(g->nVerts));
    g->indices.resize(size_t(g->nIndices));
    // v and i are running offsets, so each line's slots follow straight after the previous line's.
    int v = 0, i = 0;
    for (const RefPtr<TexturedLevelLine>& l : g->levelLines_) {
        l->addToParent(g.get(), v, i);
        v += l->nVerts();
        i += l->nIndices();
    }
    return g;
}

void TexturedLevelLines::tick(float dt) {
    for (const RefPtr<TexturedLevelLine>& l : levelLines_) l->tick(dt);
    updateColors();
}

void TexturedLevelLines::updateColors() {
    for (const RefPtr<TexturedLevelLine>& l : levelLines_) l->updateParentColors();
}

void TexturedLevelLines::draw(bool withFadeCoords) {
    // An empty group, or one of single-point lines, draws nothing.
    if (nIndices == 0) return;
    ccGLBindVAO(0);
    ccGLBindTexture2DN(0, texture);
    const size_t n = size_t(nVerts);
    if (packed_.empty()) {
        // Positions, texture coordinates and mask coordinates never change.
        packed_.reserve(n * 6);
        // packed_ holds three blocks of n×2 floats: positions, then texture coordinates, then mask
        // coordinates. The attribute offsets below match: for n = 4, texture coordinates start at
        // byte 32 and mask coordinates at byte 64.
        for (const ccVertex2F& p : lineVerts) packed_.insert(packed_.end(), {p.x, p.y});
        for (const ccTex2F& t : texCoords) packed_.insert(packed_.end(), {t.u, t.v});
        for (const ccTex2F& t : fadeTexCoords) packed_.insert(packed_.end(), {t.u, t.v});
    }
    geometry_.bindWithData(packed_.data(), packed_.size() * sizeof(float));
    glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, 0, reinterpret_cast<const void*>(n * 2 * sizeof(float)));
    if (withFadeCoords)
        glVertexAttribPointer(kCCVertexAttrib_TexCoords2, 2, GL_FLOAT, GL_FALSE, 0,
                              reinterpret_cast<const void*>(n * 4 * sizeof(float)));
    // bindWithNewData is chosen only after a colour change, and the flag is then cleared.
    if (colorsChanged) {
        colorBuffer_.bindWithNewData(lineColors.data(), lineColors.size() * sizeof(ccColor4F));
        colorsChanged = false;
    } else {
        colorBuffer_.bindWithData(lineColors.data(), lineColors.size() * sizeof(ccColor4F));
    }
    glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_FLOAT, GL_FALSE, 0, nullptr);
    indexBuffer_.bindWithData(indices.data(), indices.size() * sizeof(uint16_t));
    // 16-bit indices here are why a group is capped at kMaxVerts.
    glDrawElements(GL_TRIANGLES, GLsizei(nIndices), GL_UNSIGNED_SHORT, nullptr);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// ---- a set of lines ------------------------------------------------------------------------------------------

RefPtr<LevelLinesLayer> LevelLinesLayer::initWithLines(const std::vector<PlistValue>& lines) {
    auto layer = makeRef<LevelLinesLayer>();
    layer->init();
    std::vector<RefPtr<TexturedLevelLine>> made;
    // Lines built here never animate.
    for (const PlistValue& d : lines) made.push_back(TexturedLevelLine::initWithData(d, false));
    layer->setLines(made);
    return layer;
}

void LevelLinesLayer::setLines(const std::vector<RefPtr<TexturedLevelLine>>& lines) {
    CCGLProgram* program = CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTexture_uColor);
    setShaderProgram(program);
    // Without the program the colour location is -1.
    colorLoc_ = program ? program->uniformLocationForName("u_color") : -1;
    allLines_ = lines;
    bbInited_ = false;
    levelLinesLayers_.clear();
    std::vector<std::string> order;
    std::map<std::string, std::vector<RefPtr<TexturedLevelLine>>> byTexture;
    for (const RefPtr<TexturedLevelLine>& l : lines) {
        // The first line sets the box and later ones are united into it; linesBB() reports none
        // while the list is empty.
        if (!bbInited_) linesBB_ = l->bb(), bbInited_ = true;
        else linesBB_.unite(l->bb());
        auto& group = byTexture[l->textureName()];
        // order keeps textures in first-seen order, so the groups draw in input order rather than
        // in the map's key order.
        if (group.empty()) order.push_back(l->textureName());
        group.push_back(l);
    }
    for (const std::string& t : order) levelLinesLayers_.push_back(TexturedLevelLines::initWithTexFile(t, byTexture[t]));
}

void LevelLinesLayer::tick(float dt) {
    for (const RefPtr<TexturedLevelLines>& g : levelLinesLayers_) {
        // The layer's alpha is pushed into each line before the group ticks, so that tick's
        // colours already use it.
        for (const RefPtr<TexturedLevelLine>& l : g->levelLines()) l->setAlpha(alpha_);
        g->tick(dt);
    }
}

void LevelLinesLayer::drawWithColor(const ccColor4F& color) {
    CCGLProgram* program = shaderProgram();
    if (!program) return;
    program->use();
    program->setUniformsForBuiltins();
    // The colour is premultiplied by the layer alpha, to match the ONE / ONE_MINUS_SRC_ALPHA blend
    // below. Only position and texture coordinates are enabled, so vertex colours play no part
    // here.
    program->setUniformLocationWith4f(colorLoc_, color.r * alpha_, color.g * alpha_, color.b * alpha_, color.a * alpha_);
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position | kCCVertexAttribFlag_TexCoords);
    glEnable(GL_BLEND);
    ccGLBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    for (const RefPtr<TexturedLevelLines>& g : levelLinesLayers_) g->draw(false);
}

void LevelLinesLayer::drawWithExternalShader() {
    // Colours and the second texture coordinates are enabled here, and draw(true) binds the mask
    // coordinates, so the caller's shader gets both.
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position | kCCVertexAttribFlag_Color | kCCVertexAttribFlag_TexCoords |
                            kCCVertexAttribFlag_TexCoords2);
    for (const RefPtr<TexturedLevelLines>& g : levelLinesLayers_) g->draw(true);
}
