/*
 * Builds a DrawingData from one level-file dictionary: the id, include condition, custom data,
 * type tag, animation timings and a depth truncated toward zero (-2.7 becomes -2), then each
 * rendering's vertices. Every vertex comes from one text, split on its first two semicolons into
 * position, texture coordinate and appear delay. These are kept in three flat float arrays and
 * copied into render data coloured white at alpha 0, with a texture loaded by sprite frame name.
 */
#include "level/DrawingData.h"

#include <cmath>

#include "level/LevelDataReader.h"
#include "level/LevelValues.h"
#include "level/TextureStore.h"
#include "platform/Log.h"

RefPtr<DrawingData> DrawingData::initWithData(const PlistValue& data, LevelDataReader*) {
    auto d = makeRef<DrawingData>();
    d->includedIfString_ = LevelValues::text(data.find("includedIf"));
    const PlistValue* custom = data.find("custom_data");
    d->customData_ = custom && custom->isDict() ? *custom : PlistValue();
    d->ID_ = LevelValues::text(data.find("id")).value_or("");
    d->type_ = LevelDataReader::readTypeTag(data.find("type"));
    d->animLength_ = LevelValues::floatValue(data.find("anim_length"));
    d->animDelay_ = LevelValues::floatValue(data.find("anim_delay"));
    // Written as a decimal, used as a whole depth.
    d->zOrder_ = static_cast<int>(std::trunc(LevelValues::floatValue(data.find("z_order"))));

    const PlistValue& renderings = data.get("renderings");
    for (const PlistValue& rendering : renderings.items()) {
        if (!rendering.isDict()) {
            zlog::warn("{}: a rendering is {}, not a dictionary; skipped", LevelDataReader::warningContext(),
                       rendering.typeNameWithArticle());
            continue;
        }
        DrawingRendering r;
        r.spriteFrameName = LevelValues::text(rendering.find("sprite_frame_name")).value_or("");
        const PlistValue& verts = rendering.get("verts");
        size_t n = verts.size();
        r.verts.assign(n * 2, 0.0f);
        r.texCoords.assign(n * 2, 0.0f);
        r.appearDelays.assign(n, 0.0f);
        for (size_t k = 0; k < n; ++k) {
            std::string text = LevelValues::text(&verts.at(k)).value_or("");
            size_t a = text.find(';');
            // The second separator is searched only after the first, so a text with one semicolon
            // leaves b at npos.
            size_t b = a == std::string::npos ? std::string::npos : text.find(';', a + 1);
            // A malformed vertex is still read. With no semicolon the whole text is parsed as the
            // position, and the texture coordinate and delay stay 0. With one semicolon only the
            // delay stays 0.
            if (a == std::string::npos || b == std::string::npos) {
                zlog::warn("{}: vertex text \"{}\" needs a position, a texture coordinate and a delay separated by \";\"",
                           LevelDataReader::warningContext(), text.substr(0, 60));
            }
            std::string_view all(text);
            cpVect pos = LevelDataReader::vectForString(all.substr(0, a));
            cpVect tc = a == std::string::npos ? cpvzero
                                               : LevelDataReader::vectForString(all.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1));
            float delay = b == std::string::npos ? 0.0f : LevelValues::floatFromText(all.substr(b + 1));
            r.verts[2 * k] = static_cast<float>(pos.x);
            r.verts[2 * k + 1] = static_cast<float>(pos.y);
            r.texCoords[2 * k] = static_cast<float>(tc.x);
            r.texCoords[2 * k + 1] = static_cast<float>(tc.y);
            r.appearDelays[k] = delay;
        }
        // Without a store or a frame name the texture stays 0.
        if (TextureStore* store = TextureStore::instance(); store && !r.spriteFrameName.empty())
            r.texture = store->loadFileToTexture(r.spriteFrameName, true);
        r.renderData = SimpleRenderDataWithTextureAndAnim::renderDataWithNPoints(int(n), ccColor4F{1, 1, 1, 0});
        // The copy happens only when the render data exists and holds exactly n vertices. The
        // rendering is kept either way.
        if (r.renderData && size_t(r.renderData->nVerts()) == n) {
            for (size_t k = 0; k < n; ++k) {
                r.renderData->verts()[k] = ccVertex2F{r.verts[2 * k], r.verts[2 * k + 1]};
                r.renderData->texCoords()[k] = ccTex2F{r.texCoords[2 * k], r.texCoords[2 * k + 1]};
                r.renderData->appearDelays()[k] = r.appearDelays[k];
            }
            r.renderData->setTexture(r.texture);
        }
        d->renderDatas_.push_back(std::move(r));
    }
    return d;
}
