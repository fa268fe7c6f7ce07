#pragma once
// Birds: a star (colour 3) made at one of the level's bird spawn positions. A collected bird makes
// the next one appear at another spawn position, so the level shows one bird at a time. Each bird
// tells the bird goals of the current goal set and the level's bird counter when it is collected.
#include <vector>

#include "goals/Star.h"
#include "physics/SimpleConstruct.h"

// Where birds appear (collision type 72): a place on a body of infinite mass without shapes. The
// initial spawn position gets the level's first bird.
class BirdSpawnPosition : public SimpleConstruct {
public:
    static constexpr uint64_t kCollisionType = 72;

    explicit BirdSpawnPosition(cpVect at);
    static RefPtr<BirdSpawnPosition> initAt(cpVect at) { return makeRef<BirdSpawnPosition>(at); }

    bool affectedByGravity() override { return false; }
    bool isInitialSpawnPos() const { return isInitialSpawnPos_; }
    void setIsInitialSpawnPos(bool v) { isInitialSpawnPos_ = v; }

private:
    bool isInitialSpawnPos_ = false;
};

class Bird : public Star {
public:
    static constexpr int32_t kSubType = 814;

    // A bird at the spawn position, registered with the current goal set's bird goals (bronze, silver,
    // gold) and then with the bird counter. Null (logged) without a spawn position.
    static RefPtr<Bird> initWithSpawnLocation(BirdSpawnPosition* spawn);

    // Collects the bird; a bird that was collected queues the next one for when the world is safe.
    // A bird that is not armed yet ignores the touch.
    void handleCOllisionWithZent(Zent2* zent, cpVect normal) override;
    // Arms a bird once the creature's body no longer overlaps it.
    void tick(float dt, GameRunner* world, bool parentStationary) override;
    // Makes the next bird at another spawn position and adds it to the world.
    void spawnNew();
    // The spawn position of the next bird, for a draw from 0 to the list's size - 1: the drawn one,
    // unless it is the bird's own, then the one after it (the one before when it is the last). A level
    // with a single spawn position shows its next bird at the same place. Null for an empty list.
    static BirdSpawnPosition* nextSpawnPosition(const std::vector<BirdSpawnPosition*>& list, BirdSpawnPosition* own,
                                                int32_t draw);

    std::optional<int32_t> subType() override { return kSubType; }
    BirdSpawnPosition* spawnPoint() const { return spawnPoint_.get(); }
    void setSpawnPoint(BirdSpawnPosition* p) { spawnPoint_ = p; }
    // Whether a touch collects the bird. A bird made where the previous one was collected (the level's
    // only spawn position) waits until the creature has left it; otherwise it would be collected again
    // at once, and again every step the creature stays.
    bool armed() const { return armed_; }
    void setArmed(bool a) { armed_ = a; }

private:
    WeakRef<BirdSpawnPosition> spawnPoint_;  // spawn positions stay in the world for the whole level
    bool armed_ = true;
};
