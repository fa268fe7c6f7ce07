// The creature walks along a floor through a star and a bird (held towards a point past them, as a
// player would): the star goal and the bird goal hear of it, the counter counts, the next bird
// appears at another spawn position; two identical runs end in the same state.
#include <gtest/gtest.h>

#include <algorithm>

#include "CollectibleTestSupport.h"
#include "core/EventSystem.h"

namespace {

using creaturetest::metalOf;

struct Outcome {
    bool starReached = false;
    int birdGoalCount = 0, counted = 0;
    std::vector<cpVect> birdsAt;  // the birds left in the world
    uint64_t hash = 0;
};

// A floor (top y = 0, x from -300 to 240) that rises into a wall at x = 200; a star at x = 40 and the
// initial bird at x = 120 at the creature's height; two more spawn positions up in the air.
Outcome walkThroughStarAndBird() {
    creaturetest::startLevelSystems();
    HUDNCollectedBirds::initLevel();
    Outcome out;
    {
        auto world = makeRef<GameRunner>();
        auto room = metalOf({{-300, -40, 240, 0}, {200, 0, 240, 200}},
                            {cpv(-300, -40), cpv(-300, 0), cpv(200, 0), cpv(200, 200), cpv(240, 200), cpv(240, -40)}, "room");
        world->spawnPhysConstruct(room.get());
        auto star = Star::initAt(cpv(40, 20));
        star->setColor(Star::kSilverStar);
        world->spawnPhysConstruct(star.get());
        std::vector<RefPtr<BirdSpawnPosition>> spawns;
        for (cpVect at : {cpv(-250, 300), cpv(120, 20), cpv(60, 400)}) {
            spawns.push_back(BirdSpawnPosition::initAt(at));
            world->spawnPhysConstruct(spawns.back().get());
        }
        spawns[1]->setIsInitialSpawnPos(true);
        auto starGoal = StarGoal::init();
        auto birdGoal = BirdGoal::initWithTargetStarCount(1);
        auto goals = GoalSettingsBase::initWithSileverGoal(starGoal, birdGoal);
        world->setCurrentGoal(goals.get());
        goals->levelInitedWithStars(world->constructsOfSubType(Star::kSubType));
        // As the loader does after loading: the first bird at the initial spawn position.
        world->spawnPhysConstruct(Bird::initWithSpawnLocation(spawns[1].get()).get());

        RefPtr<Zent2> zent = Zent2::initAt(cpv(-150, 60));
        zent->setUniqueName("zent");
        world->spawnPhysConstruct(zent.get());
        for (int tick = 0; tick < 400; ++tick) {
            if (tick >= 60) zent->grabAt(cpv(600, 30));
            world->tick(creaturetest::kFrame, false);
        }
        out.starReached = starGoal->starReached();
        out.birdGoalCount = birdGoal->nStarPartsReached();
        out.counted = HUDNCollectedBirds::instance()->nBirdsCollected();
        creaturetest::StateHash hash;
        creaturetest::mixCreature(hash, zent.get());
        for (const auto& c : world->constructs()) {
            auto* s = dynamic_cast<Star*>(c.get());
            if (!s) continue;
            hash.mix(s->pos().x), hash.mix(s->pos().y), hash.mix(cpBodyGetAngle(s->body()));
            if (dynamic_cast<Bird*>(s) && s->state() == 0) out.birdsAt.push_back(s->pos());
        }
        hash.mix(out.counted);
        out.hash = hash.value();
        zent->onRemoveInWorld(world.get());
    }
    HUDNCollectedBirds::teardownLevel();
    EventSystem::teardown();
    return out;
}

TEST(StarAndBirdScenario, TheCreatureWalksThroughAStarAndABird) {
    const Outcome first = walkThroughStarAndBird();
    EXPECT_TRUE(first.starReached);
    EXPECT_EQ(first.birdGoalCount, 1);
    EXPECT_EQ(first.counted, 1);
    ASSERT_EQ(first.birdsAt.size(), 1u) << "one bird at a time";
    const cpVect next = first.birdsAt[0];
    EXPECT_TRUE(cpveql(next, cpv(-250, 300)) || cpveql(next, cpv(60, 400))) << next.x << ", " << next.y;

    const Outcome second = walkThroughStarAndBird();
    EXPECT_EQ(first.hash, second.hash) << "the same run gave another state";
    EXPECT_EQ(second.birdsAt.size(), 1u);
    if (!second.birdsAt.empty()) {
        EXPECT_TRUE(cpveql(second.birdsAt[0], next));
    }
}

}  // namespace
