// Level sprites, batch nodes, the slime cache and screen-relative placement.
#include "physics/PhysicsBody.h"
#include "physics/ChipmunkPrivate.h"

#include <cmath>

#include "app/Defaults.h"
#include "core/GameRunner.h"
#include "effects/SlimeCache.h"
#include "framework/CCSpriteFrameCache.h"
#include "framework/CCTexture2D.h"
#include "replay/ZentRunArchive.h"
#include "level/BatchNodeData.h"
#include "level/ColoredSpriteData.h"
#include "level/ConstructData.h"
#include "level/LevelDataReader.h"
#include "level/LevelValues.h"
#include "level/SpriteData.h"
#include "level/TemplateData.h"
#include "level/TextureStore.h"
#include "level/ZentLevelLoader.h"
#include "physics/ChipmunkHelper.h"
#include "physics/SimpleConstruct.h"
#include "platform/Log.h"
#include "render/BodyFollowingSprite.h"
#include "render/GLHelper.h"
#include "render/ParallaxBatchNode.h"

namespace {

// Record tags that select sprites from the reader. Tag 50 sprites split on notZentlatorDynamic()
// between the static and the dynamic path. Tag 98 and the two gear tags always take the dynamic
// path. Tag 87 records only name sheets to load.
constexpr int kAnimationTag = 87, kSpriteTag = 50, kDynamicSpriteTag = 98, kGearOuterTag = 1, kGearInnerTag = 78;
// Collision type given to every SimpleConstruct that initDynamiceBatchSprites makes.
constexpr uint64_t kSpriteCollisionType = 50;
// Pixel format of the fog sheets and their batch nodes, and the format an animation's sheet gets
// when no layer names it.
constexpr int kSmokeFormat = 6;
// The fog layers draw at a quarter of the screen's width and height: their clouds are large, soft
// and about five deep, and that many full-size blended layers cost more than the rest of a level's
// frame; at a quarter size they cost one blended quad (the picture differs only by the softer
// filtering of an already soft texture).
constexpr int kSmokeDivisor = 4;

// One fog layer. Its name is both the batch node's name and the base of its sheet file
// ("<name>.plist"), so the loaded sheet and the made node always match.
struct SmokeLayer {
    int z;
    const char* name;
};
// Read by loadSpritesheetsOfLevel for sheets and by createBatchNodes for nodes; a layer added here
// gets both.
constexpr SmokeLayer kSmokeLayers[] = {{-60, "smoke60"}, {-6000, "smoke6000"}, {-9000, "smoke9000"}};

// A loosely set "useColorMultiply" gives additive blending (SRC_ALPHA, ONE). Any other layer gets
// the usual blend for premultiplied-alpha textures (ONE, ONE_MINUS_SRC_ALPHA).
ccBlendFunc blendOf(const BatchNodeData& bnd) {
    const PlistValue* multiply = bnd.customData().find("useColorMultiply");
    return LevelValues::looseFlag(multiply) ? ccBlendFunc{GL_SRC_ALPHA, GL_ONE} : ccBlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
}

}  // namespace

// Builds the ordered list of sheet files and a format for each, then hands both to the texture
// store in one call. Example: a sheet named by a layer with format 4 and later by an animation
// keeps 4. A sheet named only by animations gets kSmokeFormat from the first one.
void ZentLevelLoader::loadSpritesheetsOfLevel() {
    std::vector<std::string> sheets;
    std::map<std::string, int> formats;
    // Each sheet is listed once. A layer's sheet takes the format of the last layer that names it (the
    // smoke layers last of all); an animation's sheet keeps the format of a layer that names it.
    auto add = [&](const std::string& name, int format, bool layer) {
        // A new name is appended, so the list keeps first-seen order even when a later layer
        // changes the format.
        if (!formats.count(name)) sheets.push_back(name);
        else if (!layer) return;
        formats[name] = format;
    };
    for (BatchNodeData* bnd : dataReader_->allBatchNodes())
        if (bnd->isVisible()) add(bnd->plistFileName(), bnd->pixelFormat(), true);
    // The fog sheets come after the level's own layers, so their format overrides any layer that
    // names the same file.
    for (const SmokeLayer& s : kSmokeLayers) add(std::string(s.name) + ".plist", kSmokeFormat, true);
    // Only animation records with a non-empty "spritesheet" add a sheet.
    for (SpriteData* r : dataReader_->spritesForTag(kAnimationTag))
        if (std::optional<std::string> sheet = LevelValues::nonEmptyText(r->custom("spritesheet"))) add(*sheet, kSmokeFormat, false);
    // Without a texture store nothing is loaded; the warning is the only trace.
    if (TextureStore* store = TextureStore::instance()) store->setCurrentSpriteSheets(sheets, formats);
    else zlog::warn("level \"{}\": no texture store; the level's sprite sheets are not loaded", levelName_);
}

// Works in two passes. First it gathers settings for each visible level layer, then for the three
// fog layers. Then it makes each node with the default alpha pixel format set to that layer's
// format. The format in force before the call is restored at the end, even when nodes fail.
void ZentLevelLoader::createBatchNodes() {
    std::vector<RefPtr<ParallaxBatchNodeSettings>> settings;
    for (BatchNodeData* bnd : dataReader_->allBatchNodes()) {
        if (!bnd->isVisible()) continue;
        RefPtr<ParallaxBatchNodeSettings> s =
            ParallaxBatchNodeSettings::batchNodeAt(bnd->zOrder(), bnd->ID(), blendOf(*bnd), bnd->sheetName().value_or(bnd->ID()), bnd->type());
        s->setBnd(bnd);
        s->setIsBlack(bnd->isBlack());
        s->setUseMultiTC(bnd->useMultiTC());
        // The gradient values are read only when the layer asks to draw a gradient; otherwise the
        // settings keep their defaults.
        if (BatchNodeData::drawGradient(bnd->customData())) {
            s->setGradientMode(true);
            s->setGradientBottomColor(BatchNodeData::gradientbottomColor(bnd->customData()));
            s->setGradientTopColor(BatchNodeData::gradientTopColor(bnd->customData()));
            s->setGradientOffset(BatchNodeData::gradientOffset(bnd->customData()));
            s->setGradientLength(BatchNodeData::gradientLength(bnd->customData()));
        }
        s->setAffectedByShredderStencil(bnd->isStenciled());
        s->setPixelFormat(bnd->pixelFormat());
        settings.push_back(s);
    }
    for (const SmokeLayer& layer : kSmokeLayers) {
        RefPtr<ParallaxBatchNodeSettings> s = ParallaxBatchNodeSettings::batchNodeAt(layer.z, layer.name);
        s->setPixelFormat(kSmokeFormat);
        settings.push_back(s);
    }
    // Saved so the global default is left as it was found.
    const int previousFormat = CCTexture2D::defaultAlphaPixelFormat();
    for (const RefPtr<ParallaxBatchNodeSettings>& s : settings) {
        // Set before the node is made, so the node is built under its own layer's format rather
        // than the previous layer's.
        CCTexture2D::setDefaultAlphaPixelFormat(s->pixelFormat());
        // Stencil mode 2 for a slime-test layer, then 3 for a shredder-stencilled one (which wins).
        std::vector<int> stencils;
        if (s->bnd()) {
            const PlistValue* slimeTest = s->bnd()->customData().find("slimeTest");
            if (slimeTest && slimeTest->isString() && slimeTest->stringValue() == "true") stencils.push_back(2);
        }
        if (s->affectedByShredderStencil()) stencils.push_back(3);
        RefPtr<CCNode> hold;
        ParallaxBatchNodeProtocol* made = nullptr;
        // Generic so both node kinds share one path. The stencil modes are applied in list order,
        // so mode 3 is set last. The RefPtr keeps the node alive until addBatchNode has it. `made`
        // stays null when init fails.
        auto keep = [&](auto node) {
            if (node)
                for (int mode : stencils) node->setStencilMode(mode);
            hold = node;
            made = node.get();
        };
        if (s->useMultiTC()) keep(ParallaxBatchNodeMultiTC::initWithSettings(s.get()));
        else keep(ParallaxBatchNode::initWithSettings(s.get()));
        // A failed node is skipped. Sprites naming it later find no layer and are not added to any
        // batch.
        if (!made) {
            zlog::warn("level \"{}\": batch node \"{}\" cannot be made (sheet \"{}\"); its sprites have no layer", levelName_,
                       s->name(), s->sheetName());
            continue;
        }
        // Only fog layers have no BatchNodeData. Only the plain node kind takes the
        // reduced-resolution divisor.
        if (!s->bnd())  // a fog layer
            if (auto* node = dynamic_cast<ParallaxBatchNode*>(made)) node->setLowResolutionDivisor(kSmokeDivisor);
        // Registers the node by name, which is how createSpriteFromData and initSlimeCaches find
        // it with patchNodeWithName.
        ParallaxBatchNode::addBatchNode(made);
    }
    // Restored once after the loop, which `continue` does not skip.
    CCTexture2D::setDefaultAlphaPixelFormat(previousFormat);
}

// Returns null when "showSprite" is present but unset, when "doNotUseSpriteCache" is set, when the
// layer's atlas is full, when the frame is unknown, or when creation fails. Otherwise it records
// the sprite in spritesByName_ under the record ID, colors and places it, and adds it to the layer
// when the layer is a CCSpriteBatchNode.
RefPtr<CCSprite> ZentLevelLoader::createSpriteFromData(const SpriteData& r) {
    // An absent "showSprite" counts as shown; only a present, unset value hides the record.
    if (const PlistValue* show = r.custom("showSprite"); show && !LevelValues::looseFlag(show)) return nullptr;
    if (LevelValues::looseFlag(r.custom("doNotUseSpriteCache"))) return nullptr;
    // A record with no layer name looks up ""; then every cast is null and the sprite is made but
    // joins no batch.
    const std::string batchName = r.batchNodeName().value_or("");
    ParallaxBatchNodeProtocol* layer = ParallaxBatchNode::patchNodeWithName(batchName);
    auto* node = dynamic_cast<CCSpriteBatchNode*>(layer);
    auto* plainLayer = dynamic_cast<ParallaxBatchNode*>(layer);
    auto* multiLayer = dynamic_cast<ParallaxBatchNodeMultiTC*>(layer);
    // A layer that holds all the sprites one draw call draws takes no more: the record is counted for
    // the level's line of cuts and gets no sprite.
    if (node && node->atlasIsFull()) {
        ++cuts_.spritesLeftOut;
        return nullptr;
    }
    CCSpriteFrame* frame = r.spriteName() ? CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(*r.spriteName()) : nullptr;
    if (!frame) {
        zlog::warn("level \"{}\": sprite \"{}\" names frame \"{}\", which no loaded sheet has; no sprite", levelName_, r.ID(),
                   r.spriteName().value_or(""));
        return nullptr;
    }
    RefPtr<CCSprite> sprite;
    // A multi-texture layer needs the multi-texture sprite kind. Every other layer, including
    // none, gets a patch sprite.
    if (multiLayer) sprite = BodyFollowingBatchSpriteMultiTC::spriteWithSpriteFrame(frame);
    else sprite = BodyFollowingPatchSprite::spriteWithSpriteFrame(frame, *r.spriteName());
    if (!sprite) return nullptr;
    // A duplicate record ID replaces the earlier entry.
    spritesByName_[r.ID()] = sprite;

    // Depth for coloring is 0, else the layer's z order, else "zIndex" × 100 unless it is
    // "Default". Example: zIndex 0.357 gives 35.7, truncated to 35. The record's own zOrder() is
    // used separately for the child order.
    int z = 0;
    if (BatchNodeData* bnd = dataReader_->batchNodeForName(batchName)) z = bnd->zOrder();
    if (const PlistValue* zIndex = r.custom("zIndex"); zIndex && !(zIndex->isString() && zIndex->stringValue() == "Default")) {
        bool held = false;
        z = LevelValues::truncatedInt(LevelValues::floatValue(zIndex) * 100, &held);
        if (held)
            zlog::warn("level \"{}\": sprite \"{}\" has a \"zIndex\" beyond the depth range; held at the nearest end", levelName_,
                       r.ID());
    }
    // Sprites on a slime layer keep their frame colors and are never entered in coloredSprites_.
    const bool slimeLayer = (plainLayer && plainLayer->isSlimeLayer()) || (multiLayer && multiLayer->isSlimeLayer());
    if (!slimeLayer) {
        // "predefinedColors" takes the record's RGBA as is, and the sprite is not entered in
        // coloredSprites_.
        if (LevelValues::looseFlag(r.custom("predefinedColors"))) {
            ccColor4B c = r.color();
            sprite->setColor(ccColor3B{c.r, c.g, c.b});
            sprite->setOpacity(c.a);
        } else if (const PlistValue* affect = r.custom("affectColors"); !affect || LevelValues::looseFlag(affect)) {
            uint32_t packed = colorForZ(z, r.addSat(), r.addBright());
            sprite->setColor(ccColor3B{static_cast<uint8_t>(packed & 0xff), static_cast<uint8_t>((packed >> 8) & 0xff),
                                       static_cast<uint8_t>((packed >> 16) & 0xff)});
            auto colored = makeRef<ColoredSpriteData>();
            colored->setAdditionalSat(static_cast<float>(r.addSat()));
            colored->setAdditionalBrightness(static_cast<float>(r.addBright()));
            colored->setZIndex(static_cast<float>(z));
            colored->setSprite(sprite.get());
            coloredSprites_.push_back(colored);
        }
    }
    sprite->setPositionInPixels(CCPoint(r.pos().x, r.pos().y));
    // The rotation vector becomes negated degrees. Example: rot (0, 1) gives atan2 = 90°, so
    // rotation is -90.
    sprite->setRotation(-std::atan2(r.rot().y, r.rot().x) * 180.0 / M_PI);
    sprite->setScaleX(r.scaleVect().x);
    sprite->setScaleY(r.scaleVect().y);
    sprite->setFlipX(r.flipX());
    sprite->setFlipY(r.flipY());
    // Patch sprites take both fade events; multi-texture sprites have only a fade-out event.
    if (auto* follower = dynamic_cast<BodyFollowingSprite*>(sprite.get())) {
        if (std::optional<std::string> e = LevelValues::nonEmptyText(r.custom("fadeOnEvent"))) follower->fadeOutAt(*e);
        if (std::optional<std::string> e = LevelValues::nonEmptyText(r.custom("fadeInEvent"))) follower->fadeInAt(*e);
    } else if (auto* multi = dynamic_cast<BodyFollowingBatchSpriteMultiTC*>(sprite.get())) {
        if (std::optional<std::string> e = LevelValues::nonEmptyText(r.custom("fadeOnEvent"))) multi->setFadeOutEventName(*e);
    }
    if (node) {
        sprite->setBatchNode(node);
        node->addChild(sprite.get(), r.zOrder());
    }
    return sprite;
}

// Makes the static sprites only. No constructs are made, so the result is always empty; the
// sprites live on in their batch nodes and in spritesByName_.
ZentLevelLoader::Constructs ZentLevelLoader::initBatchSprites() {
    for (SpriteData* r : dataReader_->spritesForTag(kSpriteTag))
        if (r->notZentlatorDynamic()) createSpriteFromData(*r);
    return {};
}

// Gathers tag 98 records, the dynamic tag 50 records and both gear tags. Each gets its own body
// and SimpleConstruct, even when no sprite could be made, so the result has one construct per
// record.
ZentLevelLoader::Constructs ZentLevelLoader::initDynamiceBatchSprites() {
    std::vector<SpriteData*> records = dataReader_->spritesForTag(kDynamicSpriteTag);
    for (SpriteData* r : dataReader_->spritesForTag(kSpriteTag))
        if (!r->notZentlatorDynamic()) records.push_back(r);
    for (int tag : {kGearOuterTag, kGearInnerTag}) {
        std::vector<SpriteData*> more = dataReader_->spritesForTag(tag);
        records.insert(records.end(), more.begin(), more.end());
    }
    Constructs result;
    for (SpriteData* r : records) {
        RefPtr<CCSprite> sprite = createSpriteFromData(*r);
        cpBody* body = PhysicsBody::newRogueBody();
        // The body starts at the record's rotation point; relPositioning may move it below.
        PhysicsBody::setPosition(body, r->rotPos());
        // A screen-relative sprite is a body of the world: placed from the reference view, not the
        // window's, or a wider window would simulate another world.
        if (LevelValues::exactFlag(r->custom("relPositioning"))) {
            // Uses the fixed reference width rather than the screen-dependent overload.
            cpVect p = calcCenterizedPositionFor(*r, kReferenceViewWidth);
            PhysicsBody::setPosition(body, p);
            if (sprite) sprite->setPositionInPixels(CCPoint(p.x, p.y));
        }
        // Outer gears start unrotated whatever the record holds. Every other record keeps its own
        // rotation.
        cpVect rot = r->type() == kGearOuterTag ? cpv(1, 0) : r->rot();
        // The construct has no shapes, so it has a body and a sprite but nothing to collide with.
        auto c = makeRef<SimpleConstruct>(kSpriteCollisionType, body, std::vector<cpShape*>{}, nullptr);
        cpBodyActivate(body);
        // User data is the construct, letting code that holds only the body reach it.
        cpBodySetUserData(body, c.get());
        onInit(c.get(), *r);
        addPathFor(c.get(), *r);
        std::string fadeOut;
        if (auto* f = dynamic_cast<BodyFollowingSprite*>(sprite.get())) fadeOut = f->fadeOutEventName();
        else if (auto* m = dynamic_cast<BodyFollowingBatchSpriteMultiTC*>(sprite.get())) fadeOut = m->fadeOutEventName();
        // A sprite waiting for a fade-out event keeps its construct always active.
        if (!fadeOut.empty()) c->setAlwaysActive(true);
        c->setAffectedByGravity(false);
        if (sprite) {
            c->setSprite(sprite.get());
            if (auto* follower = dynamic_cast<BodyFollowingSpriteProtocol*>(sprite.get())) {
                if (auto* f = dynamic_cast<BodyFollowingSprite*>(sprite.get())) {
                    f->setInitialRot(rot);
                    // The offset is the sprite's position relative to the body. Example: pos (110,
                    // 50) and rotPos (100, 50) give (10, 0).
                    f->setOffset(cpvsub(r->pos(), r->rotPos()));
                } else if (auto* m = dynamic_cast<BodyFollowingBatchSpriteMultiTC*>(sprite.get())) {
                    m->setInitialRot(rot);
                    m->setOffset(cpvsub(r->pos(), r->rotPos()));
                }
                // A zero-time tick places the sprite from the body at once rather than on the
                // first frame.
                follower->tick(0, c.get());
            }
        }
        result.emplace_back(c);
    }
    return result;
}

// The cache holds at most 300 slimes. If no node is named "slime", or it is not a
// CCSpriteBatchNode, the layer passed is null.
ZentLevelLoader::Tickables ZentLevelLoader::initSlimeCaches() {
    auto* layer = dynamic_cast<CCSpriteBatchNode*>(ParallaxBatchNode::patchNodeWithName("slime"));
    return {SlimeCache::initWithNMaxSlimes(300, layer)};
}

cpVect ZentLevelLoader::calcCenterizedPositionFor(const SpriteData& r) {
    // The live width is the effective screen width times the device zoom; placement then depends
    // on the device, unlike the reference-width call.
    return calcCenterizedPositionFor(r, static_cast<float>(Defaults::effectiveScreenW()) * GLHelper::deviceZoom());
}

// Keeps the record's offset from its "parentRelPos" point, which is moved from x = 512 by k. k =
// half/512 is cut by 0.85 when above 1.01. Width 1024: k = 1 and x = pos.x. Width 2048: k = 2 ×
// 0.85 = 1.7, so q.x 612 and pos.x 700 give 88 + 1024 + 170 = 1282. y is never changed.
cpVect ZentLevelLoader::calcCenterizedPositionFor(const SpriteData& r, float viewWidth) {
    cpVect q = LevelDataReader::vectForString(r.custom("parentRelPos"));
    const float half = viewWidth * 0.5f;
    float k = half / 512.0f;
    if (k > 1.01f) k *= 0.85f;
    return cpv((r.pos().x - q.x) + half + (q.x - 512) * k, r.pos().y);
}

// Adds the archive's render layers 0 to 2, skipping any it returns as null.
void ZentLevelLoader::registerGhostRunLayers(ZentRunArchive* archive) {
    for (int i = 0; i < 3; ++i)
        if (ParallaxBatchNodeProtocol* layer = archive->renderLayer(i)) ParallaxBatchNode::addBatchNode(layer);
}
