// Stages of spawners, collectibles, machines and effects.
#include <cmath>

#include "physics/PhysicsBody.h"
#include "audio/Hummer.h"
#include "core/VectorWrapper.h"
#include "effects/EventListeningParticleEmitter.h"
#include "effects/SlimeShooter.h"
#include "effects/SmokeSpawner.h"
#include "goals/Bird.h"
#include "bunnies/Bunny.h"
#include "bunnies/BunnySpawner.h"
#include "goals/Coin.h"
#include "boss/DizerIzaruzaza.h"
#include "enemies/EnemySpawner.h"
#include "goals/Star.h"
#include "level/ConstructData.h"
#include "level/LevelDataReader.h"
#include "level/LevelValues.h"
#include "level/LoaderRecordValues.h"
#include "level/LoaderStages.h"
#include "level/PathData.h"
#include "level/SpriteData.h"
#include "level/ZentLevelLoader.h"
#include "physics/PathFollowerSpawner.h"
#include "physics/RailedObject.h"
#include "render/SpineAnimation.h"
#include "physics/MovePath.h"
#include "physics/SimpleConstruct.h"
#include "platform/Log.h"

namespace {

using LoaderRecordValues::number;
using LoaderRecordValues::textList;
using LoaderRecordValues::truth;
using LoaderStages::each;
using LoaderStages::placed;

// Record tags per stage; the smoke tags are also matched by their literal values in
// initSmokeSpawners, so the two must change together.
constexpr int kStarTag = 21, kCoinTag = 49, kBirdSpawnTag = 72, kEnemySpawnerTag = 47, kBunnyShooterTag = 151;
constexpr int kSlimeShooterTag = 107, kSlimeDropperTag = 108, kRailFollowerTag = 102, kPathFollowerSpawnerTag = 93;
constexpr int kChainFollowerSpawnerTag = 92, kHummerTag = 160, kEmptyTag = 89, kDynamicLibraryObjectTag = 99;
constexpr int kMachineTag = 157, kMachineShredderTag = 158, kMachineRotatorTag = 159;
constexpr int kSmokeTags[] = {63, 64, 65, 66};
constexpr int kParticleEmitterTag = 121, kContinuousEmitterTag = 122, kChainEmitterTag = 123, kSpineTag = 88;
constexpr int kGoalTag = 14;
// Collision type given to every empty and dynamic library object.
constexpr uint64_t kSpriteCollisionType = 50;




}  // namespace

ZentLevelLoader::Constructs ZentLevelLoader::initStars() {
    return each(this, dataReader_->spritesForTag(kStarTag), [](const SpriteData& r) {
        RefPtr<Star> star = Star::initAt(r.pos());
        // The first true flag picks the colour: silver 0, gold 1, star part 2, else 4; a record
        // flagged both silver and gold gets 0.
        int kind = truth(r, "isSilverStar") ? 0 : truth(r, "isGoldStar") ? 1 : truth(r, "isStarPart") ? 2 : 4;
        star->setColor(kind);
        return star;
    });
}

ZentLevelLoader::Constructs ZentLevelLoader::initCoins() {
    // Coins take only the record position.
    return each(this, dataReader_->spritesForTag(kCoinTag), [](const SpriteData& r) { return Coin::initAt(r.pos()); });
}

ZentLevelLoader::Constructs ZentLevelLoader::initBirdSpawnPoints() {
    return each(this, dataReader_->spritesForTag(kBirdSpawnTag), [](const SpriteData& r) {
        RefPtr<BirdSpawnPosition> spawn = BirdSpawnPosition::initAt(r.pos());
        // Only records that carry firstSpawnPos and hold it true become the initial spawn
        // position.
        if (r.custom("firstSpawnPos") && truth(r, "firstSpawnPos")) spawn->setIsInitialSpawnPos(true);
        return spawn;
    });
}

ZentLevelLoader::Constructs ZentLevelLoader::initEnemySpawners() {
    return each(this, dataReader_->spritesForTag(kEnemySpawnerTag), [](const SpriteData& r) {
        // The spawn direction is the record's rotation vector reversed: rot (1,0) gives (-1,0).
        cpVect dir = cpv(-r.rot().x, -r.rot().y);
        return EnemySpawner::initAt(r.pos(), dir, r.customData(), nullptr);
    });
}

ZentLevelLoader::Constructs ZentLevelLoader::initBunnyShooters() {
    // Captures this for the data reader and the level name.
    return each(this, dataReader_->spritesForTag(kBunnyShooterTag), [this](const SpriteData& r) {
        float shootSpeed = number(r, "shootSpeed");
        float collisionsDisabledTime = number(r, "collisionsDisabledTime");
        BunnySpawner::RopeDatas ropes;
        // A rope is looked up only when ropeID is non-empty; each entry of its points list is
        // parsed as a vector string.
        if (std::optional<std::string> ropeID = LevelValues::nonEmptyText(r.custom("ropeID"))) {
            std::vector<RefPtr<VectorWrapper>> points;
            GameEntityData* rope = dataReader_->findDataForName(*ropeID);
            // A missing rope record is only warned about: the rope name is still entered below,
            // with no points.
            if (!rope) zlog::warn("level \"{}\": bunny shooter \"{}\" names rope \"{}\", which is no record", levelName_, r.ID(), *ropeID);
            if (const PlistValue* list = rope ? rope->custom("points") : nullptr)
                for (const PlistValue& p : list->items()) points.push_back(VectorWrapper::wrap(LevelDataReader::vectForString(&p)));
            ropes[*ropeID] = std::move(points);
        }
        // The same rope map goes to the constructor and to setRopeDatasByRopeNames.
        RefPtr<BunnySpawner> spawner = BunnySpawner::initAt(r.pos(), r.rot(), ropes);
        spawner->setRopeDatasByRopeNames(ropes);
        spawner->setShootSpeed(shootSpeed);
        spawner->setCollisionsDisabledTimer(collisionsDisabledTime);
        return spawner;
    });
}

ZentLevelLoader::Constructs ZentLevelLoader::initSlimeShooters() {
    // Shooters and droppers are built from custom data, position and rotation alone.
    return each(this, dataReader_->spritesForTag(kSlimeShooterTag),
                [](const SpriteData& r) { return SlimeShooter::initWithSettings(r.customData(), r.pos(), r.rot()); });
}

ZentLevelLoader::Constructs ZentLevelLoader::initSlimeDroppers() {
    return each(this, dataReader_->spritesForTag(kSlimeDropperTag),
                [](const SpriteData& r) { return SlimeDropper::initWithSettings(r.customData(), r.pos(), r.rot()); });
}




ZentLevelLoader::Constructs ZentLevelLoader::initHummers() {
    // Hummers read their own settings from the record, on the body that placed supplies.
    return placed(this, dataReader_->spritesForTag(kHummerTag),
                  [](const SpriteData& r, cpBody* body) { return Hummer::initWithData(r, body); });
}

ZentLevelLoader::Constructs ZentLevelLoader::initEmptys() {
    // Empties come first, then dynamic library objects; both become shapeless constructs of one
    // collision type, whatever the record holds.
    std::vector<SpriteData*> records = dataReader_->spritesForTag(kEmptyTag);
    std::vector<SpriteData*> more = dataReader_->spritesForTag(kDynamicLibraryObjectTag);
    records.insert(records.end(), more.begin(), more.end());
    return placed(this, records, [](const SpriteData&, cpBody* body) {
        return makeRef<SimpleConstruct>(kSpriteCollisionType, body, std::vector<cpShape*>{}, nullptr);
    });
}

ZentLevelLoader::Constructs ZentLevelLoader::initDizerIzaruzaza() {
    return placed(this, dataReader_->spritesForTag(kMachineTag),
                  [](const SpriteData& r, cpBody* body) { return DizerIzaruzaza::initWithData(r, body); });
}

// The machine's followers of one kind, placed and registered with the machine; none without a machine.
template <class Follower>
static ZentLevelLoader::Constructs machineFollowers(ZentLevelLoader* loader, const std::vector<SpriteData*>& records,
                                                   void (DizerIzaruzaza::*registerFollower)(PhysConstruct*)) {
    // Without a machine instance no follower is built, so these stages depend on the machine
    // already existing when they run.
    DizerIzaruzaza* machine = DizerIzaruzaza::instance();
    if (!machine) return {};
    ZentLevelLoader::Constructs result =
        placed(loader, records, [](const SpriteData& r, cpBody* body) { return Follower::initWithData(r, body); });
    // Each built follower is registered through the member pointer the caller chose, shredder or
    // rotator.
    for (const RefPtr<PhysConstruct>& c : result) (machine->*registerFollower)(c.get());
    return result;
}

ZentLevelLoader::Constructs ZentLevelLoader::initDizerIzaruzazaShredders() {
    return machineFollowers<BTTShredder>(this, dataReader_->spritesForTag(kMachineShredderTag),
                                         &DizerIzaruzaza::registerFollowerShredder);
}

ZentLevelLoader::Constructs ZentLevelLoader::initDizerIzaruzazaRotators() {
    return machineFollowers<BTTRotator>(this, dataReader_->spritesForTag(kMachineRotatorTag),
                                        &DizerIzaruzaza::registerFollowerRotator);
}


ZentLevelLoader::Constructs ZentLevelLoader::initEventListeningParticleSystems() {
    return placed(this, dataReader_->spritesForTag(kParticleEmitterTag), [](const SpriteData& r, cpBody* body) {
        // The body is turned to the record's angle before the emitter is made; scale is the length
        // of scaleVect, so (3,4) gives 5.
        PhysicsBody::setAngle(body, std::atan2(r.rot().y, r.rot().x));
        return EventListeningParticleEmitter::initWithSettings(r, body, r.ID(), static_cast<float>(cpvlength(r.scaleVect())));
    });
}

ZentLevelLoader::Constructs ZentLevelLoader::initContinuousParticleEmitters() {
    return placed(this, dataReader_->spritesForTag(kContinuousEmitterTag), [](const SpriteData& r, cpBody* body) {
        // Unlike the stage above, the rotation is passed to the emitter and the body's angle is
        // not set here.
        return ContinuousEventListeningParticleEmitter::initWithSettings(r, body, r.ID(),
                                                                         static_cast<float>(cpvlength(r.scaleVect())), r.rot());
    });
}

ZentLevelLoader::Constructs ZentLevelLoader::initChainParticleEmitters() {
    return placed(this, dataReader_->spritesForTag(kChainEmitterTag), [](const SpriteData& r, cpBody* body) {
        // Same scale rule as above, with the rotation passed in.
        return ChainListeningParticleEmitter::initWithSettings(r, body, r.ID(), static_cast<float>(cpvlength(r.scaleVect())),
                                                               r.rot());
    });
}

ZentLevelLoader::Constructs ZentLevelLoader::initSmokeSpawners() {
    Constructs result;
    // The four smoke tags are read in turn, so all records of tag 63 are built before any of tag
    // 64.
    for (int tag : kSmokeTags) {
        for (SpriteData* r : dataReader_->spritesForTag(tag)) {
            std::optional<std::string> pathName = LevelValues::text(r->custom("pathName"));
            // No pathName, or a name without a path record, leaves pathRecord null.
            PathData* pathRecord = pathName ? dataReader_->pathForID(*pathName) : nullptr;
            // A spawner whose path is missing or empty still smokes, on a path without waypoints.
            std::vector<cpVect> points = pathRecord ? pathRecord->pathPoints() : std::vector<cpVect>{};
            if (points.empty())
                zlog::warn("level \"{}\": smoke spawner \"{}\" names path \"{}\", which has no waypoints", levelName_, r->ID(),
                           pathName.value_or(""));
            // The path is built from the points even when empty; the last two arguments are the
            // same for every smoke path.
            RefPtr<MovePath> path = MovePath::initWithPoints(MovePath::wrapPoints(points), 0, false);
            RefPtr<BatchSmokeSpawner> spawner;
            // Tag 63 reads its configuration from the record; 64 and 65 use presets, and the
            // default covers 66.
            switch (tag) {
                case 63: spawner = BatchSmokeSpawner::initWithConfig(r->customData(), path.get()); break;
                case 64: spawner = BatchSmokeSpawner::initAtPresetM60WithMovePath(path.get()); break;
                case 65: spawner = BatchSmokeSpawner::initAtPresetM6000WithMovePath(path.get()); break;
                default: spawner = BatchSmokeSpawner::initAtPresetM9000WithMovePath(path.get()); break;
            }
            // The path is set again after construction, and onInit runs on every spawner with its
            // record.
            spawner->setPath(path.get());
            onInit(spawner.get(), *r);
            result.emplace_back(spawner);
        }
    }
    return result;
}

ZentLevelLoader::Constructs ZentLevelLoader::initGoals() {
    return LoaderStages::areasOf(this, dataReader_->constructsForTag(kGoalTag),
                                 [this](const ConstructData& r, cpBody* body, const std::vector<cpShape*>& shapes) {
                                     // Secret only when isSecret is present and passes exactFlag.
                                     bool secret = r.custom("isSecret") && LevelValues::exactFlag(r.custom("isSecret"));
                                     // areasOf supplies the body and shapes of each goal
                                     // construct; each becomes a Bunny tied to this level's name.
                                     return Bunny::initWithBody(body, shapes, secret, levelName_);
                                 });
}

ZentLevelLoader::Constructs ZentLevelLoader::initRailFollowers() {
    Constructs result;
    for (SpriteData* r : dataReader_->spritesForTag(kRailFollowerTag)) {
        std::vector<cpVect> points = r->path() ? r->path()->pathPoints() : std::vector<cpVect>{};
        // A rail needs at least two points; fewer, including a record with no path, logs an error
        // and skips the record.
        if (points.size() < 2) {
            zlog::error("level \"{}\": rail follower \"{}\" has {} path points, a rail needs two; skipped", levelName_, r->ID(),
                        points.size());
            continue;
        }
        // maxAV is given in degrees and converted to radians: 180 becomes π.
        float maxAV = number(*r, "maxAV") * static_cast<float>(M_PI) / 180.0f;
        auto follower = makeRef<RailedObject>(r->pos(), points, number(*r, "moment"), number(*r, "radius"),
                                                             number(*r, "damping"), number(*r, "gravity"), maxAV);
        onInit(follower.get(), *r);
        // Every rail follower is marked always active.
        follower->setAlwaysActive(true);
        result.emplace_back(follower);
    }
    return result;
}

ZentLevelLoader::Tickables ZentLevelLoader::initPathFollowerSpawners() {
    Tickables result;
    for (SpriteData* r : dataReader_->spritesForTag(kPathFollowerSpawnerTag))
        result.emplace_back(PathFollowerSpawner::initWithFollowerIds(textList(r->custom("followers")), number(*r, "offset")));
    return result;
}

ZentLevelLoader::Tickables ZentLevelLoader::initChainFollowerSpawners() {
    Tickables result;
    for (SpriteData* r : dataReader_->spritesForTag(kChainFollowerSpawnerTag))
        result.emplace_back(ChainFollowerSpawner::initWithFollowerIds(textList(r->custom("followers")), number(*r, "offset")));
    return result;
}

ZentLevelLoader::Constructs ZentLevelLoader::initSpineAnimations() {
    return placed(this, dataReader_->spritesForTag(kSpineTag), [](const SpriteData& r, cpBody* body) {
        // The spine animation gets the custom data, the body and a pointer to the record itself.
        return SpineAnimation::initWithSettings(r.customData(), body, const_cast<SpriteData*>(&r));
    });
}
