// Stages of areas, surfaces and chains, and the surface outlines of a construct.
#include <cfloat>
#include <cmath>

#include "app/Defaults.h"
#include "effects/SlimeAreaConstruct.h"
#include "effects/SlimeDespawnArea.h"
#include "level/ConstructData.h"
#include "level/LevelDataReader.h"
#include "level/LevelValues.h"
#include "level/SpriteData.h"
#include "level/SurfaceOutline.h"
#include "level/SurfaceOutlineData.h"
#include "level/ZentLevelLoader.h"
#include "physics/PhysicsBody.h"
#include "physics/MetalArea.h"
#include "physics/SimpleConstruct.h"
#include "physics/SpikeArea.h"
#include "platform/Log.h"
#include "render/GLHelper.h"
#include "render/ParallaxBatchNode.h"

namespace {

constexpr int kSoundInclusionTag = 163, kChainTag = 80, kChainExtraSoundTag = 162, kSpikeTag = 38;
constexpr int kSlimeDespawnTag = 109, kSlimeAreaTag = 105, kBladeTag = 55, kShredderTag = 56, kGearTag = 77;
constexpr int kSlipperyTag = 48, kWaterTag = 67, kDoubleTriggerTag = 52, kTriggerAreaTag = 51, kWindTag = 73;
constexpr int kMetalTag = 25, kFillTag = 96, kFillLineTag = 129, kShredderStencilTag = 97;
constexpr int kSlimeStencilTag = 127, kSlimeStencilFirmTag = 128;
constexpr uint64_t kSpikeCollisionType = 38;

bool exactTrue(const GameEntityData& r, const char* key) { return LevelValues::exactFlag(r.custom(key)); }
bool exactFalse(const GameEntityData& r, const char* key) {
    const PlistValue* v = r.custom(key);
    return v && v->isString() && v->stringValue() == "false";
}
bool truth(const GameEntityData& r, const char* key) { return LevelValues::looseFlag(r.custom(key)); }
float number(const GameEntityData& r, const char* key) { return LevelValues::floatValue(r.custom(key)); }
std::optional<std::string> nonEmpty(const GameEntityData& r, const char* key) { return LevelValues::nonEmptyText(r.custom(key)); }

std::vector<std::string> textList(const PlistValue* v) {
    std::vector<std::string> out;
    if (!v) return out;
    for (const PlistValue& item : v->items())
        if (std::optional<std::string> t = LevelValues::text(&item)) out.push_back(*t);
    return out;
}

constexpr ccColor4F kMetalOutlineColor{0.3f, 0.3f, 0.3f, 1};

}  // namespace

void ZentLevelLoader::addSurfaceOutlinesFor(PhysConstructBase* c, const ConstructData& data, const ccColor4F&, bool collisions) {
    if (!c || !data.collisionsEnabled()) return;
    for (SurfaceOutlineData* outlineData : data.surfaceOutlineDatas()) {
        if (!outlineData) continue;
        RefPtr<SurfaceOutline> outline = SurfaceOutline::initWithEdges(outlineData->createEdgesForConstruct(c),
                                                                       outlineData->shapeNames(), outlineData->ID(), c, collisions);
        createdSurfaceOutlines_.push_back(outline);
        c->outlines()[outline->uniqueName()] = outline;
    }
}

// Construct records of one tag made into areas by `make(record, body, shapes)`: record set-up, the
// area appended, movement set-up, then `extra`.
template <class Make, class Extra>
static ZentLevelLoader::Constructs areasOf(ZentLevelLoader* loader, const std::vector<ConstructData*>& records, Make make,
                                           Extra extra) {
    ZentLevelLoader::Constructs result;
    for (ConstructData* r : records) {
        cpBody* body = r->createBody();
        std::vector<cpShape*> shapes = r->createShapesWithBody(body);
        auto area = make(*r, body, shapes);
        loader->onInit(area.get(), *r);
        result.emplace_back(area);
        loader->addPathFor(area.get(), *r);
        extra(*r, area.get());
    }
    return result;
}

static auto noExtra = [](const ConstructData&, PhysConstructBase*) {};

ZentLevelLoader::Constructs ZentLevelLoader::initSoundInclusionAreas() {
    return areasOf(this, dataReader_->constructsForTag(kSoundInclusionTag),
                   [](const ConstructData&, cpBody* b, const std::vector<cpShape*>& s) {
                       return makeRef<ShapeHolder>(kSoundInclusionTag, b, s);
                   },
                   noExtra);
}

ZentLevelLoader::Constructs ZentLevelLoader::initSpikeAreas() {
    Constructs result;
    const float shift = (static_cast<float>(Defaults::screenWidth()) * GLHelper::deviceZoom() - 1024.0f) * 0.5f;
    for (ConstructData* r : dataReader_->constructsForTag(kSpikeTag)) {
        cpBody* body = r->createBody();
        cpVect p = cpBodyGetPosition(body);
        if (exactTrue(*r, "leftBorderRel")) PhysicsBody::setPosition(body, cpv(p.x - shift, p.y));
        else if (exactTrue(*r, "rightBorderRel")) PhysicsBody::setPosition(body, cpv(p.x + shift, p.y));
        std::vector<cpShape*> shapes = r->createShapesWithBody(body);
        auto area = makeRef<SpikeArea>(kSpikeCollisionType, body, shapes, nullptr);
        onInit(area.get(), *r);
        result.emplace_back(area);
        addPathFor(area.get(), *r);
    }
    return result;
}

ZentLevelLoader::Constructs ZentLevelLoader::initSlimeDespawnAreas() {
    return areasOf(this, dataReader_->constructsForTag(kSlimeDespawnTag),
                   [](const ConstructData&, cpBody* b, const std::vector<cpShape*>& s) {
                       return makeRef<SlimeDespawnArea>(kSlimeDespawnTag, b, s, nullptr);
                   },
                   noExtra);
}

ZentLevelLoader::Constructs ZentLevelLoader::initBladeAreas() {
    return areasOf(this, dataReader_->constructsForTag(kBladeTag),
                   [](const ConstructData&, cpBody* b, const std::vector<cpShape*>& s) {
                       return makeRef<BladeArea>(kSpikeCollisionType, b, s, nullptr);
                   },
                   noExtra);
}

ZentLevelLoader::Constructs ZentLevelLoader::initShredderAreas() {
    return areasOf(this, dataReader_->constructsForTag(kShredderTag),
                   [](const ConstructData&, cpBody* b, const std::vector<cpShape*>& s) {
                       return makeRef<ShredderArea>(kSpikeCollisionType, b, s, nullptr);
                   },
                   noExtra);
}

ZentLevelLoader::Constructs ZentLevelLoader::initGears() {
    return areasOf(this, dataReader_->constructsForTag(kGearTag),
                   [](const ConstructData&, cpBody* b, const std::vector<cpShape*>& s) {
                       return makeRef<BladeArea>(kSpikeCollisionType, b, s, nullptr);
                   },
                   noExtra);
}






// Shapeless metal areas that only draw: fills, fill lines, shredder stencils and slime stencils.
static RefPtr<MetalArea> drawnArea(const ConstructData& r) {
    return makeRef<MetalArea>(r.createBody(), std::vector<cpShape*>{}, nullptr);
}

ZentLevelLoader::Constructs ZentLevelLoader::initStaticSlimeStencils() {
    Constructs result;
    for (int tag : {kSlimeStencilTag, kSlimeStencilFirmTag}) {
        for (ConstructData* r : dataReader_->constructsForTag(tag)) {
            RefPtr<MetalArea> area = drawnArea(*r);
            area->setCollisionType(static_cast<uint64_t>(tag));
            area->setEntityType(tag);
            onInit(area.get(), *r);
            result.emplace_back(area);
            addPathFor(area.get(), *r);
            area->setTrianglesRD(r->triangles());
        }
    }
    return result;
}

ZentLevelLoader::Constructs ZentLevelLoader::initFillAreas() {
    Constructs result;
    for (int tag : {kFillTag, kFillLineTag}) {
        for (ConstructData* r : dataReader_->constructsForTag(tag)) {
            RefPtr<MetalArea> area = drawnArea(*r);
            const bool custom = exactTrue(*r, "customColorMode");
            if (custom) area->setCustomColorMode(true);
            onInit(area.get(), *r);
            result.emplace_back(area);
            addPathFor(area.get(), *r);
            area->setTrianglesRD(r->triangles());
            if (VBORenderDataVertIndicesUColor* rd = area->trianglesRD()) {
                ccColor4F c = custom ? r->colorForForcedZ(-1) : r->color();
                rd->setColor(c);
            }
            if (!exactFalse(*r, "drawOutline")) area->setSoftEdges(r->polygonSoftness());
        }
    }
    return result;
}

ZentLevelLoader::Constructs ZentLevelLoader::initShredderStencilAreas() {
    Constructs result;
    for (ConstructData* r : dataReader_->constructsForTag(kShredderStencilTag)) {
        RefPtr<MetalArea> area = drawnArea(*r);
        area->setEntityType(kShredderStencilTag);
        onInit(area.get(), *r);
        result.emplace_back(area);
        addPathFor(area.get(), *r);
        area->setTrianglesRD(r->triangles());
        if (VBORenderDataVertIndicesUColor* rd = area->trianglesRD()) {
            ccColor4F c = r->color();
            rd->setColor(c);
        }
    }
    return result;
}

ZentLevelLoader::Constructs ZentLevelLoader::initMetalAreas() {
    Constructs result;
    for (ConstructData* r : dataReader_->constructsForTag(kMetalTag)) {
        if (r->isHinged()) {
            result.emplace_back(makeHingedMetalArea(*r));
        } else {
            cpBody* body = r->createBody();
            std::vector<cpShape*> shapes = r->createShapesWithBody(body);
            auto area = makeRef<MetalArea>(body, shapes, nullptr);
            area->setSurfaceVelocity(r->surfaceSpeed());
            if (exactTrue(*r, "dontShootParticles")) area->setShootShredderParticles(false);
            onInit(area.get(), *r);
            result.emplace_back(area);
            addPathFor(area.get(), *r);
            addSurfaceOutlinesFor(area.get(), *r, kMetalOutlineColor);
        }
        auto* area = static_cast<PhysConstructBase*>(result.back().get());
        area->setTrianglesRD(r->triangles());
        if (!exactFalse(*r, "drawOutline")) area->setSoftEdges(r->polygonSoftness());
    }
    return result;
}



ZentLevelLoader::Constructs ZentLevelLoader::initSlimeAreas() {
    Constructs result;
    for (ConstructData* r : dataReader_->constructsForTag(kSlimeAreaTag)) {
        const PlistValue* crude = r->custom("crudeOutline");
        if (!crude) continue;
        cpBody* body = r->createBody();
        std::vector<cpShape*> shapes = r->createShapesFrom(r->additionalShapePointLists2(), body);
        RefPtr<SlimeAreaConstruct> area = SlimeAreaConstruct::initWithBody(body, {}, shapes, {});
        r->setCollisionsEnabled(true);
        area->setAffectedByGravity(false);
        onInit(area.get(), *r);
        if (exactTrue(*r, "dontShootParticles")) area->setShootShredderParticles(false);
        if (exactTrue(*r, "slime_group2"))
            area->setGroupToGroup2(true, exactTrue(*r, "slime_textured"), exactTrue(*r, "slime_glowing"));
        std::vector<cpVect> points;
        for (const PlistValue& p : crude->items()) points.push_back(LevelDataReader::vectForString(&p));
        RefPtr<SurfaceOutlineData> inner = SurfaceOutlineData::initWithPoint(points, kSlimeAreaTag, dataReader_.get());
        area->setInnerEdges(SurfaceOutline::initWithEdges(inner->createEdgesForConstruct(area.get()), {}, "", area.get(), false));
        addPathFor(area.get(), *r);
        addSurfaceOutlinesFor(area.get(), *r, ccColor4F{1, 0.3f, 0.2f, 1}, false);
        area->setTrianglesRD(r->triangles());
        result.emplace_back(area);
    }
    return result;
}
