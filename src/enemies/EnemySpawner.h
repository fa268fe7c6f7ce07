#pragma once
// An invisible spawner (collision type 47) that launches small enemies in waves from one point in one
// direction: walking or rolling roaches, flying shredders or mines. It has no shape and takes part in
// no collision; its settings come from the level record's custom data.
//
// Timing: between waves the wave timer runs down; once it is below 0 the wave starts and its first
// creature comes at the next tick, each further one when the creature timer (reset at every launch)
// falls below 0, and the wave timer restarts at the last launch of a wave.
#include <chipmunk/chipmunk.h>

#include "enemies/SpriteAnimationWrapper.h"
#include "physics/MovePath.h"
#include "physics/PhysConstructBase.h"
#include "platform/PropertyList.h"

class EnemySpawner : public PhysConstructBase {
public:
    static constexpr uint64_t kCollisionType = 47;
    // Creature kinds by their entity type numbers.
    static constexpr uint32_t kFlyingRoach = 43, kWalkingRoach = 44, kRollingRoach = 45, kFlyingShredder = 56,
                              kMine = 76;

    EnemySpawner() : PhysConstructBase(kCollisionType) {}
    static RefPtr<EnemySpawner> initAt(cpVect at, cpVect direction, const PlistValue& config, MovePath* path);

    // Reads the settings (a missing key reads as 0 or NO).
    void readConfig(const PlistValue& config);
    // The kind number of a "creatureType" text, 0 for no text or one outside the table.
    static uint32_t creatureTypeForName(const std::string& name);

    RefPtr<PhysConstruct> createWalkingRoach();
    RefPtr<PhysConstruct> createRollingRoach();
    RefPtr<PhysConstruct> createFlyingShredder();
    RefPtr<PhysConstruct> createMine();
    // Flying roaches are not launched: always null.
    RefPtr<PhysConstruct> createFlyingRoach() { return nullptr; }
    // A new creature of creatureType, or null.
    RefPtr<PhysConstruct> spawnCreature();
    // The picture file of the creatures it launches, null when it launches none.
    const char* creaturePicture() const;
    // The first creature comes in play: its picture is read and drawn here, at load.
    void drawForWarmUp() override;

    // Replaces the base construct's tick: the spawner does not move along its path.
    void tick(float dt, GameRunner* world, bool parentStationary) override;
    bool affectedByGravity() override { return false; }
    cpVect pos() override { return position_; }

    const PlistValue& config() const { return config_; }
    cpVect shootDirection() const { return shootDirection_; }
    void setShootDirection(cpVect d) { shootDirection_ = d; }
    cpVect direction() const { return shootDirection_; }
    cpVect position() const { return position_; }
    void setPosition(cpVect p) { position_ = p; }
    float timeBetweenCreatures() const { return timeBetweenCreatures_; }
    void setTimeBetweenCreatures(float t) { timeBetweenCreatures_ = t; }
    float timeBetweenWaves() const { return timeBetweenWaves_; }
    void setTimeBetweenWaves(float t) { timeBetweenWaves_ = t; }
    int32_t creaturesInWave() const { return creaturesInWave_; }
    void setCreaturesInWave(int32_t n) { creaturesInWave_ = n; }
    uint32_t creatureType() const { return creatureType_; }
    void setCreatureType(uint32_t t) { creatureType_ = t; }
    float ghostTimeAfterSpawn() const { return ghostTimeAfterSpawn_; }
    void setGhostTimeAfterSpawn(float t) { ghostTimeAfterSpawn_ = t; }
    float initialJumpSpeed() const { return initialJumpSpeed_; }
    void setInitialJumpSpeed(float s) { initialJumpSpeed_ = s; }
    float waveTimer() const { return waveTimer_; }
    void setWaveTimer(float t) { waveTimer_ = t; }
    float creatureTimer() const { return creatureTimer_; }
    void setCreatureTimer(float t) { creatureTimer_ = t; }
    int32_t nCreaturesToStillLaunchInThisWave() const { return nCreaturesToStillLaunchInThisWave_; }
    void setNCreaturesToStillLaunchInThisWave(int32_t n) { nCreaturesToStillLaunchInThisWave_ = n; }

private:
    PlistValue config_;
    // Kept for the level's life, so that its texture stays in the cache for the creatures.
    RefPtr<SpriteAnimationWrapper> creatureSprite_;
    cpVect shootDirection_ = cpvzero;
    cpVect position_ = cpvzero;
    float timeBetweenCreatures_ = 0;
    float timeBetweenWaves_ = 0;
    int32_t creaturesInWave_ = 0;
    uint32_t creatureType_ = 0;
    float ghostTimeAfterSpawn_ = 0;
    float initialJumpSpeed_ = 0;
    float waveTimer_ = 0;
    float creatureTimer_ = 0;
    int32_t nCreaturesToStillLaunchInThisWave_ = 0;
};
