/*
 * Builds an enemy spawner from a level point, a launch direction and a settings record, and runs
 * its wave timing each tick. spawnCreature picks a constructor by creatureType_. Each constructor
 * starts the creature at position_ with shootDirection_ (for roaches and shredders scaled by
 * initialJumpSpeed_) and the ghost time. The new creature goes to the world's spawnPhysConstruct.
 */
#include "enemies/EnemySpawner.h"

#include "core/GameRunner.h"
#include "enemies/Bouncer.h"
#include "enemies/SMFlyingShredder.h"
#include "enemies/SMWalkingRoach.h"
#include "enemies/SpriteAnimationWrapper.h"
#include "physics/PhysicsBody.h"

namespace {

// Any record that is not a dictionary reads as if it had no keys.
const PlistValue* setting(const PlistValue& config, const char* key) {
    return config.isDict() ? config.find(key) : nullptr;
}
float floatSetting(const PlistValue& config, const char* key) {
    const PlistValue* v = setting(config, key);
    return v ? v->asFloat(0) : 0.0f;
}

}  // namespace

RefPtr<EnemySpawner> EnemySpawner::initAt(cpVect at, cpVect direction, const PlistValue& config, MovePath* path) {
    auto spawner = makeRef<EnemySpawner>();
    // The body only carries the position and links back to the spawner through setBodyOwner; the
    // spawner itself reads position_.
    cpBody* body = PhysicsBody::newRogueBody();
    cpBodySetPosition(body, at);
    spawner->setBody(body);
    setBodyOwner(body, spawner.get());
    spawner->position_ = at;
    spawner->shootDirection_ = direction;
    if (path) spawner->setPath(path);
    spawner->config_ = config;
    spawner->waveTimer_ = 0;
    spawner->creatureTimer_ = 0;
    spawner->nCreaturesToStillLaunchInThisWave_ = 0;
    // This runs after the timers are zeroed and replaces waveTimer_ with "offset", so the first
    // wave waits offset seconds, or starts on the first tick when offset is missing.
    spawner->readConfig(config);
    spawner->postInit();
    return spawner;
}

uint32_t EnemySpawner::creatureTypeForName(const std::string& name) {
    if (name == "WALKING_ROACH") return kWalkingRoach;
    if (name == "FLYING_ROACH") return kFlyingRoach;
    if (name == "ROLLING_ROACH") return kRollingRoach;
    if (name == "FLYING_SHREDDER") return kFlyingShredder;
    if (name == "MINE") return kMine;
    return 0;
}

void EnemySpawner::readConfig(const PlistValue& config) {
    timeBetweenCreatures_ = floatSetting(config, "delayBetweenCreatures");
    timeBetweenWaves_ = floatSetting(config, "delayBetweenWaves");
    const PlistValue* n = setting(config, "creaturesInWave");
    creaturesInWave_ = n ? n->asInt(0) : 0;
    initialJumpSpeed_ = floatSetting(config, "initialJumpSpeed");
    ghostTimeAfterSpawn_ = floatSetting(config, "ghostTimeAfterSpawn");
    const PlistValue* stopped = setting(config, "initiallyStopped");
    setActionStopped(stopped ? stopped->asBool(false) : false);
    waveTimer_ = floatSetting(config, "offset");
    const PlistValue* type = setting(config, "creatureType");
    // A type that is missing, not a string or unknown gives 0, so spawnCreature returns null and
    // creaturePicture finds no picture.
    creatureType_ = type && type->isString() ? creatureTypeForName(type->stringValue()) : 0;
}

RefPtr<PhysConstruct> EnemySpawner::createWalkingRoach() {
    return SMWalkingRoach::initAt(position_, cpvmult(shootDirection_, initialJumpSpeed_), ghostTimeAfterSpawn_);
}

RefPtr<PhysConstruct> EnemySpawner::createRollingRoach() {
    return SMRollingRoach::initAt(position_, cpvmult(shootDirection_, initialJumpSpeed_), ghostTimeAfterSpawn_);
}

RefPtr<PhysConstruct> EnemySpawner::createFlyingShredder() {
    return SMFlyingShredder::initAt(position_, cpvmult(shootDirection_, initialJumpSpeed_), ghostTimeAfterSpawn_,
                                    false);
}

RefPtr<PhysConstruct> EnemySpawner::createMine() {
    RefPtr<Bouncer> mine = Bouncer::initAt(position_, shootDirection_);
    mine->setDieOnCollision(false);
    mine->setDieWhenOutsideScreen(true);
    mine->setGhostTimeAfterSpawn(ghostTimeAfterSpawn_);
    return mine;
}

RefPtr<PhysConstruct> EnemySpawner::spawnCreature() {
    switch (creatureType_) {
        case kFlyingRoach: return createFlyingRoach();
        case kWalkingRoach: return createWalkingRoach();
        case kRollingRoach: return createRollingRoach();
        case kFlyingShredder: return createFlyingShredder();
        case kMine: return createMine();
        default: return nullptr;
    }
}

const char* EnemySpawner::creaturePicture() const {
    switch (creatureType_) {
        case kWalkingRoach:
        case kRollingRoach: return SMWalkingRoach::kPicture;
        case kFlyingShredder: return SMFlyingShredder::kPicture;
        case kMine: return Bouncer::kPicture;
        default: return nullptr;
    }
}

void EnemySpawner::drawForWarmUp() {
    const char* picture = creaturePicture();
    if (!picture) return;
    // The sprite is remade only when the picture changes; otherwise the kept one is drawn again.
    if (!creatureSprite_ || creatureSprite_->file() != picture) creatureSprite_ = SpriteAnimationWrapper::initWithFile(picture);
    creatureSprite_->visit();
}

void EnemySpawner::tick(float dt, GameRunner* world, bool) {
    if (actionStopped()) return;
    // Example with offset 1, dt 0.1 and 3 creatures 0.5 apart: after 11 ticks the wave timer
    // reaches -0.1 and the count becomes 3. On the next tick the creature timer falls from 0 to
    // -0.1, which launches the first creature. With creaturesInWave 0 this branch runs on every
    // tick and nothing is ever launched.
    if (nCreaturesToStillLaunchInThisWave_ < 1) {
        waveTimer_ -= dt;
        if (waveTimer_ < 0) {
            nCreaturesToStillLaunchInThisWave_ = creaturesInWave_;
            creatureTimer_ = 0;
        }
        return;
    }
    creatureTimer_ -= dt;
    if (!(creatureTimer_ < 0)) return;
    creatureTimer_ = timeBetweenCreatures_;
    // The wave timer restarts at the last launch, so the gap between waves is counted from that
    // launch.
    if (--nCreaturesToStillLaunchInThisWave_ < 1) waveTimer_ = timeBetweenWaves_;
    // The world takes it after its pass over the constructs (it defers spawns made while it ticks).
    RefPtr<PhysConstruct> creature = spawnCreature();
    // When no creature is made (a flying roach or an unknown type), the launch still uses up one
    // place in the wave.
    if (creature && world) world->spawnPhysConstruct(creature.get());
}
