// A level read by the loader: its silver star goal holds the level's silver star, its first bird stands
// at the initial spawn position and tells the bird goal and the counter; a star and two birds
// collected in the level meet both goals at the finish. A level without an initial spawn position gets
// no bird.
#include <gtest/gtest.h>

#include <vector>

#include "goals/Bird.h"
#include "goals/GoalSettingsBase.h"
#include "goals/HUDNCollectedBirds.h"
#include "goals/Star.h"
#include "level/LoaderTestSupport.h"
#include "progress/SavedStats.h"

namespace {

using namespace fixture;

// Keeps only the colours of the goals met, in order; level times are ignored.
class MetGoals : public SavedStats {
public:
    void noteGoalMet(const std::string&, int color, bool) override { colors.push_back(color); }
    void notifyNewLevelTime(double, const std::string&, double) override {}
    std::vector<int> colors;
};

class StarAndBirdLevel : public LoaderTest {
protected:
    void SetUp() override {
        // The counter is created before each test loads its fixture, so it already exists when the
        // loader makes the level's first bird; the test expects that bird to hold the counter
        // among its delegates. Teardown undoes the steps in reverse order.
        LoaderTest::SetUp();
        HUDNCollectedBirds::initLevel();
        SavedStats::setInstance(&stats);
    }
    void TearDown() override {
        SavedStats::setInstance(nullptr);
        HUDNCollectedBirds::teardownLevel();
        LoaderTest::TearDown();
    }
    std::vector<Bird*> birds() const {
        std::vector<Bird*> out;
        for (const auto& c : world->constructs())
            if (auto* b = dynamic_cast<Bird*>(c.get()); b && b->state() == 0) out.push_back(b);
        return out;
    }
    MetGoals stats;
};

std::string sprite(const std::string& id, const std::string& type, const std::string& pos, const std::string& custom = "") {
    // Builds a loader record with an empty fourth field and optional custom texts.
    return record(id, type, pos, "", custom);
}

TEST_F(StarAndBirdLevel, TheLoadedLevelsStarAndBirdsMeetItsGoals) {
    // Only the second star is flagged silver, and only spawn_b is marked as the first spawn
    // position. The goals are a bronze time limit of 0.01 s, a silver star goal and a gold goal of
    // 2 birds.
    loadFixture(level("", sprite("zent", "ZENT_TAG", "{500, 500}") +
                              sprite("plain", "STAR_TAG", "{100, 100}") +
                              sprite("silver", "STAR_TAG", "{150, 100}", texts({{"isSilverStar", "true"}})) +
                              sprite("spawn_a", "BIRD_SPAWN_POSITION_TAG", "{300, 200}") +
                              sprite("spawn_b", "BIRD_SPAWN_POSITION_TAG", "{350, 200}", texts({{"firstSpawnPos", "true"}})) +
                              sprite("g1", "BRONZE_GOAL_SETTINGS_TAG", "{0, 0}", texts({{"goalTimeLimit", "true"}, {"timeLimit", "0.01"}})) +
                              sprite("g2", "SILVER_GOAL_SETTINGS_TAG", "{0, 0}", texts({{"goalStar", "true"}})) +
                              sprite("g3", "GOLD_GOAL_SETTINGS_TAG", "{0, 0}", texts({{"goalBirds", "true"}, {"nBirds", "2"}}))));
    auto* goals = dynamic_cast<GoalSettingsBase*>(world->currentGoal());
    ASSERT_TRUE(goals);
    auto* starGoal = dynamic_cast<StarGoal*>(goals->silverGoal());
    auto* birdGoal = dynamic_cast<BirdGoal*>(goals->goldGoal());
    ASSERT_TRUE(starGoal && birdGoal);
    auto* silver = dynamic_cast<Star*>(named("silver"));
    ASSERT_EQ(starGoal->star(), silver);
    EXPECT_EQ(silver->starReachedDelegates(), std::vector<StarReachedDelegate*>{starGoal});
    // The plain star is given to no goal, so it has no delegates.
    EXPECT_TRUE(dynamic_cast<Star*>(named("plain"))->starReachedDelegates().empty());

    ASSERT_EQ(birds().size(), 1u);
    Bird* first = birds()[0];
    EXPECT_EQ(first->spawnPoint(), named("spawn_b"));
    EXPECT_EQ(first->starReachedDelegates(),
              (std::vector<StarReachedDelegate*>{birdGoal, HUDNCollectedBirds::instance()}));

    Zent2* zent = world->theZent();
    ASSERT_TRUE(zent);
    silver->handleCOllisionWithZent(zent, cpv(0, 1));
    first->handleCOllisionWithZent(zent, cpv(0, 1));
    // The next bird appears only after a world step; with two spawn positions it goes to the one
    // the first bird did not use.
    world->tick(1.0f / 60, false);
    ASSERT_EQ(birds().size(), 1u);
    Bird* second = birds()[0];
    EXPECT_EQ(second->spawnPoint(), named("spawn_a")) << "two spawn positions: the other one";
    second->handleCOllisionWithZent(zent, cpv(0, 1));
    EXPECT_EQ(HUDNCollectedBirds::instance()->nBirdsCollected(), 2);

    // The 5.0 s run misses the 0.01 s limit, so only silver (1) and gold (2) are reported.
    goals->onLevelFinished("fixture", 5.0, false);
    EXPECT_EQ(stats.colors, (std::vector<int>{1, 2})) << "the star and bird goals met, the time goal missed";
}

TEST_F(StarAndBirdLevel, NoInitialSpawnPositionNoBird) {
    // One spawn position is marked false and the other has no flag, so neither is initial. Both
    // are still loaded, but no bird is made.
    loadFixture(level("", sprite("spawn_a", "BIRD_SPAWN_POSITION_TAG", "{300, 200}", texts({{"firstSpawnPos", "false"}})) +
                              sprite("spawn_b", "BIRD_SPAWN_POSITION_TAG", "{350, 200}")));
    EXPECT_TRUE(birds().empty());
    EXPECT_EQ(countOf<BirdSpawnPosition>(), 2u);
}

}  // namespace
