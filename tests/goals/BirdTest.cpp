// Birds: the choice of the next spawn position, a bird's goals and counter, the next bird made only
// after a collection, a level with a single spawn position, the bird counter and the first bird.
#include <gtest/gtest.h>

#include "CollectibleTestSupport.h"
#include "support/ContentBundle.h"

namespace {

using collectibles::CollectibleWorld;
using collectibles::LoggingDelegate;

class BirdWorld : public CollectibleWorld {};

TEST(BirdSpawnChoice, TakesTheDrawnPositionOrTheNeighbourOfTheBirdsOwn) {
    auto a = BirdSpawnPosition::initAt(cpv(0, 0)), b = BirdSpawnPosition::initAt(cpv(1, 0)),
         c = BirdSpawnPosition::initAt(cpv(2, 0));
    const std::vector<BirdSpawnPosition*> abc{a.get(), b.get(), c.get()};
    struct Case {
        BirdSpawnPosition* own;
        int32_t draw;
        BirdSpawnPosition* next;
    } cases[] = {
        {b.get(), 1, c.get()},  // own drawn: the one after it
        {b.get(), 2, c.get()},
        {b.get(), 0, a.get()},
        {c.get(), 2, b.get()},  // own is the last: the one before it
        {a.get(), 0, b.get()},
        {nullptr, 1, b.get()},
        {b.get(), 7, c.get()},  // draws outside the list are held to it
        {b.get(), -3, a.get()},
    };
    for (const Case& k : cases) EXPECT_EQ(Bird::nextSpawnPosition(abc, k.own, k.draw), k.next) << "draw " << k.draw;
    // A single spawn position gives itself; an empty list nothing.
    EXPECT_EQ(Bird::nextSpawnPosition({a.get()}, a.get(), 0), a.get());
    EXPECT_EQ(Bird::nextSpawnPosition({}, a.get(), 0), nullptr);
}

TEST_F(BirdWorld, ABirdTellsTheBirdGoalsInOrderThenTheCounter) {
    auto spawn = spawnAt(cpv(100, 150), true);
    auto bronze = BirdGoal::initWithTargetStarCount(1), gold = BirdGoal::initWithTargetStarCount(3);
    auto set = GoalSettingsBase::initWithBronzeGoal(bronze, StarGoal::init(), gold);
    world->setCurrentGoal(set.get());
    auto bird = Bird::initWithSpawnLocation(spawn.get());
    ASSERT_TRUE(bird);
    EXPECT_EQ(bird->color(), Star::kBird);
    EXPECT_EQ(bird->subType(), 814);
    EXPECT_EQ(bird->spawnPoint(), spawn.get());
    EXPECT_EQ(bird->pos().x, 100);
    EXPECT_EQ(bird->pos().y, 150);
    EXPECT_EQ(bird->starReachedDelegates(),
              (std::vector<StarReachedDelegate*>{bronze.get(), gold.get(), HUDNCollectedBirds::instance()}));
    world->spawnPhysConstruct(bird.get());
    EXPECT_TRUE(world->constructsOfSubType(Star::kSubType).empty()) << "the goal set's star list holds no birds";

    // Without bird goals only the counter hears of it; without a spawn position there is no bird.
    world->setCurrentGoal(GoalSettingsBase::initWithSileverGoal(StarGoal::init()).get());
    EXPECT_EQ(Bird::initWithSpawnLocation(spawn.get())->starReachedDelegates(),
              std::vector<StarReachedDelegate*>{HUDNCollectedBirds::instance()});
    EXPECT_FALSE(Bird::initWithSpawnLocation(nullptr));
}

TEST_F(BirdWorld, TheNextBirdAppearsElsewhereOnlyAfterACollection) {
    spawnFloorAndCreature(cpv(0, 100));
    ticks(30);
    auto a = spawnAt(cpv(-200, 150), true), b = spawnAt(cpv(0, 250)), c = spawnAt(cpv(200, 150));
    auto goal = BirdGoal::initWithTargetStarCount(2);
    world->setCurrentGoal(GoalSettingsBase::initWithSileverGoal(StarGoal::init(), goal).get());
    auto bird = Bird::initWithSpawnLocation(b.get());
    world->spawnPhysConstruct(bird.get());

    // A dying creature collects nothing, and no second bird comes.
    zent->setIsDying(true);
    bird->handleCOllisionWithZent(zent.get(), cpv(0, 1));
    ticks(2);
    EXPECT_EQ(alive<Bird>(), std::vector<Bird*>{bird.get()});
    zent->setIsDying(false);

    // Collected (two contacts in one step): exactly one next bird, at another spawn position.
    bird->handleCOllisionWithZent(zent.get(), cpv(0, 1));
    bird->handleCOllisionWithZent(zent.get(), cpv(0, 1));
    EXPECT_EQ(goal->nStarPartsReached(), 1);
    EXPECT_EQ(HUDNCollectedBirds::instance()->nBirdsCollected(), 1);
    ticks(1);
    std::vector<Bird*> birds = alive<Bird>();
    ASSERT_EQ(birds.size(), 1u);
    EXPECT_NE(birds[0], bird.get());
    EXPECT_NE(birds[0]->spawnPoint(), b.get());
    EXPECT_TRUE(birds[0]->spawnPoint() == a.get() || birds[0]->spawnPoint() == c.get());
    EXPECT_EQ(birds[0]->pos().x, birds[0]->spawnPoint()->pos().x);
    EXPECT_TRUE(birds[0]->armed());

    // The next bird reports to the same goal and counter.
    birds[0]->handleCOllisionWithZent(zent.get(), cpv(0, 1));
    EXPECT_EQ(goal->nStarPartsReached(), 2);
    EXPECT_EQ(HUDNCollectedBirds::instance()->nBirdsCollected(), 2);
    ticks(1);
    EXPECT_EQ(alive<Bird>().size(), 1u);
}

TEST_F(BirdWorld, WithOneSpawnPositionTheNextBirdWaitsThereUntilTheCreatureLeavesIt) {
    spawnFloorAndCreature(cpv(0, 100));
    ticks(60);
    const cpVect rest = zent->pos();
    auto only = spawnAt(rest, true);
    auto bird = Bird::initWithSpawnLocation(only.get());
    world->spawnPhysConstruct(bird.get());
    ticks(2);
    EXPECT_EQ(HUDNCollectedBirds::instance()->nBirdsCollected(), 1) << "the creature's body collects the bird";
    ASSERT_EQ(alive<Bird>().size(), 1u);
    Bird* next = alive<Bird>()[0];
    EXPECT_EQ(next->spawnPoint(), only.get());

    // Still on the creature: not collected again, however long it stays.
    ticks(30);
    next->handleCOllisionWithZent(zent.get(), cpv(0, 1));
    EXPECT_EQ(HUDNCollectedBirds::instance()->nBirdsCollected(), 1);
    EXPECT_FALSE(next->armed());
    EXPECT_EQ(alive<Bird>(), std::vector<Bird*>{next});

    // Once the creature is away the bird is armed, and the next touch collects it.
    cpBodySetPosition(zent->body(), cpvadd(rest, cpv(200, 0)));
    ticks(1);
    EXPECT_TRUE(next->armed());
    next->handleCOllisionWithZent(zent.get(), cpv(0, 1));
    EXPECT_EQ(HUDNCollectedBirds::instance()->nBirdsCollected(), 2);
}

TEST_F(BirdWorld, ALevelWithoutSpawnPositionsGetsNoNextBird) {
    spawnFloorAndCreature(cpv(0, 100));
    auto spawn = BirdSpawnPosition::initAt(cpv(150, 150));  // not in the world
    auto bird = Bird::initWithSpawnLocation(spawn.get());
    world->spawnPhysConstruct(bird.get());
    bird->handleCOllisionWithZent(zent.get(), cpv(0, 1));
    ticks(2);
    EXPECT_TRUE(alive<Bird>().empty());
}

TEST(BirdCounter, TheFirstBirdShowsTheCounterAtOne) {
    ZENT_SKIP_WITHOUT_CONTENT();
    testsupport::ContentBundle bundle;
    HUDNCollectedBirds::initLevel();
    RefPtr<HUDNCollectedBirds> counter(HUDNCollectedBirds::instance());
    ASSERT_TRUE(counter);
    EXPECT_EQ(counter->nBirdsCollected(), 0);
    ASSERT_TRUE(counter->text());
    ASSERT_TRUE(counter->birdIcon());
    EXPECT_EQ(counter->text()->string(), "0");
    EXPECT_EQ(counter->text()->opacity(), 0);
    EXPECT_EQ(counter->birdIcon()->opacity(), 0);
    EXPECT_EQ(counter->text()->scale(), 0.5);
    EXPECT_EQ(counter->text()->anchorPoint().x, 1);
    EXPECT_EQ(counter->birdIcon()->anchorPoint().x, 0);
    EXPECT_EQ(counter->text()->parent(), counter.get());
    EXPECT_EQ(counter->birdIcon()->parent(), counter.get());
    const CCPoint icon = counter->birdIcon()->positionInPixels(), label = counter->text()->positionInPixels();
    EXPECT_DOUBLE_EQ(icon.x - label.x, 10);
    EXPECT_DOUBLE_EQ(icon.y - label.y, 4);

    counter->onStarReached(nullptr);
    EXPECT_EQ(counter->text()->string(), "1");
    EXPECT_EQ(counter->text()->opacity(), 255);
    EXPECT_EQ(counter->birdIcon()->opacity(), 255);
    for (int i = 0; i < 11; ++i) counter->onStarReached(nullptr);
    EXPECT_EQ(counter->text()->string(), "12");

    // A new level starts a new counter; after the teardown there is none.
    HUDNCollectedBirds::initLevel();
    EXPECT_NE(HUDNCollectedBirds::instance(), counter.get());
    EXPECT_EQ(HUDNCollectedBirds::instance()->nBirdsCollected(), 0);
    HUDNCollectedBirds::teardownLevel();
    EXPECT_EQ(HUDNCollectedBirds::instance(), nullptr);
}

}  // namespace
