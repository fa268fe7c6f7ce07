/*
 * Loads and draws the world map's painted pictures. Each FadingSprite keeps one TexturePair per
 * state: its record plus each alternate. matchTextureToMapState picks the last state whose
 * condition holds for the path's open areas and loads that picture into a texture the sprite owns.
 * The sprite can then be drawn as a whole 1024-point square, or through PolyFade triangles that
 * use the same texture. Both draw calls leave the shader to the caller. They put the picture on
 * unit 0 and the mask on unit 2, and upload positions, picture coordinates and mask coordinates
 * into one buffer, one block after another.
 */
#include "worldmap/FadingSprite.h"

#include <cmath>

#include "app/CrossPlatformPaths.h"
#include "app/Defaults.h"
#include "core/LogickTokenizer.h"
#include "framework/ccGLStateCache.h"
#include "level/ConstructData.h"
#include "level/LevelDataReader.h"
#include "level/LevelValues.h"
#include "level/SpriteData.h"
#include "platform/Log.h"
#include "render/GLHelper.h"
#include "worldmap/MapOpeningPath.h"

// ---- states ---------------------------------------------------------------------------------------------

std::string TexturePair::pathOfDrawing(const std::string& name) {
    return CrossPlatformPaths::crossplatformPathFor(name, "png", "../sprites/map_drawings").value_or(name);
}

RefPtr<TexturePair> TexturePair::initWithCustomData(const PlistValue& customData, const std::optional<std::string>& forced) {
    auto p = makeRef<TexturePair>();
    const PlistValue* file = customData.isDict() ? customData.find("spriteFileName") : nullptr;
    // A forced name replaces the record's own file name; with neither, an empty name is looked up.
    p->spriteFile = pathOfDrawing(forced ? *forced : LevelValues::text(file).value_or(""));
    const PlistValue* condition = customData.isDict() ? customData.find("drawingEnabledInState") : nullptr;
    p->enabledToken = LogickTokenizer::tokenizeString(LevelValues::text(condition));
    return p;
}

RefPtr<TexturePair> TexturePair::initWithSpriteData(const SpriteData& record) { return initWithCustomData(record.customData()); }

// ---- polygons -------------------------------------------------------------------------------------------

RefPtr<PolyFade> PolyFade::initWithSettings(const ConstructData& record, FadingSprite* parentSprite) {
    std::vector<cpVect> points;
    if (const PlistValue* v = record.custom("polyVerts"); v && v->isArray())
        for (const PlistValue& p : v->items()) points.push_back(LevelDataReader::vectForString(&p));
    return initWithPoints(points, parentSprite);
}

RefPtr<PolyFade> PolyFade::initWithPoints(const std::vector<cpVect>& points, FadingSprite* parentSprite) {
    auto f = makeRef<PolyFade>();
    // Only a plain pointer is kept, and the drawing is asked for its corner and tile here, so the
    // parent has to be fully set up before its polygons are built.
    f->parentSprite = parentSprite;
    // Whole triangles only.
    const size_t n = points.size() - points.size() % 3;
    const cpVect corner = parentSprite ? parentSprite->pos() : cpvzero;
    const double tx = parentSprite ? parentSprite->tileX() : 0, ty = parentSprite ? parentSprite->tileY() : 0;
    for (size_t i = 0; i < n; ++i) {
        const cpVect p = points[i];
        f->verts.push_back(ccVertex2F{float(p.x), float(p.y)});
        // The picture coordinates run from the drawing's corner with v flipped; the mask
        // coordinates run from the tile's 1024-point origin. Example: a drawing centred at (1536,
        // 600) has corner (1024, 88) and tile (1, 0). For the point (1536, 600) that gives picture
        // (0.5, 0.5) and mask (0.5, 0.586).
        f->texCoords.push_back(ccTex2F{float((p.x - corner.x) / 1024), float(1 - (p.y - corner.y) / 1024)});
        f->fadeTexCoords.push_back(ccTex2F{float((p.x - 1024 * tx) / 1024), float((p.y - 1024 * ty) / 1024)});
    }
    f->nVerts = int(n);
    return f;
}

void PolyFade::drawWithFadeTexture(GLuint fadeTexture, GLuint, cpVect) {
    // A parent with no chosen image (-1) draws nothing.
    if (nVerts == 0 || !parentSprite || parentSprite->texture() < 0) return;
    ccGLBindTexture2DN(0, GLuint(parentSprite->texture()));
    ccGLBindTexture2DN(2, fadeTexture);
    ccGLActiveTexture(GL_TEXTURE0);
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position | kCCVertexAttribFlag_TexCoords | kCCVertexAttribFlag_TexCoords2);
    ccGLBindVAO(0);
    // The buffer contents are built once, on the first draw, from the vertices as they are then.
    if (packed_.empty()) {
        for (const ccVertex2F& v : verts) packed_.insert(packed_.end(), {v.x, v.y});
        for (const ccTex2F& t : texCoords) packed_.insert(packed_.end(), {t.u, t.v});
        for (const ccTex2F& t : fadeTexCoords) packed_.insert(packed_.end(), {t.u, t.v});
    }
    const size_t n = size_t(nVerts);
    buffer_.bindWithData(packed_.data(), packed_.size() * sizeof(float));
    glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    // The data is not interleaved: nVerts positions, then nVerts picture coordinates at 2·n
    // floats, then mask coordinates at 4·n floats.
    glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, 0, reinterpret_cast<const void*>(n * 2 * sizeof(float)));
    glVertexAttribPointer(kCCVertexAttrib_TexCoords2, 2, GL_FLOAT, GL_FALSE, 0,
                          reinterpret_cast<const void*>(n * 4 * sizeof(float)));
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(n));
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// ---- drawings -------------------------------------------------------------------------------------------

RefPtr<FadingSprite> FadingSprite::initWithSpriteData(const SpriteData& record, const std::vector<SpriteData*>& alternates,
                                                      const std::optional<std::string>& forcedSpriteName) {
    std::vector<PlistValue> datas{record.customData()};
    for (const SpriteData* a : alternates)
        if (a) datas.push_back(a->customData());
    return initWithPosition(record.pos(), record.ID(), datas, forcedSpriteName);
}

RefPtr<FadingSprite> FadingSprite::initWithPosition(cpVect pos, const std::string& uniqueName,
                                                    const std::vector<PlistValue>& customDatas,
                                                    const std::optional<std::string>& forcedSpriteName) {
    auto s = makeRef<FadingSprite>();
    s->uniqueName_ = uniqueName;
    // The given position is the drawing's centre; pos_ is its lower left corner, 512 points down
    // and left.
    s->pos_ = cpvsub(pos, cpv(512, 512));
    const float x = float(s->pos_.x), y = float(s->pos_.y);
    // These are the corners in triangle strip order: lower left, lower right, upper left, upper
    // right.
    const ccVertex2F v[4] = {{x, y}, {x + 1024, y}, {x, y + 1024}, {x + 1024, y + 1024}};
    // The screen sizes are held at 1 or more, so that the division cannot be by zero.
    const float sw = float(std::max(1, Defaults::screenWidth())), sh = float(std::max(1, Defaults::screenHeight()));
    for (int i = 0; i < 4; ++i) {
        s->verts_[i] = v[i];
        s->texCoords2_[i] = ccTex2F{v[i].x / sw, v[i].y / sh};
    }
    // The tile comes from the centre, not the corner, and trunc rounds toward zero: a centre at x
    // = 1536 lies in tile 1.
    s->tileX_ = int(std::trunc(pos.x / 1024));
    s->tileY_ = int(std::trunc(pos.y / 1024));
    for (const PlistValue& d : customDatas) s->spriteStates_.push_back(TexturePair::initWithCustomData(d, forcedSpriteName));
    return s;
}

FadingSprite::~FadingSprite() { releaseTexture(); }

void FadingSprite::releaseTexture() {
    // A texture handed in through setTexture is never deleted here; only one loaded by
    // matchTextureToMapState is.
    if (ownsTexture_ && texture_ > 0) {
        const GLuint t = GLuint(texture_);
        ccGLDeleteTexture(t);
    }
    ownsTexture_ = false;
}

void FadingSprite::setTexture(GLuint t) {
    releaseTexture();
    texture_ = GLint(t);
}

std::optional<size_t> FadingSprite::stateForPath(const MapOpeningPath* path) const {
    // With no path the open set is empty, so only the states with no condition can match.
    const std::set<std::string> open = path ? path->openSet() : std::set<std::string>();
    std::optional<size_t> chosen;
    for (size_t i = 0; i < spriteStates_.size(); ++i) {
        const LogicToken* c = spriteStates_[i]->enabledToken.get();
        // There is no break, so a later match overrides an earlier one: the highest matching index
        // is returned.
        if (!c || c->trueInConditions(open)) chosen = i;
    }
    return chosen;
}

void FadingSprite::matchTextureToMapState(const MapOpeningPath* path) {
    std::optional<size_t> state = stateForPath(path);
    // When no state matches, or when the load below fails, the current texture and its ownership
    // stay as they were.
    if (!state) return;
    GLuint t = 0;
    if (!GLHelper::loadTexture(&t, spriteStates_[*state]->spriteFile, false, 6)) {
        zlog::warn("map drawing \"{}\": its picture {} cannot be loaded", uniqueName_, spriteStates_[*state]->spriteFile);
        return;
    }
    // The old texture is released only after the new one has loaded.
    releaseTexture();
    texture_ = GLint(t);
    ownsTexture_ = true;
}

void FadingSprite::drawWithFadeTexture(GLuint fadeTexture) {
    if (texture_ < 0) return;
    ccGLBindTexture2DN(0, GLuint(texture_));
    ccGLBindTexture2DN(2, fadeTexture);
    ccGLActiveTexture(GL_TEXTURE0);
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position | kCCVertexAttribFlag_TexCoords | kCCVertexAttribFlag_TexCoords2);
    ccGLBindVAO(0);
    // There are 24 floats: 8 for the corners, 8 for the picture coordinates from the fixed flipped
    // table, and 8 for the mask coordinates, which are screen-relative.
    float packed[24];
    for (int i = 0; i < 4; ++i) {
        packed[i * 2] = verts_[i].x, packed[i * 2 + 1] = verts_[i].y;
        packed[8 + i * 2] = texCoords_[i].u, packed[8 + i * 2 + 1] = texCoords_[i].v;
        packed[16 + i * 2] = texCoords2_[i].u, packed[16 + i * 2 + 1] = texCoords2_[i].v;
    }
    buffer_.bindWithData(packed, sizeof(packed));
    glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, 0, reinterpret_cast<const void*>(8 * sizeof(float)));
    glVertexAttribPointer(kCCVertexAttrib_TexCoords2, 2, GL_FLOAT, GL_FALSE, 0, reinterpret_cast<const void*>(16 * sizeof(float)));
    // Four strip vertices make the two triangles of the square.
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}
