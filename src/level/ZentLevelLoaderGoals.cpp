// The goal set of a level, the boss-fight goal and the test bunnies.
#include "goals/GoalSettingsBase.h"
#include "bunnies/RagdollBunny.h"
#include "level/ConstructData.h"
#include "level/LevelDataReader.h"
#include "level/LevelOrder2.h"
#include "level/LevelValues.h"
#include "level/SpriteData.h"
#include "level/ZentLevelLoader.h"
#include "platform/Log.h"

namespace {
constexpr int kGoalTag = 14;
constexpr int kBunnyShooterTag = 151;
constexpr int kBronzeTag = 69, kSilverTag = 70, kGoldTag = 71, kBossTag = 68;
}  // namespace

RefPtr<GoalSettingsBase> ZentLevelLoader::initGoalSettings() {
    LevelOrder2* order = LevelOrder2::instance();
    // Boss-fight levels take only the boss goal; the check is skipped when no level order instance
    // exists.
    if (order && order->isBossFight(levelName_)) return initBossFightGoal();
    bool secret = false, normal = false;
    for (ConstructData* r : dataReader_->constructsForTag(kGoalTag)) {
        // Goal constructs mark the level secret or normal by isSecret; bunny shooters below also
        // count as normal.
        if (LevelValues::exactFlag(r->custom("isSecret"))) secret = true;
        else normal = true;
    }
    if (!dataReader_->spritesForTag(kBunnyShooterTag).empty()) normal = true;
    auto lastGoal = [&](int tag) {
        RefPtr<SingleGoal> goal;
        // The last record of a tag wins; no record gives null.
        for (SpriteData* r : dataReader_->spritesForTag(tag)) goal = goalForSpriteData(*r);
        return goal;
    };
    RefPtr<SingleGoal> bronze = lastGoal(kBronzeTag), silver = lastGoal(kSilverTag), gold = lastGoal(kGoldTag);
    // Without a silver goal no goal set is made.
    if (!silver) return nullptr;
    RefPtr<GoalSettingsBase> set;
    // Normal with secret keeps only silver, normal alone adds gold, and otherwise bronze, silver
    // and gold are all passed.
    if (normal && secret) set = GoalSettingsBase::initWithSileverGoal(silver);
    else if (normal) set = GoalSettingsBase::initWithSileverGoal(silver, gold);
    else set = GoalSettingsBase::initWithBronzeGoal(bronze, silver, gold);
    set->setUniqueName("GOAL_SETTINGS_BASE");
    return set;
}

RefPtr<SingleGoal> ZentLevelLoader::goalForSpriteData(const SpriteData& r) {
    auto flag = [&](const char* key) { return LevelValues::looseFlag(r.custom(key)); };
    // The first flag set, in this order, picks the goal; none gives null.
    if (flag("goalTimeLimit")) return TimeGoal::initWithTargetTime(LevelValues::floatValue(r.custom("timeLimit")));
    if (flag("goalStar")) return makeRef<StarGoal>();
    if (flag("goalStarParts")) return StarPartGoal::initWithTargetStarCount(LevelValues::intValue(r.custom("nPartsNeeded")));
    if (flag("goalSurvivalTime")) return SurviveTimeGoal::initWithTargetTime(LevelValues::floatValue(r.custom("targetTime")));
    if (flag("goalBirds")) {
        bool held = false;
        // nBirds is read as a float and truncated; values beyond the integer range are held at the
        // nearest end, with a warning.
        int birds = LevelValues::truncatedInt(LevelValues::floatValue(r.custom("nBirds")), &held);
        if (held)
            zlog::warn("level \"{}\": goal \"{}\" asks for a number of birds beyond the integer range; held at the nearest end",
                       levelName_, r.ID());
        return BirdGoal::initWithTargetStarCount(birds);
    }
    return nullptr;
}

RefPtr<GoalSettingsBase> ZentLevelLoader::initBossFightGoal() {
    RefPtr<GoalSettingsBase> set;
    // The last boss record wins; with none the result is null.
    for (SpriteData* r : dataReader_->spritesForTag(kBossTag))
        set = GoalSettingsBase::initBossFightWithTime(LevelValues::floatValue(r->custom("bossFightTime")));
    return set;
}

ZentLevelLoader::Tickables ZentLevelLoader::initTestBunnies() {
    Tickables result;
    // Ragdoll bunnies stand at goal-tag sprites, while initGoals reads goal-tag constructs.
    for (SpriteData* r : dataReader_->spritesForTag(kGoalTag)) result.emplace_back(RagdollBunny::initAt(r->pos()));
    return result;
}
