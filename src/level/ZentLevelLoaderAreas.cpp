// Stages of areas, surfaces and chains, and the surface outlines of a construct.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numeric>
#include <utility>
#include <vector>

#include "app/Defaults.h"
#include "effects/SlimeAreaConstruct.h"
#include "effects/SlimeDespawnArea.h"
#include "level/ConstructData.h"
#include "level/LevelDataReader.h"
#include "level/LevelValues.h"
#include "level/LoaderRecordValues.h"
#include "level/LoaderStages.h"
#include "level/SpriteData.h"
#include "level/SurfaceOutline.h"
#include "level/SurfaceOutlineData.h"
#include "level/ZentLevelLoader.h"
#include "audio/ChainExtraSoundSource.h"
#include "physics/WindArea.h"
#include "physics/WaterArea.h"
#include "physics/TriggerArea.h"
#include "physics/SlipperyArea.h"
#include "physics/RailedObject.h"
#include "physics/HingedMetalArea.h"
#include "physics/Chain2.h"
#include "render/Chain2Layer.h"
#include "physics/PhysicsBody.h"
#include "physics/MetalArea.h"
#include "physics/SimpleConstruct.h"
#include "physics/SpikeArea.h"
#include "platform/Log.h"
#include "render/GLHelper.h"
#include "render/ParallaxBatchNode.h"

namespace {

using LoaderRecordValues::exactTrue;
using LoaderRecordValues::nonEmpty;
using LoaderRecordValues::number;
using LoaderRecordValues::textList;
using LoaderRecordValues::truth;
using LoaderStages::areasOf;

constexpr int kSoundInclusionTag = 163, kChainTag = 80, kChainExtraSoundTag = 162, kSpikeTag = 38;
constexpr int kSlimeDespawnTag = 109, kSlimeAreaTag = 105, kBladeTag = 55, kShredderTag = 56, kGearTag = 77;
constexpr int kSlipperyTag = 48, kWaterTag = 67, kDoubleTriggerTag = 52, kTriggerAreaTag = 51, kWindTag = 73;
constexpr int kMetalTag = 25, kFillTag = 96, kFillLineTag = 129, kShredderStencilTag = 97;
constexpr int kSlimeStencilTag = 127, kSlimeStencilFirmTag = 128;
// Spike, blade, shredder and gear areas are all given this one collision type.
constexpr uint64_t kSpikeCollisionType = 38;

// Only the text "false" counts; a missing key, or a value stored as anything other than a text,
// does not.
bool exactFalse(const GameEntityData& r, const char* key) {
    const PlistValue* v = r.custom(key);
    return v && v->isString() && v->stringValue() == "false";
}


constexpr ccColor4F kMetalOutlineColor{0.3f, 0.3f, 0.3f, 1};

// Each chain's share of a level's links: what it asks for, up to `perChain`; when that comes to more
// than `total`, the chains that ask least get theirs and the others split what is left evenly (ties
// in record order), so that chains that ask for little keep all of it beside one that asks for much.
std::vector<int> shareChainLinks(const std::vector<double>& asked, int perChain, int total) {
    // Chains are visited from the smallest request up; the sort is stable, so equal requests keep
    // record order.
    std::vector<size_t> order(asked.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return asked[a] < asked[b]; });
    std::vector<int> shares(asked.size(), 0);
    long long left = total;
    for (size_t k = 0; k < order.size(); ++k) {
        // The even share is taken from what is left over the chains still to be served, so
        // whatever the small chains do not use passes to the larger ones. No share exceeds what is
        // left, so the shares never add up to more than total.
        const long long even = left / static_cast<long long>(order.size() - k);
        const double wanted = std::min(asked[order[k]], static_cast<double>(perChain));
        // Example with requests 10, 5000 and 30000 and perChain and total both 32768: the first
        // even share is 10922, so the first chain gets 10. The next even share is 16379, so the
        // second gets 5000. The last gets the remaining 27758. Fractional requests are truncated.
        shares[order[k]] = static_cast<int>(std::min(wanted, static_cast<double>(even)));
        left -= shares[order[k]];
    }
    return shares;
}

}  // namespace

void ZentLevelLoader::addSurfaceOutlinesFor(PhysConstructBase* c, const ConstructData& data, const ccColor4F&, bool collisions) {
    // Nothing is added when the construct is null or the record has collisions off.
    if (!c || !data.collisionsEnabled()) return;
    for (SurfaceOutlineData* outlineData : data.surfaceOutlineDatas()) {
        if (!outlineData) continue;
        RefPtr<SurfaceOutline> outline = SurfaceOutline::initWithEdges(outlineData->createEdgesForConstruct(c),
                                                                       outlineData->shapeNames(), outlineData->ID(), c, collisions);
        createdSurfaceOutlines_.push_back(outline);
        // Every outline goes into the loader's list. In the construct's map, a later outline with
        // the same unique name replaces the earlier one.
        c->outlines()[outline->uniqueName()] = outline;
    }
}


ZentLevelLoader::Constructs ZentLevelLoader::initSoundInclusionAreas() {
    return areasOf(this, dataReader_->constructsForTag(kSoundInclusionTag),
                   [](const ConstructData&, cpBody* b, const std::vector<cpShape*>& s) {
                       // The record tag, 163, is the first value passed to each holder.
                       return makeRef<ShapeHolder>(kSoundInclusionTag, b, s);
                   });
}

ZentLevelLoader::Constructs ZentLevelLoader::initSpikeAreas() {
    Constructs result;
    // Areas that stick to a screen border are placed from the reference view, whatever the window:
    // they are bodies of the world, and the world never depends on the window.
    const float shift = borderShiftFor(kReferenceViewWidth);
    for (ConstructData* r : dataReader_->constructsForTag(kSpikeTag)) {
        cpBody* body = r->createBody();
        cpVect p = cpBodyGetPosition(body);
        // Left is tested first, so a record flagged for both borders is treated as left.
        if (exactTrue(*r, "leftBorderRel")) PhysicsBody::setPosition(body, cpv(p.x - shift, p.y));
        else if (exactTrue(*r, "rightBorderRel")) PhysicsBody::setPosition(body, cpv(p.x + shift, p.y));
        std::vector<cpShape*> shapes = r->createShapesWithBody(body);
        auto area = makeRef<SpikeArea>(kSpikeCollisionType, body, shapes, nullptr);
        // Each area is set up by onInit before it joins the result and before addPathFor gives it
        // its path.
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
                   });
}

ZentLevelLoader::Constructs ZentLevelLoader::initBladeAreas() {
    return areasOf(this, dataReader_->constructsForTag(kBladeTag),
                   [](const ConstructData&, cpBody* b, const std::vector<cpShape*>& s) {
                       // Blades and shredders differ only in the class built; both use the spike
                       // collision type, not their record tags.
                       return makeRef<BladeArea>(kSpikeCollisionType, b, s, nullptr);
                   });
}

ZentLevelLoader::Constructs ZentLevelLoader::initShredderAreas() {
    return areasOf(this, dataReader_->constructsForTag(kShredderTag),
                   [](const ConstructData&, cpBody* b, const std::vector<cpShape*>& s) {
                       return makeRef<ShredderArea>(kSpikeCollisionType, b, s, nullptr);
                   });
}

ZentLevelLoader::Constructs ZentLevelLoader::initGears() {
    // Gears are built exactly like blade areas, as BladeArea with the spike collision type; only
    // their record tag differs.
    return areasOf(this, dataReader_->constructsForTag(kGearTag),
                   [](const ConstructData&, cpBody* b, const std::vector<cpShape*>& s) {
                       return makeRef<BladeArea>(kSpikeCollisionType, b, s, nullptr);
                   });
}






// Shapeless metal areas that only draw: fills, fill lines, shredder stencils and slime stencils.
static RefPtr<MetalArea> drawnArea(const ConstructData& r) {
    // These bodies get no shapes, so these areas take part in no collisions.
    return makeRef<MetalArea>(r.createBody(), std::vector<cpShape*>{}, nullptr);
}

ZentLevelLoader::Constructs ZentLevelLoader::initStaticSlimeStencils() {
    Constructs result;
    // Plain stencils come first, then firm ones. Each area's collision type and entity type is its
    // record tag, 127 or 128.
    for (int tag : {kSlimeStencilTag, kSlimeStencilFirmTag}) {
        for (ConstructData* r : dataReader_->constructsForTag(tag)) {
            RefPtr<MetalArea> area = drawnArea(*r);
            area->setCollisionType(static_cast<uint64_t>(tag));
            area->setEntityType(tag);
            onInit(area.get(), *r);
            result.emplace_back(area);
            addPathFor(area.get(), *r);
            // The triangles are set only after onInit and addPathFor have run.
            area->setTrianglesRD(r->triangles());
        }
    }
    return result;
}

ZentLevelLoader::Constructs ZentLevelLoader::initFillAreas() {
    Constructs result;
    const ConstructData* fillAtDepthZero = nullptr;
    for (int tag : {kFillTag, kFillLineTag}) {
        for (ConstructData* r : dataReader_->constructsForTag(tag)) {
            // Only the first record at depth 0 is remembered, fills before fill lines, for the
            // warning below.
            if (r->zOrder() == 0 && !fillAtDepthZero) fillAtDepthZero = r;
            RefPtr<MetalArea> area = drawnArea(*r);
            const bool custom = exactTrue(*r, "customColorMode");
            // Custom colour mode is turned on only by the exact text "true".
            if (custom) area->setCustomColorMode(true);
            onInit(area.get(), *r);
            result.emplace_back(area);
            addPathFor(area.get(), *r);
            area->setTrianglesRD(r->triangles());
            // Areas without render data get no colour.
            if (VBORenderDataVertIndicesUColor* rd = area->trianglesRD()) {
                // In custom mode the fill takes the record's colour as computed for depth -1;
                // otherwise it takes the record's own colour.
                ccColor4F c = custom ? r->colorForForcedZ(-1) : r->color();
                rd->setColor(c);
            }
            // Soft edges apply unless "drawOutline" is the exact text "false".
            if (!exactFalse(*r, "drawOutline")) area->setSoftEdges(r->polygonSoftness());
        }
    }
    // The play plane is drawn through the level's hole layer: without one, fills at depth 0 and the
    // ground and walls they belong to do not show.
    if (fillAtDepthZero) {
        const std::vector<BatchNodeData*> layers = dataReader_->allBatchNodes();
        const bool hasHoleLayer =
            std::any_of(layers.begin(), layers.end(), [](const BatchNodeData* b) { return b && b->type() == kHoleLayerTag; });
        if (!hasHoleLayer)
            zlog::warn("level \"{}\": fill \"{}\" is at depth 0 but the level has no hole layer (HOLE_LAYER_TAG); its "
                       "ground and walls will not show",
                       levelName_, fillAtDepthZero->ID());
    }
    return result;
}

ZentLevelLoader::Constructs ZentLevelLoader::initShredderStencilAreas() {
    Constructs result;
    for (ConstructData* r : dataReader_->constructsForTag(kShredderStencilTag)) {
        RefPtr<MetalArea> area = drawnArea(*r);
        // Unlike slime stencils, shredder stencils get an entity type but keep whatever collision
        // type MetalArea gives them.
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
        // A hinged record is fully set up by makeHingedMetalArea, including onInit, its path and
        // its outlines.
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
        // Both branches have just pushed this record's area, so the last entry is that area;
        // triangles and soft edges are set the same way for both kinds.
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
        // A slime area without "crudeOutline" is skipped silently; only an outline of the wrong
        // kind is logged.
        if (!crude) continue;
        if (!crude->isArray()) {
            // An outline is a list of points; any other value is read as no outline.
            zlog::error("level \"{}\": slime area \"{}\" has a \"crudeOutline\" that is not a list of points; skipped", levelName_,
                        r->ID());
            continue;
        }
        cpBody* body = r->createBody();
        // The shapes come from the record's additional point lists, not from createShapesWithBody.
        std::vector<cpShape*> shapes = r->createShapesFrom(r->additionalShapePointLists2(), body);
        RefPtr<SlimeAreaConstruct> area = SlimeAreaConstruct::initWithBody(body, {}, shapes, {});
        // Collisions are switched on in the record so that addSurfaceOutlinesFor below builds the
        // outlines, whatever the record said.
        r->setCollisionsEnabled(true);
        area->setAffectedByGravity(false);
        onInit(area.get(), *r);
        if (exactTrue(*r, "dontShootParticles")) area->setShootShredderParticles(false);
        // The textured and glowing options are read only when "slime_group2" is the exact text
        // "true".
        if (exactTrue(*r, "slime_group2"))
            area->setGroupToGroup2(true, exactTrue(*r, "slime_textured"), exactTrue(*r, "slime_glowing"));
        std::vector<cpVect> points;
        for (const PlistValue& p : crude->items()) points.push_back(LevelDataReader::vectForString(&p));
        RefPtr<SurfaceOutlineData> inner = SurfaceOutlineData::initWithPoint(points, kSlimeAreaTag, dataReader_.get());
        // The inner edges come from the crude outline and have no shape names, an empty ID and
        // collisions off.
        area->setInnerEdges(SurfaceOutline::initWithEdges(inner->createEdgesForConstruct(area.get()), {}, "", area.get(), false));
        addPathFor(area.get(), *r);
        // The surface outlines are built with collisions off.
        addSurfaceOutlinesFor(area.get(), *r, ccColor4F{1, 0.3f, 0.2f, 1}, false);
        area->setTrianglesRD(r->triangles());
        result.emplace_back(area);
    }
    return result;
}

ZentLevelLoader::Constructs ZentLevelLoader::initSlipperyAreas() {
    return areasOf(this, dataReader_->constructsForTag(kSlipperyTag),
                   [](const ConstructData&, cpBody* b, const std::vector<cpShape*>& s) {
                       return makeRef<SlipperyArea>(kSlipperyTag, b, s, nullptr);
                   });
}

ZentLevelLoader::Constructs ZentLevelLoader::initWaterAreas() {
    return areasOf(this, dataReader_->constructsForTag(kWaterTag),
                   [](const ConstructData&, cpBody* b, const std::vector<cpShape*>& s) { return makeRef<WaterArea>(b, s); },
                   [](const ConstructData& r, PhysConstructBase* area) { area->setTrianglesRD(r.triangles()); });
}

ZentLevelLoader::Constructs ZentLevelLoader::initDoubleTriggers() {
    return areasOf(this, dataReader_->constructsForTag(kDoubleTriggerTag),
                   [](const ConstructData& r, cpBody* b, const std::vector<cpShape*>& s) {
                       // Each double trigger gets the record's whole custom data.
                       return makeRef<DoubleTriggerArea>(b, s, r.customData());
                   });
}

ZentLevelLoader::Constructs ZentLevelLoader::initTriggerAreas() {
    auto make = [](const ConstructData& r, cpBody* body, const std::vector<cpShape*>& shapes) {
        bool reactToZent = true;
        std::vector<std::string> reactToTriggers;
        // Reacting to Zent is the default. Only a non-empty "reactToZent" read as false turns it
        // off, and only then is the one name in "reactToTriggers" read.
        if (std::optional<std::string> v = nonEmpty(r, "reactToZent"); v && !LevelValues::looseFlagFromText(*v)) {
            reactToZent = false;
            if (std::optional<std::string> t = LevelValues::text(r.custom("reactToTriggers"))) reactToTriggers.push_back(*t);
        }
        // An absent pause or unpause event becomes the empty text.
        auto area = makeRef<TriggerArea>(body, shapes, exactTrue(r, "eventRepeatable"), textList(r.custom("enterEvents")),
                                         textList(r.custom("leaveEvents")), reactToZent, reactToTriggers,
                                         LevelValues::text(r.custom("pauseOnEvent")).value_or(""),
                                         LevelValues::text(r.custom("unPauseOnEvent")).value_or(""));
        area->setOnlyIfZentWalks(exactTrue(r, "onlyIfZentWalks"));
        area->setEventData(LevelValues::text(r.custom("eventData")).value_or(""));
        return area;
    };
    return areasOf(this, dataReader_->constructsForTag(kTriggerAreaTag), make);
}

ZentLevelLoader::Constructs ZentLevelLoader::initWindAreas() {
    Constructs result;
    for (ConstructData* r : dataReader_->constructsForTag(kWindTag)) {
        cpBody* body = r->createBody();
        std::vector<cpShape*> shapes = r->createShapesWithBody(body);
        auto area = makeRef<WindArea>(body, shapes);
        onInit(area.get(), *r);
        addPathFor(area.get(), *r);
        MovePath* path = area->path();
        const auto& points = path ? path->wayPoints() : MovePath::WayPoints{};
        // The direction runs from the first waypoint to the last, and any waypoints between them
        // are ignored.
        cpVect f = points.empty() ? cpvzero : points.front()->v();
        cpVect l = points.empty() ? cpvzero : points.back()->v();
        const float length = static_cast<float>(cpvlength(cpvsub(l, f)));
        // A NaN or infinite length also fails these tests, so the direction below never divides by
        // 0.
        if (points.size() < 2 || !(length > 0) || !std::isfinite(length)) {
            // No direction can be read from the path: such an area would blow with an undefined
            // direction, so it is left out.
            zlog::error("level \"{}\": wind area \"{}\" has no path of two distinct waypoints; skipped", levelName_, r->ID());
            // The entry under the area's unique name is removed from the constructs made so far,
            // so later look-ups by name do not find this skipped area.
            createdConstructs_.erase(area->uniqueName());
            continue;
        }
        // Example: waypoints (0, 0) and (300, 400) give a length of 500, a width of 500 times the
        // x scale, a height of 100 times the y scale, and a direction of (0.6, 0.8).
        area->setWidth(length * static_cast<float>(r->scaleVect().x));
        area->setHeight(static_cast<float>(r->scaleVect().y) * 100.0f);
        area->setWindDir(cpvmult(cpvsub(l, f), 1.0 / length));
        area->setTrianglesRD(r->triangles());
        result.emplace_back(area);
    }
    return result;
}

ZentLevelLoader::Constructs ZentLevelLoader::initChains2() {
    // The rings are built first and closed once the level's links are shared out among them.
    std::vector<std::pair<RefPtr<Chain2>, ChainConstructData2*>> built;
    for (ConstructData* base : dataReader_->constructsForTag(kChainTag)) {
        // Records of this tag must be chain records; any other record is logged and skipped.
        auto* r = dynamic_cast<ChainConstructData2*>(base);
        if (!r) {
            zlog::error("level \"{}\": chain \"{}\" is not a record of the chains section; skipped", levelName_, base->ID());
            continue;
        }
        cpBody* body = r->createBody();
        std::vector<cpShape*> shapes = r->createShapesWithBody(body);
        const bool loop = truth(*r, "chain_is_closed"), saw = truth(*r, "isSaw");
        // Without these keys the speed is unbounded both ways and the acceleration is 0.
        const float minSpeed = r->custom("chainMinSpeed") ? number(*r, "chainMinSpeed") : -FLT_MAX;
        const float maxSpeed = r->custom("chainMaxSpeed") ? number(*r, "chainMaxSpeed") : FLT_MAX;
        const float acceleration = r->custom("chainAcceleration") ? number(*r, "chainAcceleration") : 0;
        const bool visible = !exactFalse(*r, "chainVisible");
        auto chain = makeRef<Chain2>(body, shapes, loop, saw, r->collisionsEnabled(), r->chainSpeed(), r->linkLength(),
                                     r->linkHeight(), r->zOrder(), LevelValues::text(r->custom("chainStartOnEvent")).value_or(""),
                                     LevelValues::text(r->custom("chainEndOnEvent")).value_or(""), minSpeed, maxSpeed, acceleration,
                                     r->customData());
        if (r->custom("gradientBottom")) {
            chain->setGradientStartOffset(number(*r, "gradientBottom"));
            chain->setGradientHeight(number(*r, "gradientHeight"));
            chain->setGradientTopColor(LevelDataReader::gradTopColor(r->customData()));
            chain->setGradientBottomColor(LevelDataReader::gradBottomColor(r->customData()));
        }
        chain->setChainMoment(r->moment());
        chain->setIsFreeChain(r->isHinged());
        chain->setIsVisible(visible);
        // An empty or missing value falls back to 600 for the maximum speed and 1 for damping.
        chain->setChainMaxSpeed(nonEmpty(*r, "maxSpeed") ? number(*r, "maxSpeed") : 600.0f);
        chain->setChainDamping(nonEmpty(*r, "damping") ? number(*r, "damping") : 1.0f);
        // The colour follows the chain's world depth, so a chain at depth 0 or in front of it is
        // black; alpha is forced to 1.
        ccColor4F c = colorFromPacked(colorForZ(chain->worldZ()));
        chain->setColor(ccColor4F{c.r, c.g, c.b, 1});
        if (std::optional<std::string> linked = nonEmpty(*r, "pushSpeedToChain")) {
            chain->setLinkedChainID(*linked);
            if (nonEmpty(*r, "linkedChainSpeedMultiplier"))
                chain->setLinkedChainSpeedMultiplier(number(*r, "linkedChainSpeedMultiplier"));
        }
        // Path parts are added while the rings are still open, before the links are shared out.
        r->addPathParts(chain.get());
        built.emplace_back(chain, r);
    }
    std::vector<double> asked;
    for (const auto& b : built) asked.push_back(b.first->linksToCover());
    // Each chain is held to Chain2::kMaxLinks, and the level as a whole to kMaxChainLinksPerLevel.
    const std::vector<int> shares = shareChainLinks(asked, Chain2::kMaxLinks, kMaxChainLinksPerLevel);
    Constructs result;
    for (size_t i = 0; i < built.size(); ++i) {
        const RefPtr<Chain2>& chain = built[i].first;
        ChainConstructData2* r = built[i].second;
        chain->closeChain(shares[i]);
        // A chain that ended up with fewer links than it asked for is counted, with its kept and
        // requested links, for reportCuts.
        if (chain->nLinks() < chain->linksAskedFor()) {
            ++cuts_.cappedChains;
            cuts_.linksKept += chain->nLinks();
            cuts_.linksAsked += chain->linksAskedFor();
        }
        // A chain with a renderer has it registered as a batch node.
        if (chain->renderer()) ParallaxBatchNode::addBatchNode(chain->renderer());
        chain->setZIndex(r->zOrder());
        onInit(chain.get(), *r);
        // generateCollisionOutlines runs after each outline is added, so with several outline
        // records it runs once per record.
        if (r->collisionsEnabled()) {
            for (SurfaceOutlineData* outlineData : r->surfaceOutlineDatas()) {
                if (!outlineData) continue;
                RefPtr<SurfaceOutline> outline = SurfaceOutline::initWithEdges(
                    outlineData->createEdgesForConstruct(chain.get()), outlineData->shapeNames(), outlineData->ID(), chain.get(), true);
                createdSurfaceOutlines_.push_back(outline);
                chain->outlines()[outline->uniqueName()] = outline;
                chain->generateCollisionOutlines(ccColor4F{1, 0, 0, 1});
            }
        }
        result.emplace_back(chain);
    }
    return result;
}

void ZentLevelLoader::initChainExtraSounds(const ConstructDict& stage) {
    // Names are looked up only among the constructs of the given stage dictionary.
    auto named = [&](const std::string& name) -> PhysConstruct* {
        auto it = stage.find(name);
        return it == stage.end() ? nullptr : it->second.get();
    };
    for (SpriteData* r : dataReader_->spritesForTag(kChainExtraSoundTag)) {
        // The parent is null when the target chain is missing or is not a chain; it is passed on
        // as null.
        auto* parent = dynamic_cast<Chain2*>(named(LevelValues::text(r->custom("targetChain")).value_or("")));
        std::optional<std::vector<Chain2*>> extra;
        std::vector<std::string> names = textList(r->custom("extraChainAreas"));
        // No names leaves extra empty, but listed names always make a list, which may stay empty
        // when none of the names is a chain.
        if (!names.empty()) {
            extra.emplace();
            for (const std::string& n : names)
                if (auto* c = dynamic_cast<Chain2*>(named(n))) extra->push_back(c);
        }
        ChainExtraSoundSource::initWithParentChain(parent, r->customData(), extra);
    }
}

RefPtr<PhysConstructBase> ZentLevelLoader::makeHingedMetalArea(ConstructData& r) {
    // Names are looked up in createdConstructs_, so a chain or rail is found only if it is already
    // there when this runs.
    auto named = [&](const std::optional<std::string>& name) -> PhysConstruct* {
        if (!name) return nullptr;
        auto it = createdConstructs_.find(*name);
        return it == createdConstructs_.end() ? nullptr : it->second.get();
    };
        Chain2* chain = nullptr;
        RailedObject* rail = nullptr;
        std::optional<std::string> gearID;
        float chainGravity = 0;
        // Chain motor wins over chain follower, which wins over rail motor; a record flagged for
        // several is treated as the first of these.
        const bool chainMotor = r.isChainMotor(), follower = !chainMotor && r.isChainFollowerMotor();
        const bool railMotor = !chainMotor && !follower && r.isRailMotor();
        if (chainMotor || follower) {
            // A chain motor names its chain in "targetChain", a follower in "hingeChain".
            std::optional<std::string> chainName = LevelValues::text(r.custom(chainMotor ? "targetChain" : "hingeChain"));
            chain = dynamic_cast<Chain2*>(named(chainName));
            if (chain) {
                r.setHingedMoment(chain->chainMoment());
            } else {
                zlog::error("level \"{}\": hinged metal area \"{}\" names chain \"{}\", which was not built; it keeps its own moment",
                            levelName_, r.ID(), chainName.value_or(""));
            }
            if (chainMotor) gearID = r.gearID();
            // Only followers read "chainGravity"; every other area keeps 0.
            if (follower && nonEmpty(r, "chainGravity")) chainGravity = number(r, "chainGravity");
        } else if (railMotor) {
            // A rail motor's rail is named by its gear ID; it stays null when no construct has
            // that name or that construct is not a railed object.
            rail = dynamic_cast<RailedObject*>(named(r.gearID()));
        }
        // A plain hinge turns on its pin, which only a body of finite mass can: a record that gives its
        // hinged moment gets a body of that mass and moment. Motors are placed by their paths.
        const bool plainHinge = !chainMotor && !follower && !railMotor;
        // Such a body starts at rest: nothing would stop the starting turn the placed bodies get.
        const bool ownMass = plainHinge && r.hingedMoment() > 0;
        // Example: a plain hinge with a hinged moment of 0 gets an ordinary body and the starting
        // turn of 0.1.
        cpBody* body = ownMass ? r.createHingedBody() : r.createBody();
        if (!ownMass) cpBodySetAngularVelocity(body, 0.1);
        std::vector<cpShape*> shapes = r.createShapesWithBody(body);
        auto area = makeRef<HingedMetalArea>(body, shapes, nullptr, chain, gearID.value_or(""), rail);
        area->setChainGravity(chainGravity);
        onInit(area.get(), r);
        // Only motors get a path; a plain hinge is given an empty tick-parent name.
        if (chainMotor || follower || railMotor) addPathFor(area.get(), r);
        else area->setTickParentUniqueName("");
        addSurfaceOutlinesFor(area.get(), r, kMetalOutlineColor);
        return area;
}
