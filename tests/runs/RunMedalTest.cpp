// The medal and goals of the headless result line: every goal colour a finished run met and the best
// of them, judged from the goal objects of the run (a replay does not count for the saved progress).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "goals/GoalSettingsBase.h"

namespace {

TEST(RunMedal, IsTheBestGoalColourTheFinishedRunMetBesideEveryGoalMet) {
    struct Case {
        const char* name;
        bool finished;
        int32_t runHundredths;  // -100: the goal set saw no finish
        bool starReached;
        const char* medal;
        std::vector<std::string> goals;
    };
    const Case cases[] = {
        {"under the time, star taken", true, 1500, true, "gold", {"bronze", "silver", "gold"}},
        {"under the time, no star", true, 1500, false, "silver", {"bronze", "silver"}},
        {"on the time exactly", true, 2000, false, "silver", {"bronze", "silver"}},
        {"over the time, no star", true, 2001, false, "bronze", {"bronze"}},
        {"over the time, star taken", true, 2500, true, "gold", {"bronze", "gold"}},
        {"not finished", false, 1500, true, "none", {}},
        {"finished while the goal set saw no finish", true, -100, true, "none", {}},
    };
    for (const Case& c : cases) {
        RefPtr<StarGoal> star = StarGoal::init();
        RefPtr<GoalSettingsBase> goals =
            GoalSettingsBase::initWithBronzeGoal(BunnyGoal::init(), TimeGoal::initWithTargetTime(20), star);
        goals->setRunTime(c.runHundredths);
        star->setStarReached(c.starReached);
        EXPECT_EQ(AppDelegate::runMedal(goals.get(), c.finished), c.medal) << c.name;
        EXPECT_EQ(AppDelegate::runGoalsMet(goals.get(), c.finished), c.goals) << c.name;
    }
    EXPECT_EQ(AppDelegate::runMedal(nullptr, true), "none") << "a level without a goal set";
    RefPtr<GoalSettingsBase> boss = GoalSettingsBase::initBossFightWithTime(60);
    boss->setRunTime(1000);
    EXPECT_EQ(AppDelegate::runMedal(boss.get(), true), "none") << "a boss fight has no medal";
    EXPECT_TRUE(AppDelegate::runGoalsMet(boss.get(), true).empty()) << "nor goals";
    // The secret bunny's goal is met only by the secret exit, which the line does not see.
    RefPtr<GoalSettingsBase> secret = GoalSettingsBase::initWithBronzeGoal(BunnyGoal::init(), BunnyGoal::initSecret(), nullptr);
    secret->setRunTime(1000);
    EXPECT_EQ(AppDelegate::runMedal(secret.get(), true), "bronze");
}

}  // namespace
