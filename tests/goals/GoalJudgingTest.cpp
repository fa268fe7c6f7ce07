// Judging a level's goals at the finish: time rounding, the exits in the light and dark world, stars
// touched before and after the finish, birds, the once-only latch and boss fights.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

#include "core/GameRunner.h"
#include "creature/CreatureTestSupport.h"
#include "goals/GoalSettingsBase.h"
#include "goals/Star.h"
#include "framework/CCLabelBMFont.h"
#include "level/LevelOrder2.h"
#include "support/ContentBundle.h"
#include "ui/LevelEndMenu2.h"
#include "progress/SavedStats.h"

namespace {

// One recorded noteGoalMet call; the defaulted equality lets a test compare the whole ordered list
// of reports in one EXPECT_EQ.
struct Met {
    std::string level;
    int color;
    bool secret;
    bool operator==(const Met&) const = default;
};

// Keeps every goal-met report and every level-time report in call order; the level name of a time
// report is dropped, and tests read the second member of each pair as the gold time passed in.
class RecordingStats : public SavedStats {
public:
    void noteGoalMet(const std::string& level, int color, bool secret) override { met.push_back({level, color, secret}); }
    void notifyNewLevelTime(double time, const std::string& level, double goldTime) override {
        (void)level;
        times.emplace_back(time, goldTime);
    }
    // Projects the reports onto their colours; in these tests 0, 1 and 2 are what the bronze,
    // silver and gold slots report.
    std::vector<int> colors() const {
        std::vector<int> c;
        for (const Met& m : met) c.push_back(m.color);
        return c;
    }
    std::vector<Met> met;
    std::vector<std::pair<double, double>> times;
};

// Installs the recording stats as the SavedStats instance for each test and removes it before the
// base teardown, so nothing keeps pointing at this fixture's member once the test ends.
class GoalWorld : public creaturetest::CreatureWorld {
protected:
    void SetUp() override {
        CreatureWorld::SetUp();
        SavedStats::setInstance(&stats);
    }
    void TearDown() override {
        SavedStats::setInstance(nullptr);
        // Releases the LevelOrder2 made by enterDarkWorld, so the next test does not start in the
        // dark world.
        order.reset();
        CreatureWorld::TearDown();
    }
    void enterDarkWorld() {
        // An empty level order is enough: the tests only need an instance whose dark-world flag
        // they can set, and the assert checks that creating it made it the instance.
        order = LevelOrder2::initWithLevelData({}, {}, {}, {});
        ASSERT_EQ(LevelOrder2::instance(), order.get());
        order->inDarkWorld = true;
    }
    // A goal set made current in the world, as the loader leaves it.
    RefPtr<GoalSettingsBase> current(RefPtr<GoalSettingsBase> set) {
        world->setCurrentGoal(set.get());
        // Returns the set so the caller keeps a reference to it for the rest of the test.
        return set;
    }
    RecordingStats stats;
    RefPtr<LevelOrder2> order;
};

// Targets round to tenths, while runs truncate to hundredths: 12.37 gives a target of 1240 but a
// run of 1237, and 12.759 gives 1280 and 1275. 0.04 gives a target of 0 but a run of 4, and 5000 s
// is held at 99999 for both. text prints hundredths with two decimals, so 5 gives "0.05". A
// TimeGoal keeps its target already rounded, so 12.34f becomes 12.3f.
TEST(GoalTime, TargetsRoundToTenthsAndRunsTruncateToHundredths) {
    struct Case {
        double seconds;
        int32_t target, run;
    } cases[] = {
        {12.34, 1230, 1234}, {12.37, 1240, 1237}, {12.5, 1250, 1250}, {12.759, 1280, 1275},
        {9.0, 900, 900},     {0.04, 0, 4},        {5000, 99999, 99999},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(goaltime::targetHundredths(c.seconds), c.target) << c.seconds;
        EXPECT_EQ(goaltime::runHundredths(c.seconds), c.run) << c.seconds;
    }
    EXPECT_EQ(goaltime::text(1230), "12.30");
    EXPECT_EQ(goaltime::text(5), "0.05");
    EXPECT_EQ(TimeGoal::initWithTargetTime(12.34f)->targetTime(), 12.3f);
}

// A time goal is met when the run in whole hundredths is at most the target: 12.509 truncates to
// 1250, which meets 12.5, while 12.75 misses it. A survive goal needs at least the target, so
// 12.25 misses. With a secret exit, a time goal counts only in the dark world, while a survive
// goal of 20 s still counts. runFinished and runTime are set in every case.
TEST_F(GoalWorld, TimeAndSurviveGoalsCompareWholeHundredths) {
    struct Case {
        bool survive;
        float target;
        double run;
        bool bySecret, dark, met;
    } cases[] = {
        {false, 12.5f, 12.5, false, false, true},   {false, 12.5f, 12.75, false, false, false},
        {false, 12.5f, 12.509, false, false, true}, {false, 12.5f, 3.0, true, false, false},
        {false, 12.5f, 3.0, true, true, true},      {true, 12.5f, 12.5, false, false, true},
        {true, 12.5f, 12.25, false, false, false},  {true, 12.5f, 20.0, true, false, true},
    };
    for (const Case& c : cases) {
        stats.met.clear();
        // The first dark case creates the level order; after that, each case only flips the flag
        // on it. Light cases that come before it find no instance and need none.
        if (LevelOrder2::instance()) LevelOrder2::instance()->inDarkWorld = c.dark;
        else if (c.dark) enterDarkWorld();
        // Both branches are wrapped in RefPtr<SingleGoal> so the conditional has one common type.
        RefPtr<SingleGoal> g = c.survive ? RefPtr<SingleGoal>(SurviveTimeGoal::initWithTargetTime(c.target))
                                         : RefPtr<SingleGoal>(TimeGoal::initWithTargetTime(c.target));
        // Only the bronze slot is filled, so each case reports at most once, and the expectation
        // counts zero or one.
        auto set = current(GoalSettingsBase::initWithBronzeGoal(nullptr, g, nullptr));
        set->onLevelFinished("lvl", c.run, c.bySecret);
        EXPECT_EQ(stats.met.size(), c.met ? 1u : 0u)
            << (c.survive ? "survive " : "time ") << c.run << " secret " << c.bySecret << " dark " << c.dark;
        EXPECT_TRUE(set->runFinished());
        EXPECT_EQ(set->runTime(), goaltime::runHundredths(c.run));
    }
}

TEST_F(GoalWorld, BunnyGoalsFollowTheExitOutsideTheDarkWorld) {
    // Plain bunny bronze, secret bunny silver, a 30 s time goal gold.
    auto plain = current(GoalSettingsBase::initWithSileverGoal(TimeGoal::initWithTargetTime(30)));
    plain->onLevelFinished("lvl", 10.0, false);
    // A normal exit meets the plain bunny (0) and the 30 s time goal (2); exactly one time report
    // follows, carrying 30 as the gold time.
    EXPECT_EQ(stats.met, (std::vector<Met>{{"lvl", 0, false}, {"lvl", 2, false}}));
    ASSERT_EQ(stats.times.size(), 1u);
    EXPECT_DOUBLE_EQ(stats.times[0].second, 30.0);

    stats.met.clear();
    stats.times.clear();
    auto secret = current(GoalSettingsBase::initWithSileverGoal(TimeGoal::initWithTargetTime(30)));
    // A secret exit meets only the secret bunny, which is reported with the secret flag, and no
    // level time is reported.
    secret->onLevelFinished("lvl", 10.0, true);
    EXPECT_EQ(stats.met, (std::vector<Met>{{"lvl", 1, true}}));
    EXPECT_TRUE(stats.times.empty());
}

TEST_F(GoalWorld, InTheDarkWorldEveryBunnyGoalTakesTheTimedPath) {
    // In the dark world, a secret exit still reports all three colours without the secret flag,
    // and it sends two time reports. A star-part goal with a target of 0 is met without any stars.
    enterDarkWorld();
    auto set = current(GoalSettingsBase::initWithSileverGoal(StarPartGoal::initWithTargetStarCount(0)));
    set->onLevelFinished("lvl", 10.0, true);
    EXPECT_EQ(stats.met, (std::vector<Met>{{"lvl", 0, false}, {"lvl", 1, false}, {"lvl", 2, false}}));
    ASSERT_EQ(stats.times.size(), 2u);
    EXPECT_DOUBLE_EQ(stats.times[0].second, 0.0);  // the gold goal has no target time
}

TEST_F(GoalWorld, SilverAndGoldStarGoalsShareALevelsOnlyStar) {
    auto star = Star::initAt(cpv(0, 0));
    auto silver = StarGoal::init(), gold = StarGoal::init();
    auto set = current(GoalSettingsBase::initWithBronzeGoal(BunnyGoal::init(), silver, gold));
    // With the level's only star, both star goals take that same star, and it is given colour 1.
    // Reaching it for both goals, plus the bunny bronze, reports 0, 1 and 2.
    set->levelInitedWithStars({star});
    EXPECT_EQ(silver->star(), star.get());
    EXPECT_EQ(gold->star(), star.get());
    EXPECT_EQ(star->color(), 1);
    silver->onStarReached(star.get());
    gold->onStarReached(star.get());
    set->onLevelFinished("lvl", 5.0, false);
    EXPECT_EQ(stats.colors(), (std::vector<int>{0, 1, 2}));
}

TEST_F(GoalWorld, StarGoalsPickTheirColouredStarAndMissWithoutOne) {
    auto plain = Star::initAt(cpv(0, 0)), silverStar = Star::initAt(cpv(1, 0)), goldStar = Star::initAt(cpv(2, 0));
    // Stars are chosen by their colour: the colour-0 star goes to the silver goal and the colour-1
    // star to the gold goal, while the plain star, taken by neither, ends with colour 4.
    silverStar->setColor(0);
    goldStar->setColor(1);
    auto silver = StarGoal::init(), gold = StarGoal::init();
    GoalSettingsBase::initWithBronzeGoal(nullptr, silver, gold)->levelInitedWithStars({plain, goldStar, silverStar});
    EXPECT_EQ(silver->star(), silverStar.get());
    EXPECT_EQ(gold->star(), goldStar.get());
    EXPECT_EQ(plain->color(), 4);

    auto lonely = StarGoal::init();
    GoalSettingsBase::initWithBronzeGoal(nullptr, lonely, nullptr)->levelInitedWithStars({plain, goldStar});
    EXPECT_EQ(lonely->star(), nullptr);  // two stars, neither silver: nothing to take
}

TEST_F(GoalWorld, AStarTouchedAfterTheFinishCountsUntilTheMenuShows) {
    auto early = StarGoal::init(), late = StarGoal::init();
    auto set = current(GoalSettingsBase::initWithBronzeGoal(nullptr, early, late));
    // No goal has been reached at the finish, so nothing is reported yet. A star reached
    // afterwards is reported at once with its goal's colour, here the silver 1.
    set->onLevelFinished("lvl", 5.0, false);
    EXPECT_TRUE(stats.met.empty());
    early->onStarReached(nullptr);
    EXPECT_EQ(stats.colors(), std::vector<int>{1});
    // Once the end menu exists, a late star still marks its goal as reached but sends no report;
    // the menu is held in a local so it stays alive through the check.
    auto menu = LevelEndMenu2::initWithLevel("lvl", {});
    late->onStarReached(nullptr);
    EXPECT_TRUE(late->starReached());
    EXPECT_EQ(stats.colors(), std::vector<int>{1});
}

TEST_F(GoalWorld, ADyingCreatureLeavesTheSetOpenAndCountsOnlyBirds) {
    spawnFloorAndCreature(cpv(0, 100));
    zent->setIsDying(true);
    auto parts = StarPartGoal::initWithTargetStarCount(1);
    auto birds = BirdGoal::initWithTargetStarCount(2);
    auto set = current(GoalSettingsBase::initWithBronzeGoal(BunnyGoal::init(), parts, birds));
    parts->onStarReached(nullptr);
    birds->onStarReached(nullptr);
    birds->onStarReached(nullptr);
    // With the creature dying, the set stays open and only the bird goal, having reached its 2
    // birds, is reported.
    set->onLevelFinished("lvl", 5.0, false);
    EXPECT_FALSE(set->runFinished());
    EXPECT_EQ(stats.colors(), std::vector<int>{2});

    // Judged again when the creature lives, and only once.
    stats.met.clear();
    zent->setIsDying(false);
    // The next finish with a living creature judges the set: all three colours are reported, the
    // bird goal a second time. The call after that changes nothing, and runTime keeps the 6.0 s
    // run as 600.
    set->onLevelFinished("lvl", 6.0, false);
    EXPECT_TRUE(set->runFinished());
    EXPECT_EQ(stats.colors(), (std::vector<int>{0, 1, 2}));
    set->onLevelFinished("lvl", 7.0, false);
    EXPECT_EQ(stats.met.size(), 3u);
    EXPECT_EQ(set->runTime(), 600);
}

TEST_F(GoalWorld, BossFightReportsColourZeroOnceAndTicksWhilePaused) {
    ZENT_SKIP_WITHOUT_CONTENT();
    auto set = current(GoalSettingsBase::initBossFightWithTime(90.456f));
    // The boss time truncates to hundredths, so 90.456 gives 9045, not the rounded target used by
    // time goals.
    EXPECT_EQ(set->bossTime(), 9045);
    EXPECT_FALSE(set->bronzeGoal());
    const auto& ticking = world->tickables();
    EXPECT_NE(std::find(ticking.begin(), ticking.end(), TickableHandle(set.get())), ticking.end());
    EXPECT_TRUE(set->tickInPausedMode());
    EXPECT_FALSE(set->isFinished());
    // Two finishes produce a single colour-0 report.
    set->onLevelFinished("boss", 40.0, false);
    set->onLevelFinished("boss", 41.0, false);
    EXPECT_EQ(stats.met, (std::vector<Met>{{"boss", 0, false}}));
    EXPECT_EQ(set->runTime(), -100);

    // Each representation is a new half-size label of the boss time, standing on its anchor.
    testsupport::ContentBundle bundle;
    // Each call builds a fresh label reading "90.45", with anchor (0.5, 0) and half scale; the
    // RefPtr in the loop keeps each one alive while it is checked.
    for (RefPtr<CCNode> label : {set->bronzeGoalRepresentation(), set->silverGoalRepresentation(),
                                 set->goldGoalRepresentation()}) {
        auto* text = dynamic_cast<CCLabelBMFont*>(label.get());
        ASSERT_TRUE(text);
        EXPECT_EQ(text->string(), "90.45");
        EXPECT_EQ(text->anchorPoint().x, 0.5);
        EXPECT_EQ(text->anchorPoint().y, 0.0);
        EXPECT_EQ(text->scale(), 0.5);
    }
    EXPECT_NE(set->bronzeGoalRepresentation(), set->bronzeGoalRepresentation());
}

TEST_F(GoalWorld, MissingGoalsHaveNoRepresentation) {
    auto set = current(GoalSettingsBase::initWithBronzeGoal(nullptr, StarGoal::init(), nullptr));
    EXPECT_FALSE(set->bronzeGoalRepresentation());
    EXPECT_FALSE(set->goldGoalRepresentation());
    set->tick(0.1f);
    set->onLevelFinished("lvl", 1.0, false);
    EXPECT_TRUE(stats.met.empty());
}

}  // namespace

namespace {

TEST_F(GoalWorld, GoalsShowTheirIconsAndTheBunnyIconAnimates) {
    ZENT_SKIP_WITHOUT_CONTENT();
    // The content bundle loads the two bunny sprite sheets; the plain goal's animation comes from
    // the white bunny and the secret goal's from the dummy bunny.
    testsupport::ContentBundle bundle({"whitebunny_mini.plist", "dummybunny_mini.plist"});
    auto plain = BunnyGoal::init(), secret = BunnyGoal::initSecret();
    auto set = current(GoalSettingsBase::initWithBronzeGoal(plain, secret, TimeGoal::initWithTargetTime(12.37f)));
    ASSERT_TRUE(set->bronzeGoalRepresentation());
    ASSERT_TRUE(set->silverGoalRepresentation());
    EXPECT_NE(plain->animation()->batchFile().find("whitebunny_mini"), std::string::npos);
    EXPECT_NE(secret->animation()->batchFile().find("dummybunny_mini"), std::string::npos);
    EXPECT_FLOAT_EQ(secret->animation()->length(), 1.2f);
    EXPECT_EQ(plain->animation()->anchorPoint().x, 0.5);
    EXPECT_TRUE(plain->animation()->isCurrentlyRunning());
    float before = plain->animation()->currentTime();
    // The animation is already running, and ticking the goal set moves its current time forward.
    set->tick(0.25f);
    EXPECT_NE(plain->animation()->currentTime(), before);

    // The representations are held while they are read: a representation is made anew each call.
    const auto timeNode = set->goldGoalRepresentation();
    auto* time = dynamic_cast<CCLabelBMFont*>(timeNode.get());
    ASSERT_TRUE(time);
    // The 12.37 target is kept as 12.4, so it shows as "12.40".
    EXPECT_EQ(time->string(), "12.40");
    const auto partsNode = StarPartGoal::initWithTargetStarCount(5)->representation();
    auto* parts = dynamic_cast<CCLabelBMFont*>(partsNode.get());
    ASSERT_TRUE(parts);
    // A star-part goal shows its target count followed by "*".
    EXPECT_EQ(parts->string(), "5*");
    auto survive = SurviveTimeGoal::initWithTargetTime(30)->representation();
    ASSERT_TRUE(survive);
    EXPECT_EQ(survive->scale(), 0.5);
    EXPECT_TRUE(StarGoal::init()->representation());

    // In the dark world the plain goal shows the dummy bunny too.
    enterDarkWorld();
    // The returned node is discarded; only its effect on animation(), rebuilt from the dummy bunny
    // sheet, is checked.
    plain->representation();
    EXPECT_NE(plain->animation()->batchFile().find("dummybunny_mini"), std::string::npos);
}

}  // namespace
