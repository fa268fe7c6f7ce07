#pragma once
// A small world for stars and birds: the creature's floor world with a bird counter made for the level,
// and a delegate that records which stars reached it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "creature/CreatureTestSupport.h"
#include "goals/Bird.h"
#include "goals/GoalSettingsBase.h"
#include "goals/HUDNCollectedBirds.h"
#include "goals/Star.h"

namespace collectibles {

// Writes its name into a shared log each time a star reaches it.
class LoggingDelegate : public Ref, public StarReachedDelegate {
public:
    LoggingDelegate(std::string name, std::vector<std::string>* log) : name_(std::move(name)), log_(log) {}
    void onStarReached(PhysConstruct* star) override {
        log_->push_back(name_);
        stars.push_back(star);
    }
    std::vector<PhysConstruct*> stars;

private:
    std::string name_;
    std::vector<std::string>* log_;
};

class CollectibleWorld : public creaturetest::CreatureWorld {
protected:
    void SetUp() override {
        CreatureWorld::SetUp();
        HUDNCollectedBirds::initLevel();
    }
    void TearDown() override {
        HUDNCollectedBirds::teardownLevel();
        CreatureWorld::TearDown();
    }
    template <class T>
    std::vector<T*> alive() const {
        std::vector<T*> out;
        for (const auto& c : world->constructs())
            if (auto* t = dynamic_cast<T*>(c.get()); t && t->state() == 0) out.push_back(t);
        return out;
    }
    RefPtr<BirdSpawnPosition> spawnAt(cpVect at, bool initial = false) {
        auto spawn = BirdSpawnPosition::initAt(at);
        spawn->setIsInitialSpawnPos(initial);
        world->spawnPhysConstruct(spawn.get());
        return spawn;
    }
};

}  // namespace collectibles
