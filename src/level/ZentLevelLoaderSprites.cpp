// Level sprites, batch nodes, the slime cache, screen-relative placement, and the construct
// templates of the template levels.
#include "physics/PhysicsBody.h"
#include "physics/ChipmunkPrivate.h"

#include <cmath>

#include "app/Defaults.h"
#include "core/GameRunner.h"
#include "effects/SlimeCache.h"
#include "framework/CCSpriteFrameCache.h"
#include "framework/CCTexture2D.h"
#include "input/ZentRunArchive.h"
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

unsigned& zentLevelLoaderTemplateCounter();

namespace {

constexpr int kAnimationTag = 87, kSpriteTag = 50, kDynamicSpriteTag = 98, kGearOuterTag = 1, kGearInnerTag = 78;
constexpr int kParticleShapeTag = 75, kConstraintTag = 114, kDeformedLimbTag = 115;
constexpr uint64_t kSpriteCollisionType = 50;
constexpr int kSmokeFormat = 6;

struct SmokeLayer {
    int z;
    const char* name;
};
constexpr SmokeLayer kSmokeLayers[] = {{-60, "smoke60"}, {-6000, "smoke6000"}, {-9000, "smoke9000"}};

bool exactTrue(const GameEntityData& r, const char* key) { return LevelValues::exactFlag(r.custom(key)); }

ccBlendFunc blendOf(const BatchNodeData& bnd) {
    const PlistValue* multiply = bnd.customData().find("useColorMultiply");
    return LevelValues::looseFlag(multiply) ? ccBlendFunc{GL_SRC_ALPHA, GL_ONE} : ccBlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
}

}  // namespace

void ZentLevelLoader::loadSpritesheetsOfLevel() {
    std::vector<std::string> sheets;
    std::map<std::string, int> formats;
    auto add = [&](const std::string& name, int format) {
        if (formats.count(name)) return;
        sheets.push_back(name);
        formats[name] = format;
    };
    for (BatchNodeData* bnd : dataReader_->allBatchNodes())
        if (bnd->isVisible()) add(bnd->plistFileName(), bnd->pixelFormat());
    for (const SmokeLayer& s : kSmokeLayers) add(std::string(s.name) + ".plist", kSmokeFormat);
    for (SpriteData* r : dataReader_->spritesForTag(kAnimationTag))
        if (std::optional<std::string> sheet = LevelValues::nonEmptyText(r->custom("spritesheet"))) add(*sheet, kSmokeFormat);
    if (TextureStore* store = TextureStore::instance()) store->setCurrentSpriteSheets(sheets, formats);
    else zlog::warn("level \"{}\": no texture store; the level's sprite sheets are not loaded", levelName_);
}

void ZentLevelLoader::createBatchNodes() {
    std::vector<RefPtr<ParallaxBatchNodeSettings>> settings;
    for (BatchNodeData* bnd : dataReader_->allBatchNodes()) {
        if (!bnd->isVisible()) continue;
        RefPtr<ParallaxBatchNodeSettings> s =
            ParallaxBatchNodeSettings::batchNodeAt(bnd->zOrder(), bnd->ID(), blendOf(*bnd), bnd->sheetName().value_or(bnd->ID()), bnd->type());
        s->setBnd(bnd);
        s->setIsBlack(bnd->isBlack());
        s->setUseMultiTC(bnd->useMultiTC());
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
    const int previousFormat = CCTexture2D::defaultAlphaPixelFormat();
    for (const RefPtr<ParallaxBatchNodeSettings>& s : settings) {
        CCTexture2D::setDefaultAlphaPixelFormat(s->pixelFormat());
        int stencil = 0;
        if (s->bnd()) {
            const PlistValue* slimeTest = s->bnd()->customData().find("slimeTest");
            if (slimeTest && slimeTest->isString() && slimeTest->stringValue() == "true") stencil = 2;
        }
        if (s->affectedByShredderStencil()) stencil = 3;
        RefPtr<CCNode> hold;
        ParallaxBatchNodeProtocol* made = nullptr;
        if (s->useMultiTC()) {
            RefPtr<ParallaxBatchNodeMultiTC> node = ParallaxBatchNodeMultiTC::initWithSettings(s.get());
            if (node && stencil) node->setStencilMode(stencil);
            hold = node;
            made = node.get();
        } else {
            RefPtr<ParallaxBatchNode> node = ParallaxBatchNode::initWithSettings(s.get());
            if (node && stencil) node->setStencilMode(stencil);
            hold = node;
            made = node.get();
        }
        if (!made) {
            zlog::warn("level \"{}\": batch node \"{}\" cannot be made (sheet \"{}\"); its sprites have no layer", levelName_,
                       s->name(), s->sheetName());
            continue;
        }
        ParallaxBatchNode::addBatchNode(made);
    }
    CCTexture2D::setDefaultAlphaPixelFormat(previousFormat);
}

RefPtr<CCSprite> ZentLevelLoader::createSpriteFromData(const SpriteData& r) {
    if (const PlistValue* show = r.custom("showSprite"); show && !LevelValues::looseFlag(show)) return nullptr;
    if (LevelValues::looseFlag(r.custom("doNotUseSpriteCache"))) return nullptr;
    const std::string batchName = r.batchNodeName().value_or("");
    ParallaxBatchNodeProtocol* layer = ParallaxBatchNode::patchNodeWithName(batchName);
    auto* node = dynamic_cast<CCSpriteBatchNode*>(layer);
    auto* plainLayer = dynamic_cast<ParallaxBatchNode*>(layer);
    auto* multiLayer = dynamic_cast<ParallaxBatchNodeMultiTC*>(layer);
    CCSpriteFrame* frame = r.spriteName() ? CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(*r.spriteName()) : nullptr;
    if (!frame) {
        zlog::warn("level \"{}\": sprite \"{}\" names frame \"{}\", which no loaded sheet has; no sprite", levelName_, r.ID(),
                   r.spriteName().value_or(""));
        return nullptr;
    }
    RefPtr<CCSprite> sprite;
    if (multiLayer) sprite = BodyFollowingBatchSpriteMultiTC::spriteWithSpriteFrame(frame);
    else sprite = BodyFollowingPatchSprite::spriteWithSpriteFrame(frame, *r.spriteName());
    if (!sprite) return nullptr;
    spritesByName_[r.ID()] = sprite;

    int z = 0;
    if (BatchNodeData* bnd = dataReader_->batchNodeForName(batchName)) z = bnd->zOrder();
    if (const PlistValue* zIndex = r.custom("zIndex"); zIndex && !(zIndex->isString() && zIndex->stringValue() == "Default"))
        z = static_cast<int>(LevelValues::floatValue(zIndex) * 100);
    const bool slimeLayer = (plainLayer && plainLayer->isSlimeLayer()) || (multiLayer && multiLayer->isSlimeLayer());
    if (!slimeLayer) {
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
    sprite->setRotation(-std::atan2(r.rot().y, r.rot().x) * 180.0 / M_PI);
    sprite->setScaleX(r.scaleVect().x);
    sprite->setScaleY(r.scaleVect().y);
    sprite->setFlipX(r.flipX());
    sprite->setFlipY(r.flipY());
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

ZentLevelLoader::Constructs ZentLevelLoader::initBatchSprites() {
    for (SpriteData* r : dataReader_->spritesForTag(kSpriteTag))
        if (r->notZentlatorDynamic()) createSpriteFromData(*r);
    return {};
}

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
        PhysicsBody::setPosition(body, r->rotPos());
        if (LevelValues::exactFlag(r->custom("relPositioning"))) {
            cpVect p = calcCenterizedPositionFor(*r);
            PhysicsBody::setPosition(body, p);
            if (sprite) sprite->setPositionInPixels(CCPoint(p.x, p.y));
        }
        cpVect rot = r->type() == kGearOuterTag ? cpv(1, 0) : r->rot();
        auto c = makeRef<SimpleConstruct>(kSpriteCollisionType, body, std::vector<cpShape*>{}, nullptr);
        cpBodyActivate(body);
        cpBodySetUserData(body, c.get());
        onInit(c.get(), *r);
        addPathFor(c.get(), *r);
        std::string fadeOut;
        if (auto* f = dynamic_cast<BodyFollowingSprite*>(sprite.get())) fadeOut = f->fadeOutEventName();
        else if (auto* m = dynamic_cast<BodyFollowingBatchSpriteMultiTC*>(sprite.get())) fadeOut = m->fadeOutEventName();
        if (!fadeOut.empty()) c->setAlwaysActive(true);
        c->setAffectedByGravity(false);
        if (sprite) {
            c->setSprite(sprite.get());
            if (auto* follower = dynamic_cast<BodyFollowingSpriteProtocol*>(sprite.get())) {
                if (auto* f = dynamic_cast<BodyFollowingSprite*>(sprite.get())) {
                    f->setInitialRot(rot);
                    f->setOffset(cpvsub(r->pos(), r->rotPos()));
                } else if (auto* m = dynamic_cast<BodyFollowingBatchSpriteMultiTC*>(sprite.get())) {
                    m->setInitialRot(rot);
                    m->setOffset(cpvsub(r->pos(), r->rotPos()));
                }
                follower->tick(0, c.get());
            }
        }
        result.emplace_back(c);
    }
    return result;
}

ZentLevelLoader::Tickables ZentLevelLoader::initSlimeCaches() {
    auto* layer = dynamic_cast<CCSpriteBatchNode*>(ParallaxBatchNode::patchNodeWithName("slime"));
    return {SlimeCache::initWithNMaxSlimes(300, layer)};
}

cpVect ZentLevelLoader::calcCenterizedPositionFor(const SpriteData& r) {
    cpVect q = LevelDataReader::vectForString(r.custom("parentRelPos"));
    const float half = static_cast<float>(Defaults::effectiveScreenW()) * 0.5f * GLHelper::deviceZoom();
    float k = half / 512.0f;
    if (k > 1.01f) k *= 0.85f;
    return cpv((r.pos().x - q.x) + half + (q.x - 512) * k, r.pos().y);
}

void ZentLevelLoader::registerGhostRunLayers(ZentRunArchive* archive) {
    for (int i = 0; i < 3; ++i)
        if (ParallaxBatchNodeProtocol* layer = archive->renderLayer(i)) ParallaxBatchNode::addBatchNode(layer);
}

// ---------------------------------------------------------------- templates

namespace {

// The largest distance of a polygon vertex from the body's origin, and the sum of the shapes'
// polygon moments for the mass.
void radiusAndMoment(const std::vector<cpShape*>& shapes, double mass, float& radius, double& moment) {
    radius = 0;
    moment = 0;
    for (cpShape* s : shapes) {
        int n = cpPolyShapeGetCount(s);
        std::vector<cpVect> verts(static_cast<size_t>(std::max(n, 0)));
        for (int i = 0; i < n; ++i) {
            verts[static_cast<size_t>(i)] = cpPolyShapeGetVert(s, i);
            radius = std::max(radius, static_cast<float>(cpvlength(verts[static_cast<size_t>(i)])));
        }
        if (n > 0) moment += cpMomentForPoly(mass, n, verts.data(), cpvzero, 0);
    }
}

bool isPoly(cpShape* s) { return s && s->klass->type == CP_POLY_SHAPE; }

// Spring torque of template rotary springs: the springs pull the parts to the same orientation in
// the shorter direction, however many turns lie between them.
cpFloat templateSpringTorque(cpConstraint* spring, cpFloat) {
    cpBody* a = cpConstraintGetBodyA(spring);
    cpBody* b = cpConstraintGetBodyB(spring);
    cpFloat angle = -ChipmunkHelper::angleFrom(cpBodyGetRotation(a), cpBodyGetRotation(b));
    return cpDampedRotarySpringGetStiffness(spring) * (angle - cpDampedRotarySpringGetRestAngle(spring));
}

}  // namespace

void ZentLevelLoader::addConnectionTo(std::map<std::string, int>& dict, const std::string& partID) { dict[partID] += 1; }

RefPtr<ExplosionTemplateData> ZentLevelLoader::loadTemplatesOfParent(const std::string& parentID, cpVect q) {
    LevelDataReader* reader = particlesData();
    std::vector<RefPtr<TemplateData>> parts;
    std::map<std::string, std::string> aliases;
    std::vector<PlistValue> limbs;
    std::map<std::string, RefPtr<CCSprite>> spritesByID;
    if (!reader) {
        zlog::error("templates: no \"new_particles\" level; template \"{}\" has no parts", parentID);
        return ExplosionTemplateData::initWithAliases({}, {}, {});
    }
    GameRunner* world = GameRunner::instance();
    ZentLevelLoader* loader = world ? world->levelLoader() : nullptr;
    std::map<std::string, TemplateData*> templateByPart;
    std::map<std::string, cpBody*> bodyByPart;
    std::vector<ConstructData*> children;
    if (auto it = reader->constructsByParent().find(parentID); it != reader->constructsByParent().end())
        for (const RefPtr<ConstructData>& c : it->second) children.push_back(c.get());
    SpriteData* parentSprite = reader->spriteForID(parentID);
    const cpVect parentPos = parentSprite ? parentSprite->pos() : cpvzero;
    const std::string levelName = world ? world->currentLevelName() : std::string();

    for (ConstructData* part : children) {
        if (part->type() != kParticleShapeTag) continue;
        float mass = LevelValues::floatValue(part->custom("mass"));
        if (mass < 0 && levelName == "j_sinking_long2") mass = 1;
        mass *= 6;
        if (mass == 0 || !std::isfinite(mass)) {
            zlog::error("templates: part \"{}\" of \"{}\" has mass 0; skipped", part->ID(), parentID);
            continue;
        }
        cpBody* body = mass < 0 ? PhysicsBody::newStaticBody() : PhysicsBody::newBody(mass, 1);
        PhysicsBody::setPosition(body, part->pos());
        std::vector<cpShape*> shapes = part->createShapesWithBody(body);
        const float elasticity = LevelValues::floatValue(part->custom("elasticity"));
        std::vector<cpShape*> polys;
        for (cpShape* s : shapes) {
            cpShapeSetElasticity(s, elasticity);
            if (isPoly(s)) polys.push_back(s);
        }
        float radius;
        double moment;
        radiusAndMoment(polys, mass, radius, moment);
        if (mass > 0) PhysicsBody::setMoment(body, std::max(moment, 0.1));
        auto t = TemplateData::init();
        std::vector<RefPtr<CCSprite>> pictures;
        if (auto it = reader->spritesByParent().find(part->ID()); it != reader->spritesByParent().end() && loader) {
            for (const RefPtr<SpriteData>& pic : it->second) {
                RefPtr<CCSprite> sprite = loader->createSpriteFromData(*pic);
                if (!sprite) continue;
                auto* follower = dynamic_cast<BodyFollowingSprite*>(sprite.get());
                if (follower) {
                    follower->setInitialRot(pic->rot());
                    follower->setOffset(cpvsub(pic->pos(), part->pos()));
                }
                if (exactTrue(*pic, "initiallyHidden")) sprite->setOpacity(0);
                if (exactTrue(*pic, "neverBlack"))
                    if (auto* patch = dynamic_cast<BodyFollowingPatchSprite*>(sprite.get())) patch->setNeverBlack(true);
                pictures.push_back(sprite);
                spritesByID[pic->ID()] = sprite;
            }
        }
        t->setOriginalPos(part->pos());
        t->setShapes(shapes);
        t->setBody(body);
        t->setSprites(pictures);
        t->setRadius(radius);
        t->setID(part->ID() + "_SYS_" + std::to_string(zentLevelLoaderTemplateCounter()++));
        t->setCustomData(part->customData());
        t->setOriginalID(part->ID());
        parts.push_back(t);
        bodyByPart[part->ID()] = body;
        templateByPart[part->ID()] = t.get();
        aliases[part->ID()] = t->ID();
        PhysicsBody::setPosition(body, cpvadd(q, cpvsub(part->pos(), parentPos)));
    }

    for (ConstructData* part : children) {
        if (part->type() != kParticleShapeTag || !templateByPart.count(part->ID())) continue;
        auto joints = reader->constructsByParent().find(part->ID());
        if (joints == reader->constructsByParent().end()) continue;
        for (const RefPtr<ConstructData>& j : joints->second) {
            if (j->type() != kConstraintTag) continue;
            std::string endA = LevelValues::text(j->custom("endA")).value_or("");
            std::string endB = LevelValues::text(j->custom("endB")).value_or("");
            auto a = bodyByPart.find(endA), b = bodyByPart.find(endB);
            if (a == bodyByPart.end() || b == bodyByPart.end()) {
                zlog::error("templates: joint \"{}\" of \"{}\" names a part that is not built (\"{}\", \"{}\"); skipped", j->ID(),
                            parentID, endA, endB);
                continue;
            }
            cpVect offA = LevelDataReader::vectForString(j->custom("offsetA"));
            cpVect offB = LevelDataReader::vectForString(j->custom("offsetB"));
            cpVect worldA = cpvadd(offA, cpBodyGetPosition(a->second)), worldB = cpvadd(offB, cpBodyGetPosition(b->second));
            const double distance = cpvdist(worldA, worldB);
            const float stiffness = LevelValues::floatValue(j->custom("stiffness"));
            const float damping = LevelValues::floatValue(j->custom("damping"));
            const std::string type = LevelValues::text(j->custom("constraintType")).value_or("");
            cpConstraint* joint = nullptr;
            if (type == "DAMPED_SPRING") {
                joint = cpDampedSpringNew(a->second, b->second, offA, offB, distance, stiffness, damping);
            } else if (type == "SLIDE_JOINT") {
                joint = cpSlideJointNew(a->second, b->second, offA, offB, distance, distance);
            } else if (type == "PIN_JOINT") {
                joint = cpPinJointNew(a->second, b->second, offA, offB);
            } else if (type == "DAMPED_ROTARY_SPRING") {
                joint = cpDampedRotarySpringNew(a->second, b->second, 0, stiffness, damping);
                cpDampedRotarySpringSetSpringTorqueFunc(joint, templateSpringTorque);
            } else {
                zlog::error("templates: joint \"{}\" of \"{}\" has the unknown constraint type \"{}\"; skipped", j->ID(), parentID,
                            type);
                continue;
            }
            cpConstraintSetUserData(joint, j.get());
            templateByPart[part->ID()]->constraints().push_back(joint);
            const bool staticA = cpBodyGetType(a->second) == CP_BODY_TYPE_STATIC;
            const bool staticB = cpBodyGetType(b->second) == CP_BODY_TYPE_STATIC;
            if (!staticA && !staticB) {
                TemplateData* ta = templateByPart[endA];
                TemplateData* tb = templateByPart[endB];
                addConnectionTo(ta->connections(), tb->ID());
                addConnectionTo(tb->connections(), ta->ID());
            }
        }
    }
    for (ConstructData* c : children)
        if (c->type() == kDeformedLimbTag) limbs.push_back(c->customData());
    RefPtr<ExplosionTemplateData> result = ExplosionTemplateData::initWithAliases(aliases, parts, limbs);
    result->setSpritesByNames(spritesByID);
    return result;
}

static RefPtr<TemplateData> singleTemplate(LevelDataReader* reader, const std::string& name, float mass, bool fromSheet,
                                           std::optional<cpVect> pos) {
    if (!reader) {
        zlog::error("templates: template level missing; no template \"{}\"", name);
        return nullptr;
    }
    SpriteData* sprite = reader->spriteForID(name);
    ConstructData* shape = reader->constructForID(name + "_shape");
    if (!shape) {
        zlog::error("templates: template \"{}\" has no shape record \"{}_shape\"; none made", name, name);
        return nullptr;
    }
    if (!(mass > 0) || !std::isfinite(mass)) {
        zlog::error("templates: template \"{}\" asked with mass {}; none made", name, mass);
        return nullptr;
    }
    cpBody* body = PhysicsBody::newBody(mass, 1);
    PhysicsBody::setPosition(body, shape->pos());
    std::vector<cpShape*> shapes = shape->createShapesWithBody(body);
    std::vector<cpShape*> polys;
    for (cpShape* s : shapes)
        if (isPoly(s)) polys.push_back(s);
    float radius;
    double moment;
    radiusAndMoment(polys, mass, radius, moment);
    PhysicsBody::setMoment(body, std::max(moment, 0.1));
    std::vector<RefPtr<CCSprite>> sprites;
    if (sprite && sprite->spriteName()) {
        RefPtr<CCSprite> s;
        if (fromSheet) {
            GameRunner* world = GameRunner::instance();
            if (world && world->levelLoader()) s = world->levelLoader()->createSpriteFromData(*sprite);
            if (auto* f = dynamic_cast<BodyFollowingSprite*>(s.get())) f->setInitialRot(cpv(1, 0));
        } else {
            s = BodyFollowingSprite::spriteWithFile(*sprite->spriteName());
        }
        if (s) sprites.push_back(s);
    }
    if (pos) {
        cpVect parentPos = cpvzero;
        if (sprite && sprite->parentName())
            if (SpriteData* parent = reader->spriteForID(*sprite->parentName())) parentPos = parent->pos();
        PhysicsBody::setPosition(body, cpvadd(*pos, cpvsub(shape->pos(), parentPos)));
    }
    auto t = TemplateData::init();
    t->setOriginalPos(shape->pos());
    t->setShapes(shapes);
    t->setBody(body);
    t->setSprites(sprites);
    t->setRadius(radius);
    t->setID(shape->ID() + "_" + std::to_string(zentLevelLoaderTemplateCounter()++));
    return t;
}

RefPtr<TemplateData> ZentLevelLoader::loadConstructTemplateForName(const std::string& name, float mass) {
    return singleTemplate(particlesTemplatesData(), name, mass, false, std::nullopt);
}

RefPtr<TemplateData> ZentLevelLoader::loadConstructTemplateForName2(const std::string& name, float mass, cpVect pos) {
    return singleTemplate(particlesData(), name, mass, true, pos);
}
