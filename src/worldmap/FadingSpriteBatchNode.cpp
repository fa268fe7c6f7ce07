/*
 * Batches the map's brush quads. Each is cut from a shared sprite sheet and drawn in one call.
 * Sheet frames, the sheets already read and the loaded textures live in tables shared by every
 * batch. FSpriteTile quads take their frame from those tables by name. Each tile owns six vertices
 * at its index times six in the parent batch's arrays: updateRenderDataAndNdx writes them, and
 * tick refreshes their colours every frame. bindBuffers packs the batch's arrays into one
 * non-interleaved buffer only when something changed. drawWithColor then draws with its own
 * tinting shader; drawWithFadeTexture draws with the caller's shader, the brush picture on unit 0
 * and the mask on unit 1.
 */
#include "worldmap/FadingSpriteBatchNode.h"

#include <algorithm>
#include <cstdlib>

#include "framework/CCGLProgram.h"
#include "framework/CCShaderCache.h"
#include "framework/ccGLStateCache.h"
#include "level/LevelDataReader.h"
#include "level/LevelValues.h"
#include "platform/GLView.h"
#include "platform/Log.h"
#include "render/GLHelper.h"

namespace {

// These tables are shared by all batches and live as long as the program does.
struct Tables {
    std::map<std::string, RefPtr<FSTileData>> tileData;
    std::set<std::string> sheetsRead;
    std::map<std::string, GLuint> textures;
    int64_t texturesContext = -1;  // the GL context (GLView::contextsMade) the textures belong to
};

Tables& tables() {
    static Tables t;
    return t;
}

// "{a, b}": the two numbers (0 for what does not read).
std::pair<double, double> pairOf(const PlistValue* v) {
    const std::string s = LevelValues::text(v).value_or("");
    const size_t open = s.find('{'), comma = s.find(',');
    // A text without '{' or ',' reads as (0, 0). "{2048, 1024}" is read from just after the brace
    // for the first number and just after the comma for the second.
    if (open == std::string::npos || comma == std::string::npos) return {0, 0};
    return {LevelValues::doubleFromText(std::string_view(s).substr(open + 1)),
            LevelValues::doubleFromText(std::string_view(s).substr(comma + 1))};
}

}  // namespace

// ---- frames ---------------------------------------------------------------------------------------------

RefPtr<FSTileData> FSTileData::initWithRect(const CCRect& r, cpVect, const CCSize& originalSize, float s) {
    auto d = makeRef<FSTileData>();
    const float x = r.origin.x, y = r.origin.y, w = r.size.width, h = r.size.height;
    // A sheet size of 0 or less leaves the coordinates in pixels, since the divisor becomes 1. A
    // single size is used for u and for v, so the sheet is taken as square.
    const float sz = s > 0 ? s : 1;
    // The six corners follow buildQuad's vertex order, with the frame's bottom row (y + h) on the
    // quad's first edge. Example: rect (256, 0, 128, 128) on a 1024 sheet gives u from 0.25 to
    // 0.375 and v from 0 to 0.125.
    const ccTex2F tc[6] = {{x / sz, (y + h) / sz}, {(x + w) / sz, (y + h) / sz}, {x / sz, y / sz},
                           {(x + w) / sz, (y + h) / sz}, {(x + w) / sz, y / sz}, {x / sz, y / sz}};
    std::copy(std::begin(tc), std::end(tc), d->texCoords);
    d->width = originalSize.width;
    d->height = originalSize.height;
    return d;
}

// ---- quads ----------------------------------------------------------------------------------------------

RefPtr<FSpriteTile> FSpriteTile::initWithTileName(const std::string& name, cpVect pos, cpVect rot, cpVect scale) {
    auto t = makeRef<FSpriteTile>();
    // An unknown name leaves no frame, and buildQuad then makes a quad of size zero at pos.
    t->tileData_ = FadingSpriteBatchNode::tileDataNamed(name);
    t->pos_ = pos;
    t->rot_ = rot;
    t->scaleV_ = scale;
    t->buildQuad(1);
    return t;
}

void FSpriteTile::buildQuad(float f) {
    const double w = tileData_ ? tileData_->width : 0, h = tileData_ ? tileData_->height : 0;
    // Side a follows the rotation vector, scaled by scale.x times the frame width; side b is
    // perpendicular to it, scaled by scale.y times the height. Starting at pos minus half of each
    // keeps pos at the centre. Example: rotation (1, 0), scale (1, 1), a 64 × 64 frame at (100,
    // 100) gives corner (68, 68) and a 64-point square.
    const cpVect a = cpv(rot_.x * f * scaleV_.x * w, rot_.y * f * scaleV_.x * w);
    const cpVect b = cpv(-rot_.y * f * scaleV_.y * h, rot_.x * f * scaleV_.y * h);
    const cpVect c = cpvsub(cpvsub(pos_, cpvmult(a, 0.5)), cpvmult(b, 0.5));
    const cpVect q[6] = {c, cpvadd(c, a), cpvadd(c, b), cpvadd(c, a), cpvadd(cpvadd(c, a), b), cpvadd(c, b)};
    for (int i = 0; i < 6; ++i) {
        verts_[i] = ccVertex2F{float(q[i].x), float(q[i].y)};
        // Mask coordinates are map position divided by 1024, not relative to any tile.
        fadeTexCoords_[i] = ccTex2F{float(q[i].x / 1024), float(q[i].y / 1024)};
        if (i == 0) boundingBox_ = BrushBox::of(q[i].x, q[i].y, q[i].x, q[i].y);
        else boundingBox_.add(q[i].x, q[i].y);
    }
}

void FSpriteTile::scale(float factor) {
    // The factor applies to the stored scale, not to the last result, so scale(2) called twice
    // still gives twice the size.
    buildQuad(factor);
    if (parent_) updateRenderDataAndNdx(spriteNdx_);
}

void FSpriteTile::updateParentColors() {
    if (!parent_) return;
    const size_t at = size_t(spriteNdx_) * 6;
    if (at + 6 > parent_->colors.size()) return;
    // The three colour channels carry alpha; a hidden tile keeps them and gets 0 only in the
    // fourth channel. A tile whose index falls outside the arrays is skipped.
    for (int i = 0; i < 6; ++i) parent_->colors[at + size_t(i)] = ccColor4F{alpha, alpha, alpha, isVisible ? alpha : 0};
    parent_->markDirty();
}

void FSpriteTile::updateRenderDataAndNdx(int ndx) {
    // The index is kept even without a parent, so a later attach or reindex writes to the right
    // place.
    spriteNdx_ = ndx;
    if (!parent_) return;
    const size_t at = size_t(ndx) * 6;
    if (at + 6 > parent_->verts.size()) return;
    for (int i = 0; i < 6; ++i) {
        parent_->verts[at + size_t(i)] = verts_[i];
        parent_->texCoords[at + size_t(i)] = tileData_ ? tileData_->texCoords[i] : ccTex2F{0, 0};
        parent_->fadeTexCoords[at + size_t(i)] = fadeTexCoords_[i];
        // Colours are written as if visible; visibility takes effect at the next tick through
        // updateParentColors.
        parent_->colors[at + size_t(i)] = ccColor4F{alpha, alpha, alpha, alpha};
    }
    parent_->markDirty();
}

// ---- the batch --------------------------------------------------------------------------------------------

RefPtr<FadingSpriteBatchNode> FadingSpriteBatchNode::initWithPlist(const std::string& plistPath, const std::string& texturePath,
                                                                   int initialCapacity) {
    auto b = makeRef<FadingSpriteBatchNode>();
    b->shader_ = CCShaderCache::sharedShaderCache()->programForKey("PositionTextureColorUColor");
    b->colorLoc_ = b->shader_ ? b->shader_->uniformLocationForName("u_color") : -1;
    if (!plistPath.empty()) readSheetData(plistPath);
    if (!texturePath.empty()) b->texture_ = readTexture(texturePath);
    // A negative capacity counts as 0; the first addSprite then grows the arrays.
    b->currentCapacity_ = std::max(0, initialCapacity);
    b->makeBuffers();
    return b;
}

FadingSpriteBatchNode::~FadingSpriteBatchNode() {
    // Tiles still pointing here are detached, so their parent checks stop them writing into this
    // batch's arrays.
    for (const RefPtr<FSpriteTile>& t : visibleSprites_)
        if (t->parent() == this) t->setParent(nullptr);
}

void FadingSpriteBatchNode::makeBuffers() {
    const size_t n = size_t(currentCapacity_) * 6;
    // Every array is rewritten with zeros, so each tile has to write its vertices again
    // afterwards.
    verts.assign(n, ccVertex2F{0, 0});
    texCoords.assign(n, ccTex2F{0, 0});
    fadeTexCoords.assign(n, ccTex2F{0, 0});
    colors.assign(n, ccColor4F{0, 0, 0, 0});
    dirty_ = true;
}

void FadingSpriteBatchNode::reallocCapacityIfNeeded(int n) {
    if (currentCapacity_ >= n) return;
    // Capacity at least doubles: 4 with 5 needed becomes 8, and 0 with 1 needed becomes 1.
    currentCapacity_ = std::max(n, 2 * currentCapacity_);
    makeBuffers();
    for (size_t i = 0; i < visibleSprites_.size(); ++i) visibleSprites_[i]->updateRenderDataAndNdx(int(i));
}

void FadingSpriteBatchNode::reorganizeSpritesWithMaxCapacity(int n) {
    reallocCapacityIfNeeded(n);
    // Every tile is renumbered by its list position even when nothing grew, so the indices are
    // packed from 0.
    for (size_t i = 0; i < visibleSprites_.size(); ++i) visibleSprites_[i]->updateRenderDataAndNdx(int(i));
}

void FadingSpriteBatchNode::addSprite(FSpriteTile* tile) {
    if (!tile) return;
    // A tile already in the batch is ignored, so it never takes two slots.
    if (std::any_of(visibleSprites_.begin(), visibleSprites_.end(), [&](const RefPtr<FSpriteTile>& t) { return t.get() == tile; }))
        return;
    reallocCapacityIfNeeded(int(visibleSprites_.size()) + 1);
    visibleSprites_.push_back(RefPtr<FSpriteTile>(tile));
    if (visibleSprites_.size() == 1) boundingBox_ = tile->boundingBox();
    else boundingBox_.unite(tile->boundingBox());
    // The parent is set first: updateRenderDataAndNdx writes nothing for a tile without one.
    tile->setParent(this);
    tile->updateRenderDataAndNdx(int(visibleSprites_.size()) - 1);
}

void FadingSpriteBatchNode::removeSprite(FSpriteTile* tile) {
    auto it = std::find_if(visibleSprites_.begin(), visibleSprites_.end(),
                           [&](const RefPtr<FSpriteTile>& t) { return t.get() == tile; });
    if (it != visibleSprites_.end()) {
        // The tile is held until it is detached, in case this list held its last reference. The
        // tiles after it then move down one slot each.
        RefPtr<FSpriteTile> keep = *it;
        visibleSprites_.erase(it);
        keep->setParent(nullptr);
        for (size_t i = 0; i < visibleSprites_.size(); ++i) visibleSprites_[i]->updateRenderDataAndNdx(int(i));
    }
    // The box is rebuilt even when the tile was not found.
    recalcBoundingBox();
}

void FadingSpriteBatchNode::removeAfterDrawSprites() {
    // The tiles are collected first, because removeSprite erases from the list being scanned.
    std::vector<FSpriteTile*> gone;
    for (const RefPtr<FSpriteTile>& t : visibleSprites_)
        if (t->removeAfterDraw) gone.push_back(t.get());
    for (FSpriteTile* t : gone) removeSprite(t);
}

void FadingSpriteBatchNode::recalcBoundingBox() {
    // With no tiles the box stays empty.
    boundingBox_ = BrushBox::none();
    for (size_t i = 0; i < visibleSprites_.size(); ++i) {
        if (i == 0) boundingBox_ = visibleSprites_[i]->boundingBox();
        else boundingBox_.unite(visibleSprites_[i]->boundingBox());
    }
}

void FadingSpriteBatchNode::tick(float) {
    for (const RefPtr<FSpriteTile>& t : visibleSprites_) t->updateParentColors();
}

void FadingSpriteBatchNode::bindBuffers(bool withFade) {
    const size_t n = visibleSprites_.size() * 6;
    ccGLBindVAO(0);
    // The buffer holds 10 floats per vertex, in four blocks: positions (2), sheet coordinates (2),
    // mask coordinates (2) and colours (4). Only the first tiles × 6 vertices are packed, not the
    // whole capacity. It is repacked when marked dirty or when the tile count changed.
    if (dirty_ || packed_.size() != n * 10) {
        packed_.clear();
        packed_.reserve(n * 10);
        for (size_t i = 0; i < n; ++i) packed_.insert(packed_.end(), {verts[i].x, verts[i].y});
        for (size_t i = 0; i < n; ++i) packed_.insert(packed_.end(), {texCoords[i].u, texCoords[i].v});
        for (size_t i = 0; i < n; ++i) packed_.insert(packed_.end(), {fadeTexCoords[i].u, fadeTexCoords[i].v});
        for (size_t i = 0; i < n; ++i) packed_.insert(packed_.end(), {colors[i].r, colors[i].g, colors[i].b, colors[i].a});
        buffer_.bindWithNewData(packed_.data(), packed_.size() * sizeof(float));
        dirty_ = false;
    } else {
        buffer_.bindWithData(packed_.data(), packed_.size() * sizeof(float));
    }
    glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, 0, reinterpret_cast<const void*>(n * 2 * sizeof(float)));
    // The mask coordinates are pointed to only for the fade draw; the colour draw does not enable
    // that attribute.
    if (withFade)
        glVertexAttribPointer(kCCVertexAttrib_TexCoords2, 2, GL_FLOAT, GL_FALSE, 0,
                              reinterpret_cast<const void*>(n * 4 * sizeof(float)));
    glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_FLOAT, GL_FALSE, 0, reinterpret_cast<const void*>(n * 6 * sizeof(float)));
}

void FadingSpriteBatchNode::drawWithColor(const ccColor4F& c) {
    if (!shader_ || visibleSprites_.empty()) return;
    shader_->use();
    shader_->setUniformsForBuiltins();
    shader_->setUniformLocationWith4f(colorLoc_, c.r, c.g, c.b, c.a);
    ccGLBindTexture2DN(0, texture_);
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position | kCCVertexAttribFlag_Color | kCCVertexAttribFlag_TexCoords);
    glEnable(GL_BLEND);
    // This is the blend for colours premultiplied by alpha, matching the colours
    // updateParentColors writes.
    ccGLBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    bindBuffers(false);
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(visibleSprites_.size() * 6));
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void FadingSpriteBatchNode::drawWithFadeTexture(GLuint fadeTexture) {
    if (visibleSprites_.empty()) return;
    ccGLBindTexture2DN(0, texture_);
    // The mask goes on unit 1 here, not unit 2 as for the map drawings; no blend is set.
    ccGLBindTexture2DN(1, fadeTexture);
    ccGLActiveTexture(GL_TEXTURE0);
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position | kCCVertexAttribFlag_Color | kCCVertexAttribFlag_TexCoords |
                            kCCVertexAttribFlag_TexCoords2);
    bindBuffers(true);
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(visibleSprites_.size() * 6));
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// ---- class tables -------------------------------------------------------------------------------------------

void FadingSpriteBatchNode::readSheetData(const std::string& path) {
    // The path stays unmarked when the file cannot be read, so a later call tries it again.
    if (tables().sheetsRead.count(path)) return;
    std::string error;
    std::optional<PlistValue> d = Plist::readFile(path, &error);
    if (!d) {
        zlog::warn("fading sprites: the sheet description {} cannot be read ({})", path, error);
        return;
    }
    readSheetData(path, *d);
}

void FadingSpriteBatchNode::readSheetData(const std::string& path, const PlistValue& description) {
    // The path is marked even when the contents are unusable, so a bad sheet is not parsed twice.
    tables().sheetsRead.insert(path);
    if (!description.isDict()) return;
    const PlistValue* meta = description.find("metadata");
    const int format = meta ? LevelValues::intValue(meta->find("format")) : 0;
    // The sheet size is the first number of "size"; it becomes the divisor for every frame's
    // coordinates.
    const float sheetSize = meta ? float(pairOf(meta->find("size")).first) : 0;
    if (format != 3) return;  // only format 3 sheets give frames
    const PlistValue* frames = description.find("frames");
    if (!frames || !frames->isDict()) return;
    for (const auto& entry : frames->entries()) {
        const PlistValue& f = entry.second;
        if (!f.isDict()) continue;
        const auto size = pairOf(f.find("spriteSize"));
        const auto offset = pairOf(f.find("spriteOffset"));
        const auto source = pairOf(f.find("spriteSourceSize"));
        const CCRect rect = LevelDataReader::rectFromString(LevelValues::text(f.find("textureRect")).value_or(""));
        // The frame's origin comes from "textureRect" and its size from "spriteSize". A frame name
        // already known from another sheet is replaced.
        createTileDataWithRect(CCRect(rect.origin.x, rect.origin.y, float(size.first), float(size.second)),
                               cpv(offset.first, offset.second), CCSize(float(source.first), float(source.second)),
                               entry.first, sheetSize);
    }
}

GLuint FadingSpriteBatchNode::readTexture(const std::string& path) {
    // The pictures are kept from one map visit to the next, but only within the GL context that
    // loaded them: a later window's context reuses the names for textures of its own.
    if (tables().texturesContext != int64_t(GLView::contextsMade())) {
        tables().textures.clear();
        tables().texturesContext = int64_t(GLView::contextsMade());
    }
    auto it = tables().textures.find(path);
    if (it != tables().textures.end()) return it->second;
    GLuint t = 0;
    // The load's result is not checked: whatever it left in t is cached, so the same path is not
    // loaded again in this context.
    GLHelper::loadTexture(&t, path, false, 3);
    tables().textures[path] = t;
    return t;
}

void FadingSpriteBatchNode::createTileDataWithRect(const CCRect& rect, cpVect frameOffset, const CCSize& originalSize,
                                                   const std::string& tileName, float sheetSize) {
    // The frame offset is passed on; FSTileData::initWithRect does not use it.
    tables().tileData[tileName] = FSTileData::initWithRect(rect, frameOffset, originalSize, sheetSize);
}

FSTileData* FadingSpriteBatchNode::tileDataNamed(const std::string& name) {
    auto it = tables().tileData.find(name);
    return it == tables().tileData.end() ? nullptr : it->second.get();
}

void FadingSpriteBatchNode::cleanupAfterLevel() {
    // The textures stay cached; only the frames and the list of sheets read are cleared, so the
    // next readSheetData reads its sheet again.
    tables().tileData.clear();
    tables().sheetsRead.clear();
}
