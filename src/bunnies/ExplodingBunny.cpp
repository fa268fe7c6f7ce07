/*
 * Builds and runs the exploding bunny, a ragdoll of body parts loaded from a level template and
 * held together by constraints that break under load. initAsBlack picks the look (white, black or
 * final) along with its sounds and particle systems. build then makes hidden parts from the
 * template, wires their connections and constraints with ConstraintDetails and builds the limb
 * strips, before postInit groups the parts. spawn puts the parts and strips into the world and
 * registers the bunny for ticks, and each tick compares every live constraint's impulse with a
 * limit and cuts those above it. A cut queues the constraint's removal, drops its name, reveals
 * the parts under a limb strip and follows the cutWith chain.
 */
#include "bunnies/ExplodingBunny.h"

#include <algorithm>

#include "audio/ZetSoundSource.h"
#include "core/ConstraintCommands.h"
#include "core/EventSystem.h"
#include "core/GameRunner.h"
#include "creature/EatTentacleOrganizer.h"
#include "creature/Zent2.h"
#include "effects/GroupedParticleSystem.h"
#include "bunnies/ConstraintDetails.h"
#include "bunnies/DeformedLimbShapeWrapper.h"
#include "bunnies/ExplodingBunnyDeformedLimbRenderer.h"
#include "bunnies/MultiSpriteConstruct.h"
#include "bunnies/PartGroup.h"
#include "framework/CCLayer.h"
#include "framework/CCSpriteFrameCache.h"
#include "level/ConstructData.h"
#include "level/LevelDataReader.h"
#include "level/LevelValues.h"
#include "level/TemplateData.h"
#include "level/ZentLevelLoader.h"
#include "physics/CollisionHandler.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsSpace.h"
#include "platform/Log.h"
#include "scene/GameSimulationLayer.h"

namespace {

enum Variant { kWhite, kBlack, kFinal };

// The final look wins over black: isBT true gives kFinal whatever isBlack is.
Variant variantOf(bool isBlack, bool isBT) { return isBT ? kFinal : (isBlack ? kBlack : kWhite); }

// Indexed by the limb index used by getLimb; limbNameFor adds a suffix for the black look.
const char* const kLimbNames[ExplodingBunny::kNLimbs] = {"hdr_raaja_jv", "hdr_raaja_jo", "hdr_raaja_hv",
                                                          "hdr_raaja_ho", "hdr_raaja_kv", "hdr_raaja_ko"};

constexpr float kLimbStripWidth = 5;
// Depths of the part pictures behind the creature (the limb strips draw above them).
constexpr int kInnerZ = 10, kSkinZ = 20;
// The body-part pictures of all three looks; loaded by the first bunny built.
constexpr const char* kPartSheet = "bunnyparts.plist";
constexpr const char* kLimbStripTexture = "janisraaja.png";

// Gives an empty string when the key is absent or LevelValues::text yields no value.
std::string customText(const PlistValue& data, std::string_view key) {
    return LevelValues::text(data.find(key)).value_or("");
}

// Null when the body's owner is not a MultiSpriteConstruct.
MultiSpriteConstruct* partOfBody(cpBody* body) { return dynamic_cast<MultiSpriteConstruct*>(bodyOwner(body)); }

}  // namespace

const char* ExplodingBunny::templateParentFor(bool isBlack, bool isBT) {
    switch (variantOf(isBlack, isBT)) {
        case kFinal: return "bunnytron_ragdoll_ohje1";
        case kBlack: return "zavovidiz_dummy_v2_ragdoll_ohje_1";
        case kWhite: break;
    }
    return "hdr_ohje_nahka";
}

// The lists are built once and returned by reference, so callers copy them if they need their own.
const std::vector<std::string>& ExplodingBunny::grabPartNamesFor(bool isBlack, bool isBT) {
    static const std::vector<std::string> kFinalNames = {
        "pinta_jalka_o",      "pinta_jalka_v",      "pinta_kasi_v",   "pinta_korva_o",      "pinta_korva_v",
        "pinta_kylki_v",      "pinta_pinta_otsa_o", "pinta_pinta_otsa_v", "pinta_perse_o",  "pinta_perse_v",
        "pinta_saksi_a",      "pinta_saksi_y",      "pinta_tesla_kuori_o", "pinta_tesla_kuori_v"};
    static const std::vector<std::string> kBlackNames = {"db_skeleton_18", "db_skin_8", "db_skin_9",
                                                         "db_skin_11",     "db_skin_10", "db_skin_6",
                                                         "db_skin_7",      "db_skin_5",  "db_skin_4"};
    static const std::vector<std::string> kWhiteNames = {
        "hdr_nahka_kylki_o",   "hdr_nahka_kylki_v",   "hdr_nahka_lonkka_o",  "hdr_nahka_lonkka_v",
        "hdr_nahka_naama_o_o", "hdr_nahka_naama_o_v", "hdr_nahka_naama_v_a", "hdr_nahka_naama_v_y",
        "hdr_nahka_perse_o",   "hdr_nahka_perse_v",   "hdr_nahka_rinta",     "hdr_nahka_vatsa_o_a"};
    switch (variantOf(isBlack, isBT)) {
        case kFinal: return kFinalNames;
        case kBlack: return kBlackNames;
        case kWhite: break;
    }
    return kWhiteNames;
}

const char* ExplodingBunny::particleFileFor(bool isBlack, bool isBT) {
    // The white look has its own splatter file; black and final share the other one.
    return variantOf(isBlack, isBT) == kWhite ? "blood_splatter_new.plist" : "bt_blood_splatter_new.plist";
}

const std::string& ExplodingBunny::uniqueName() {
    static const std::string kName = "EXPLODING_BUNNY_INSTANCE";
    return kName;
}

// Empty for an index outside 0..kNLimbs-1; index 2 of a black bunny gives "hdr_raaja_hv_1".
std::string ExplodingBunny::limbNameFor(int32_t index, bool isBlack) {
    if (index < 0 || index >= kNLimbs) return {};
    return std::string(kLimbNames[index]) + (isBlack ? "_1" : "");
}

ExplodingBunny::ExplodingBunny() = default;

ExplodingBunny::~ExplodingBunny() {
    for (const auto& part : bodyParts_) {
        // The parts may outlive the bunny in the world: they forget their neighbours and the details
        // this bunny owns.
        part->clearConnectedParts();
        for (cpConstraint* j : part->constraints()) cpConstraintSetUserData(j, nullptr);
    }
    // The strips are taken out of the layer they were added to, so they are not left drawing after
    // the bunny is gone.
    for (const auto& r : renderers_) r->removeFromParent();
}

// ---------------------------------------------------------------- making

RefPtr<GroupedParticleSystem> ExplodingBunny::makeParticles(int launchers, int particles, int z) const {
    // Null when the particle file cannot be read; every burst method checks its system for null
    // before using it.
    RefPtr<GroupedParticleSystem> system =
        GroupedParticleSystem::initWithNMaxLaunchers(launchers, particles, particleFileFor(isBlack_, btMode_));
    if (!system) {
        zlog::error("exploding bunny: particle file \"{}\" cannot be read; no bursts from it",
                    particleFileFor(isBlack_, btMode_));
        return nullptr;
    }
    // The system is added at depth z under the root layer when that layer exists; otherwise it is
    // kept but is in no scene.
    if (CCNode* root = GameSimulationLayer::rootLayer()) root->addChild(system.get(), z);
    return system;
}

RefPtr<ExplodingBunny> ExplodingBunny::initAsBlack(bool isBlack, bool isBT) {
    auto b = makeRef<ExplodingBunny>();
    b->isBlack_ = isBlack;
    b->btMode_ = isBT;
    b->grabbed_ = false;
    // Hit points count down in soundsOnDamageTaken, one per initial cut.
    b->nHitPoints_ = kStartHitPoints;
    b->maxImpulseMultiplier_ = kDefaultMaxImpulseMultiplier;
    b->soundSource_ = makeRef<ZetSoundSource>();
    switch (variantOf(isBlack, isBT)) {
        case kFinal:
            b->soundSource_->initGroup("BUNNY_GRABBED", "BUNNY_BT_GRABBED");
            b->soundSource_->initGroup("BUNNY_DAMAGED", "BUNNY_BT_DAMAGED");
            b->soundSource_->initGroup("BUNNY_DIED", "BUNNY_BT_DIED");
            break;
        case kBlack:
            b->soundSource_->initGroup("BUNNY_GRABBED", "BUNNY_BLACK_GRABBED");
            b->soundSource_->initGroup("BUNNY_DAMAGED", "BUNNY_BLACK_DAMAGED");
            b->soundSource_->initGroup("BUNNY_DIED", "BUNNY_BLACK_DIED");
            break;
        // The white look registers no BUNNY_DAMAGED group; soundsOnDamageTaken plays that group
        // only for the black and final looks.
        case kWhite:
            b->soundSource_->initGroup("BUNNY_GRABBED", "BUNNY_GRABBED");
            b->soundSource_->initGroup("BUNNY_DIED", "BUNNY_DIED");
            break;
    }
    b->grabBodyPartNames_ = grabPartNamesFor(isBlack, isBT);
    // Blood and explosion bursts sit at depth -20, behind the skin bursts at -10.
    b->bloodParticles_ = b->makeParticles(20, 1000, -20);
    b->exploParticles_ = b->makeParticles(10, 10, -20);
    b->skinParticles_ = b->makeParticles(15, 200, -10);
    if (b->skinParticles_) b->skinParticles_->setDamping(0.94f);
    return b;
}

RefPtr<ExplodingBunny> ExplodingBunny::createAt(cpVect pos, bool isBlack, bool ungrabbed, bool isBT,
                                                float collisionDisableTime) {
    // Making the bunny takes two steps: initAsBlack picks the look, then build loads the parts at
    // pos.
    RefPtr<ExplodingBunny> b = initAsBlack(isBlack, isBT);
    b->build(pos, ungrabbed, collisionDisableTime);
    return b;
}

void ExplodingBunny::build(cpVect pos, bool ungrabbed, float collisionDisableTime) {
    // A bunny spawned ungrabbed starts with grabbed_ false until onGrabbed runs.
    grabbed_ = !ungrabbed;
    pos_ = pos;
    const char* parent = templateParentFor(isBlack_, btMode_);
    CCSpriteFrameCache* frames = CCSpriteFrameCache::sharedSpriteFrameCache();
    // The sheet is loaded only when the sprite frame cache does not hold it yet.
    if (!frames->isFileLoaded(kPartSheet)) frames->addSpriteFramesWithFile(kPartSheet);
    RefPtr<ExplosionTemplateData> t = ZentLevelLoader::loadTemplatesOfParent(parent, pos);
    // With no template, only postInit's empty group is made; a template with no parts goes through
    // the steps below over empty lists.
    if (!t || t->templateParts().empty()) {
        zlog::error("exploding bunny: template \"{}\" has no parts; the bunny is empty", parent);
        if (!t) {
            postInit();
            return;
        }
    }
    // The aliases must be set before addBodyPart, which matches the grab names and, through
    // partForTemplateName, the limb strips against them.
    aliases_ = t->aliases();

    // First pass: a hidden part per template part.
    std::map<std::string, MultiSpriteConstruct*> byRecord;
    std::vector<RefPtr<MultiSpriteConstruct>> made;
    for (const RefPtr<TemplateData>& tp : t->templateParts()) {
        const PlistValue& data = tp->customData();
        const int32_t type = MultiSpriteConstruct::enumForString(customText(data, "particleType"));
        RefPtr<MultiSpriteConstruct> part = MultiSpriteConstruct::initWithCollisionType(
            MultiSpriteConstruct::kCollisionType, tp->body(), tp->shapes(), tp->sprites(), type, false, this);
        const std::string grabText = customText(data, "grabOffset");
        // A grab point of (12, 8) with an original position of (10, 5) gives an offset of (2, 3);
        // without grabOffset the offset is (0, 0).
        const cpVect grabPoint = grabText.empty() ? tp->originalPos() : LevelDataReader::vectForString(grabText);
        part->setGrabOffset(cpvsub(grabPoint, tp->originalPos()));
        part->setCollisionDisableTimer(collisionDisableTime);
        // The sprites stay hidden until spawn shows the part.
        part->hideSprites(true);
        byRecord[tp->originalID()] = part.get();
        made.push_back(part);
    }

    // Second pass: connections, settings, constraints.
    for (size_t i = 0; i < made.size(); ++i) {
        // made[i] belongs to templateParts()[i] because the first pass pushed the parts in the
        // same order.
        TemplateData* tp = t->templateParts()[i].get();
        MultiSpriteConstruct* part = made[i].get();
        const PlistValue& data = tp->customData();
        std::vector<MultiSpriteConstruct*> covered;
        if (const PlistValue* list = data.find("coveredParts"))
            for (const PlistValue& id : list->items()) {
                auto it = byRecord.find(id.asString());
                // IDs the template does not hold are warned about and left out of the covered
                // list.
                if (it != byRecord.end()) covered.push_back(it->second);
                else
                    zlog::warn("exploding bunny: part \"{}\" of \"{}\" covers \"{}\", which the template does not hold",
                               tp->originalID(), parent, id.asString());
            }
        part->setCoveredParts(covered);
        part->setNConnectionsByName(tp->connections());
        part->setAlwaysActive(true);
        part->setAffectedByGravity(true);
        part->setFreeMovement(true);
        part->setUsesBatchNode(true);
        part->setUniqueName(tp->ID());
        part->setGrabOrder(LevelValues::intValue(data.find("grabOrder")));
        part->setCollisionGroup(kPartCollisionGroup);
        for (cpConstraint* c : tp->constraints()) {
            // The template keeps a GameEntityData record in each constraint's user data; without
            // one, maxImpulse is 0, so tick cuts the constraint at the first positive impulse.
            auto* record = static_cast<GameEntityData*>(cpConstraintGetUserData(c));
            const float maxImpulse = record ? LevelValues::floatValue(record->custom("maxImpulse")) : 0;
            const std::string id = record ? record->ID() : std::string();
            const std::string cutWith = record ? LevelValues::text(record->custom("cutWith")).value_or("") : "";
            part->addConstraint(c);
            // addConstraintDetails overwrites the user-data slot, so the record has to be read
            // before this call.
            addConstraintDetails(c, maxImpulse, id, cutWith);
        }
        // Runs after the constraints carry their details, because addBodyPart indexes the
        // constraints by those details' IDs.
        addBodyPart(part);
    }

    // Limb strips.
    for (const PlistValue& record : t->deformedLimbs()) {
        // Each strip loads its own picture; a missing one is logged, and the strip is still built
        // and drawn with texture 0.
        RefPtr<CCSprite> texture = CCSprite::spriteWithFile(kLimbStripTexture);
        if (!texture) zlog::error("exploding bunny: limb strip picture \"{}\" missing", kLimbStripTexture);
        RefPtr<ExplodingBunnyDeformedLimbRenderer> r =
            ExplodingBunnyDeformedLimbRenderer::rendererWithWidth(kLimbStripWidth, texture.get());
        if (!r) continue;
        r->setVisible(false);
        // The strip belongs to the constraint whose ID equals this text: findRenderer matches on
        // it, and cutting that constraint removes the strip.
        r->setCutWith(customText(record, "cuthDFLWith"));
        const PlistValue& names = record.get("parts");
        const PlistValue& offsets = record.get("offsets");
        // The offsets come in pairs, start at 2k and end at 2k+1: part k = 1 uses entries 2 and 3.
        for (size_t k = 0; k < names.size(); ++k) {
            MultiSpriteConstruct* part = partForTemplateName(names.at(k).asString());
            if (!part) {
                zlog::error("exploding bunny: a limb strip of \"{}\" names the part \"{}\", which it does not hold",
                            parent, names.at(k).asString());
                continue;
            }
            part->hideSprites(true);
            if (offsets.size() < 2 * k + 2)
                zlog::error("exploding bunny: the limb strip over \"{}\" lacks its offsets; (0, 0) used",
                            names.at(k).asString());
            r->addLimbPart(DeformedLimbShapeWrapper::initWithBodyPart(
                               part, LevelDataReader::vectForString(&offsets.at(2 * k)),
                               LevelDataReader::vectForString(&offsets.at(2 * k + 1)), kLimbStripWidth)
                               .get());
        }
        // Run once all the parts are added; it makes the strip's vertex buffer.
        r->generateRenderData();
        addLimbRenderer(r.get());
        for (const PlistValue& name : record.get("hiddenSprites").items()) {
            auto it = t->spritesByNames().find(name.asString());
            // These sprites are set to full opacity when the strip's constraint is cut.
            if (it != t->spritesByNames().end()) r->addHiddenSprite(it->second.get());
        }
    }
    // postInit also runs for a template with no parts, giving the bunny an empty group.
    postInit();
}

ConstraintDetails* ExplodingBunny::addConstraintDetails(cpConstraint* c, float maxImpulse, const std::string& ID,
                                                        const std::string& cutWith) {
    // A null constraint gets no details, and null is returned.
    if (!c) return nullptr;
    RefPtr<ConstraintDetails> d = ConstraintDetails::initWithMaxImpule(maxImpulse, ID, cutWith);
    // The slot points to details kept alive by constraintDetails_; the destructor clears the slots
    // of the parts' constraints, since the parts may outlive it.
    cpConstraintSetUserData(c, d.get());
    cpBodyActivate(cpConstraintGetBodyA(c));
    cpBodyActivate(cpConstraintGetBodyB(c));
    constraintDetails_.push_back(d);
    return d.get();
}

void ExplodingBunny::addBodyPart(MultiSpriteConstruct* part) {
    if (!part) return;
    bodyParts_.emplace_back(part);
    for (cpConstraint* j : part->constraints())
        if (ConstraintDetails* d = ConstraintDetails::of(j)) constraintsByName_[d->ID()] = j;
    bodyPartsByName_[part->uniqueName()] = part;
    for (const std::string& name : grabBodyPartNames_) {
        auto alias = aliases_.find(name);
        // A part becomes a grab part when the template alias of one of the look's grab names
        // equals the part's unique name.
        if (alias != aliases_.end() && alias->second == part->uniqueName()) grabBodyParts_.push_back(part);
    }
}

void ExplodingBunny::addLimbRenderer(ExplodingBunnyDeformedLimbRenderer* renderer) {
    if (renderer) renderers_.emplace_back(renderer);
}

void ExplodingBunny::renderLimbs() {
    for (const auto& r : renderers_) r->render();
}

void ExplodingBunny::postInit() {
    // One group gets every part that has a non-static body; each such part is then told the bunny
    // is ready.
    RefPtr<PartGroup> group = PartGroup::initWithParent(this);
    partGroups_.push_back(group);
    for (const auto& part : bodyParts_) {
        if (!part->body() || cpBodyGetType(part->body()) == CP_BODY_TYPE_STATIC) continue;
        group->addPart(part.get());
        part->onParentBunnyInited();
    }
}

void ExplodingBunny::addPartGroup(PartGroup* group) {
    if (group) partGroups_.emplace_back(group);
}

void ExplodingBunny::removePartGroup(PartGroup* group) {
    // Removes every entry equal to the group; a group not in the list leaves it unchanged.
    partGroups_.erase(std::remove(partGroups_.begin(), partGroups_.end(), RefPtr<PartGroup>(group)), partGroups_.end());
}

// ---------------------------------------------------------------- in the world

void ExplodingBunny::spawn(bool withJump, cpVect jumpVelocity) {
    GameRunner* world = GameRunner::instance();
    // The world is checked before spawned_ is set, so a spawn attempted with no world can be
    // repeated later.
    if (!world) {
        zlog::error("exploding bunny: spawned with no world; ignored");
        return;
    }
    if (spawned_) {
        zlog::warn("exploding bunny: spawned twice; the second time is ignored");
        return;
    }
    spawned_ = true;
    // The parts under a limb strip keep their sprites hidden until the strip's constraint is cut.
    std::vector<MultiSpriteConstruct*> underStrips;
    for (const auto& r : renderers_)
        for (const auto& lp : r->limbParts())
            if (auto* w = dynamic_cast<DeformedLimbShapeWrapper*>(lp.get())) underStrips.push_back(w->wrapped());
    // Part pictures that no batch node of the level holds go to the layer behind the creature, the
    // skin over the inner parts.
    CCLayer* layer = world->behindZentLayer();
    for (const auto& part : bodyParts_) {
        if (layer)
            for (const auto& sprite : part->sprites())
                if (!sprite->parent())
                    layer->addChild(sprite.get(),
                                    (part->particleType() == MultiSpriteConstruct::kSkin ? kSkinZ : kInnerZ) +
                                        sprite->zOrder());
        // Parts under a limb strip stay hidden while the strip is drawn over them.
        if (std::find(underStrips.begin(), underStrips.end(), part.get()) == underStrips.end()) part->setVisible(true);
        world->spawnPhysConstruct(part.get());
        // The jump velocity goes only to dynamic bodies, and the black look never jumps; the white
        // and final looks do.
        if (withJump && !isBlack_ && part->body() && cpBodyGetType(part->body()) == CP_BODY_TYPE_DYNAMIC) {
            cpBodyActivate(part->body());
            PhysicsBody::setVelocity(part->body(), jumpVelocity);
        }
    }
    for (const auto& r : renderers_) r->setVisible(true);
    // From here on the world ticks the bunny, which checks its constraints for breaking.
    world->addTickable(TickableHandle(this));
}

void ExplodingBunny::repositionTo(cpVect point) {
    // Moving from (0,0) to (10,5) shifts every body by (10,5), so the parts keep their relative
    // layout; velocities are left as they are.
    const cpVect shift = cpvsub(point, pos_);
    initialPosition_ = point;
    pos_ = point;
    for (const auto& part : bodyParts_)
        if (cpBody* b = part->body()) PhysicsBody::setPosition(b, cpvadd(cpBodyGetPosition(b), shift));
}

void ExplodingBunny::tick(float dt) {
    // Keeps the bunny alive until the tick returns, whatever the calls below release.
    RefPtr<ExplodingBunny> keep(this);
    if (soundSource_) soundSource_->tick(dt);
    GameRunner* world = GameRunner::instance();
    PhysicsSpace* space = world ? world->physicsSpace() : nullptr;
    if (space) {
        EatTentacleOrganizer* eto = EatTentacleOrganizer::instance();
        // The tick works on copies of the part list and of each constraint list, so the loops are
        // not disturbed if a cut changes the originals.
        const std::vector<RefPtr<MultiSpriteConstruct>> parts = bodyParts_;
        for (const auto& part : parts) {
            const std::vector<cpConstraint*> joints = part->constraints();
            for (cpConstraint* j : joints) {
                // Constraints already removed from the space are skipped.
                if (!space->containsConstraint(j)) continue;
                const float impulse = static_cast<float>(cpConstraintGetImpulse(j));
                cpBody* a = cpConstraintGetBodyA(j);
                cpBody* b = cpConstraintGetBodyB(j);
                const bool staticA = cpBodyGetType(a) == CP_BODY_TYPE_STATIC;
                const bool staticB = cpBodyGetType(b) == CP_BODY_TYPE_STATIC;
                // When one body is static, both masses come from the other body: a static A with a
                // B of mass 4 gives a mean of 4 instead of averaging in an infinite mass.
                float massA = staticA ? static_cast<float>(cpBodyGetMass(b)) : static_cast<float>(cpBodyGetMass(a));
                float massB = staticB ? static_cast<float>(cpBodyGetMass(a)) : static_cast<float>(cpBodyGetMass(b));
                const float meanMass = (massA + massB) / 2;
                // The black look keeps 0.5 for both sides.
                float multA = 0.5f, multB = 0.5f;
                if (!isBlack_) {
                    MultiSpriteConstruct* pa = partOfBody(a);
                    MultiSpriteConstruct* pb = partOfBody(b);
                    // Before any feast the organizer's opening strength (11) holds.
                    multA = eto ? eto->maxImpulseMultiplierForGroup(pa ? pa->parentGroup() : nullptr) : 11.0f;
                    multB = eto ? eto->maxImpulseMultiplierForGroup(pb ? pb->parentGroup() : nullptr) : 11.0f;
                }
                ConstraintDetails* d = ConstraintDetails::of(j);
                // With multipliers 11 and 11, a maxImpulse of 2, a mean mass of 3 and
                // maxImpulseMultiplier_ 1, the limit is 66 and an impulse of 70 cuts; the black
                // look's limit would be 0.5 * 2 * 3 = 3.
                const float limit = std::min(multA, multB) * (d ? d->maxImpulse() : 0) * meanMass * maxImpulseMultiplier_;
                // Marked as an initial cut, so it costs a hit point and may play a sound.
                if (impulse > limit) cutConstraint(j, true);
            }
        }
    }
    renderLimbs();
}

// ---------------------------------------------------------------- cutting

void ExplodingBunny::cutConstraint(cpConstraint* constraint, bool initialCut) {
    GameRunner* world = GameRunner::instance();
    PhysicsSpace* space = world ? world->physicsSpace() : nullptr;
    // Nothing happens without a constraint or a space, or when the constraint is not in the space.
    if (!constraint || !space || !space->containsConstraint(constraint)) return;
    ConstraintDetails* d = ConstraintDetails::of(constraint);
    // Removal waits for the end of the world's update when the cut happens during it: a constraint
    // already unregistered is cut and only waits to leave the space.
    if (d) {
        auto it = constraintsByName_.find(d->ID());
        // Only the constraint registered under that ID is cut. A repeated call returns here after
        // the first cut has erased the name, which also stops cutWith cycles: A cut with B cut
        // with A stops at the second A.
        if (it == constraintsByName_.end() || it->second != constraint) return;
    }
    RefPtr<ExplodingBunny> keep(this);
    // Only initial cuts cost a hit point; cuts that follow the cutWith chain do not.
    if (initialCut) soundsOnDamageTaken();
    RefPtr<RemoveAndFreeConstraintCommand> remove = RemoveAndFreeConstraintCommand::remove(constraint);
    remove->setFree(false);
    world->runWhenSafe(remove);
    const std::string id = d ? d->ID() : std::string();
    const std::string cutWith = d ? d->cutWith() : std::string();
    if (d) constraintsByName_.erase(id);
    MultiSpriteConstruct* a = partOfBody(cpConstraintGetBodyA(constraint));
    MultiSpriteConstruct* b = partOfBody(cpConstraintGetBodyB(constraint));
    // The parts are told of the disconnection only when both bodies belong to parts.
    if (a && b) a->notifyDisconnectFrom(b);
    // The RefPtr keeps the renderer alive while it is taken out of renderers_ and removed from its
    // parent.
    if (RefPtr<ExplodingBunnyDeformedLimbRenderer> r{findRenderer(constraint)}) {
        for (const auto& s : r->hiddenSprites()) s->setOpacity(255);
        for (const auto& lp : r->limbParts())
            if (auto* w = dynamic_cast<DeformedLimbShapeWrapper*>(lp.get()))
                if (MultiSpriteConstruct* p = w->wrapped()) p->hideSprites(false);
        r->removeFromParent();
        renderers_.erase(std::remove(renderers_.begin(), renderers_.end(), r), renderers_.end());
    }
    // The next constraint in the chain is cut as a follow-on cut, without damage sounds.
    if (!cutWith.empty()) {
        auto next = constraintsByName_.find(cutWith);
        if (next != constraintsByName_.end()) cutConstraint(next->second, false);
    }
}

void ExplodingBunny::cutConstraintByName(const std::string& ID) {
    auto it = constraintsByName_.find(ID);
    // A cut by name counts as a follow-on cut, so it costs no hit point and plays no sound.
    if (it != constraintsByName_.end()) cutConstraint(it->second, false);
}

ExplodingBunnyDeformedLimbRenderer* ExplodingBunny::findRenderer(cpConstraint* constraint) const {
    ConstraintDetails* d = ConstraintDetails::of(constraint);
    if (!d) return nullptr;
    for (const auto& r : renderers_)
        if (r->cutWith() == d->ID()) return r.get();
    return nullptr;
}

void ExplodingBunny::soundsOnDamageTaken() {
    // The value before the decrement decides: 2 or more plays the damaged group (black and final
    // looks only), 1 plays the died group, and 0 or less is silent. Hit points drop even when
    // there is no sound source.
    const int32_t before = nHitPoints_--;
    if (!soundSource_) return;
    if (before >= 2) {
        if (isBlack_ || btMode_) soundSource_->playOnceFromGroup("BUNNY_DAMAGED");
    } else if (before == 1) {
        soundSource_->playOnceFromGroup("BUNNY_DIED");
    }
}

// ---------------------------------------------------------------- the creature

void ExplodingBunny::onPartGrabbed() {
    GameRunner* world = GameRunner::instance();
    if (!world) return;
    RefPtr<ExplodingBunny> keep(this);
    Zent2* zent = world->theZent();
    // When the creature is dead, the grab does nothing; otherwise the level ends before the
    // creature starts eating and the event fires.
    if (zent && zent->currentState() == Zent2::kStateDead) return;
    world->onLevelFinished(false);
    if (zent) zent->startEating(this);
    EventSystem::fire("BUNNY_DIED", this);
}

void ExplodingBunny::onGrabbed() {
    grabbed_ = true;
    if (soundSource_) soundSource_->playOnceFromGroup("BUNNY_GRABBED");
}

std::vector<MultiSpriteConstruct*> ExplodingBunny::nClosestBodyParts(int32_t n, cpVect point) {
    // Sorts grabBodyParts_ itself by squared distance to the point; parts at equal distance keep
    // their earlier order.
    std::stable_sort(grabBodyParts_.begin(), grabBodyParts_.end(), [&](MultiSpriteConstruct* x, MultiSpriteConstruct* y) {
        const cpVect px = cpBodyGetPosition(x->body()), py = cpBodyGetPosition(y->body());
        const float dx = static_cast<float>(cpvdistsq(px, point));
        const float dy = static_cast<float>(cpvdistsq(py, point));
        return dx < dy;
    });
    std::vector<MultiSpriteConstruct*> out;
    for (MultiSpriteConstruct* p : grabBodyParts_) {
        if (static_cast<int32_t>(out.size()) >= n) break;
        // Parts in state 2 are skipped, so fewer than n parts may be returned.
        if (p->state() != 2) out.push_back(p);
    }
    if (n > static_cast<int32_t>(out.size()))
        zlog::info("exploding bunny: {} grab parts asked, {} to give", n, out.size());
    return out;
}

MultiSpriteConstruct* ExplodingBunny::partForTemplateName(const std::string& templateName) const {
    // A template name leads to an alias, and the alias to the part's unique name; a miss at either
    // step gives null.
    auto alias = aliases_.find(templateName);
    if (alias == aliases_.end()) return nullptr;
    auto it = bodyPartsByName_.find(alias->second);
    return it == bodyPartsByName_.end() ? nullptr : it->second.get();
}

MultiSpriteConstruct* ExplodingBunny::getLimb(int32_t index) const {
    // Out-of-range indices are logged and give null without looking up a name.
    if (index < 0 || index >= kNLimbs) {
        zlog::warn("exploding bunny: no limb {} (limbs are 0 to {})", index, kNLimbs - 1);
        return nullptr;
    }
    const std::string name = limbNameFor(index, isBlack_);
    MultiSpriteConstruct* part = partForTemplateName(name);
    if (!part) zlog::warn("exploding bunny: template \"{}\" has no limb \"{}\"", templateParentFor(isBlack_, btMode_), name);
    return part;
}

// ---------------------------------------------------------------- particle bursts

void ExplodingBunny::spillBlood(MultiSpriteConstruct* part) {
    // Each burst does nothing when its particle system could not be loaded or the part has no
    // body.
    if (bloodParticles_ && part && part->body())
        bloodParticles_->startEmittingFrom(part->body(), cpvzero, cpv(1, 0), 50, 5);
}

void ExplodingBunny::explodeBlood(MultiSpriteConstruct* part) {
    if (exploParticles_ && part && part->body())
        exploParticles_->startEmittingFrom(part->body(), cpvzero, cpv(1, 0), 30, 0.01f);
}

// Works like explodeBlood but uses the skin system, whose particles are damped by 0.94.
void ExplodingBunny::explodeSkin(MultiSpriteConstruct* part) {
    if (skinParticles_ && part && part->body())
        skinParticles_->startEmittingFrom(part->body(), cpvzero, cpv(1, 0), 30, 0.1f);
}
